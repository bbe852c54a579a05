# nlgc_test(): one test, on vectors or through a formula y ~ x | q + u.

nlgc_test <- function(x, y, conditioning = NULL, lags = 1,
                      transform = c("standardise", "ranks", "none"), bandwidth = NULL,
                      sharpening_bandwidth = NULL, variance_lags = NULL,
                      pvalue = c("asymptotic", "permutation"), surrogates = 199L,
                      neighbours = 5L, seed = 0, threads = NULL, data = NULL,
                      missing = c("refuse", "drop"), sharpening = TRUE) {
  missing_values <- choice_of(missing, c("refuse", "drop"), "missing")
  allow_na <- missing_values == "drop"
  if (inherits(x, "formula")) {
    if (!missing(y) || !missing(conditioning)) {
      refuse("y", "with a formula, the series come from the formula (y ~ x | q + u)")
    }
    terms <- formula_series(x, data)
    cause <- as_series(terms$cause, "x", allow_na = allow_na)
    effect <- as_series(terms$effect, "y", allow_na = allow_na)
    given <- list(series = lapply(seq_along(terms$conditioning), function(i) {
      as_series(terms$conditioning[[i]], sprintf("conditioning[[%d]]", i),
                sprintf(" (series %s)", terms$labels[i + 2L]), allow_na)
    }), labels = terms$labels[-(1:2)])
    labels <- terms$labels
  } else {
    cause <- as_series(x, "x", allow_na = allow_na)
    effect <- as_series(y, "y", allow_na = allow_na)
    given <- conditioning_series(conditioning, label_of(substitute(conditioning)), allow_na)
    labels <- c(label_of(substitute(x)), label_of(substitute(y)), given$labels)
  }
  transform <- choice_of(transform, c("standardise", "ranks", "none"), "transform")
  pvalue <- choice_of(pvalue, c("asymptotic", "permutation"), "pvalue")
  lag_values <- lags_of(lags, length(given$series))
  options <- native_options(
    transform = transform, lags = lag_values, bandwidth = bandwidth,
    sharpening_bandwidth = sharpening_bandwidth, variance_lags = variance_lags, threads = threads,
    missing = missing_values, sharpening = sharpening)
  if (pvalue == "permutation") {
    options$surrogates <- nonzero_count(surrogates, "surrogates", "at least 1 surrogate is needed")
    options$neighbours <- whole_number(neighbours, "neighbours")
    options$seed <- seed_of(seed)
  }
  native <- checked(native_run_test(cause, effect, given$series, options))
  result <- test_result(native$result, labels, transform, lag_values, pvalue)
  warn_of_flags(list(result$flags))
  result
}

# The series of y ~ x | q + u: the effect on the left, the cause first on the right, the
# conditioning series after "|", each term evaluated in data (then the formula's environment).
formula_series <- function(formula, data) {
  if (length(formula) != 3L) refuse("x", "the formula must have the form y ~ x | q + u")
  right <- formula[[3L]]
  conditioning <- list()
  if (is.call(right) && identical(right[[1L]], as.name("|"))) {
    conditioning <- plus_terms(right[[3L]])
    right <- right[[2L]]
  }
  if (is.call(right) && identical(right[[1L]], as.name("+"))) {
    refuse("x", paste0("the formula names one cause before |, not ", label_of(right),
                       "; conditioning series come after |: y ~ x | q + u"))
  }
  expressions <- c(list(formula[[2L]], right), conditioning)
  enclosure <- environment(formula)
  if (is.null(enclosure)) enclosure <- parent.frame(2L)
  if (!is.null(data) && !is.list(data)) {
    refuse("data", paste0("it must be a data frame or a list, not ", describe(data)))
  }
  values <- lapply(expressions, function(e) eval(e, if (is.null(data)) enclosure else data,
                                                   enclosure))
  list(effect = values[[1L]], cause = values[[2L]], conditioning = values[-(1:2)],
       labels = vapply(expressions[c(2L, 1L, seq_along(conditioning) + 2L)], label_of, ""))
}

plus_terms <- function(expression) {
  if (is.call(expression) && identical(expression[[1L]], as.name("+")) && length(expression) == 3L) {
    return(c(plus_terms(expression[[2L]]), plus_terms(expression[[3L]])))
  }
  list(expression)
}
