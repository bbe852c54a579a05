\name{nlgc_test}
\alias{nlgc_test}
\alias{nlgc_test.default}
\alias{nlgc_test.formula}
\title{Nonparametric test of conditional Granger causality}
\description{
Tests the null hypothesis that \code{x} does not Granger-cause \code{y} given the
conditioning series: that the present (and, with lags, past) values of \code{x} add nothing
to the prediction of the next value of \code{y} once those of \code{y} and of the
conditioning series are known. Kernel density estimates of the joint observations, after a
data-sharpening step, give two statistics, T2 and HJ, each standardised by a long-run
(Bartlett-weighted) standard error; small p-values are evidence that \code{x}
Granger-causes \code{y}. The numbers are those of the nlgc C++ library, bit for bit.
}
\usage{
nlgc_test(x, \dots)

\method{nlgc_test}{default}(x, y, conditioning = NULL, lags = 1,
          transform = c("standardise", "ranks", "none", "differences"), bandwidth = NULL,
          sharpening_bandwidth = NULL, variance_lags = NULL,
          pvalue = c("asymptotic", "permutation"), surrogates = 199L,
          neighbours = 5L, seed = 0, threads = NULL, data = NULL,
          missing = c("refuse", "drop"), sharpening = TRUE,
          neighbourhood = c("adaptive", "nearest"), \dots)

\method{nlgc_test}{formula}(formula, data = NULL, lags = 1,
          transform = c("standardise", "ranks", "none", "differences"), bandwidth = NULL,
          sharpening_bandwidth = NULL, variance_lags = NULL,
          pvalue = c("asymptotic", "permutation"), surrogates = 199L,
          neighbours = 5L, seed = 0, threads = NULL,
          missing = c("refuse", "drop"), sharpening = TRUE,
          neighbourhood = c("adaptive", "nearest"), \dots)
}
\arguments{
  \item{x}{the cause: a numeric vector, a \code{ts} or \code{zoo} series of N values (in time
    order). Series with times (\code{ts}, \code{zoo}) must all have the same ones; see
    \sQuote{Time series}.}
  \item{formula}{\code{y ~ x | q + u}: the effect on the left, the cause and, after one
    \code{|}, the conditioning series joined by \code{+} on the right (\code{y ~ x}: none),
    each term evaluated in \code{data}, then where the formula was written.}
  \item{y}{the effect, a series of N values like \code{x}.}
  \item{conditioning}{\code{NULL} (the bivariate test), one series, a matrix or multivariate
    \code{ts}/\code{zoo} (its columns), a data frame (its columns) or a list of series, each
    of N values. Their names label the result (else \code{q1}, \code{q2}, \dots). A matrix
    or data frame of no columns, or \code{list()}, is no series: the bivariate test.}
  \item{lags}{a whole number, the lag of every series; or a list with optional entries
    \code{cause}, \code{effect} (whole numbers, the lags of \code{x} and \code{y}) and
    \code{conditioning} (one for every conditioning series, or one each); entries left out
    mean lag 1. The former entries \code{x} and \code{y} still work, with a deprecation
    warning. A test uses n = N - L observations,
    L the largest lag.}
  \item{transform}{how each coordinate column is prepared: \code{"standardise"} ((value -
    mean) / sd), \code{"ranks"} (uniform scores, ties ranked by position), \code{"none"}, or
    \code{"differences"}: the test on the first differences x[t + 1] - x[t] of every series,
    each column then standardised, for near-integrated series (flagged \code{"persistent"})
    that share no driver. It asks whether the increments of x Granger-cause those of y, not
    the levels (with a shared persistent driver, its null can fail where the levels' holds);
    the N - 1 differences set n (N - 1 - L) and the default bandwidths and K, a NA or NaN
    makes the two differences beside it missing (see \code{missing}), and the flags,
    autocorrelation and effective_size are those of the differences.}
  \item{bandwidth}{the kernel bandwidth epsilon of the test, a positive number; \code{NULL}:
    2.4 * N^r with r = -2 / (d + 8), d the number of coordinates of an observation.}
  \item{sharpening_bandwidth}{the bandwidth of the data sharpening; \code{NULL}: 4.0 * N^s
    with s = -1 / (d + 3).}
  \item{variance_lags}{K, the lags of the long-run variances, at least 1 and below n;
    \code{NULL}: floor(N^(1/4)).}
  \item{pvalue}{\code{"asymptotic"} (one-sided, standard normal) or \code{"permutation"},
    which adds local-permutation p-values: the cause block of every observation is exchanged
    among its nearest neighbours in the conditioning space, \code{surrogates} times. Use them
    when the cause co-moves with the conditioning series.}
  \item{surrogates}{B, the number of surrogates; each costs about as much as the test.}
  \item{neighbours}{K, the neighbours among which the cause is exchanged, the observation
    itself included (1 <= K <= n); the adaptive neighbourhood may take fewer.}
  \item{neighbourhood}{\code{"adaptive"} (the default): the conditioning coordinates
    weighted by how much each predicts the cause (least squares), and k = K below an R2 of
    0.5, at most 3 below 0.9, at most 2 above, which holds the size where the cause is nearly
    a function of the conditioning or the series are persistent with a shared driver;
    \code{"nearest"}: the K nearest unweighted, the scheme of results made before.}
  \item{seed}{a whole number from 0 to 2^53, or a string of digits up to 2^64 - 1: the same
    seed gives the same surrogates on every machine and thread count.}
  \item{threads}{the number of threads; \code{NULL} or 0: \code{OMP_NUM_THREADS} if set,
    else every CPU the process may use. The results do not depend on it.}
  \item{sharpening}{\code{TRUE} (the default, as the programs run): the densities are taken
    at the sharpened values of the other observations, which lowers their bias;
    \code{FALSE}: the plain kernel test without that step (\code{sharpening_bandwidth} is then
    unused and the result reports 0 for it).}
  \item{data}{with a formula: a data frame or list in which its terms are evaluated. The
    default method takes none (it refuses one that is not \code{NULL}).}
  \item{\dots}{no further arguments: one that no parameter takes is refused.}
  \item{missing}{\code{"refuse"} (the default): an \code{NA} is an error, and a \code{NaN} or
    an infinity is flagged and makes the numbers meaningless. \code{"drop"}: every observation
    with an \code{NA}, \code{NaN} or infinity in any of its coordinates (a lag of any series,
    or the lead) is left out; the complete observations are used as if consecutive (also by
    the long-run variances), the default bandwidths and variance lags take their number plus
    the largest lag as the series length, and \code{$dropped} counts those left out.}
}
\value{
An object of class \code{c("nlgc_test", "htest")}: the \code{htest} fields
\code{statistic} (T2_z), \code{parameter} (n and d), \code{p.value} (of T2: the asymptotic
one, or the permutation one when asked for), \code{method}, \code{data.name} and
\code{alternative}; and \code{T2}, \code{T2_z}, \code{p_T2}, \code{HJ}, \code{HJ_z},
\code{p_HJ} (raw and standardised statistics, asymptotic p-values), \code{n}, \code{d},
\code{bandwidth}, \code{sharpening_bandwidth}, \code{variance_lags}, \code{permutation}
(\code{NULL}, or a list with \code{p_T2}, \code{p_HJ}, \code{surrogates}, \code{neighbours},
\code{seed}, \code{T2_mean}, \code{T2_sd}, \code{HJ_mean}, \code{HJ_sd}, \code{neighbourhood},
\code{neighbours_used} (the k the surrogates used) and \code{r_squared} (the R2 that chose
it and the weights; 0 under \code{"nearest"})), \code{flags}
(degenerate data, e.g. \code{"not_finite:x"}, \code{"no_variance:q"},
\code{"identical:x,y"}, \code{"T2_variance_unreliable"}; and \code{"persistent:x"}, a series
whose lag-1 autocorrelation is at least 0.95), \code{autocorrelation} and
\code{effective_size} (of each series, named by its label: the lag-1 autocorrelation rho of
the values the test used, before the transform of its columns (of the differences with
\code{transform = "differences"}), NaN for a constant series or one with an
infinite or NaN value, and n (1 - rho) / (1 + rho)), and \code{cause}, \code{effect},
\code{conditioning}, \code{transform}, \code{lags} (a list of \code{cause}, \code{effect},
\code{conditioning}; \code{lags$x} and \code{lags$y} still read the first two, with a
deprecation warning). \code{as.data.frame()} gives one row.
}
\section{Time series}{
The test reads the values of each series as consecutive observations, paired by position.
Plain vectors (and data frame columns) are paired so. Series that carry times, \code{ts} and
\code{zoo} series, must all carry the same times (for \code{ts}: the same start, frequency
and length, to within \code{getOption("ts.eps")} of a period; a \code{ts} and a \code{zoo}
series with a numeric index compare by their numbers): otherwise the values of different
times would be paired, and the test refuses them, naming both series and a way to align them,
\code{ts.intersect(x, y)} or, for \code{zoo} series, \code{merge(x, y, all = FALSE)}, whose
columns hold the common times only. Series of different frequencies are refused as well:
bring one to the other's frequency first (\code{aggregate}). A \code{zoo} series must
hold one observation per time, in time order: \code{zoo} sorts its index, but keeps repeated
times (with a warning) and puts missing times last, and such a series is refused; so is a
\code{zoo} series built by hand with its times out of order, with the way to sort it
(\code{s <- zoo::zoo(zoo::coredata(s), zoo::index(s))}). The test does not sort series
itself, as the Python module refuses a pandas index of times that does not run forward: the
order of the values is the data of the test, and a sort cannot choose between two values of
one time. The test does not align
series itself: leaving observations out changes n and the default bandwidths, and the common
times of irregular \code{zoo} series may have gaps that the lags would read as consecutive.
}
\section{Errors, warnings and interrupts}{
Arguments the test cannot use (series of different lengths, missing values, too few values
for the lags, a lag below 1, a bandwidth that is not a positive finite number, input that is
not numbers, \dots) raise an error of class \code{nlgc_error}; its \code{argument} field
names the argument (\code{"y"}, \code{"lags$cause"}, \code{"conditioning[[2]]"},
\code{"formula"}, \code{"data"}, \dots), and its message, one line, names it once and the
series, column or formula it is about (\code{invalid data: ex has no column qq (nor is qq a
variable where the formula was written)}). A
failed allocation raises an \code{nlgc_error} of class \code{nlgc_out_of_memory}. Series with
infinite or NaN values, no variance, values too large, or identical series give warnings of
class \code{nlgc_warning}, worded as the programs' warnings; the result still comes back.
A nearly integrated series (lag-1 autocorrelation at least 0.95) gives a warning of the same
class that the programs do not print: permutation p-values on its levels may reject too
often or find nothing, and its first differences are the series to test.
An interrupt (Ctrl-C) stops the test promptly. The test prints nothing.
}
\seealso{\code{\link{nlgc_both_directions}} for the four runs of the programs;
\code{\link{nlgc_example}} for the example series.}
\examples{
ex <- nlgc_example()
# Does x Granger-cause y, given q?
nlgc_test(ex$x, ex$y, ex$q, threads = 1)
# The same test through a formula, then the other direction with two conditioning series
nlgc_test(y ~ x | q, data = ex, threads = 1)$p_HJ
r <- nlgc_test(x ~ y | q + u, data = ex, transform = "ranks", threads = 1)
as.data.frame(r)[c("cause", "effect", "T2_z", "p_T2", "HJ_z", "p_HJ")]
# Series with times must have the same ones: these two are a year apart, so align them first
a <- ts(ex$x, start = 2000)
b <- ts(ex$y, start = 2001)
s <- ts.intersect(a, b)
nlgc_test(s[, "a"], s[, "b"], threads = 1)$n
# Local-permutation p-values on the first 300 observations
nlgc_test(ex$x[1:300], ex$y[1:300], ex$q[1:300], pvalue = "permutation",
          surrogates = 19, seed = 1, threads = 1)$permutation$p_T2
}
\keyword{htest}
\keyword{ts}
