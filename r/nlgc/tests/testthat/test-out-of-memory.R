# A failed allocation is an R error of class nlgc_out_of_memory, and R goes on.

test_that("work arrays beyond the address-space limit give an R error, not an abort", {
  skip_on_os(c("windows", "mac"))
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    sprintf("library(nlgc, lib.loc = %s)", deparse(dirname(system.file(package = "nlgc")))),
    # 1 GB of series fit under the limit; the library's copies of them do not.
    "x <- rnorm(2^26); y <- rnorm(2^26)",
    "e <- tryCatch(nlgc_test(x, y, threads = 1), error = identity)",
    "rm(x, y); invisible(gc())",
    "cat(class(e)[1:2], conditionMessage(e), nlgc_test(rnorm(50), rnorm(50))$n, sep = '\\n')"),
    script)
  command <- sprintf("ulimit -v 4000000 && timeout 120 %s %s",
                     shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script))
  output <- suppressWarnings(system2("bash", c("-c", shQuote(command)), stdout = TRUE, stderr = FALSE))
  expect_identical(output, c("nlgc_out_of_memory", "nlgc_error",
                             "nlgc: out of memory: the test's work arrays could not be allocated",
                             "49"))
})
