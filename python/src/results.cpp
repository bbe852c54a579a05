/*
 * Copies the library's results into plain Python dicts and reads the scalar fields back.
 * permutation_fields fills the inner dict that result_fields stores under "permutation", and
 * result_from reverses result_fields for the scalars. The key strings tie the two together: a key
 * renamed on one side only is skipped without an error, and the field keeps its default.
 * Everything here handles Python objects, so the GIL must be held.
 */
#include "results.h"

#include <string>

namespace py = pybind11;

namespace nlgc_python {

py::dict permutation_fields(const nlgc::PermutationResult& p) {
  py::dict d;
  d["surrogates"] = p.surrogates;
  d["neighbours"] = p.neighbours;
  d["seed"] = p.seed;
  d["T2_p"] = p.T2_p;
  d["HJ_p"] = p.HJ_p;
  d["T2_mean"] = p.T2_mean;
  d["T2_sd"] = p.T2_sd;
  d["HJ_mean"] = p.HJ_mean;
  d["HJ_sd"] = p.HJ_sd;
  return d;
}

py::dict result_fields(const nlgc::Result& r) {
  py::dict d;
  d["n"] = r.n;
  d["d"] = r.d;
  d["bandwidth"] = r.bandwidth;
  d["sharpening_bandwidth"] = r.sharpening_bandwidth;
  d["variance_lags"] = r.variance_lags;
  d["T2"] = r.T2;
  d["T2_z"] = r.T2_z;
  d["T2_p"] = r.T2_p;
  d["HJ"] = r.HJ;
  d["HJ_z"] = r.HJ_z;
  d["HJ_p"] = r.HJ_p;
  // The conversion to py::object gives both branches a common type; an empty optional becomes
  // None.
  d["permutation"] = r.permutation ? py::object(permutation_fields(*r.permutation)) : py::none();
  py::list series;
  for (const nlgc::SeriesFlags& s : r.diagnostics.series)
    series.append(py::make_tuple(s.not_finite, s.no_variance, s.too_large));
  d["series_flags"] = series;
  py::list identical;
  // The pairs index the series_flags list: (0, 1) says that the cause and the effect hold the same
  // values.
  for (const auto& [a, b] : r.diagnostics.identical) identical.append(py::make_tuple(a, b));
  d["identical"] = identical;
  d["T2_variance_unreliable"] = r.diagnostics.T2_variance_unreliable;
  d["HJ_variance_unreliable"] = r.diagnostics.HJ_variance_unreliable;
  return d;
}

nlgc::Result result_from(const py::dict& fields) {
  nlgc::Result r;
  // The target's type chooses the conversion: n is read as an int, T2 as a double. An absent key
  // leaves the default, while a value that cannot be converted throws.
  const auto read = [&](const char* key, auto& into) {
    if (fields.contains(key)) into = py::cast<std::decay_t<decltype(into)>>(fields[key]);
  };
  read("n", r.n);
  read("d", r.d);
  read("bandwidth", r.bandwidth);
  read("sharpening_bandwidth", r.sharpening_bandwidth);
  read("variance_lags", r.variance_lags);
  read("T2", r.T2);
  read("T2_z", r.T2_z);
  read("T2_p", r.T2_p);
  read("HJ", r.HJ);
  read("HJ_z", r.HJ_z);
  read("HJ_p", r.HJ_p);
  return r;
}

}  // namespace nlgc_python
