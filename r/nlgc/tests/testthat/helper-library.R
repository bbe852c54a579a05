# The C++ side of the comparisons: a small program built on the library that the package was
# installed against (the flags its configure found), and the installed nlgc programs.
# Without them the comparisons are skipped, unless NLGC_R_REQUIRE_LIBRARY is set (CI).

link_settings <- function() {
  path <- system.file("link", "nlgc.txt", package = "nlgc")
  if (!nzchar(path)) return(NULL)
  lines <- readLines(path)
  stats::setNames(sub("^[^=]*=", "", lines), sub("=.*", "", lines))
}

skip_without <- function(reason) {
  if (nzchar(Sys.getenv("NLGC_R_REQUIRE_LIBRARY"))) stop(reason, call. = FALSE)
  skip(reason)
}

r_config <- function(name) {
  system2(file.path(R.home("bin"), "R"), c("CMD", "config", name), stdout = TRUE)
}

library_runs_program <- local({
  built <- NULL
  function() {
    if (!is.null(built)) return(built)
    link <- link_settings()
    if (is.null(link)) skip_without("the installed package records no library flags")
    source <- test_path("library_runs", "library_runs.cpp")
    program <- file.path(tempdir(), "library_runs")
    command <- paste(r_config("CXX20"), r_config("CXX20STD"), "-O2 -ffp-contract=off -fno-fast-math",
                     link[["cflags"]], shQuote(source), "-o", shQuote(program), link[["libs"]])
    output <- suppressWarnings(system(paste(command, "2>&1"), intern = TRUE))
    if (!file.exists(program)) {
      skip_without(paste(c("the comparison program did not build:", command, output),
                         collapse = "\n"))
    }
    built <<- program
    program
  }
})

write_series <- function(values) {
  path <- tempfile(fileext = ".f64")
  writeBin(as.double(values), path, size = 8L)
  path
}

hex <- function(value) sprintf("%a", value)

# The library's results for these arguments, one character vector of fields per result.
library_results <- function(mode, x, y, conditioning = list(), transform = "standardise",
                            lags = list(cause = 1L, effect = 1L, conditioning = integer()),
                            bandwidth = 0, sharpening_bandwidth = 0, variance_lags = 0L,
                            threads = 0L, surrogates = 0L, neighbours = 5L, seed = "0") {
  files <- vapply(c(list(x, y), conditioning), write_series, "")
  on.exit(unlink(files))
  lag_list <- if (length(lags$conditioning) == 0L) "-" else paste(lags$conditioning, collapse = ",")
  arguments <- c(mode, transform, lags$cause, lags$effect, lag_list, hex(bandwidth),
                 hex(sharpening_bandwidth), variance_lags, threads, surrogates, neighbours, seed,
                 files)
  lines <- system2(library_runs_program(), arguments, stdout = TRUE)
  strsplit(lines, " ", fixed = TRUE)
}

# The same fields of a package result, formatted alike.
package_fields <- function(result) {
  fields <- c(result$n, result$d, hex(result$bandwidth), hex(result$sharpening_bandwidth),
              result$variance_lags, hex(c(result$T2, result$T2_z, result$p_T2, result$HJ,
                                          result$HJ_z, result$p_HJ)))
  p <- result$permutation
  if (!is.null(p)) {
    fields <- c(fields, p$surrogates, p$neighbours, p$seed,
                hex(c(p$p_T2, p$p_HJ, p$T2_mean, p$T2_sd, p$HJ_mean, p$HJ_sd)))
  }
  as.character(fields)
}

# The installed programs nlgc and nlgc_4vars (NLGC_PROGRAMS: another directory holding them).
program_path <- function(name) {
  directory <- Sys.getenv("NLGC_PROGRAMS")
  if (!nzchar(directory)) {
    link <- link_settings()
    if (is.null(link)) skip_without("the installed package records no library prefix")
    directory <- file.path(link[["prefix"]], "bin")
  }
  path <- file.path(directory, name)
  if (!file.exists(path)) skip_without(paste("no program", path))
  path
}

example_series <- function() nlgc_example()

# Series with a nonlinear dependence of y on x, generated in R.
generated_series <- function(N, seed) {
  set.seed(seed)
  q <- stats::rnorm(N)
  x <- stats::rnorm(N) + 0.5 * q
  y <- numeric(N)
  for (t in 2:N) y[t] <- 0.4 * y[t - 1L] + 0.6 * x[t - 1L]^2 + stats::rnorm(1)
  list(x = x, y = y, q = q, u = stats::rnorm(N), w = stats::rnorm(N))
}
