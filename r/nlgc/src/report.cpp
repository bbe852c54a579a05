// The programs' report lines, as the library formats them (nlgc/report_lines.hpp).
#include <string>
#include <vector>

#include "glue.h"

// [[Rcpp::export(name = "native_bandwidth_line")]]
std::string native_bandwidth_line(double bandwidth) { return nlgc::bandwidth_line(bandwidth); }

// [[Rcpp::export(name = "native_hypothesis_line")]]
std::string native_hypothesis_line(std::string cause, std::string effect,
                                   std::vector<std::string> conditioning, bool ranks) {
  return nlgc::hypothesis_line(cause, effect, conditioning, ranks);
}

// The line from the fields it shows, as a result list of R holds them.
// [[Rcpp::export(name = "native_result_line")]]
std::string native_result_line(double p_T2, double T2_z, double p_HJ, double HJ_z, int lag) {
  nlgc::Result result;
  result.p_T2 = p_T2;
  result.T2_z = T2_z;
  result.p_HJ = p_HJ;
  result.HJ_z = HJ_z;
  return nlgc::result_line(result, lag);
}
