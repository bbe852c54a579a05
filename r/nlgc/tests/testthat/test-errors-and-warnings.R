# Refused arguments are nlgc_error conditions naming R's argument; degenerate data warn.

test_that("refused arguments name the argument as R calls it", {
  s <- generated_series(60, 3)
  x <- s$x
  y <- s$y
  cases <- list(
    list(quote(nlgc_test(x, y[-1])), "y", "^invalid y: 59 values, but the cause has 60 \\(series y\\[-1\\]\\)$"),
    list(quote(nlgc_test(x, y, list(s$q, s$u[-1]))), "conditioning[[2]]", "\\]\\]: 59 values, but the cause has 60 \\(series q2\\)$"),
    list(quote(nlgc_test(x, y, s$q, lags = 0)), "lags$cause", "a lag must be at least 1"),
    list(quote(nlgc_test(x, y, s$q, lags = list(effect = -1))), "lags$effect", "a lag must be at least 1"),
    list(quote(nlgc_test(x, y, list(s$q, s$u), lags = list(conditioning = c(1, 0)))),
         "lags$conditioning[2]", "\\[2\\]: 0; a lag must be at least 1$"),
    list(quote(nlgc_test(x, y, list(s$q, s$u), lags = list(conditioning = 1:3))),
         "lags$conditioning", "3 lags for 2 conditioning series"),
    list(quote(nlgc_test(x, y, lags = 1.5)), "lags", "not a whole number"),
    list(quote(nlgc_test(x, y, lags = list(z = 1))), "lags", "named cause, effect and conditioning"),
    list(quote(nlgc_test(x[1:2], y[1:2])), "x", "leave 1 observation"),
    list(quote(nlgc_test(numeric(), numeric())), "x", "the series is empty"),
    list(quote(nlgc_test(x, y, bandwidth = -1)), "bandwidth", "-1 is not a positive finite number"),
    list(quote(nlgc_test(x, y, bandwidth = 0)), "bandwidth", "0 is not a positive finite number"),
    list(quote(nlgc_test(x, y, sharpening_bandwidth = Inf)), "sharpening_bandwidth", "inf is not"),
    list(quote(nlgc_test(x, y, variance_lags = 60)), "variance_lags", "below the number of observations, 59"),
    list(quote(nlgc_test(x, y, variance_lags = 0)), "variance_lags", "at least 1"),
    list(quote(nlgc_test(x, y, threads = -2)), "threads", "threads: -2"),
    list(quote(nlgc_test(x, y, pvalue = "perm", surrogates = 0)), "surrogates", "at least 1 surrogate"),
    list(quote(nlgc_test(x, y, pvalue = "perm", neighbours = 100)), "neighbours", "at most the number of observations"),
    list(quote(nlgc_test(x, y, pvalue = "perm", seed = -1)), "seed", "whole number from 0"),
    list(quote(nlgc_test(x, y, pvalue = "perm", neighbourhood = "far")), "neighbourhood", "must be one of"),
    list(quote(nlgc_test(x, y, pvalue = "perm", seed = "18446744073709551616")), "seed", "2\\^64 - 1"),
    list(quote(nlgc_test(x, y, transform = "log")), "transform", "must be one of"),
    list(quote(nlgc_test(x, y, pvalue = "bootstrap")), "pvalue", "must be one of"),
    list(quote(nlgc_test(as.character(x), y)), "x", "not a character vector"),
    list(quote(nlgc_test(x, factor(y))), "y", "not a factor"),
    list(quote(nlgc_test(x, cbind(y, y))), "y", "not a double matrix"),
    list(quote(nlgc_test(x, y, data.frame(q = s$q, u = letters[seq_along(x) %% 26 + 1]))),
         "conditioning[[2]]", "not a character vector \\(series u\\)"),
    list(quote(nlgc_test(replace(x, 7, NA), y)), "x", "a missing value \\(NA\\) at position 7"),
    list(quote(nlgc_test(x, y, replace(s$q, c(3, 9), NA))), "conditioning[[1]]",
         "2 missing values \\(NA\\), the first at position 3"),
    list(quote(nlgc_test(y ~ x + q, data = s)), "formula", "one cause before \\|"),
    list(quote(nlgc_test(y ~ x, data = 1:3)), "data", "a data frame or a list"),
    list(quote(nlgc_test(y ~ x | qq, data = s)), "data",
         "^invalid data: s has no column qq \\(nor is qq a variable where the formula was written\\)$"),
    list(quote(nlgc_test(y ~ x | no_such_series)), "formula",
         "no_such_series is not a variable where the formula was written"),
    list(quote(nlgc_test(y ~ x | q | u, data = s)), "formula",
         "y ~ x \\| q \\| u has more than one \\|; the accepted formulas are y ~ x and y ~ x \\| q \\+ u"),
    list(quote(nlgc_test(y ~ x | (q | u), data = s)), "formula", "has more than one \\|"),
    list(quote(nlgc_test(~ x, data = s)), "formula", "~x has no left-hand side; the accepted formulas"),
    list(quote(nlgc_test(y ~ ., data = s)), "formula", "not \\. \\(every column\\)"),
    list(quote(nlgc_test(y ~ c, data = s)), "x", "not a function \\(series c\\)$"),
    list(quote(nlgc_test(y ~ x, data = s, conditioning = s$q)), "conditioning", "come from the formula"),
    list(quote(nlgc_test(y ~ x, data = s, bandwith = 1)), "bandwith", "has no argument bandwith$"),
    list(quote(nlgc_test(x, y, data = s)), "data", "with the series given as x and y, leave it out"),
    list(quote(nlgc_test(y ~ x | k, data = list(x = x, y = y, k = as.character(x)))),
         "conditioning[[1]]", "not a character vector \\(series k\\)$")
  )
  for (case in cases) {
    error <- tryCatch(eval(case[[1]]), error = identity)
    label <- deparse(case[[1]])
    expect_s3_class(error, "nlgc_error")
    expect_identical(error$argument, case[[2]], label = label)
    expect_match(conditionMessage(error), paste0("^invalid ", gsub("([][$])", "\\\\\\1", case[[2]]), ": "),
                 label = label)
    expect_match(conditionMessage(error), case[[3]], label = label)
    # One line, naming the argument once (not the library's name for it after R's).
    expect_no_match(conditionMessage(error), "\n|^invalid [^ ]+: [A-Za-z_.]+(\\[[0-9]+\\])?: ",
                    label = label)
  }
})

