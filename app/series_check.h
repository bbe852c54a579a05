// Series that the standardisation of a run cannot handle. The core computes on regardless
// (its results are IEEE values of whatever the data give); the driver warns of such a series
// so that the result lines are not taken at face value.
#pragma once

#include <string>

namespace nlgc {

enum class SeriesFlaw {
  none,
  not_finite,   // an inf or nan value: every standardised value becomes nan
  no_variance,  // all values equal, or the one-pass variance comes out zero or negative
  too_large,    // the sums of the variance overflow: the standardised values are 0 or nan
};

// Looks at values[0 .. count-1] as the standardisation sees them: the mean of the squares
// minus the squared mean, summed in index order, every operation rounded on its own.
SeriesFlaw flaw_of(const double* values, int count);

// "Warning: series <name> ...; results that involve it are not meaningful.\n"
std::string warning_line(const char* name, SeriesFlaw flaw);

}  // namespace nlgc
