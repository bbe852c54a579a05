/*
 * Formats the three samples from getloadavg to two decimals; fewer than three count as failure.
 */
#include "load_average.h"

#include <cstdlib>

namespace nlgc_bench {

std::string load_average() {
  double load[3];
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

}  // namespace nlgc_bench
