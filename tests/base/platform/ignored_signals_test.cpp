// Ignoring the run's signals and setting back what was there before: a handler of the caller's
// own for each of them must be in place again after Restore, and Restore is done only once.
#include "base/platform/signals.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};

void CallersHandler(int) {}

using Handler = void (*)(int);

Handler CurrentHandler(int signal_number) {
  struct sigaction action {};
  ::sigaction(signal_number, nullptr, &action);
  return action.sa_handler;
}

void SetHandler(int signal_number, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

TEST(IgnoredSignalsTest, IgnoresUntilRestoredThenSetsBackTheOldHandlers) {
  for (const int s : kSignals) SetHandler(s, CallersHandler);
  {
    IgnoredSignals ignored;
    for (const int s : kSignals) EXPECT_EQ(CurrentHandler(s), SIG_IGN) << s;
    ignored.Restore();
    for (const int s : kSignals) EXPECT_EQ(CurrentHandler(s), CallersHandler) << s;
    // A handler set after Restore is the caller's business; the destructor leaves it alone.
    for (const int s : kSignals) SetHandler(s, SIG_DFL);
  }
  for (const int s : kSignals) EXPECT_EQ(CurrentHandler(s), SIG_DFL) << s;
}

}  // namespace
}  // namespace platform
