# nlgc_both_directions(): the four runs of the nlgc and nlgc_4vars programs.

nlgc_both_directions <- function(x, y, conditioning = NULL, bandwidth = NULL,
                                 sharpening_bandwidth = NULL, variance_lags = NULL,
                                 threads = NULL, sharpening = TRUE) {
  cause <- as_series(x, "x")
  effect <- as_series(y, "y")
  given <- conditioning_series(conditioning, label_of(substitute(conditioning)))
  x_label <- label_of(substitute(x))
  y_label <- label_of(substitute(y))
  check_times(c(list(x, y), given$times), c("x", "y", given$arguments),
              c(x_label, y_label, given$time_labels))
  options <- native_options(bandwidth = bandwidth, sharpening_bandwidth = sharpening_bandwidth,
                            variance_lags = variance_lags, threads = threads,
                            sharpening = sharpening)
  native <- checked(native_run_both_directions(cause, effect, given$series, options),
                    c(x_label, y_label, given$labels))
  lags <- result_lags(1L, 1L, rep(1L, length(given$series)))
  forward <- c(x_label, y_label, given$labels)
  backward <- c(y_label, x_label, given$labels)
  runs <- mapply(
    function(result, labels, transform) test_result(result, labels, transform, lags, "asymptotic"),
    native$results, list(forward, forward, backward, backward),
    c("standardise", "ranks", "standardise", "ranks"), SIMPLIFY = FALSE)
  warn_of_flags(lapply(runs, `[[`, "flags"), runs)
  structure(list(runs = runs, names = forward), class = "nlgc_both_directions")
}

format.nlgc_both_directions <- function(x, names = NULL, ...) {
  if (is.null(names)) names <- x$names
  if (length(names) != length(x$names)) {
    refuse("names", sprintf("it must hold %d names (x, y and each conditioning series), not %d",
                            length(x$names), length(names)))
  }
  report_lines(x$runs, names[1L], names[2L], names[-(1:2)])
}

print.nlgc_both_directions <- function(x, names = NULL, ...) {
  cat(format(x, names = names), sep = "\n")
  invisible(x)
}

as.data.frame.nlgc_both_directions <- function(x, row.names = NULL, optional = FALSE, ...) {
  rows <- do.call(rbind, lapply(x$runs, result_row))
  if (!is.null(row.names)) row.names(rows) <- row.names
  rows
}
