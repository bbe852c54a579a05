// Which file a name stands for, so that two names of one file (the same name, a hard link, a
// symbolic link) are known as one.
#pragma once

#include <sys/types.h>

namespace nlgc_app {

struct FileIdentity {
  bool known = false;  // false: no such file, or it could not be examined
  dev_t device = 0;
  ino_t inode = 0;
};

// Of an open descriptor, and of a name (following symbolic links).
FileIdentity identity_of(int fd);
FileIdentity identity_of(const char* name);

inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

}  // namespace nlgc_app
