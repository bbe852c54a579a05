\name{nlgc_both_directions}
\alias{nlgc_both_directions}
\alias{print.nlgc_both_directions}
\alias{format.nlgc_both_directions}
\alias{as.data.frame.nlgc_both_directions}
\title{The four runs of the nlgc programs}
\description{
The four runs that the programs \code{nlgc} (one conditioning series) and \code{nlgc_4vars}
(two) make, with the same numbers: \code{x} on \code{y} standardised, then the ranks of the
values that run standardised, then \code{y} on \code{x} from the values as given, in both
forms. Lag 1 for every series; any number of conditioning series.
}
\usage{
nlgc_both_directions(x, y, conditioning = NULL, bandwidth = NULL,
                     sharpening_bandwidth = NULL, variance_lags = NULL, threads = NULL,
                     sharpening = TRUE)
\method{print}{nlgc_both_directions}(x, names = NULL, \dots)
\method{format}{nlgc_both_directions}(x, names = NULL, \dots)
\method{as.data.frame}{nlgc_both_directions}(x, row.names = NULL, optional = FALSE, \dots)
}
\arguments{
  \item{x, y, conditioning, bandwidth, sharpening_bandwidth, variance_lags, threads,
    sharpening}{as for
    \code{\link{nlgc_test}}. For \code{print}, \code{format} and \code{as.data.frame}:
    \code{x} is the value of \code{nlgc_both_directions}.}
  \item{names}{the names to print for x, y and each conditioning series; \code{NULL}: the
    labels of the series. The programs print X and Y by the stem of their file name and the
    conditioning series by the name as typed (\code{c("x", "y", "q.txt")} for the example).}
  \item{row.names, optional, \dots}{as for \code{\link{as.data.frame}}; \code{optional} is
    not used.}
}
\details{
Ranking the standardised values equals ranking the raw ones (\code{nlgc_test(transform =
"ranks")}) except where standardising makes two distinct values equal, so runs 2 and 4 can
differ from \code{nlgc_test} there. Degenerate data give one warning per condition.
}
\value{
An object of class \code{nlgc_both_directions}: \code{runs}, a list of the four
\code{\link{nlgc_test}} results, and \code{names}, the labels of the series. \code{print}
shows the programs' report lines: the bandwidth, then for each run an empty line, the
hypothesis and its result, as the programs write them; \code{format} returns those lines;
\code{as.data.frame} gives one row per run.
}
\examples{
ex <- nlgc_example()
runs <- nlgc_both_directions(ex$x, ex$y, ex$q, threads = 1)
print(runs, names = c("x", "y", "q.txt"))
as.data.frame(runs)[c("cause", "effect", "transform", "p_T2", "p_HJ")]
}
\keyword{htest}
\keyword{ts}
