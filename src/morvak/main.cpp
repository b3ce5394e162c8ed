// Entry point of the sort command: parses the command line, runs the sort or the merge and
// turns a failure into its clean-up, one line on standard error and the exit status. A progress
// line that a long sort has shown is erased first, whatever the outcome.
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/cleanup_signals.h"
#include "base/platform/posix_file.h"
#include "base/platform/standard_streams.h"
#include "morvak/common/failure.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/progress.h"
#include "morvak/exit_status.h"
#include "morvak/merge/merge_command.h"
#include "morvak/options.h"
#include "morvak/sort_command.h"

namespace {

using namespace morvak;

constexpr std::string_view kVersionText = "morvak 1.0.0\n";
// Carries its own program name and newline because it does not pass through Report.
constexpr std::string_view kStopMessage = "morvak: stopped by a signal; temporary files removed\n";
// The adjacent literals join into one text, so each line needs its own newline. The last line
// describes the statuses returned by Run and main, and a new status has to be added there too.
constexpr std::string_view kHelpText =
    "Usage: morvak [OPTION]... [INPUT [OUTPUT]]\n"
    "  or:  morvak [OPTION]... -o OUTPUT [INPUT]\n"
    "  or:  morvak -m [OPTION]... -o OUTPUT INPUT...\n"
    "Sort the lines of INPUT by their bytes into OUTPUT, every line kept, each ending in CR LF.\n"
    "A line ends at CR or CR LF; NUL bytes are dropped from the lines; a Ctrl-Z ends the data.\n"
    "INPUT and OUTPUT may name the same file. With -o OUTPUT every operand is an INPUT.\n"
    "INPUT - or none: standard input, copied to the temporary directory as it is read unless\n"
    "it is a regular file (a merge reads it as it comes); OUTPUT - or none: standard output.\n"
    "\n"
    "  -m, --merge          merge INPUTs that are sorted already, without sorting again;\n"
    "                       each INPUT is checked to be in order; with -c the INPUTs are\n"
    "                       in the layout -c writes, and the counts of a line are added\n"
    "  -o, --output=OUTPUT  write the result to OUTPUT\n"
    "  -u, --unique         write each distinct line once\n"
    "  -c, --count          write each distinct line once after its count, right-aligned\n"
    "                       in seven columns, and a blank\n"
    "      --by-count       with --count: the largest count first, equal counts in byte\n"
    "                       order of the line\n"
    "      --lf             lines end in LF (a CR, NUL or Ctrl-Z is a byte of its line),\n"
    "                       and every line written ends in LF: text as Linux keeps it\n"
    "  -S, --memory=SIZE    working memory, e.g. 512M or 2G (suffixes K, M, G, T;\n"
    "                       plain digits are bytes); any size below 64K, 0 included,\n"
    "                       is taken as 64K;\n"
    "                       default: a quarter of the memory the process may have,\n"
    "                       at least 64M and at most 8G, never more than half of it\n"
    "  -T, --temp-dir=DIR   directory for temporary files; default: OUTPUT's directory,\n"
    "                       or $TMPDIR (else /tmp) when OUTPUT is not a regular file\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Long options may be abbreviated (--mem=1G) and may follow the file names; -- ends them.\n"
    "\n"
    "A frequency list of a text, most frequent words first:\n"
    "  talverin book.txt\n"
    "  morvak -c --by-count BOOK.uw FREQ.txt\n"
    "or, as a filter:\n"
    "  morvak -c --by-count < BOOK.uw | head\n"
    "The lines of a log that occur most often:\n"
    "  morvak --lf -c --by-count app.log | head\n"
    "The word lists of two parts of a corpus as one, and their counted words as one:\n"
    "  morvak -m -u -o ALL.wrd PART1.wrd PART2.wrd\n"
    "  morvak -m -c --by-count -o FREQ.txt PART1.cnt PART2.cnt\n"
    "\n"
    "Exit status: 0 on success, 1 on a failure, 2 on a usage error.\n";

// Builds the whole line before a single write call, so "out of memory" goes out as "morvak: out of
// memory" with its newline in one piece. Nothing comes back from the write, so the exit status
// does not depend on it.
void Report(std::string_view message) {
  std::string line = "morvak: ";
  line += message;
  line += '\n';
  platform::WriteIgnoringRefusal(platform::kStandardError, line);
}

// The help or the version on standard output, which is closed after it, so that a write the
// system refused, or a close that reports one lost, fails as any output does.
void Show(std::string_view text) {
  platform::SystemError error = platform::WriteAll(platform::kStandardOutput, text.data(), text.size()).error;
  // The close is tried even after a failed write, but the write's error, being the earlier cause,
  // is the one reported. Nothing can go to standard output after this.
  const platform::SystemError closing = platform::CloseFile(platform::kStandardOutput);
  if (error == 0) error = closing;
  if (error != 0) FailOnStandardOutput(error);
}

// Carries out one command line. Help is looked at before version, and both before any work, so
// either one wins over --merge. Failures are not handled here: they pass as exceptions to main,
// which does the clean-up, while both working paths erase the progress line themselves before they
// return.
int Run(const std::vector<std::string>& arguments, Progress& progress) {
  const Options options = ParseOptions(arguments);
  if (options.show_help) {
    Show(kHelpText);
    return kExitSuccess;
  }
  if (options.show_version) {
    Show(kVersionText);
    return kExitSuccess;
  }
  if (options.merge) {
    MergeRequest request;
    request.inputs = options.inputs;
    request.output = options.output;
    request.temp_directory = options.temp_directory;
    // The thread count is not taken from the options; the value the request was created with goes
    // into the budget. Unlike the sort below, a merge computes its budget here even when no size
    // was given.
    request.memory_budget = MemoryBudget(options.memory_bytes, request.threads);
    request.shape = options.shape;
    request.line_format = options.line_format;
    RunMergeCommand(request, progress);
    progress.Erase();
    return kExitSuccess;
  }
  SortSettings settings;
  // Without a size on the command line, the budget that SortSettings starts with stays in place,
  // and likewise the spill directory below. Assigning either without the test would replace that
  // default.
  if (options.memory_bytes) settings.memory_budget = MemoryBudget(options.memory_bytes, settings.threads);
  if (options.temp_directory) settings.spill_directory = *options.temp_directory;
  settings.shape = options.shape;
  settings.line_format = options.line_format;
  // Needs a non-empty list, so ParseOptions has to supply an entry even when the command line
  // names no input. The reference stays valid for the warning below because options lives until
  // Run returns.
  const std::string& input = options.inputs.front();
  const SortOutcome outcome = RunSortCommand(input, options.output, settings, progress);
  // Must come before the warning, or its text would land on the same terminal line as the progress
  // display.
  progress.Erase();
  if (outcome.line_feeds_but_no_carriage_return) {
    // Only a hint: the output is already written by now, and the status remains success.
    Report("warning: '" + input + "' has LF line ends but no CR; use --lf");
  }
  return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  // No file opened later may take a closed standard handle's number and be read or written as
  // "-"; the handle still fails as a closed one does.
  platform::HoldClosedStandardHandles();
  // Set up before Run, so the handlers are in place before any temporary file can be created.
  platform::InstallCleanupSignals(kStopMessage);
  // Declared outside the try block because each handler below still has to erase the line it may
  // have shown.
  Progress progress = Progress::OnStandardError(kStopMessage);
  try {
    // Skips the program name: "morvak -u a.txt" passes "-u" and "a.txt". The vector is built
    // inside the try block, so running out of memory while copying the arguments is reported as
    // well.
    return Run(std::vector<std::string>(argv + 1, argv + argc), progress);
  } catch (const Failure& failure) {
    // Each handler keeps this order: the progress line goes first so the message starts on a clean
    // line, then the temporary files, and the report comes last.
    progress.Erase();
    platform::RemoveCleanupPaths();
    // Only a usage failure gets the pointer to --help and its own status, which lets a script tell
    // a mistyped command from a sort that failed.
    if (failure.kind() == FailureKind::kUsage) {
      Report(failure.message() + " (try 'morvak --help')");
      return kExitUsage;
    }
    Report(failure.message());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler has to stand before the general
    // one to give its plain text. The locals of Run are already destroyed here, which returns
    // their memory before Report builds its string.
    progress.Erase();
    platform::RemoveCleanupPaths();
    Report("out of memory");
    return kExitFailure;
  } catch (const std::exception& error) {
    progress.Erase();
    platform::RemoveCleanupPaths();
    // Other standard exceptions, such as std::system_error or std::length_error, end here with
    // their own text and the ordinary failure status instead of terminating the program with its
    // temporary files left behind.
    Report(error.what());
    return kExitFailure;
  }
}
