# The forms of the arguments give the same test; the result reads as an htest and a row.

same_numbers <- function(a, b) {
  fields <- c("T2", "T2_z", "p_T2", "HJ", "HJ_z", "p_HJ", "n", "d", "bandwidth",
              "sharpening_bandwidth", "variance_lags", "permutation")
  expect_identical(unclass(a)[fields], unclass(b)[fields])
}

test_that("the formula form equals the plain form, with terms evaluated in data", {
  s <- generated_series(120, 5)
  frame <- data.frame(x = s$x, y = s$y, q = s$q, u = s$u)
  plain <- nlgc_test(frame$x, frame$y, list(frame$q, exp(frame$u)), lags = 2)
  formula <- nlgc_test(y ~ x | q + exp(u), data = frame, lags = 2)
  same_numbers(formula, plain)
  expect_identical(c(formula$cause, formula$effect, formula$conditioning), c("x", "y", "q", "exp(u)"))
  expect_identical(formula$data.name, "x and y, given q, exp(u)")
  y <- s$y
  z <- s$x
  same_numbers(nlgc_test(y ~ z), nlgc_test(z, y))
  same_numbers(nlgc_test(y ~ x | q + exp(u), frame, lags = 2), plain)
})

test_that("nlgc_test is generic: a method for another class runs the test", {
  s <- generated_series(60, 9)
  pair <- structure(list(cause = s$x, effect = s$y), class = "series_pair")
  nlgc_test.series_pair <- function(x, ...) nlgc_test(x$cause, x$effect, ...)
  same_numbers(nlgc_test(pair, lags = 2), nlgc_test(s$x, s$y, lags = 2))
})

test_that("vectors, ts, zoo, integers, matrices, data frames and lists give the same test", {
  s <- generated_series(100, 6)
  reference <- nlgc_test(s$x, round(100 * s$y), list(s$q, s$u))
  same_numbers(nlgc_test(stats::ts(s$x, start = 1990, frequency = 4), as.integer(round(100 * s$y)),
                         cbind(s$q, s$u)), reference)
  same_numbers(nlgc_test(s$x, round(100 * s$y), data.frame(a = s$q, b = s$u)), reference)
  same_numbers(nlgc_test(matrix(s$x), round(100 * s$y), stats::ts(cbind(s$q, s$u))), reference)
  # No columns, no conditioning series: the bivariate test, as for list() and data.frame().
  bivariate <- nlgc_test(s$x, s$y)
  for (none in list(matrix(numeric(), 100, 0), list(), data.frame())) {
    same_numbers(nlgc_test(s$x, s$y, none), bivariate)
  }
  skip_if_not_installed("zoo")
  same_numbers(nlgc_test(zoo::zoo(s$x, 1:100), round(100 * s$y),
                         zoo::zoo(cbind(q = s$q, u = s$u), 1:100)), reference)
  expect_identical(nlgc_test(s$x, s$y, zoo::zoo(cbind(q = s$q, u = s$u)))$conditioning, c("q", "u"))
})

test_that("the result is an htest with both statistics, both p-values, the sizes and the flags", {
  ex <- example_series()
  # The nearest neighbourhood: the figures below are those of results made before adaptive.
  r <- nlgc_test(ex$y, ex$x, ex$q, pvalue = "permutation", surrogates = 9, seed = 3,
                 neighbourhood = "nearest")
  expect_s3_class(r, c("nlgc_test", "htest"), exact = TRUE)
  expect_identical(r$statistic, c(T2_z = r$T2_z))
  expect_identical(r$parameter, c(n = 999L, d = 4L))
  expect_identical(r$p.value, r$permutation$p_T2)
  expect_identical(r$permutation[c("surrogates", "neighbours", "seed", "neighbourhood",
                                   "neighbours_used", "r_squared")],
                   list(surrogates = 9L, neighbours = 5L, seed = "3", neighbourhood = "nearest",
                        neighbours_used = 5L, r_squared = 0))
  text <- capture.output(print(r))
  expect_true(any(grepl("^data:  ex\\$y and ex\\$x, given ex\\$q$", text)))
  expect_true(any(grepl("^alternative hypothesis: ex\\$y Granger-causes ex\\$x, given ex\\$q", text)))
  expect_true(any(grepl("^HJ = .*, HJ_z = .*, p_HJ = ", text)))
  expect_true(any(grepl(paste0("^permutation \\(B = 9, nearest neighbourhood, K = 5, k = 5, ",
                               "R2 = 0, seed = 3\\): p_T2 = 0.4, p_HJ = 0.5$"), text)))
  expect_true(any(grepl("^bandwidth = 0.7589, sharpening_bandwidth = 1.491, variance_lags = 5$", text)))
  row <- as.data.frame(r)
  expect_identical(dim(row), c(1L, 31L))
  expect_identical(names(row)[5:7], c("lag_cause", "lag_effect", "lag_conditioning"))
  expect_identical(row[c("T2_z", "p_HJ", "perm_p_T2", "flags")],
                   data.frame(T2_z = r$T2_z, p_HJ = r$p_HJ, perm_p_T2 = r$permutation$p_T2, flags = ""))
  asymptotic <- nlgc_test(ex$y, ex$x, ex$q)
  expect_null(asymptotic$permutation)
  expect_identical(asymptotic$p.value, asymptotic$p_T2)
  expect_true(is.na(as.data.frame(asymptotic)$perm_p_T2))
})