# The value of expr and the messages of the warnings it raised.
with_warnings <- function(expr) {
  messages <- character()
  value <- withCallingHandlers(expr, warning = function(w) {
    expect_s3_class(w, "nlgc_warning")
    messages <<- c(messages, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, messages = messages)
}

test_that("degenerate data give one warning per condition, worded as the programs word them", {
  s <- generated_series(80, 4)
  x <- s$x
  unreliable <- c(
    "the long-run variance of T2 is not positive or lies within its rounding error (too few observations?); T2_z and p_T2 are not meaningful.",
    "the long-run variance of HJ is not positive or lies within its rounding error (too few observations?); HJ_z and p_HJ are not meaningful.")
  cases <- list(
    list(quote(nlgc_test(replace(x, 5, Inf), s$y)), "not_finite:replace(x, 5, Inf)",
         "series replace(x, 5, Inf) holds an inf or nan value; results that involve it are not meaningful."),
    list(quote(nlgc_test(x, s$y, replace(s$q, 3, NaN))), "not_finite:replace(s$q, 3, NaN)",
         "series replace(s$q, 3, NaN) holds an inf or nan value; results that involve it are not meaningful."),
    list(quote(nlgc_test(x, s$y, list(q = s$q, k = rep(2, 80)))), "no_variance:k",
         "series k has no variance that double precision can resolve; results that involve it are not meaningful."),
    list(quote(nlgc_test(x, s$y, list(s$q, 1e200 * s$u))), "too_large:q2",
         "series q2 has values too large for double precision to take their variance; results that involve it are not meaningful."),
    list(quote(nlgc_test(x, s$y, list(x))), "identical:x,q1",
         "series x and q1 hold identical values; results that involve both are not meaningful.")
  )
  for (case in cases) {
    got <- with_warnings(eval(case[[1]]))
    label <- deparse(case[[1]])
    expect_identical(got$value$flags[1], case[[2]], label = label)
    expect_identical(got$messages[1], case[[3]], label = label)
    # The statistics' variances that these data spoil warn once each, after the series.
    expect_identical(setdiff(got$messages[-1], unreliable), character(), label = label)
    expect_identical(got$value$flags[-1], intersect(c("T2_variance_unreliable", "HJ_variance_unreliable"),
                                                    got$value$flags), label = label)
  }
  # The four runs warn of each condition once.
  got <- with_warnings(nlgc_both_directions(x, x, s$q))
  expect_identical(got$messages[1], "series x and x hold identical values; results that involve both are not meaningful.")
  expect_identical(anyDuplicated(got$messages), 0L)
  expect_true(all(vapply(got$value$runs, function(run) "identical:x,x" %in% run$flags, TRUE)))
  expect_silent(nlgc_test(x, s$y, s$q))
})

# sum_{t>=1} (s_t - m)(s_{t-1} - m) / sum_t (s_t - m)^2 in doubles, one rounding per operation
# (sum() would add in long double).
literal_autocorrelation <- function(s) {
  total <- 0
  for (v in s) total <- total + v
  m <- total / length(s)
  numerator <- 0
  denominator <- 0
  for (t in seq_along(s)[-1L]) numerator <- numerator + (s[t] - m) * (s[t - 1L] - m)
  for (v in s) denominator <- denominator + (v - m) * (v - m)
  numerator / denominator
}

test_that("a nearly integrated series warns once with its numbers, and the flag starts at 0.95", {
  s <- generated_series(400, 6)
  walk <- cumsum(s$w)
  got <- with_warnings(nlgc_test(s$x, s$y, list(walk = walk)))
  # The test uses the present values of observations 1 .. N-1.
  rho <- literal_autocorrelation(walk[-400L])
  size <- 399 * (1 - rho) / (1 + rho)
  expect_gt(rho, 0.95)
  message <- sprintf(paste0("series walk is nearly integrated (lag-1 autocorrelation %.3f, ",
                            "effective sample size %.0f of 399): permutation p-values on its ",
                            "levels may reject too often or find nothing; consider testing its ",
                            "first differences (transform = \"differences\")."), rho, size)
  expect_identical(got$messages, message)
  expect_identical(got$value$flags, "persistent:walk")
  expect_identical(got$value$autocorrelation[["walk"]], rho)
  expect_equal(got$value$effective_size[["walk"]], size, tolerance = 1e-14)
  expect_identical(as.data.frame(got$value)$flags, "persistent:walk")
  both <- with_warnings(nlgc_both_directions(s$x, s$y, list(walk = walk)))
  expect_identical(both$messages, message)
  expect_true(all(vapply(both$value$runs, function(run) identical(run$flags, "persistent:walk"), TRUE)))
  # h zeros then h ones, and a last value no observation's present holds: rho = 1 - 3 / (2h).
  for (h in 29:31) {
    step <- c(rep(0, h), rep(1, h), 7)
    r <- suppressWarnings(nlgc_test(s$x[1:(2 * h + 1)], s$y[1:(2 * h + 1)], list(step = step)))
    expect_identical(r$autocorrelation[["step"]], (2 * h - 3) / (2 * h))
    expect_identical("persistent:step" %in% r$flags, h >= 30, label = paste("h =", h))
  }
  expect_true(is.nan(suppressWarnings(nlgc_test(s$x, s$y, rep(2, 400)))$autocorrelation[[3]]))
})
