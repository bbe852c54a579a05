#include "result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace nlgc_app {

namespace {

// "dir/x_y.out" -> "dir/.x_y.out.<pid>.tmp": the same folder, so that the rename is atomic.
std::string temporary_name_for(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + "." + std::to_string(::getpid()) +
         ".tmp";
}

// The name that `name` stands for once its symbolic links are followed (itself if it is none;
// the last one may lead to nothing yet). Empty for a loop of links, as the system refuses one.
std::string followed(const std::string& name) {
  constexpr int kMaxLinks = 40;
  std::string path = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
    std::string next(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return {};
}

// A character device or a FIFO: written into, never replaced.
bool written_directly(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// What fopen(name, "w") refused before the file was written under another name: a
// directory, or a file that this process may not write.
bool replaceable(const char* name) {
  struct stat st;
  if (::lstat(name, &st) != 0) return true;  // nothing there yet; the folder is checked below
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
  if (on_interrupt_ != nullptr && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool ResultFile::open(const char* name) {
  name_ = name;
  target_ = followed(name_);
  if (target_.empty()) return false;
  if (written_directly(target_.c_str())) {
    // Nothing of ours to remove on a signal; the message and the status stay.
    on_interrupt_ = std::make_unique<RemoveOnInterrupt>("");
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) file_ = ::fdopen(fd, "w");
    if (file_ != nullptr) return true;
    if (fd >= 0) ::close(fd);
    on_interrupt_.reset();
    return false;
  }
  temporary_ = temporary_name_for(target_);
  if (!replaceable(target_.c_str())) return false;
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
  // EINVAL: a file system, device or pipe that has nothing to sync.
  const bool synced = ::fsync(::fileno(file_)) == 0 || errno == EINVAL;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  bool done = written && synced && closed;
  if (temporary_.empty()) {  // written directly
    on_interrupt_.reset();
    return done;
  }
  if (done) {
    on_interrupt_->commit();
    done = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  }
  if (!done) ::unlink(temporary_.c_str());
  on_interrupt_.reset();  // a signal held since commit() is delivered now
  return done;
}

}  // namespace nlgc_app
