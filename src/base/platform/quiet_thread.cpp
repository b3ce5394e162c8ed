#include "base/platform/quiet_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace platform {

// A new thread takes the signal mask of the thread that starts it, so the mask is filled for
// the start and set back after it.
std::jthread StartQuietThread(std::function<void()> work) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return std::jthread(std::move(work));
}

}  // namespace platform
