// The wording of the warnings about data that make results meaningless. The library finds the
// conditions (it has the moments); the driver words them.
#pragma once

#include <string>

#include "nlgc/result.hpp"

namespace nlgc_app {

enum class SeriesFlaw {
  none,
  not_finite,   // an inf or nan value: every standardised value becomes nan
  no_variance,  // all values equal, or the one-pass variance is zero, negative or cancelled
  too_large,    // the sums of the variance overflow: the standardised values are 0 or nan
};

// The one flaw that a warning names (a series has at most one).
SeriesFlaw flaw_of(const nlgc::SeriesFlags& flags);

// "Warning: series <name> ...; results that involve it are not meaningful.\n"
std::string warning_line(const char* name, SeriesFlaw flaw);

// "Warning: series <a> and <b> hold identical values; ...\n"
std::string identical_warning(const char* a, const char* b);

// The long-run variance of T2 or HJ is noise: statistic is "T2" or "HJ".
std::string variance_warning(const char* statistic);

}  // namespace nlgc_app
