// Emptying a file (cutting it to length 0) on a helper thread, so that the caller may go on
// with work that does not touch the file meanwhile: a file system that tells the disk of
// every block it frees may wait a millisecond for that, however small the file. The caller
// settles the emptying before it writes to the file or closes it, and learns then whether it
// failed. The helper runs with every signal blocked, so signals go to the program's own
// threads as before. When no thread can be had, the file is emptied at once.
#pragma once

#include <thread>

#include "base/platform/posix_file.h"

namespace platform {

class EmptyingBehind {
 public:
  EmptyingBehind() = default;
  ~EmptyingBehind();  // Settle
  EmptyingBehind(const EmptyingBehind&) = delete;
  EmptyingBehind& operator=(const EmptyingBehind&) = delete;

  // Starts emptying `fd`. REQUIRES: nothing pending; `fd` stays open and is neither written
  // nor closed until Settle.
  void Begin(int fd);
  // Waits for the emptying begun, if any, and gives its error: 0 once the file is empty, or
  // when nothing was begun. Later calls give the same error.
  SystemError Settle();

 private:
  std::jthread helper_;
  SystemError error_ = 0;  // written by the helper, read once it is joined
};

}  // namespace platform
