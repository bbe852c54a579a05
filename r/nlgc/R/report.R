# The lines that the nlgc and nlgc_4vars programs print for their four runs, as the library
# formats them (nlgc/report_lines.hpp).

# The bandwidth line, then per run an empty line, the hypothesis and the result.
report_lines <- function(runs, x, y, conditioning) {
  lines <- native_bandwidth_line(runs[[1L]]$bandwidth)
  x <- as.character(x)
  y <- as.character(y)
  roles <- list(c(x, y), c(x, y), c(y, x), c(y, x))
  for (run in seq_along(runs)) {
    result <- runs[[run]]
    lines <- c(lines, "",
               native_hypothesis_line(roles[[run]][1L], roles[[run]][2L],
                                      as.character(conditioning), result$transform == "ranks"),
               native_result_line(result$p_T2, result$T2_z, result$p_HJ, result$HJ_z,
                                  result$lags$cause))
  }
  lines
}
