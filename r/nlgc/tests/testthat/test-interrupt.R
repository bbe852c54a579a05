# R's user interrupt stops a running test through the library's cancel callback and leaves
# the session usable.

test_that("an interrupt during a test stops it and the next test gives the same numbers", {
  s <- generated_series(300, 8)
  before <- nlgc_test(s$x, s$y, s$q)
  # One thread: the calling thread takes every block, so that the polls come in a fixed number.
  for (poll in c(0L, 40L)) {
    # The hook raises SIGINT from the library's cancel poll: R's own handler records the
    # interrupt, as it does for Ctrl-C.
    saved <- options(nlgc.raise_interrupt_after = poll)
    outcome <- tryCatch(nlgc_test(s$x, s$y, s$q, pvalue = "permutation", surrogates = 50,
                                  threads = 1),
                        interrupt = function(condition) "interrupted")
    options(saved)
    expect_identical(outcome, "interrupted", label = paste("poll", poll))
  }
  expect_identical(nlgc_test(s$x, s$y, s$q)[c("T2", "HJ_z", "p_T2")], before[c("T2", "HJ_z", "p_T2")])
})

test_that("SIGINT from outside stops a long test in a running R promptly", {
  skip_on_os("windows")
  directory <- tempfile("interrupt")
  dir.create(directory)
  on.exit(unlink(directory, recursive = TRUE))
  started <- file.path(directory, "started")
  outcome <- file.path(directory, "outcome")
  script <- file.path(directory, "long.R")
  writeLines(c(
    sprintf("library(nlgc, lib.loc = %s)", deparse(dirname(system.file(package = "nlgc")))),
    "set.seed(1); x <- rnorm(30000); y <- rnorm(30000)",
    "result <- tryCatch({",
    sprintf("  writeLines(as.character(Sys.getpid()), %s)", deparse(started)),
    "  nlgc_test(x, y, pvalue = 'permutation', surrogates = 999, threads = 2)",
    "  'finished'",
    "}, interrupt = function(condition) 'interrupted')",
    "after <- nlgc_test(x[1:200], y[1:200])$n",
    sprintf("writeLines(c(result, after), %s)", deparse(outcome))), script)
  system2(file.path(R.home("bin"), "Rscript"), script, wait = FALSE, stdout = FALSE, stderr = FALSE)
  wait_for <- function(path, seconds) {
    for (i in seq_len(seconds * 20)) {
      if (file.exists(path) && length(readLines(path, warn = FALSE)) > 0L) return(TRUE)
      Sys.sleep(0.05)
    }
    FALSE
  }
  expect_true(wait_for(started, 60))
  pid <- as.integer(readLines(started))
  Sys.sleep(1)  # into the test, which runs for minutes
  tools::pskill(pid, tools::SIGINT)
  finished <- wait_for(outcome, 60)
  if (!finished) tools::pskill(pid, tools::SIGKILL)
  expect_true(finished)
  expect_identical(readLines(outcome), c("interrupted", "199"))
})
