/*
 * Runs the sort command on two named files, waits for it, and decides how its output file is to be
 * regarded. SortStep checks the command line's length, finds the program, stamps the sorted file,
 * starts the child and, if need be, stamps the file again. A failed start goes to Fail, while a
 * child that started but did not succeed affects only the value returned.
 */
#include "sort/sort_step.h"

#include <cerrno>
#include <optional>

#include "platform/child_process.h"
#include "platform/path_resolver.h"
#include "platform/posix_file.h"

namespace talverin {
namespace {

// The same file under a name the sort command cannot take for an option.
std::string AsArgument(const std::string& name) { return name.starts_with('-') ? "./" + name : name; }

// The stamp of the file that `name` opens, when there is one.
std::optional<platform::FileStamp> StampOf(const std::string& name) {
  const platform::ResolvedName resolved = platform::ResolveName(name);
  platform::FileStamp stamp;
  if (!resolved.exists || resolved.directory_missing || !platform::StampOfPath(resolved.path, stamp)) return {};
  return stamp;
}

}  // namespace

std::size_t SortCommandLineLength(std::string_view unsorted_name, std::string_view sorted_name) {
  // Names "a" and "bc" give 6 + 1 + 1 + 1 + 2 = 11, as in "morvak a bc".
  return kSortCommand.size() + 1 + unsorted_name.size() + 1 + sorted_name.size();
}

SortedWordFile SortStep(const std::string& unsorted_name, const std::string& sorted_name, CallSite site) {
  if (SortCommandLineLength(unsorted_name, sorted_name) > kMaxSortCommandLine) {
    Fail(ErrorNumber::kIllegalFunctionCall, site);
  }
  const std::optional<std::string> program = platform::FindProgram(std::string(kSortCommand));
  if (!program) Fail(ErrorNumber::kIllegalFunctionCall, site);
  // Must be taken before the child starts, or a leftover file could not be told from new output.
  const std::optional<platform::FileStamp> before = StampOf(sorted_name);
  const platform::ChildEnd end = platform::RunAndWait(*program, {AsArgument(unsorted_name), AsArgument(sorted_name)});
  if (end.start_error == ENOMEM) Fail(ErrorNumber::kOutOfMemory, site);
  if (end.start_error != 0) Fail(ErrorNumber::kIllegalFunctionCall, site);
  // An unchanged stamp after an unsuccessful command means the old file is still there. A file
  // that has vanished compares unequal too, so it is left as found.
  if (end.succeeded || !before || StampOf(sorted_name) != before) return SortedWordFile::kAsLeft;
  return SortedWordFile::kCountsAsMissing;
}

}  // namespace talverin
