# The lines that the nlgc and nlgc_4vars programs print for their four runs.

# value as C's printf("%f") writes it: six decimals, "inf", and "nan" or, when the sign bit is
# set, "-nan" as glibc writes it.
c_fixed <- function(value) {
  if (is.nan(value)) {
    bytes <- writeBin(value, raw(), size = 8L, endian = "big")
    return(if (as.integer(bytes[1L]) >= 128L) "-nan" else "nan")
  }
  if (is.infinite(value)) return(if (value > 0) "inf" else "-inf")
  sprintf("%.6f", value)
}

hypothesis_line <- function(cause, effect, conditioning, ranks) {
  line <- sprintf("%s does not granger cause %s", cause, effect)
  if (length(conditioning) > 0L) {
    given <- if (length(conditioning) == 1L) conditioning else
      paste0(paste(conditioning[-length(conditioning)], collapse = ", "), " and ",
             conditioning[length(conditioning)])
    line <- sprintf("%s (corrected for the presence of %s)", line, given)
  }
  paste0(line, if (ranks) " - UNIF " else "")
}

result_line <- function(run) {
  sprintf("lX=lY=lQ=%d, p_T2=%s T_T2=%s, p_HJ=%s T_HJ=%s", run$lags$cause, c_fixed(run$p_T2),
          c_fixed(run$T2_z), c_fixed(run$p_HJ), c_fixed(run$HJ_z))
}

# The bandwidth line, then per run an empty line, the hypothesis and the result.
report_lines <- function(runs, x, y, conditioning) {
  lines <- sprintf("epsilon=%s", c_fixed(runs[[1L]]$bandwidth))
  roles <- list(c(x, y), c(x, y), c(y, x), c(y, x))
  for (run in seq_along(runs)) {
    lines <- c(lines, "",
               hypothesis_line(roles[[run]][1L], roles[[run]][2L], conditioning,
                               runs[[run]]$transform == "ranks"),
               result_line(runs[[run]]))
  }
  lines
}
