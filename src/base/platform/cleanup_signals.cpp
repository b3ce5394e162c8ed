/*
 * Keeps a static table of paths that ordinary code fills and that either a signal handler or
 * RemoveCleanupPaths empties by unlinking the files. Functions that touch the table outside the
 * handler hold a CleanupSignalsBlocked, so the handler cannot interrupt them halfway on the same
 * thread. The stop message is set up before the handlers that read it.
 */
#include "base/platform/cleanup_signals.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr int kCleanupSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kMaxCleanupPaths = 16;
constexpr std::size_t kMaxStopMessage = 256;

// A slot is filled before it is marked in use, and marked free before it is reused, so the
// handler only ever sees whole paths.
struct CleanupEntry {
  volatile sig_atomic_t in_use = 0;
  char path[PATH_MAX] = {};
};

CleanupEntry g_entries[kMaxCleanupPaths];
char g_stop_message[kMaxStopMessage] = {};
std::size_t g_stop_message_size = 0;

void RemoveRecordedFiles() {
  for (CleanupEntry& entry : g_entries) {
    if (entry.in_use == 0) continue;
    ::unlink(entry.path);
    // Freed even when the unlink fails; a removal is not retried.
    entry.in_use = 0;
  }
}

void OnCleanupSignal(int signal_number) {
  const int saved_errno = errno;
  RemoveRecordedFiles();
  if (g_stop_message_size > 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, g_stop_message, g_stop_message_size);
  }
  // With the default action back, the signal raised again ends the process as the signal
  // would have, once this handler returns and unblocks it.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kCleanupSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void InstallCleanupSignals(std::string_view stop_message) {
  // A longer message is cut: of 300 bytes, the first 256 are kept.
  g_stop_message_size = std::min(stop_message.size(), kMaxStopMessage);
  std::memcpy(g_stop_message, stop_message.data(), g_stop_message_size);

  struct sigaction action {};
  action.sa_handler = OnCleanupSignal;
  // Blocks all three signals while the handler runs, so a second one cannot interrupt its walk of
  // the table.
  action.sa_mask = CleanupSignalSet();
  for (const int signal_number : kCleanupSignals) {
    struct sigaction previous {};
    // Only queries the current action, so that an ignored signal is left as it is.
    if (::sigaction(signal_number, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

CleanupSlot AddCleanupPath(const std::string& path) {
  // A path of exactly PATH_MAX bytes is refused too, as its terminating null would not fit.
  if (path.size() >= PATH_MAX) return kNoCleanupSlot;
  CleanupSignalsBlocked blocked;
  for (CleanupSlot slot = 0; slot < kMaxCleanupPaths; ++slot) {
    CleanupEntry& entry = g_entries[slot];
    if (entry.in_use != 0) continue;
    std::memcpy(entry.path, path.c_str(), path.size() + 1);
    entry.in_use = 1;
    return slot;
  }
  return kNoCleanupSlot;
}

void DropCleanupPath(CleanupSlot slot) {
  // Accepts kNoCleanupSlot, so the result of a failed AddCleanupPath can be passed here unchecked.
  if (slot < 0 || slot >= kMaxCleanupPaths) return;
  CleanupSignalsBlocked blocked;
  g_entries[slot].in_use = 0;
}

void RemoveCleanupPaths() {
  CleanupSignalsBlocked blocked;
  RemoveRecordedFiles();
}

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  const sigset_t set = CleanupSignalSet();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

// Restores the earlier mask instead of unblocking, so an inner guard's end leaves the signals
// blocked for the outer one.
CleanupSignalsBlocked::~CleanupSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace platform
