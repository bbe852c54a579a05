#include "result_file.h"

namespace nlgc {

ResultFile::~ResultFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  std::remove(name_.c_str());
}

bool ResultFile::open(const char* name) {
  name_ = name;
  file_ = std::fopen(name, "w");
  return file_ != nullptr;
}

bool ResultFile::write(const std::string& line) {
  std::fputs(line.c_str(), file_);
  return std::fflush(file_) == 0 && !std::ferror(file_);
}

bool ResultFile::finish() {
  const bool written = !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written && closed) return true;
  std::remove(name_.c_str());
  return false;
}

}  // namespace nlgc
