/*
 * Turns a successful stat or fstat into a device and inode pair; a failed call gives an unknown
 * identity, which matches nothing, itself included.
 */
#include "file_identity.h"

#include <sys/stat.h>

namespace nlgc_app {

namespace {
FileIdentity from(const struct stat& st) { return FileIdentity{true, st.st_dev, st.st_ino}; }
}  // namespace

FileIdentity identity_of(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? from(st) : FileIdentity{};
}

FileIdentity identity_of(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 ? from(st) : FileIdentity{};
}

}  // namespace nlgc_app
