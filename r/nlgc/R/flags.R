# Degenerate-data flags: their names in a result, and the warnings that announce them, worded
# as the programs word theirs.

series_wording <- c(
  not_finite = "holds an inf or nan value",
  too_large = "has values too large for double precision to take their variance",
  no_variance = "has no variance that double precision can resolve"
)

# The flags of one native result; labels: the cause's, the effect's, then the conditioning
# series'. A series' flags come in the order in which the programs pick the one they warn of.
flags_of <- function(native, labels) {
  flags <- character()
  for (s in seq_along(labels)) {
    for (name in names(series_wording)) {
      if (native[[name]][s]) flags <- c(flags, paste0(name, ":", labels[s]))
    }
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

flag_warning_text <- function(flag) {
  name <- sub(":.*", "", flag)
  subject <- sub("^[^:]*:", "", flag)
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
# first flag), a pair of identical series once, a statistic's variance once.
warn_of_flags <- function(flag_sets) {
  warned <- character()
  for (flags in flag_sets) {
    for (flag in flags) {
      name <- sub(":.*", "", flag)
      key <- if (name %in% names(series_wording)) {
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
        list(message = flag_warning_text(flag), call = NULL, flag = flag)
      ))
    }
  }
}
