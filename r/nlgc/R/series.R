# The input series of a call: checked, converted to plain doubles and labelled.

describe <- function(value) {
  if (is.null(value)) return("NULL")
  if (is.data.frame(value)) return("a data frame")
  if (is.factor(value)) return("a factor")
  if (is.matrix(value)) return(sprintf("a %s matrix", typeof(value)))
  if (is.list(value)) return("a list")
  sprintf("a %s vector", typeof(value))
}

# One series as a plain double vector: a numeric vector, a ts or zoo series (their values in
# time order), or a one-column matrix. NA (a missing value) is refused unless allow_na (the
# test's missing = "drop", which leaves out the observations it spoils): the test needs every
# observation in its place. NaN and Inf go to the library, which flags or drops them.
as_series <- function(values, argument, column = "", allow_na = FALSE) {
  if (inherits(values, "zoo")) values <- unclass(values)
  if (is.matrix(values) && ncol(values) == 1L) values <- values[, 1L]
  if (!is.numeric(values) || is.object(values) && !stats::is.ts(values) ||
      !is.null(dim(values))) {
    refuse(argument, paste0("a series must be a numeric vector, a ts or a zoo series, not ",
                            describe(values), column))
  }
  values <- as.double(values)
  missing <- which(is.na(values) & !is.nan(values))
  if (length(missing) > 0L && !allow_na) {
    refuse(argument, sprintf("%s at position %d%s; the test needs complete series",
                             if (length(missing) == 1L) "a missing value (NA)"
                             else sprintf("%d missing values (NA), the first", length(missing)),
                             missing[1L], column))
  }
  values
}

# The conditioning argument as a list of series with their labels: NULL (none), one vector,
# a matrix (its columns), a data frame (its columns) or a list of series.
conditioning_series <- function(conditioning, label, allow_na = FALSE) {
  if (is.null(conditioning)) return(list(series = list(), labels = character()))
  if (is.data.frame(conditioning)) {
    items <- as.list(conditioning)
  } else if (is.matrix(conditioning) && ncol(conditioning) > 1L ||
             inherits(conditioning, "zoo") && length(dim(conditioning)) == 2L) {
    items <- lapply(seq_len(ncol(conditioning)), function(j) unclass(conditioning)[, j])
    names(items) <- colnames(conditioning)
  } else if (is.list(conditioning) && !is.object(conditioning)) {
    items <- conditioning
  } else {
    items <- list(conditioning)
    names(items) <- label
  }
  labels <- names(items)
  if (is.null(labels)) labels <- character(length(items))
  labels[is.na(labels) | labels == ""] <- sprintf("q%d", seq_along(items))[is.na(labels) | labels == ""]
  series <- lapply(seq_along(items), function(i) {
    as_series(items[[i]], sprintf("conditioning[[%d]]", i), sprintf(" (series %s)", labels[i]),
              allow_na)
  })
  list(series = series, labels = labels)
}

# The label of an argument as its expression was typed.
label_of <- function(expression) paste(deparse(expression, width.cutoff = 500L), collapse = " ")
