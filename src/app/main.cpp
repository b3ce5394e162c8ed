// Entry point of talverin: runs the word-list builder for the command line's arguments and
// turns a failure into its report and exit status 255.
#include <cstdlib>

#include "app/command_tail.h"
#include "app/run_sequence.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/failure_report.h"
#include "textio/text_line_file.h"

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitFailure = 255;

}  // namespace

int main(int argc, char** argv) {
  using namespace talverin;
  Console console = Console::FromStandardHandles();
  try {
    RunSequence(console).Run(JoinArguments(argc, argv));
  } catch (const Failure& failure) {
    console.WritePlain(FailureReportText(failure));
    TextLineFile::CloseAll();
    return kExitFailure;
  }
  return kExitComplete;
}
