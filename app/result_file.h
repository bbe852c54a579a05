// The result file, held open from the header to the last result line.
#pragma once

#include <cstdio>
#include <string>

namespace nlgc {

// Removes the file again unless finish() succeeded, so that a run that ends in an error
// never leaves a partial report behind.
class ResultFile {
 public:
  ~ResultFile();

  // fopen(name, "w"): replaces an existing file.
  bool open(const char* name);
  // Writes a line and hands it to the system, so a long run shows its progress in the file
  // and a full disk is noticed at once. Returns false if the file could not take it.
  bool write(const std::string& line);
  // Closes the file; false if anything written did not reach it.
  bool finish();

  const char* name() const { return name_.c_str(); }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};

}  // namespace nlgc
