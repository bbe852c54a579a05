# ts and zoo series are paired on their times: the same times pair as vectors do, other times
# (or frequencies) are refused with the way to align them.

same_numbers <- function(a, b) {
  fields <- c("T2", "T2_z", "p_T2", "HJ", "HJ_z", "p_HJ", "n", "d", "bandwidth",
              "sharpening_bandwidth", "variance_lags")
  expect_identical(unclass(a)[fields], unclass(b)[fields])
}

refusal <- function(expr) tryCatch({ expr; NULL }, error = identity)

test_that("series of other times or frequencies are refused, naming both series and how to align them", {
  s <- generated_series(60, 7)
  x <- stats::ts(s$x, start = 2000)
  y <- stats::ts(s$y, start = 2001)
  monthly <- stats::ts(s$y, start = 2000, frequency = 12)
  cases <- list(
    list(quote(nlgc_test(x, y)), "y", paste0(
      "^invalid y: the times of y \\(60 times from 2001 to 2060, frequency 1\\) are not those of ",
      "x \\(60 times from 2000 to 2059, frequency 1\\); the values would be paired by position\\. ",
      "Align them first, e\\.g\\. s <- ts\\.intersect\\(x, y\\), and pass the columns of s$")),
    list(quote(nlgc_test(stats::ts(s$x, start = 2000, frequency = 4), monthly)), "y",
         "monthly has frequency 12, but stats::ts\\(s\\$x, start = 2000, frequency = 4\\) has frequency 4"),
    # A ts only among plain vectors is paired by position; the next one with times is compared.
    list(quote(nlgc_test(x, s$y, stats::ts(cbind(q = s$q, u = s$u), start = 1999))),
         "conditioning[[1]]", "the times of stats::ts\\(cbind\\(q = s\\$q, u = s\\$u\\), start = 1999\\) \\(60 times from 1999"),
    list(quote(nlgc_test(x, stats::ts(s$y[-1], start = 2000))), "y", "\\(59 times from 2000 to 2058"),
    list(quote(nlgc_test(y ~ x | q, data = list(x = x, y = y, q = s$q))), "y", "ts\\.intersect\\(x, y\\)"),
    list(quote(nlgc_both_directions(x, s$y, y)), "conditioning[[1]]", "the times of y "),
    list(quote(nlgc_test(y, x, lags = 2)), "y", "are not those of y")
  )
  if (requireNamespace("zoo", quietly = TRUE)) {
    days <- as.Date("2020-01-01") + 0:59
    a <- zoo::zoo(s$x, days)
    b <- zoo::zoo(s$y, days + 1)
    cases <- c(cases, list(
      list(quote(nlgc_test(a, b)), "y", paste0(
        "the times of b \\(60 times from 2020-01-02 to 2020-03-01\\) are not those of a \\(60 times ",
        "from 2020-01-01 to 2020-02-29\\).*e\\.g\\. s <- merge\\(a, b, all = FALSE\\)")),
      list(quote(nlgc_test(a, s$y, x)), "conditioning[[1]]",
           "s <- merge\\(zoo::as.zoo\\(a\\), zoo::as.zoo\\(x\\), all = FALSE\\)"),
      list(quote(nlgc_test(zoo::zooreg(s$x, start = 2000, frequency = 4), monthly)), "y",
           "monthly has frequency 12, but .* has frequency 4"),
      # What zoo lets through: repeated times (with its warning), NA times (placed last), and
      # any order in a series built by hand.
      list(quote(nlgc_test(suppressWarnings(zoo::zoo(s$x, c(1, 1:59))), s$y)), "x",
           "holds time 1 twice \\(at positions 1 and 2\\); the test reads the values as consecutive observations"),
      list(quote(nlgc_test(s$x, zoo::zoo(s$y, c(3, NA, 1:2, 4:59)))), "y",
           "holds a missing time \\(NA\\) at position 60"),
      list(quote(nlgc_test(s$x, s$y, structure(s$q, index = 60:1, class = "zoo"))), "conditioning[[1]]",
           "holds times out of order; .*sort it by time first, e.g. s <- zoo::zoo\\(zoo::coredata\\(s\\), zoo::index\\(s\\)\\)$")
    ))
  }
  for (case in cases) {
    error <- refusal(eval(case[[1]]))
    label <- deparse(case[[1]])
    expect_s3_class(error, "nlgc_error")
    expect_identical(error$argument, case[[2]], label = label)
    expect_match(conditionMessage(error), case[[3]], label = label)
    expect_no_match(conditionMessage(error), "\n", label = label)
  }
})

test_that("the same times pair as vectors do, and the alignment the refusal names gives the test of the common times", {
  s <- generated_series(80, 8)
  plain <- nlgc_test(s$x, s$y, s$q)
  quarterly <- function(v) stats::ts(v, start = c(1990, 2), frequency = 4)
  same_numbers(nlgc_test(quarterly(s$x), quarterly(s$y), quarterly(s$q)), plain)
  same_numbers(nlgc_test(quarterly(s$x), s$y, s$q), plain)
  # ts.intersect keeps the 79 common years: x's from the second on, y's up to the last but one.
  common <- stats::ts.intersect(x = stats::ts(s$x, start = 2000), y = stats::ts(s$y, start = 2001))
  same_numbers(nlgc_test(common[, "x"], common[, "y"]), nlgc_test(s$x[-1], s$y[-80]))
  skip_if_not_installed("zoo")
  days <- as.Date("2020-01-01") + 0:79
  same_numbers(nlgc_test(zoo::zoo(s$x, days), zoo::zoo(s$y, days), zoo::zoo(s$q, days)), plain)
  same_numbers(nlgc_test(zoo::zoo(s$x, 1990 + 0:79), stats::ts(s$y, start = 1990), s$q), plain)
  same_numbers(nlgc_test(zoo::zoo(s$x, 1:80), zoo::zoo(s$y, as.double(1:80)), s$q), plain)
  monthly <- zoo::as.yearmon(2000 + (0:79) / 12)
  same_numbers(nlgc_test(zoo::zoo(s$x, monthly), stats::ts(s$y, start = 2000, frequency = 12),
                         s$q), plain)
  # zoo sorts on construction: shuffled values with their times are read in time order.
  order <- sample(80)
  same_numbers(nlgc_test(zoo::zoo(s$x[order], days[order]), s$y, s$q), plain)
  # The sorting that the refusal of a hand-built index out of order names.
  hand <- structure(rev(s$q), index = 80:1, class = "zoo")
  sorted <- zoo::zoo(zoo::coredata(hand), zoo::index(hand))
  same_numbers(nlgc_test(s$x, s$y, sorted), plain)
  merged <- merge(a = zoo::zoo(s$x, days), b = zoo::zoo(s$y, days + 1), all = FALSE)
  same_numbers(nlgc_test(merged$a, merged$b), nlgc_test(s$x[-1], s$y[-80]))
})
