// Files that must not outlive a run that fails or is stopped by a signal. Paths are recorded
// in a fixed table before their files exist; the handler for SIGTERM, SIGHUP and SIGINT walks
// it with async-signal-safe calls only, removes the files, writes a fixed message and lets the
// signal end the process. A signal that was ignored when the handlers were installed stays
// ignored. Calls never throw.
#pragma once

#include <signal.h>

#include <string>
#include <string_view>

namespace platform {

using CleanupSlot = int;
inline constexpr CleanupSlot kNoCleanupSlot = -1;

// Installs the handlers; `stop_message` is written to standard error when a signal stops the
// run. SIGXFSZ is ignored as well, so a file size limit shows as a failing write.
void InstallCleanupSignals(std::string_view stop_message);

// Records a path to remove; kNoCleanupSlot when the table is full or the path too long.
CleanupSlot AddCleanupPath(const std::string& path);
// Forgets a recorded path without removing its file.
void DropCleanupPath(CleanupSlot slot);
// Removes every recorded file now and forgets the paths.
void RemoveCleanupPaths();

// Holds back the cleanup signals while it lives, for steps that must not be cut in two (a
// rename together with forgetting the paths it makes stale).
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace platform
