/*
 * Lets Python split a test's pair loops into blocks of rows and put the pieces together again. A
 * BlockTest is built from the series and hands out its layout and columns as plain Python values.
 * block_rows takes those values and computes one stage for a range of rows without needing the
 * BlockTest, and densities_from_sums turns sums into densities in place. The densities then go
 * back to finish on the BlockTest, which returns the Result. The heavy calls run without the GIL
 * on numpy buffers that the caller's frame keeps referenced.
 */
#include "blocks.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "call.h"
#include "nlgc/row_blocks.hpp"
#include "series.h"
#include "signal_check.h"
#include "types.h"

namespace py = pybind11;

namespace nlgc_python {
namespace {

using Array = py::array_t<double, py::array::c_style>;

// The layout as a tuple (cause, effect, conditioning, n, bandwidth, sharpening_bandwidth):
// a plain value that pickles for the workers.
py::tuple layout_tuple(const nlgc::BlockLayout& l) {
  // The order here is the one that layout_of reads back by position, so a change to either needs
  // the same change in the other.
  return py::make_tuple(l.cause, l.effect, l.conditioning, l.n, l.bandwidth,
                        l.sharpening_bandwidth);
}

// Rebuilds the layout from the values of layout_tuple, by position: four integers, then two
// doubles.
nlgc::BlockLayout layout_of(const py::tuple& t) {
  // Checked first because the lines below index the tuple up to 5.
  if (t.size() != 6) throw py::value_error("layout: a tuple of 6 values is needed");
  return {t[0].cast<int>(), t[1].cast<int>(), t[2].cast<int>(), t[3].cast<int>(),
          t[4].cast<double>(), t[5].cast<double>()};
}

// Pointers to columns of padded_rows(n) values each, held by `held` for the call.
std::vector<const double*> columns_of(const py::list& list, int n, const char* name,
                                      std::vector<Array>& held) {
  // The length asked for is the padded one, not n, so an array of exactly n values is refused
  // whenever padding adds rows. An empty list gives an empty vector and no error.
  std::vector<const double*> out;
  const auto length = static_cast<py::ssize_t>(nlgc::padded_rows(n));
  for (std::size_t c = 0; c < list.size(); ++c) {
    py::handle item = list[c];
    // The type test checks dtype and contiguity without converting, so a float32 or strided array
    // is refused rather than silently copied. densities_from_sums depends on this: its writes have
    // to land in the caller's own array.
    if (!py::isinstance<Array>(item) || py::reinterpret_borrow<py::array>(item).ndim() != 1 ||
        py::reinterpret_borrow<py::array>(item).shape(0) != length)
      throw py::value_error(std::string(name) + "[" + std::to_string(c) +
                            "]: a C-contiguous float64 array of " + std::to_string(length) +
                            " values is needed");
    // Borrowing adds a reference to the same array. The pointer taken next leads to numpy's
    // buffer, not into `held`, so it stays valid when `held` grows and moves its elements.
    held.push_back(py::reinterpret_borrow<Array>(item));
    out.push_back(held.back().data());
  }
  return out;
}

// Computes one stage for the rows from begin up to end, from plain values only, so that a worker
// can call it without a BlockTest.
Array block_rows(const py::tuple& layout_values, int stage, const py::list& columns,
                 const py::list& sharpened, const py::list& densities, int begin, int end) {
  const nlgc::BlockLayout layout = layout_of(layout_values);
  // The range is checked before the cast, since a cast from int to an enum would accept other
  // numbers without complaint.
  if (stage < 0 || stage > 2) throw py::value_error("stage: 0, 1 or 2");
  const auto which = static_cast<nlgc::BlockStage>(stage);
  // One vector holds the arrays of all three lists, and it lives until after the call that reads
  // them without the GIL.
  std::vector<Array> held;
  const auto c = columns_of(columns, layout.n, "columns", held);
  const auto s = columns_of(sharpened, layout.n, "sharpened", held);
  const auto f = columns_of(densities, layout.n, "densities", held);
  const int values = nlgc::values_per_row(layout, which);
  // One line per value and one column per row of the block: 3 values for rows 100 to 164 give an
  // array of shape (3, 64). An end below begin gives zero columns instead of a negative size.
  Array out({static_cast<py::ssize_t>(values), static_cast<py::ssize_t>(std::max(end - begin, 0))});
  double* to = out.mutable_data();
  // The output is allocated and its pointer taken before the GIL is released, as both are Python
  // work. The lambda returns 0 because without_gil stores the result in an optional, which cannot
  // hold void.
  without_gil([&] {
    nlgc::block_rows(layout, which, c, s, f, begin, end, to);
    return 0;
  });
  return out;
}

// Overwrites the given arrays and returns None: `held` refers to the caller's arrays, so the
// densities appear where the sums were. Callers who still need the sums must copy them first.
void densities_from_sums(int n, const py::list& sums) {
  std::vector<Array> held;
  const auto columns = columns_of(sums, n, "sums", held);
  std::vector<double*> writable;
  // mutable_data throws for a read-only numpy array, so such input fails here before any array has
  // been changed.
  for (Array& a : held) writable.push_back(a.mutable_data());
  without_gil([&] {
    nlgc::densities_from_sums(n, writable);
    return 0;
  });
}

// Ends a block run: the densities, the optional h and the optional surrogate statistics go in, and
// the Result comes out.
nlgc::Result finish(const nlgc::BlockTest& test, const py::list& densities, py::object h,
                    py::object T2_z, py::object HJ_z) {
  std::vector<Array> held;
  const int n = test.layout().n;
  const auto f = columns_of(densities, n, "densities", held);
  const double* hp = nullptr;
  // None for h leaves the pointer null. Otherwise h goes through columns_of as a list of one, to
  // get the same checks and the same hold on its memory.
  if (!h.is_none()) {
    py::list one;
    one.append(h);
    hp = columns_of(one, n, "h", held)[0];
  }
  nlgc::SurrogateStatistics statistics;
  // T2_z alone decides whether there are surrogates; HJ_z is not looked at when T2_z is None.
  const bool with_surrogates = !T2_z.is_none();
  if (with_surrogates) {
    const Array T2 = T2_z.cast<Array>(), HJ = HJ_z.cast<Array>();
    // Copied while the GIL is held, because the two arrays go out of scope before the library
    // call.
    statistics.T2_z.assign(T2.data(), T2.data() + T2.size());
    statistics.HJ_z.assign(HJ.data(), HJ.data() + HJ.size());
  }
  // A null pointer tells the library that no statistics were given, which an empty
  // SurrogateStatistics would not make plain.
  return without_gil(
      [&] { return test.finish(f, hp, with_surrogates ? &statistics : nullptr); });
}

}  // namespace

void bind_blocks(py::module_& m) {
  py::class_<nlgc::BlockTest>(m, "BlockTest")
      .def(py::init([](py::handle cause, py::handle effect, const py::list& conditioning,
                       const nlgc::Options& options) {
             // Built with the GIL held and kept alive through the call, which reads the series
             // through it. Its address goes to without_gil so that a length mismatch can be worded
             // from the actual lengths.
             const SeriesSet series(cause, effect, conditioning);
             return without_gil(
                 [&] {
                   return nlgc::BlockTest(series.cause(), series.effect(),
                                          series.conditioning(), options);
                 },
                 &series);
           }),
           py::arg("cause"), py::arg("effect"), py::arg("conditioning"), py::arg("options"))
      .def_static(
          "both_directions_run",
          [](py::handle x, py::handle y, const py::list& conditioning,
             const nlgc::Options& options, int run) {
            const SeriesSet series(x, y, conditioning);
            return without_gil(
                [&] {
                  return nlgc::BlockTest::both_directions_run(
                      series.cause(), series.effect(), series.conditioning(), options, run);
                },
                &series);
          },
          py::arg("x"), py::arg("y"), py::arg("conditioning"), py::arg("options"),
          py::arg("run"))
      .def_property_readonly("layout",
                             [](const nlgc::BlockTest& t) { return layout_tuple(t.layout()); })
      .def_property_readonly("needs_blocks", &nlgc::BlockTest::needs_blocks)
      .def_property_readonly("surrogates", &nlgc::BlockTest::surrogates)
      .def("columns",
           [](const nlgc::BlockTest& t) {
             py::list out;
             for (const std::vector<double>& column : t.columns()) out.append(to_array(column));
             return out;
           })
      .def("finish", &finish, py::arg("densities"), py::arg("h"), py::arg("T2_z"),
           py::arg("HJ_z"));
  // The stages come back as the same integers that block_rows takes as `stage`.
  m.def("block_stages", [](const py::tuple& layout) {
    std::vector<int> stages;
    for (const nlgc::BlockStage s : nlgc::block_stages(layout_of(layout)))
      stages.push_back(static_cast<int>(s));
    return stages;
  }, py::arg("layout"));
  // Exported so that callers can size their arrays to the length that columns_of insists on.
  m.def("padded_rows", &nlgc::padded_rows, py::arg("n"));
  m.def("block_rows", &block_rows, py::arg("layout"), py::arg("stage"), py::arg("columns"),
        py::arg("sharpened"), py::arg("densities"), py::arg("begin"), py::arg("end"));
  m.def("densities_from_sums", &densities_from_sums, py::arg("n"), py::arg("sums"));
}

}  // namespace nlgc_python
