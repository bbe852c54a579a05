# The four runs print the programs' report: the lines they write to standard error on the
# example files, and the report of their result file on degenerate data.

# Runs the program on the named files (text lines each) in a fresh directory; returns its
# standard error and its result file.
run_program <- function(program, files) {
  directory <- tempfile("program")
  dir.create(directory)
  on.exit(unlink(directory, recursive = TRUE))
  for (name in names(files)) writeLines(files[[name]], file.path(directory, name))
  writeLines(names(files), file.path(directory, "answers"))
  old <- setwd(directory)
  on.exit(setwd(old), add = TRUE, after = FALSE)
  status <- system2(program, stdin = "answers", stdout = FALSE, stderr = "report")
  expect_identical(status, 0L)
  stems <- sub("\\.txt$", "", names(files)[1:2])
  list(report = readLines("report"), result = readLines(sprintf("%s_%s.out", stems[1], stems[2])))
}

extdata_lines <- function(name) readLines(system.file("extdata", name, package = "nlgc"))

printed_lines <- function(runs, names) capture.output(print(runs, names = names))

test_that("print shows the report of nlgc and nlgc_4vars, line for line", {
  ex <- example_series()
  for (files in list(c("x.txt", "y.txt", "q.txt"), c("x.txt", "y.txt", "q.txt", "u.txt"))) {
    program <- program_path(if (length(files) == 3L) "nlgc" else "nlgc_4vars")
    output <- run_program(program, stats::setNames(lapply(files, extdata_lines), files))
    runs <- nlgc_both_directions(ex$x, ex$y, ex[sub("\\.txt$", "", files[-(1:2)])])
    expect_identical(printed_lines(runs, c("x", "y", files[-(1:2)])), output$report,
                     label = basename(program))
  }
})

test_that("nan is printed as the programs print it", {
  # A constant conditioning series: the standardised runs give nan statistics and -nan
  # p-values; the program's result file holds the report without the warnings.
  files <- list(a.txt = extdata_lines("x.txt")[1:50], b.txt = extdata_lines("y.txt")[1:50],
                c.txt = rep("1.0", 50))
  output <- run_program(program_path("nlgc"), files)
  values <- lapply(files, function(lines) as.numeric(lines))
  expect_warning(
    expect_warning(
      expect_warning(runs <- nlgc_both_directions(values$a.txt, values$b.txt, values$c.txt),
                     "series values\\$c.txt has no variance", class = "nlgc_warning"),
      "long-run variance of T2"),
    "long-run variance of HJ")
  # The programs print p-values of their own formula, whose NaN has the sign bit set; the
  # package prints the library's p-values, whose NaN has not. Every other field is the same.
  expected <- gsub("(p_T2|p_HJ)=-nan", "\\1=nan", output$result[-(1:4)])
  expect_identical(printed_lines(runs, c("a", "b", "c.txt")), expected)
  expect_match(printed_lines(runs, c("a", "b", "c.txt"))[4], "p_T2=nan T_T2=nan", fixed = TRUE)
})

test_that("the report names the series by their labels unless told otherwise", {
  ex <- example_series()
  runs <- nlgc_both_directions(ex$y, ex$x, data.frame(first = ex$q, second = ex$u, third = ex$u + 1))
  lines <- format(runs)
  expect_identical(lines[c(3, 6, 9)], c(
    "ex$y does not granger cause ex$x (corrected for the presence of first, second and third)",
    "ex$y does not granger cause ex$x (corrected for the presence of first, second and third) - UNIF ",
    "ex$x does not granger cause ex$y (corrected for the presence of first, second and third)"))
  expect_error(format(runs, names = c("a", "b")), class = "nlgc_error")
  expect_identical(as.data.frame(runs)$transform, rep(c("standardise", "ranks"), 2))
  expect_identical(as.data.frame(runs)$cause, c("ex$y", "ex$y", "ex$x", "ex$x"))
})
