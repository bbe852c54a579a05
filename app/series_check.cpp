/*
 * Reduces the library's flags for a series to one flaw and puts that flaw, or a finding about two
 * series or a statistic, into a warning line. The functions only return text; printing is left to
 * the caller.
 */
#include "series_check.h"

#include "report.h"

namespace nlgc_app {

SeriesFlaw flaw_of(const nlgc::SeriesFlags& flags) {
  // The order decides when several flags are set: not_finite with no_variance gives not_finite.
  if (flags.not_finite) return SeriesFlaw::not_finite;
  if (flags.too_large) return SeriesFlaw::too_large;
  if (flags.no_variance) return SeriesFlaw::no_variance;
  return SeriesFlaw::none;
}

std::string warning_line(const char* name, SeriesFlaw flaw) {
  const char* what = "";
  switch (flaw) {
    case SeriesFlaw::none:
      // No flaw gives an empty string, so the format below always has a reason to insert.
      return "";
    case SeriesFlaw::not_finite:
      what = "holds an inf or nan value";
      break;
    case SeriesFlaw::no_variance:
      what = "has no variance that double precision can resolve";
      break;
    case SeriesFlaw::too_large:
      what = "has values too large for double precision to take their variance";
      break;
  }
  return format("Warning: series %s %s; results that involve it are not meaningful.\n", name,
                what);
}

std::string identical_warning(const char* a, const char* b) {
  return format("Warning: series %s and %s hold identical values; results that involve both "
                "are not meaningful.\n",
                a, b);
}

// The name fills three places: "HJ" gives T_HJ twice and p_HJ once.
std::string variance_warning(const char* statistic) {
  return format("Warning: the long-run variance of T_%s is not positive or lies within its "
                "rounding error (too few observations?); T_%s and p_%s of the run above, and of "
                "later runs like it, are not meaningful.\n",
                statistic, statistic, statistic);
}

}  // namespace nlgc_app
