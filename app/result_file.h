// The result file, written under a temporary name and put in place only when complete.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "remove_on_interrupt.h"

namespace nlgc_app {

// The report goes into a hidden file beside the result, named after it and the process
// (".x_y.out.12345.tmp" for "x_y.out"), which finish() renames over the result name. Until
// then an older result of that name stays as it was: an error, SIGINT, SIGTERM or SIGHUP
// removes the temporary file, and only SIGKILL, which no program can catch, leaves it behind.
// A symbolic link at the result name is followed: the file it leads to is replaced in the same
// way, beside itself, and the link stays. A character device or a FIFO there (/dev/null, a
// named pipe) is written into directly, with no temporary file and no rename; opening a FIFO
// waits for its reader, as a shell's redirection does.
class ResultFile {
 public:
  ~ResultFile();

  // Refuses a name that fopen(name, "w") would refuse for what is there now (a directory, a
  // file without write permission), then creates the temporary file.
  bool open(const char* name);
  // Writes a line and hands it to the system, so a long run shows its progress in the
  // temporary file and a full disk is noticed at once. Returns false if the file could not
  // take it.
  bool write(const std::string& line);
  // Syncs and closes the temporary file and renames it over the result name; false if
  // anything written did not reach the disk, and then no result is put in place.
  bool finish();

  const char* name() const { return name_.c_str(); }
  // Empty when the report goes straight into a device or FIFO.
  const char* temporary_name() const { return temporary_.c_str(); }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
  std::string target_;  // name_ with its symbolic links followed
  std::string temporary_;
  std::unique_ptr<RemoveOnInterrupt> on_interrupt_;
};

}  // namespace nlgc_app
