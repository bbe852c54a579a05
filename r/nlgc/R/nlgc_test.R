# nlgc_test(): one test, on series (the default method) or through a formula y ~ x | q + u.

nlgc_test <- function(x, ...) UseMethod("nlgc_test")

nlgc_test.default <- function(x, y, conditioning = NULL, lags = 1,
                              transform = c("standardise", "ranks", "none", "differences"), bandwidth = NULL,
                              sharpening_bandwidth = NULL, variance_lags = NULL,
                              pvalue = c("asymptotic", "permutation"), surrogates = 199L,
                              neighbours = 5L, seed = 0, threads = NULL, data = NULL,
                              missing = c("refuse", "drop"), sharpening = TRUE,
                              neighbourhood = c("adaptive", "nearest"), ...) {
  refuse_extra(list(...), "nlgc_test")
  if (!is.null(data)) {
    refuse("data", "it holds the columns of a formula's terms (y ~ x | q + u, data = ...); with the series given as x and y, leave it out")
  }
  allow_na <- choice_of(missing, c("refuse", "drop"), "missing") == "drop"
  labels <- c(label_of(substitute(x)), label_of(substitute(y)))
  cause <- as_series(x, "x", allow_na = allow_na)
  effect <- as_series(y, "y", allow_na = allow_na)
  given <- conditioning_series(conditioning, label_of(substitute(conditioning)), allow_na)
  labels <- c(labels, given$labels)
  check_times(c(list(x, y), given$times), c("x", "y", given$arguments),
              c(labels[1:2], given$time_labels))
  run_test(cause, effect, given$series, labels, lags, transform, bandwidth, sharpening_bandwidth,
           variance_lags, pvalue, surrogates, neighbours, seed, threads, missing, sharpening,
           neighbourhood)
}

nlgc_test.formula <- function(formula, data = NULL, lags = 1,
                              transform = c("standardise", "ranks", "none", "differences"), bandwidth = NULL,
                              sharpening_bandwidth = NULL, variance_lags = NULL,
                              pvalue = c("asymptotic", "permutation"), surrogates = 199L,
                              neighbours = 5L, seed = 0, threads = NULL,
                              missing = c("refuse", "drop"), sharpening = TRUE,
                              neighbourhood = c("adaptive", "nearest"), ...) {
  extra <- list(...)
  given_too <- intersect(names(extra), c("y", "conditioning"))
  if (length(given_too) > 0L) {
    refuse(given_too[1L], "with a formula, the series come from the formula (y ~ x | q + u)")
  }
  refuse_extra(extra, "nlgc_test with a formula")
  allow_na <- choice_of(missing, c("refuse", "drop"), "missing") == "drop"
  terms <- formula_series(formula, data, label_of(substitute(data)), parent.frame())
  labels <- terms$labels
  named <- function(i) sprintf(" (series %s)", labels[i])
  cause <- as_series(terms$cause, "x", named(1L), allow_na)
  effect <- as_series(terms$effect, "y", named(2L), allow_na)
  arguments <- sprintf("conditioning[[%d]]", seq_along(terms$conditioning))
  series <- lapply(seq_along(terms$conditioning), function(i) {
    as_series(terms$conditioning[[i]], arguments[i], named(i + 2L), allow_na)
  })
  check_times(c(list(terms$cause, terms$effect), terms$conditioning), c("x", "y", arguments),
              labels)
  run_test(cause, effect, series, labels, lags, transform, bandwidth, sharpening_bandwidth,
           variance_lags, pvalue, surrogates, neighbours, seed, threads, missing, sharpening,
           neighbourhood)
}

# An argument that no parameter takes: R's "unused argument", as one of the package's errors.
refuse_extra <- function(extra, where) {
  if (length(extra) == 0L) return(invisible())
  name <- names(extra)[1L]
  if (is.null(name) || !nzchar(name)) {
    refuse("...", sprintf("%s takes no further unnamed argument (%d given)", where, length(extra)))
  }
  refuse(name, sprintf("%s has no argument %s", where, name))
}

