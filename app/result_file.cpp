#include "result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nlgc {

namespace {

// "dir/x_y.out" -> "dir/.x_y.out.<pid>.tmp": the same folder, so that the rename is atomic.
std::string temporary_name_for(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + "." + std::to_string(::getpid()) +
         ".tmp";
}

// What fopen(name, "w") refused before the file was written under another name: a
// directory, or a file (not a link, which is replaced) that this process may not write.
bool replaceable(const char* name) {
  struct stat st;
  if (::lstat(name, &st) != 0) return true;  // nothing there yet; the folder is checked below
  if (S_ISLNK(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

// A file left by an earlier process of the same id is stale; any other is never opened.
int create_new(const char* path) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(path, flags, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(path) == 0) fd = ::open(path, flags, 0666);
  return fd;
}

}  // namespace

ResultFile::~ResultFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (on_interrupt_ != nullptr) ::unlink(temporary_.c_str());
}

bool ResultFile::open(const char* name) {
  name_ = name;
  temporary_ = temporary_name_for(name_);
  if (!replaceable(name)) return false;
  // Armed before the file exists, so that no signal can leave it behind.
  on_interrupt_ = std::make_unique<RemoveOnInterrupt>(temporary_.c_str());
  const int fd = create_new(temporary_.c_str());
  if (fd >= 0) file_ = ::fdopen(fd, "w");
  if (file_ != nullptr) return true;
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temporary_.c_str());
  }
  on_interrupt_.reset();
  return false;
}

bool ResultFile::write(const std::string& line) {
  std::fputs(line.c_str(), file_);
  return std::fflush(file_) == 0 && !std::ferror(file_);
}

bool ResultFile::finish() {
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  // EINVAL: a file system that has nothing to sync.
  const bool synced = ::fsync(::fileno(file_)) == 0 || errno == EINVAL;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  bool done = written && synced && closed;
  if (done) {
    on_interrupt_->commit();
    done = ::rename(temporary_.c_str(), name_.c_str()) == 0;
  }
  if (!done) ::unlink(temporary_.c_str());
  on_interrupt_.reset();  // a signal held since commit() is delivered now
  return done;
}

}  // namespace nlgc
