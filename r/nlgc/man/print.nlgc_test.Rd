\name{print.nlgc_test}
\alias{print.nlgc_test}
\alias{as.data.frame.nlgc_test}
\title{Printing a test and making it a row}
\description{
\code{print} shows a result of \code{\link{nlgc_test}} as R shows an \code{htest}
(statistic, p-value, method, data, alternative), followed by both statistics raw and
standardised with their asymptotic p-values, the permutation p-values when asked for, the
bandwidths, K, the transform, the lags and the flags. \code{as.data.frame} gives one row.
}
\usage{
\method{print}{nlgc_test}(x, digits = getOption("digits"), \dots)
\method{as.data.frame}{nlgc_test}(x, row.names = NULL, optional = FALSE, \dots)
}
\arguments{
  \item{x}{a result of \code{\link{nlgc_test}}.}
  \item{digits}{significant digits, as for \code{print.htest}.}
  \item{row.names, optional, \dots}{as for \code{\link{as.data.frame}}; \code{optional} is
    not used.}
}
\value{
\code{print}: \code{x}, invisibly. \code{as.data.frame}: a data frame of one row with the
columns \code{cause}, \code{effect}, \code{conditioning}, \code{transform}, \code{lag_cause},
\code{lag_effect}, \code{lag_conditioning}, \code{n}, \code{d}, \code{bandwidth},
\code{sharpening_bandwidth}, \code{variance_lags}, \code{T2}, \code{T2_z}, \code{p_T2},
\code{HJ}, \code{HJ_z}, \code{p_HJ}, the permutation fields prefixed \code{perm_} (\code{NA}
without surrogates) and \code{flags}; \code{conditioning} and \code{lag_conditioning} are
comma-separated, \code{flags} separated by \code{"; "}.
}
\examples{
ex <- nlgc_example()
r <- nlgc_test(ex$x, ex$y, ex$q, threads = 1)
print(r, digits = 4)
rbind(as.data.frame(r), as.data.frame(nlgc_test(ex$y, ex$x, ex$q, threads = 1)))
}