# The test of checked series, with the options the two methods share.
run_test <- function(cause, effect, conditioning, labels, lags, transform, bandwidth,
                     sharpening_bandwidth, variance_lags, pvalue, surrogates, neighbours, seed,
                     threads, missing, sharpening, neighbourhood = "adaptive") {
  missing_values <- choice_of(missing, c("refuse", "drop"), "missing")
  transform <- choice_of(transform, c("standardise", "ranks", "none", "differences"), "transform")
  pvalue <- choice_of(pvalue, c("asymptotic", "permutation"), "pvalue")
  lag_values <- lags_of(lags, length(conditioning))
  options <- native_options(
    transform = transform, lags = lag_values, bandwidth = bandwidth,
    sharpening_bandwidth = sharpening_bandwidth, variance_lags = variance_lags, threads = threads,
    missing = missing_values, sharpening = sharpening)
  if (pvalue == "permutation") {
    options$surrogates <- nonzero_count(surrogates, "surrogates", "at least 1 surrogate is needed")
    options$neighbours <- whole_number(neighbours, "neighbours")
    options$seed <- seed_of(seed)
    options$neighbourhood <- choice_of(neighbourhood, c("adaptive", "nearest"), "neighbourhood")
  }
  native <- checked(native_run_test(cause, effect, conditioning, options), labels)
  result <- test_result(native$result, labels, transform, lag_values, pvalue)
  warn_of_flags(list(result$flags), list(result))
  result
}

accepted_formulas <- "the accepted formulas are y ~ x and y ~ x | q + u (the cause, then the conditioning series after one |, joined by +)"

# The series of y ~ x | q + u: the effect on the left, the cause first on the right, the
# conditioning series after "|", each term evaluated in data (then the formula's environment).
formula_series <- function(formula, data, data_label, caller) {
  if (!inherits(formula, "formula") || length(formula) != 3L) {
    refuse("formula", paste0(label_of(formula), " has no left-hand side; ", accepted_formulas))
  }
  right <- formula[[3L]]
  conditioning <- list()
  if (is.call(right) && identical(right[[1L]], as.name("|"))) {
    conditioning <- plus_terms(right[[3L]])
    right <- right[[2L]]
  }
  if (is.call(right) && identical(right[[1L]], as.name("+"))) {
    refuse("formula", paste0("it names one cause before |, not ", label_of(right),
                             "; conditioning series come after |: y ~ x | q + u"))
  }
  expressions <- c(list(formula[[2L]], right), conditioning)
  for (e in expressions) {
    if (holds_bar(e)) {
      refuse("formula", paste0(label_of(formula), " has more than one |; ", accepted_formulas))
    }
  }
  enclosure <- environment(formula)
  if (is.null(enclosure)) enclosure <- caller
  if (!is.null(data) && !is.list(data)) {
    refuse("data", paste0("it must be a data frame or a list, not ", describe(data)))
  }
  for (name in unique(unlist(lapply(expressions, all.vars)))) {
    if (name == ".") refuse("formula", paste0("it must name its series, not . (every column); ",
                                              accepted_formulas))
    if (name %in% names(data) || exists(name, envir = enclosure)) next
    if (is.null(data)) {
      refuse("formula", sprintf("%s is not a variable where the formula was written (give data = a data frame with a column %s)", name, name))
    }
    refuse("data", sprintf("%s has no column %s (nor is %s a variable where the formula was written)",
                           data_label, name, name))
  }
  values <- lapply(expressions, function(e) eval(e, if (is.null(data)) enclosure else data,
                                                   enclosure))
  list(effect = values[[1L]], cause = values[[2L]], conditioning = values[-(1:2)],
       labels = vapply(expressions[c(2L, 1L, seq_along(conditioning) + 2L)], label_of, ""))
}

# Whether a term is, or is in parentheses, a call of |: a second | of the formula.
holds_bar <- function(expression) {
  while (is.call(expression) && identical(expression[[1L]], as.name("("))) {
    expression <- expression[[2L]]
  }
  is.call(expression) && identical(expression[[1L]], as.name("|"))
}

plus_terms <- function(expression) {
  if (is.call(expression) && identical(expression[[1L]], as.name("+")) && length(expression) == 3L) {
    return(c(plus_terms(expression[[2L]]), plus_terms(expression[[3L]])))
  }
  list(expression)
}
