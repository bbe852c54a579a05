# The arguments of a call, checked and put into the form the native code reads. The library
# reads a zero bandwidth, sharpening bandwidth, variance_lags or number of surrogates as "use
# the default"; here NULL asks for the default, so a zero given by the caller is refused.
# Every other value goes to the library, which refuses what it cannot use.

# A single whole number that fits the library's int.
whole_number <- function(value, argument) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value) || is.object(value)) {
    refuse(argument, paste0("it must be a single whole number, not ", describe(value),
                            if (length(value) != 1L) sprintf(" of length %d", length(value))))
  }
  if (value != round(value) || abs(value) >= 2^31) {
    refuse(argument, sprintf("%s is not a whole number from -2^31 + 1 to 2^31 - 1",
                             format(value, digits = 17L)))
  }
  as.integer(value)
}

nonzero_count <- function(value, argument, requirement) {
  value <- whole_number(value, argument)
  if (value == 0L) refuse(argument, paste0("0; ", requirement))
  value
}

bandwidth_of <- function(value, argument) {
  if (is.null(value)) return(0)
  if (!is.numeric(value) || length(value) != 1L || is.object(value)) {
    refuse(argument, paste0("it must be a single number or NULL, not ", describe(value),
                            if (length(value) != 1L) sprintf(" of length %d", length(value))))
  }
  value <- as.double(value)
  if (!is.na(value) && value == 0) refuse(argument, "0 is not a positive finite number")
  value
}

# One of the choices, partially matched as match.arg does.
choice_of <- function(value, choices, argument) {
  if (identical(value, choices)) return(choices[1L])
  found <- if (is.character(value) && length(value) == 1L && !is.na(value))
             pmatch(value, choices) else NA_integer_
  if (is.na(found)) {
    refuse(argument, sprintf("it must be one of %s, not %s",
                             paste0('"', choices, '"', collapse = ", "),
                             label_of(value)))
  }
  choices[found]
}

# The lags: one whole number for every series, or a list with optional entries cause, effect
# (whole numbers) and conditioning (one for every conditioning series, or one each); the former
# entries x and y still work, with a deprecation warning.
lags_of <- function(lags, conditioning_series) {
  if (is.list(lags)) {
    lags <- renamed_lag_entries(lags)
    unknown <- setdiff(names(lags), c("cause", "effect", "conditioning"))
    if (is.null(names(lags)) && length(lags) > 0L || length(unknown) > 0L) {
      refuse("lags", "its entries must be named cause, effect and conditioning")
    }
    cause <- whole_number(if (is.null(lags$cause)) 1 else lags$cause, "lags$cause")
    effect <- whole_number(if (is.null(lags$effect)) 1 else lags$effect, "lags$effect")
    given <- if (is.null(lags$conditioning)) 1 else lags$conditioning
    if (!is.numeric(given)) {
      refuse("lags$conditioning", paste0("it must be whole numbers, not ", describe(given)))
    }
    conditioning <- if (length(given) == 1L) {
      rep(whole_number(given, "lags$conditioning"), conditioning_series)
    } else {
      vapply(seq_along(given), function(i) {
        whole_number(given[[i]], sprintf("lags$conditioning[%d]", i))
      }, integer(1))
    }
    return(result_lags(cause, effect, conditioning))
  }
  if (!is.numeric(lags)) {
    refuse("lags", paste0("it must be a whole number or a list(cause = , effect = , ",
                          "conditioning = ), not ", describe(lags)))
  }
  lag <- whole_number(lags, "lags")
  result_lags(lag, lag, rep(lag, conditioning_series))
}

# The lags of a result: a list of cause, effect and conditioning whose former names x and y
# still read cause and effect, with a deprecation warning.
result_lags <- function(cause, effect, conditioning) {
  structure(list(cause = cause, effect = effect, conditioning = conditioning),
            class = "nlgc_lags")
}

former_lag_names <- c(x = "cause", y = "effect")

deprecated_name <- function(old, new) {
  warning(structure(class = c("deprecatedWarning", "warning", "condition"), list(
    message = sprintf("%s is deprecated and will be removed in the next release; use %s",
                      old, new), call = NULL)))
}

renamed_lag_entries <- function(lags) {
  for (old in intersect(names(lags), names(former_lag_names))) {
    new <- former_lag_names[[old]]
    if (new %in% names(lags)) refuse("lags", sprintf("it has both %s and %s; give only %s", old, new, new))
    deprecated_name(paste0("lags$", old), paste0("lags$", new))
    names(lags)[names(lags) == old] <- new
  }
  lags
}

`$.nlgc_lags` <- function(x, name) {
  if (name %in% names(former_lag_names)) {
    new <- former_lag_names[[name]]
    deprecated_name(paste0("lags$", name), paste0("lags$", new))
    name <- new
  }
  .subset2(x, name)
}

print.nlgc_lags <- function(x, ...) {
  print(unclass(x), ...)
  invisible(x)
}

# The seed as decimal digits: a whole number from 0 to 2^53 given as a number, or up to
# 2^64 - 1 given as a string of digits.
seed_of <- function(seed) {
  if (is.character(seed) && length(seed) == 1L && grepl("^[0-9]{1,20}$", seed)) return(seed)
  if (!is.numeric(seed) || length(seed) != 1L || is.na(seed) || seed < 0 ||
      seed != round(seed) || seed > 2^53) {
    refuse("seed", paste0("it must be a whole number from 0 to 2^53 (or a string of digits ",
                          "up to 2^64 - 1), not ", label_of(seed)))
  }
  format(seed, scientific = FALSE, trim = TRUE)
}

# The options list of the native calls.
native_options <- function(transform = "standardise", lags = NULL, bandwidth = NULL,
                           sharpening_bandwidth = NULL, variance_lags = NULL, threads = NULL,
                           surrogates = 0L, neighbours = 5L, seed = "0", missing = "refuse",
                           sharpening = TRUE, neighbourhood = "adaptive") {
  if (!is.logical(sharpening) || length(sharpening) != 1L || is.na(sharpening)) {
    refuse("sharpening", paste0("it must be TRUE or FALSE, not ", label_of(sharpening)))
  }
  list(
    transform = transform,
    missing = missing,
    sharpening = sharpening,
    lag_cause = if (is.null(lags)) 1L else lags$cause,
    lag_effect = if (is.null(lags)) 1L else lags$effect,
    lag_conditioning = if (is.null(lags)) integer() else lags$conditioning,
    bandwidth = bandwidth_of(bandwidth, "bandwidth"),
    sharpening_bandwidth = bandwidth_of(sharpening_bandwidth, "sharpening_bandwidth"),
    variance_lags = if (is.null(variance_lags)) 0L else nonzero_count(
      variance_lags, "variance_lags", "it must be at least 1 and below the number of observations"),
    threads = if (is.null(threads)) 0L else whole_number(threads, "threads"),
    surrogates = surrogates,
    neighbours = neighbours,
    seed = seed,
    neighbourhood = neighbourhood,
    # A test hook: the poll of R's interrupt raises SIGINT itself on this poll (-1: never).
    interrupt_after = as.integer(getOption("nlgc.raise_interrupt_after", -1L))
  )
}
