// Reading one series file: numbers separated by any white space, up to end of file. A UTF-8
// byte-order mark at the very start (as spreadsheet programs write it) is skipped.
#pragma once

#include <cstdint>
#include <cstdio>

#include "file_identity.h"

namespace nlgc_app {

enum class SeriesStatus {
  ok,
  cannot_open,   // fopen failed
  read_error,    // the stream failed before end of file (e.g. the name is a directory)
  not_a_number,  // a token that the "%lf" syntax does not take whole
  too_many,      // more values than the capacity
};

struct SeriesRead {
  SeriesStatus status;
  int count;               // values stored
  int position;            // not_a_number: 1-based index of the offending value
  std::int64_t line;       // not_a_number: 1-based line on which it starts (no int overflow)
  int error;               // read_error: errno of the failed read
  FileIdentity file = {};  // the file read, when it was opened by name
};

// Stores value i at values[i]; never writes at or beyond capacity.
SeriesRead read_series(const char* name, double* values, int capacity);

// The same on a stream that is already open, read to its end and left open.
SeriesRead read_series(std::FILE* f, double* values, int capacity);

}  // namespace nlgc_app
