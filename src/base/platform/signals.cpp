/*
 * The constructor saves each signal's old action at that signal's index in kIgnored, and Restore,
 * also run by the destructor, relies on that pairing.
 */
#include "base/platform/signals.h"

namespace platform {

IgnoredSignals::IgnoredSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kIgnored.size(); ++i) ::sigaction(kIgnored[i], &ignore, &old_actions_[i]);
}

void IgnoredSignals::Restore() {
  if (restored_) return;
  restored_ = true;
  for (std::size_t i = 0; i < kIgnored.size(); ++i) ::sigaction(kIgnored[i], &old_actions_[i], nullptr);
}

}  // namespace platform
