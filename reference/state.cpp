// The reference's own copy of the shared estimation state.
#include "reference/nlgc_ref.h"

namespace nlgc_ref {

double EPS = 0.0;
double eps2 = 0.0;
double C2 = 0.0;
int K = 0;
std::vector<double> ohm;

int n = 0;
std::vector<double> h;
std::array<std::vector<double>, 4> A;
double C[4] = {0.0, 0.0, 0.0, 0.0};
double Q = 0.0;
double T2 = 0.0;
std::vector<double> cov;
double T2_TVAL = 0.0, p_T2 = 0.0;
double HJ_TVAL = 0.0, p_HJ = 0.0;

}  // namespace nlgc_ref
