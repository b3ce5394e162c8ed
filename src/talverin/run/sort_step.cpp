#include "talverin/run/sort_step.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/platform/child_process.h"
#include "base/platform/path_resolver.h"
#include "base/platform/posix_file.h"
#include "base/platform/standard_streams.h"
#include "base/platform/system_text.h"
#include "base/text/shown_text.h"
#include "talverin/failures/explanation.h"
#include "talverin/files/text_line_file.h"

namespace talverin {
namespace {

constexpr std::string_view kSortCommand = "morvak";
// The longest command line the sort command may be started with.
constexpr std::size_t kMaxSortCommandLine = 124;

// The same file under a name the sort command cannot take for an option.
std::string AsArgument(const std::string& name) { return name.starts_with('-') ? "./" + name : name; }

// Freeing the blocks of an old sorted word file smaller than this costs less than starting a
// thread to do it beside the collapsing.
constexpr std::uint64_t kReleasedBesideFrom = 1024 * 1024;

// The file that `name` opens, held, when there is one.
platform::HeldFile Hold(const std::string& name) {
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (!resolved.exists || resolved.directory_missing) return {};
  return platform::HeldFile::Take(resolved.path);
}

std::string CannotStart(const std::string& program, platform::SystemError error) {
  return "cannot start " + text::PathShown(program) + ": " + platform::SystemErrorText(error);
}

// The command line as it would be typed: the command, a blank, each argument after a blank.
std::size_t SortCommandLineLength(std::string_view unsorted_name, std::string_view sorted_name) {
  return kSortCommand.size() + 1 + unsorted_name.size() + 1 + sorted_name.size();
}

}  // namespace

// How the sort command ended, when it failed.
std::string FailedEnd(const platform::ChildEnd& end) {
  std::string text(kSortCommand);
  if (end.signal != 0) {
    text += " was ended by signal " + std::to_string(end.signal) + " (" + platform::SignalText(end.signal) + ")";
  } else if (end.exit_status > 0) {
    text += " exited with status " + std::to_string(end.exit_status);
  } else {
    text += " failed";
  }
  if (!end.last_error_line.empty()) text += ", its last message " + text::Quoted(end.last_error_line);
  return text;
}

platform::ChildErrors ErrorsOfTheSortCommand() {
  return ExplanationWanted() && !platform::IsTerminal(platform::kStandardError)
             ? platform::ChildErrors::kPassedOnKeepingTheLastLine
             : platform::ChildErrors::kShared;
}

SortOutcome RunSortStep(const std::string& unsorted_name, const std::string& sorted_name) {
  constexpr Operation kStart = Operation::kStartSortCommand;
  if (SortCommandLineLength(unsorted_name, sorted_name) > kMaxSortCommandLine) {
    Fail(ErrorNumber::kIllegalFunctionCall, kStart,
         "the sort command line \"" + std::string(kSortCommand) + " " + text::PathShown(unsorted_name) + " " +
             text::PathShown(sorted_name) + "\" has " +
             std::to_string(SortCommandLineLength(unsorted_name, sorted_name)) + " characters, more than " +
             std::to_string(kMaxSortCommandLine) + ": use a shorter name, or run talverin in the file's directory");
  }
  const std::optional<std::string> program = platform::FindProgram(std::string(kSortCommand));
  if (!program) {
    Fail(ErrorNumber::kIllegalFunctionCall, kStart,
         std::string(kSortCommand) + " not found on PATH or beside " + text::PathShown(platform::RunningExecutable()));
  }
  // The sort command would write such a file in order, waiting for a reader or writing to a
  // device, rather than replace it.
  TextLineFile::RefuseSpecialFile(sorted_name, kStart);
  platform::HeldFile before = Hold(sorted_name);
  const platform::ChildEnd end = platform::RunAndWait(*program, {AsArgument(unsorted_name), AsArgument(sorted_name)},
                                                      ErrorsOfTheSortCommand());
  if (end.start_error == ENOMEM) Fail(ErrorNumber::kOutOfMemory, kStart, CannotStart(*program, end.start_error));
  if (end.start_error != 0) Fail(ErrorNumber::kIllegalFunctionCall, kStart, CannotStart(*program, end.start_error));
  SortOutcome outcome{SortedWordFile::kAsLeft, {}, {}};
  if (!end.succeeded) {
    // The old file is still held, so no new file can have taken its identity meanwhile.
    const bool untouched = before.stamp() && Hold(sorted_name).stamp() == before.stamp();
    if (untouched) outcome.sorted = SortedWordFile::kCountsAsMissing;
    outcome.failure = FailedEnd(end);
  }
  before.ReleaseBeside(kReleasedBesideFrom);
  outcome.replaced = std::move(before);
  return outcome;
}

}  // namespace talverin
