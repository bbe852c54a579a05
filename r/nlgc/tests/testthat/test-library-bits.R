# The package's numbers are the library's, bit for bit.

test_that("every transform and conditioning sets of 0 to 3 series give the library's bits", {
  ex <- example_series()
  third <- generated_series(nrow(ex), 7)$w
  sets <- list(list(), list(ex$q), list(ex$q, ex$u), list(ex$q, ex$u, third))
  for (transform in c("standardise", "ranks", "none", "differences")) {
    for (conditioning in sets) {
      result <- nlgc_test(ex$x, ex$y, conditioning, transform = transform)
      expected <- library_results("test", ex$x, ex$y, conditioning, transform = transform,
                                  lags = result$lags)[[1L]]
      expect_identical(package_fields(result), expected,
                       label = sprintf("%s with %d conditioning series", transform,
                                       length(conditioning)))
    }
  }
})

test_that("lags, bandwidths, variance lags and threads reach the library", {
  s <- generated_series(400, 1)
  cases <- list(
    list(lags = 3L),
    list(lags = list(cause = 2, effect = 1, conditioning = c(1, 3))),
    list(lags = list(effect = 2), bandwidth = 0.9, sharpening_bandwidth = 1.7, variance_lags = 9L),
    list(transform = "ranks", threads = 1L),
    list(transform = "ranks", threads = 3L)
  )
  for (case in cases) {
    result <- do.call(nlgc_test, c(list(s$x, s$y, list(s$q, s$u)), case))
    native <- c(list("test", s$x, s$y, list(s$q, s$u), lags = result$lags),
                case[intersect(names(case), c("transform", "bandwidth", "sharpening_bandwidth",
                                               "variance_lags", "threads"))])
    expect_identical(package_fields(result), do.call(library_results, native)[[1L]],
                     label = paste(deparse(case), collapse = ""))
  }
})

test_that("the plain kernel test and dropped gaps give the library's bits", {
  s <- generated_series(300, 3)
  gapped <- s$x
  gapped[c(5, 77, 78, 200)] <- c(NaN, Inf, NA, -Inf)
  cases <- list(
    list(mode = "test+plain", x = s$x, arguments = list(sharpening = FALSE)),
    list(mode = "test+drop", x = gapped, arguments = list(missing = "drop")),
    list(mode = "test+plain+drop", x = gapped, arguments = list(missing = "drop",
                                                                 sharpening = FALSE))
  )
  for (case in cases) {
    result <- do.call(nlgc_test, c(list(case$x, s$y, s$q), case$arguments))
    expected <- library_results(case$mode, case$x, s$y, list(s$q), lags = result$lags)
    expect_identical(package_fields(result), expected[[1L]], label = case$mode)
  }
  runs <- nlgc_both_directions(s$x, s$y, s$q, sharpening = FALSE)
  expect_identical(lapply(runs$runs, package_fields),
                   library_results("both+plain", s$x, s$y, list(s$q)))
})

test_that("permutation p-values with a seed are the library's, up to the largest seed", {
  s <- generated_series(250, 2)
  for (seed in list(0, 12345, "18446744073709551615")) {
    result <- nlgc_test(s$x, s$y, s$q, pvalue = "permutation", surrogates = 19L,
                        neighbours = 4L, seed = seed)
    expected <- library_results("test", s$x, s$y, list(s$q), lags = result$lags,
                                surrogates = 19L, neighbours = 4L, seed = as.character(seed))
    expect_identical(package_fields(result), expected[[1L]], label = paste("seed", seed))
    expect_identical(result$p.value, result$permutation$p_T2)
  }
})

test_that("the four runs are the library's", {
  ex <- example_series()
  for (conditioning in list(list(ex$q), list(ex$q, ex$u))) {
    runs <- nlgc_both_directions(ex$x, ex$y, conditioning)
    expect_identical(lapply(runs$runs, package_fields),
                     library_results("both", ex$x, ex$y, conditioning))
  }
})
