# The package's conditions: errors of class nlgc_error for refused arguments, failed
# allocations and input that is not numbers; warnings of class nlgc_warning for degenerate data.

nlgc_error <- function(argument, message, code = "bad_argument", index = NA_integer_,
                       class = character()) {
  structure(
    class = c(class, "nlgc_error", "error", "condition"),
    list(message = message, call = NULL, argument = argument, code = code, index = index)
  )
}

# A refusal of an R argument: "invalid <argument>: <what is wrong>".
refuse <- function(argument, what, code = "bad_argument") {
  stop(nlgc_error(argument, paste0("invalid ", argument, ": ", what), code))
}

# The library names an argument by its role or by its place in Options; the package's are the
# call's arguments: x and y for the series, lags$cause for a lag, surrogates for a setting of
# the permutation.
r_argument <- function(argument, index) {
  position <- if (index >= 0) index + 1L else NA_integer_
  if (argument %in% c("cause", "effect")) return(if (argument == "cause") "x" else "y")
  if (argument == "conditioning" && !is.na(position)) return(sprintf("conditioning[[%d]]", position))
  if (startsWith(argument, "lags.")) {
    name <- paste0("lags$", substring(argument, 6L))
    return(if (argument == "lags.conditioning" && !is.na(position)) sprintf("%s[%d]", name, position)
           else name)
  }
  sub("^permutation[.]", "", argument)
}

# The value of a native call, or the R condition for what the library refused; labels (the
# cause's, the effect's, then the conditioning series') name the series a refusal is about.
checked <- function(native, labels = NULL) {
  if (isTRUE(native$ok)) return(native)
  if (native$code == "out_of_memory") {
    stop(nlgc_error("", "nlgc: out of memory: the test's work arrays could not be allocated",
                    native$code, class = "nlgc_out_of_memory"))
  }
  index <- if (native$index >= 0) native$index + 1L else NA_integer_
  argument <- r_argument(native$argument, native$index)
  if (!nzchar(argument)) stop(nlgc_error(argument, paste0("nlgc: ", native$message), native$code))
  # The library's message starts with its own name of the argument, which R's replaces.
  what <- sub("^[A-Za-z_.]+(\\[[0-9]+\\])?: ", "", native$message)
  series <- match(native$argument, c("cause", "effect", "conditioning"))
  if (!is.na(series) && !is.null(labels)) {
    label <- labels[if (series == 3L) 2L + index else series]
    if (!is.na(label)) what <- sprintf("%s (series %s)", what, label)
  }
  stop(nlgc_error(argument, paste0("invalid ", argument, ": ", what), native$code, index))
}
