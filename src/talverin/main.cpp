// Entry point of talverin. Standard handles that are closed are first opened on /dev/null, so
// no file of the run takes one. Ctrl-C, Ctrl-\, broken pipes and a file size limit are
// ignored for the whole run; the run sequence runs for the command line's arguments; a
// failure becomes its report (and, with TALVERIN_EXPLAIN=1, its explanation on standard
// error), every file is closed and, at the terminal, a key is waited for. Then the terminal
// gets its colours and the old signal dispositions are set back, and the exit status is 0 or
// 255.
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "base/platform/heap_reuse.h"
#include "base/platform/signals.h"
#include "base/platform/standard_streams.h"
#include "talverin/console/console.h"
#include "talverin/console/key_wait.h"
#include "talverin/exit_status.h"
#include "talverin/failures/explanation.h"
#include "talverin/failures/failure.h"
#include "talverin/failures/failure_report.h"
#include "talverin/files/text_line_file.h"
#include "talverin/run/command_tail.h"
#include "talverin/run/sequence.h"
#include "talverin/store/text_store.h"

namespace {

// Every buffer of a run, the scanning threads' too, is under a few megabytes, and all of them
// together are under the kept bytes.
constexpr std::size_t kHeapBlocksUpTo = 4 << 20;
constexpr std::size_t kHeapKept = 32 << 20;

// The run, with a memory shortage anywhere in it turned into the program's own failure.
void BuildWordListFor(talverin::Console& console, talverin::TextStore& store, int argc, char** argv) {
  using namespace talverin;
  try {
    BuildWordList(console, store, JoinArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    Fail(ErrorNumber::kOutOfMemory, Operation::kRunOutOfMemory);
  }
}

talverin::ExitStatus RunToEnd(talverin::Console& console, int argc, char** argv) {
  using namespace talverin;
  // The run's text store outlives every file that charges it, also those a failure leaves open.
  TextStore store;
  try {
    BuildWordListFor(console, store, argc, argv);
  } catch (const Failure& failure) {
    console.WritePlain(FailureReportText(failure));
    if (ExplanationWanted()) {
      const std::string hint = OptionsHint(failure, TakeCommandTail(JoinArguments(argc, argv)));
      platform::WriteIgnoringRefusal(platform::kStandardError, ExplanationLine(failure, hint));
    }
    TextLineFile::CloseAll();
    WaitForKey(console);
    return kExitFailure;
  }
  return kExitComplete;
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenClosedStandardHandles();
  // The blocks of the files closed after scanning serve the files opened to collapse.
  platform::KeepFreedHeapMemory(kHeapBlocksUpTo, kHeapKept);
  platform::IgnoredSignals ignored_signals;
  talverin::Console console = talverin::Console::FromStandardHandles();
  const talverin::ExitStatus exit_status = RunToEnd(console, argc, argv);
  console.Finish();
  ignored_signals.Restore();
  return exit_status;
}