test_that("missing = \"drop\" leaves out the incomplete observations and counts them", {
  x <- sin(1:80)
  y <- cos(0.7 * (1:80))
  q <- sin(0.3 * (1:80)^2)
  x[c(5, 40)] <- c(NA, Inf)
  expect_error(nlgc_test(x, y, q), "missing value")
  r <- nlgc_test(x, y, q, missing = "drop")
  expect_identical(c(r$n, r$dropped), c(77L, 2L))
  expect_length(r$flags, 0L)
  expect_true(is.finite(r$T2_z))
  expect_error(nlgc_test(x, y, q, missing = "skip"), "missing")
  expect_error(nlgc_test(rep(NA_real_, 80), y, q, missing = "drop"),
               "0 complete observations left of 79")
})

test_that("the lags are cause, effect and conditioning; the former x and y still work, deprecated", {
  ex <- example_series()
  r <- nlgc_test(ex$x, ex$y, ex$q, lags = list(cause = 2, effect = 3))
  expect_identical(unclass(r$lags), list(cause = 2L, effect = 3L, conditioning = 1L))
  expect_identical(as.data.frame(r)[c("lag_cause", "lag_effect", "lag_conditioning")],
                   data.frame(lag_cause = 2L, lag_effect = 3L, lag_conditioning = "1"))
  expect_true(any(grepl("lags: cause 2, effect 3, conditioning 1$", capture.output(print(r)))))
  expect_warning(old <- nlgc_test(ex$x, ex$y, ex$q, lags = list(x = 2, effect = 3)),
                 "^lags\\$x is deprecated and will be removed in the next release; use lags\\$cause$",
                 class = "deprecatedWarning")
  same_numbers(old, r)
  expect_warning(expect_identical(r$lags$y, 3L), "use lags\\$effect$", class = "deprecatedWarning")
  expect_error(nlgc_test(ex$x, ex$y, lags = list(x = 2, cause = 2)),
               "^invalid lags: it has both x and cause; give only cause$", class = "nlgc_error")
})

test_that("differences are the standardised test on diff() of every series, flagged as such", {
  s <- generated_series(150, 12)
  walks <- lapply(s[c("x", "y", "q")], cumsum)
  levels <- suppressWarnings(nlgc_test(walks$x, walks$y, list(walks$q)))
  increments <- expect_silent(nlgc_test(walks$x, walks$y, list(walks$q),
                                        transform = "differences"))
  on_diff <- nlgc_test(diff(walks$x), diff(walks$y), list(diff(walks$q)))
  same_numbers(increments, on_diff)
  expect_identical(increments$n, 148L)
  expect_identical(increments$transform, "differences")
  expect_identical(unname(increments$autocorrelation), unname(on_diff$autocorrelation))
  expect_true(all(c("persistent:walks$y", "persistent:q1") %in% levels$flags))
  expect_false(any(grepl("persistent", increments$flags)))
  # A NA enters the two differences beside it; dropped, they leave two observations out.
  walks$x[40] <- NA
  dropped <- nlgc_test(walks$x, walks$y, list(walks$q), transform = "differences",
                       missing = "drop")
  expect_identical(dropped$dropped, 2L)
  same_numbers(dropped, nlgc_test(diff(walks$x), diff(walks$y), list(diff(walks$q)),
                                  missing = "drop"))
})

test_that("the neighbourhood of the surrogates is adaptive unless nearest is asked for", {
  set.seed(5)
  q <- rnorm(150)
  x <- q + 0.05 * rnorm(150)  # the cause nearly a function of q
  y <- c(0, 0.8 * q[-150]) + rnorm(150)
  adaptive <- nlgc_test(x, y, q, pvalue = "permutation", surrogates = 9)$permutation
  nearest <- nlgc_test(x, y, q, pvalue = "permutation", surrogates = 9,
                       neighbourhood = "nearest")$permutation
  expect_identical(c(adaptive$neighbourhood, nearest$neighbourhood), c("adaptive", "nearest"))
  expect_identical(c(adaptive$neighbours_used, nearest$neighbours_used), c(2L, 5L))
  expect_gt(adaptive$r_squared, 0.99)
  expect_false(identical(adaptive$T2_mean, nearest$T2_mean))
})
