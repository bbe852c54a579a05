// Removing the temporary result file when the user interrupts the program.
#pragma once

namespace nlgc_app {

// While an object lives, SIGINT, SIGTERM and SIGHUP remove the file at path, write
// "Error: interrupted by signal 15 (Terminated). Exiting..." to descriptor 2 and end the
// process with status 1. A signal that was ignored when the object was made stays ignored
// (`nohup`, background jobs). The handler uses write, unlink and _exit alone; the path and
// the messages are prepared here. One object at a time.
class RemoveOnInterrupt {
 public:
  explicit RemoveOnInterrupt(const char* path);
  // Restores the former handling of the three signals; a signal held by commit() is then
  // delivered under it.
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

  // From here on the file is the caller's to rename: a signal is held until destruction
  // instead of removing it. Whichever comes first, a signal or this call, wins, even when
  // the signal is handled on another thread.
  void commit();
};

}  // namespace nlgc_app
