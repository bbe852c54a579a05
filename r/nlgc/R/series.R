# The input series of a call: checked, converted to plain doubles and labelled.

describe <- function(value) {
  if (is.null(value)) return("NULL")
  if (is.data.frame(value)) return("a data frame")
  if (is.factor(value)) return("a factor")
  if (is.function(value)) return("a function")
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
# a matrix (its columns: none for a matrix of no columns, as for a data frame), a data frame
# (its columns) or a list of series.
conditioning_series <- function(conditioning, label, allow_na = FALSE) {
  if (is.null(conditioning)) {
    return(list(series = list(), labels = character(), times = list(), time_labels = character(),
                arguments = character()))
  }
  time_labels <- NULL
  if (is.data.frame(conditioning)) {
    items <- as.list(conditioning)
    times <- items
  } else if (is.matrix(conditioning) && ncol(conditioning) != 1L ||
             inherits(conditioning, "zoo") && length(dim(conditioning)) == 2L) {
    items <- lapply(seq_len(ncol(conditioning)), function(j) unclass(conditioning)[, j])
    names(items) <- colnames(conditioning)
    # The columns of a multivariate ts or zoo series share its times (and its label there).
    times <- rep(list(conditioning), length(items))
    time_labels <- rep(label, length(items))
  } else if (is.list(conditioning) && !is.object(conditioning)) {
    items <- conditioning
    times <- items
  } else {
    items <- list(conditioning)
    names(items) <- label
    times <- items
  }
  labels <- names(items)
  if (is.null(labels)) labels <- character(length(items))
  labels[is.na(labels) | labels == ""] <- sprintf("q%d", seq_along(items))[is.na(labels) | labels == ""]
  arguments <- sprintf("conditioning[[%d]]", seq_along(items))
  series <- lapply(seq_along(items), function(i) {
    as_series(items[[i]], arguments[i], sprintf(" (series %s)", labels[i]), allow_na)
  })
  if (is.null(time_labels)) time_labels <- labels
  list(series = series, labels = labels, times = unname(times), time_labels = time_labels,
       arguments = arguments)
}

# The times of a ts or zoo series (NULL for any other value): "ts" with its tsp, or "zoo"
# with its index; frequency NA for a zoo series that is not a regular (zooreg) one.
time_base <- function(value) {
  if (stats::is.ts(value)) {
    tsp <- stats::tsp(value)
    return(list(kind = "ts", tsp = tsp, frequency = tsp[3L], count = NROW(value),
                index = as.double(stats::time(value))))
  }
  if (inherits(value, "zoo")) {
    index <- attr(value, "index")
    frequency <- attr(value, "frequency")
    return(list(kind = "zoo", frequency = if (is.null(frequency)) NA_real_ else frequency,
                count = length(index), index = index))
  }
  NULL
}

times_text <- function(base) {
  n <- base$count
  span <- if (n == 0L) "no times" else
    sprintf("%d times from %s to %s", n, format(base$index[1L]), format(base$index[n]))
  if (is.na(base$frequency)) span else paste0(span, ", frequency ", format(base$frequency))
}

# A zoo index as the test reads it: one time per observation, increasing. zoo sorts its
# index when it builds a series, but keeps repeated times (with a warning) and puts NA times
# last; an object built by hand may hold any order.
check_index <- function(base, argument, label) {
  index <- base$index
  spoilt <- if (anyNA(index)) sprintf("a missing time (NA) at position %d", which(is.na(index))[1L])
    else if (anyDuplicated(index) > 0L) {
      repeated <- anyDuplicated(index)
      sprintf("time %s twice (at positions %d and %d)", format(index[repeated]),
              match(index[repeated], index), repeated)
    } else if (is.unsorted(index)) "times out of order"
  if (is.null(spoilt)) return(invisible())
  # As the Python module refuses an index of times that does not run forward: sorting here
  # would reorder the values behind the caller's back, and cannot choose between two values
  # of one time.
  remedy <- if (identical(spoilt, "times out of order"))
    "; sort it by time first, e.g. s <- zoo::zoo(zoo::coredata(s), zoo::index(s))" else ""
  refuse(argument, sprintf("the zoo index of %s holds %s; the test reads the values as consecutive observations, one per time, in time order%s", label, spoilt, remedy))
}

# The times of a zoo index as numbers when they are numbers (numeric, integer, yearmon,
# yearqtr); NULL for dates and other kinds of time.
index_numbers <- function(index) {
  if (!is.numeric(unclass(index)) || inherits(index, c("Date", "POSIXt", "difftime"))) {
    return(NULL)
  }
  as.double(unclass(index))
}

# Whether two time bases are the same times: for two ts series as R compares them (to within
# ts.eps of a period); a ts and a zoo series when the zoo times are numbers.
same_times <- function(a, b) {
  if (a$count != b$count) return(FALSE)
  eps <- getOption("ts.eps", 1e-5)
  if (a$kind == "ts" && b$kind == "ts") {
    return(abs(a$frequency - b$frequency) < eps &&
           abs(a$tsp[1L] - b$tsp[1L]) * a$frequency < eps)
  }
  if (a$kind == "zoo" && b$kind == "zoo") {
    numbers <- list(index_numbers(a$index), index_numbers(b$index))
    if (!is.null(numbers[[1L]]) && !is.null(numbers[[2L]])) {
      return(all(numbers[[1L]] == numbers[[2L]]))
    }
    return(identical(class(a$index), class(b$index)) && all(a$index == b$index))
  }
  ts <- if (a$kind == "ts") a else b
  numbers <- index_numbers(if (a$kind == "zoo") a$index else b$index)
  !is.null(numbers) && all(abs(numbers - ts$index) * ts$frequency < eps)
}

# Series with times (ts or zoo) must all have the same ones: paired by position, one time's
# cause would meet another time's effect. Series without times pair by position, as vectors do.
check_times <- function(values, arguments, labels) {
  first <- NULL
  for (i in seq_along(values)) {
    base <- time_base(values[[i]])
    if (is.null(base)) next
    if (base$kind == "zoo") check_index(base, arguments[i], labels[i])
    if (is.null(first)) {
      first <- list(base = base, label = labels[i])
      next
    }
    a <- first$base
    if (!is.na(a$frequency) && !is.na(base$frequency) &&
        abs(a$frequency - base$frequency) >= getOption("ts.eps", 1e-5)) {
      refuse(arguments[i], sprintf(
        "%s has frequency %s, but %s has frequency %s; series of different frequencies cannot be paired: bring one to the other's first (aggregate())",
        labels[i], format(base$frequency), first$label, format(a$frequency)))
    }
    if (!same_times(a, base)) {
      both <- paste(first$label, labels[i], sep = ", ")
      align <- if (a$kind == "ts" && base$kind == "ts") sprintf("s <- ts.intersect(%s)", both)
               else if (a$kind == "zoo" && base$kind == "zoo") sprintf("s <- merge(%s, all = FALSE)", both)
               else sprintf("s <- merge(zoo::as.zoo(%s), zoo::as.zoo(%s), all = FALSE)", first$label, labels[i])
      refuse(arguments[i], sprintf(
        "the times of %s (%s) are not those of %s (%s); the values would be paired by position. Align them first, e.g. %s, and pass the columns of s",
        labels[i], times_text(base), first$label, times_text(a), align))
    }
  }
  invisible()
}

# The label of an argument as its expression was typed.
label_of <- function(expression) paste(deparse(expression, width.cutoff = 500L), collapse = " ")
