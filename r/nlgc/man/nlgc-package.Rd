\name{nlgc-package}
\alias{nlgc-package}
\docType{package}
\title{Nonparametric test of conditional Granger causality}
\description{
R interface of the nlgc C++ library: \code{\link{nlgc_test}} runs one test (on vectors,
\code{ts} or \code{zoo} series, or through a formula \code{y ~ x | q + u});
\code{\link{nlgc_both_directions}} makes the four runs of the programs \code{nlgc} and
\code{nlgc_4vars} and prints their report; \code{\link{nlgc_example}} gives the example
series. The numbers equal the library's, bit for bit.
}
\keyword{package}
