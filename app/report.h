// The lines of the report, each formatted whole before it is written anywhere.
#pragma once

#include <string>

#include "nlgc/result.hpp"

namespace nlgc_app {

// printf into a string, for lines of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "\n<cause> does not granger cause <effect> (corrected for the presence of <q>[ and <u>])"
// followed by " - UNIF " for a rank-transform run, and a line end. u is nullptr in nlgc.
std::string hypothesis_text(const char* cause, const char* effect, const char* q,
                            const char* u, bool rank_transform);

// "epsilon=<bandwidth>" and a line end.
std::string bandwidth_text(double bandwidth);

// The upper-tail p-value of a standardised statistic as the programs print it:
// 0.5 - 0.5 erf(z / sqrt 2) for z > 0, else 0.5 erf(-z / sqrt 2) + 0.5.
double programs_p_value(double z);

// "lX=lY=lQ=1, p_T2=... T_T2=..., p_HJ=... T_HJ=..." and a line end, with six decimals, the
// p-values the programs' own from the standardised statistics.
std::string result_text(const nlgc::Result& r);

}  // namespace nlgc_app
