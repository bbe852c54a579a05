// The lines of the report, each formatted whole before it is written anywhere.
#pragma once

#include <string>

#include "core_ops.h"

namespace nlgc {

// printf into a string, for lines of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "\n<cause> does not granger cause <effect> (corrected for the presence of <q>[ and <u>])"
// followed by " - UNIF " for a rank-transform run, and a line end. u is nullptr in nlgc.
std::string hypothesis_line(const char* cause, const char* effect, const char* q,
                            const char* u, bool rank_transform);

// "lX=lY=lQ=1, p_T2=... T_T2=..., p_HJ=... T_HJ=..." with six decimals.
std::string result_line(const RunResults& r);

}  // namespace nlgc
