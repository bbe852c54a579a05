# Degenerate-data flags: their names in a result, and the warnings that announce them, worded
# as the programs word theirs.

series_wording <- c(
  not_finite = "holds an inf or nan value",
  too_large = "has values too large for double precision to take their variance",
  no_variance = "has no variance that double precision can resolve"
)

# The flags of one native result; labels: the cause's, the effect's, then the conditioning
# series'. A series' flags come in the order in which the programs pick the one they warn of,
# then persistent (a lag-1 autocorrelation of at least 0.95, of which the programs do not warn).
flags_of <- function(native, labels) {
  flags <- character()
  for (s in seq_along(labels)) {
    for (name in names(series_wording)) {
      if (native[[name]][s]) flags <- c(flags, paste0(name, ":", labels[s]))
    }
    if (isTRUE(native$persistent[s])) flags <- c(flags, paste0("persistent:", labels[s]))
  }
  identical <- native$identical
  for (i in seq_len(nrow(identical))) {
    flags <- c(flags, sprintf("identical:%s,%s", labels[identical[i, 1L]], labels[identical[i, 2L]]))
  }
  for (name in c("T2_variance_unreliable", "HJ_variance_unreliable")) {
    if (native[[name]]) flags <- c(flags, name)
  }
  flags
}

# result: the test result whose numbers the warning of a persistent series quotes.
flag_warning_text <- function(flag, result = NULL) {
  name <- sub(":.*", "", flag)
  subject <- sub("^[^:]*:", "", flag)
  if (name == "persistent") {
    quoted <- ""
    if (!is.null(result) && subject %in% names(result$autocorrelation)) {
      quoted <- sprintf(" (lag-1 autocorrelation %.3f, effective sample size %.0f of %d)",
                        result$autocorrelation[[subject]], result$effective_size[[subject]],
                        as.integer(result$n))
    }
    return(sprintf(paste0("series %s is nearly integrated%s: permutation p-values on its levels ",
                          "may reject too often or find nothing; consider testing its first ",
                          "differences (transform = \"differences\")."), subject, quoted))
  }
  if (name %in% names(series_wording)) {
    return(sprintf("series %s %s; results that involve it are not meaningful.",
                   subject, series_wording[[name]]))
  }
  if (name == "identical") {
    pair <- strsplit(subject, ",", fixed = TRUE)[[1L]]
    return(sprintf("series %s and %s hold identical values; results that involve both are not meaningful.",
                   pair[1L], pair[2L]))
  }
  statistic <- sub("_.*", "", name)
  sprintf(paste0("the long-run variance of %s is not positive or lies within its rounding ",
                 "error (too few observations?); %s_z and p_%s are not meaningful."),
          statistic, statistic, statistic)
}

# One warning (class nlgc_warning) per condition, as the programs warn: a series once (for its
# first flag), a pair of identical series once, a statistic's variance once; a persistent
# series once more, with the numbers of its first result (results: those of flag_sets).
warn_of_flags <- function(flag_sets, results = list()) {
  warned <- character()
  for (i in seq_along(flag_sets)) {
    flags <- flag_sets[[i]]
    result <- if (i <= length(results)) results[[i]] else NULL
    for (flag in flags) {
      name <- sub(":.*", "", flag)
      key <- if (name == "persistent") {
        flag
      } else if (name %in% names(series_wording)) {
        paste0("series:", sub("^[^:]*:", "", flag))
      } else if (name == "identical") {
        paste0("pair:", paste(sort(strsplit(sub("^[^:]*:", "", flag), ",", fixed = TRUE)[[1L]]),
                              collapse = ","))
      } else {
        name
      }
      if (key %in% warned) next
      warned <- c(warned, key)
      warning(structure(
        class = c("nlgc_warning", "warning", "condition"),
        list(message = flag_warning_text(flag, result), call = NULL, flag = flag)
      ))
    }
  }
}
