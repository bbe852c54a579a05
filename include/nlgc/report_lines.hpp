/// @file
/// The report lines of the nlgc and nlgc_4vars programs, formatted from a test's names and
/// result, so that every caller that prints them prints the same bytes. Numbers have six
/// decimals as C's printf("%f") writes them in the "C" locale ("nan", "-nan" for a NaN whose
/// sign bit is set, "inf"), whatever the locale of the calling process. The lines carry no
/// line end.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nlgc/result.hpp"

namespace nlgc {

/// "epsilon=<bandwidth>": the line before the runs, with the test kernel's bandwidth.
std::string bandwidth_line(double bandwidth);

/// "<cause> does not granger cause <effect> (corrected for the presence of <names>)", where
/// names are the conditioning series' names, the last two joined by " and ", the others by
/// ", "; without conditioning series the bracket is left out. A run on ranks adds " - UNIF ".
std::string hypothesis_line(std::string_view cause, std::string_view effect,
                            std::span<const std::string> conditioning, bool ranks);

/// "lX=lY=lQ=<lag>, p_T2=<p> T_T2=<z>, p_HJ=<p> T_HJ=<z>": the result's asymptotic p-values
/// (p_T2, p_HJ) and standardised statistics (T2_z, HJ_z). The programs hand it a copy whose
/// p-values come from their own formula, which rounds to 0 in the far tail and gives a NaN
/// its sign bit; the Python and R packages print the result's own.
std::string result_line(const Result& result, int lag = 1);

}  // namespace nlgc
