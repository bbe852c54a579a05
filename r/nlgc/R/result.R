# The result of one test: an htest with the library's fields under the Python module's names.

method_name <- "Nonparametric test of conditional Granger causality"

test_result <- function(native, labels, transform, lags, pvalue) {
  cause <- labels[1L]
  effect <- labels[2L]
  conditioning <- labels[-(1:2)]
  given <- if (length(conditioning) > 0L) paste0(", given ", paste(conditioning, collapse = ", "))
           else ""
  permutation <- native$permutation
  asked <- if (pvalue == "permutation") permutation$p_T2 else native$p_T2
  result <- list(
    statistic = c(T2_z = native$T2_z),
    parameter = c(n = native$n, d = native$d),
    p.value = asked,
    method = method_name,
    data.name = paste0(cause, " and ", effect, given),
    alternative = paste0(cause, " Granger-causes ", effect, given),
    T2 = native$T2, T2_z = native$T2_z, p_T2 = native$p_T2,
    HJ = native$HJ, HJ_z = native$HJ_z, p_HJ = native$p_HJ,
    n = native$n, dropped = native$dropped, d = native$d,
    bandwidth = native$bandwidth, sharpening_bandwidth = native$sharpening_bandwidth,
    variance_lags = native$variance_lags,
    permutation = permutation,
    flags = flags_of(native, labels),
    autocorrelation = stats::setNames(native$autocorrelation, labels),
    effective_size = stats::setNames(native$effective_size, labels),
    cause = cause, effect = effect, conditioning = conditioning,
    transform = transform, lags = lags, pvalue = pvalue
  )
  class(result) <- c("nlgc_test", "htest")
  result
}

print.nlgc_test <- function(x, digits = getOption("digits"), ...) {
  NextMethod()
  show <- function(value) format(value, digits = max(1L, digits - 3L))
  cat(sprintf("T2 = %s, T2_z = %s, p_T2 = %s (asymptotic)\n", show(x$T2), show(x$T2_z),
              show(x$p_T2)))
  cat(sprintf("HJ = %s, HJ_z = %s, p_HJ = %s (asymptotic)\n", show(x$HJ), show(x$HJ_z),
              show(x$p_HJ)))
  if (!is.null(x$permutation)) {
    p <- x$permutation
    cat(sprintf("permutation (B = %d, %s neighbourhood, K = %d, k = %d, R2 = %s, seed = %s): p_T2 = %s, p_HJ = %s\n",
                p$surrogates, p$neighbourhood, p$neighbours, p$neighbours_used,
                show(p$r_squared), p$seed, show(p$p_T2), show(p$p_HJ)))
  }
  cat(sprintf("bandwidth = %s, sharpening_bandwidth = %s, variance_lags = %d\n",
              show(x$bandwidth), show(x$sharpening_bandwidth), x$variance_lags))
  cat(sprintf("transform: %s; p-value: %s; lags: cause %d, effect %d%s\n", x$transform,
              x$pvalue, x$lags$cause, x$lags$effect,
              if (length(x$lags$conditioning) > 0L)
                paste0(", conditioning ", paste(x$lags$conditioning, collapse = " ")) else ""))
  if (length(x$flags) > 0L) cat("flags:", paste(x$flags, collapse = ", "), "\n")
  cat("\n")
  invisible(x)
}

# One row: the scalar fields, the lags as lag_cause, lag_effect and lag_conditioning, the permutation
# fields prefixed perm_ (NA without surrogates); conditioning, lag_conditioning and flags as
# text (flags separated by "; ", the others by commas).
result_row <- function(x) {
  p <- x$permutation
  perm <- function(name, missing) if (is.null(p)) missing else p[[name]]
  data.frame(
    cause = x$cause, effect = x$effect, conditioning = paste(x$conditioning, collapse = ","),
    transform = x$transform, lag_cause = x$lags$cause, lag_effect = x$lags$effect,
    lag_conditioning = paste(x$lags$conditioning, collapse = ","),
    n = x$n, d = x$d, bandwidth = x$bandwidth, sharpening_bandwidth = x$sharpening_bandwidth,
    variance_lags = x$variance_lags,
    T2 = x$T2, T2_z = x$T2_z, p_T2 = x$p_T2, HJ = x$HJ, HJ_z = x$HJ_z, p_HJ = x$p_HJ,
    perm_surrogates = perm("surrogates", NA_integer_), perm_neighbours = perm("neighbours", NA_integer_),
    perm_seed = perm("seed", NA_character_),
    perm_neighbourhood = perm("neighbourhood", NA_character_),
    perm_neighbours_used = perm("neighbours_used", NA_integer_),
    perm_r_squared = perm("r_squared", NA_real_),
    perm_p_T2 = perm("p_T2", NA_real_), perm_p_HJ = perm("p_HJ", NA_real_),
    perm_T2_mean = perm("T2_mean", NA_real_), perm_T2_sd = perm("T2_sd", NA_real_),
    perm_HJ_mean = perm("HJ_mean", NA_real_), perm_HJ_sd = perm("HJ_sd", NA_real_),
    flags = paste(x$flags, collapse = "; "),
    stringsAsFactors = FALSE
  )
}

as.data.frame.nlgc_test <- function(x, row.names = NULL, optional = FALSE, ...) {
  row <- result_row(x)
  if (!is.null(row.names)) row.names(row) <- row.names
  row
}
