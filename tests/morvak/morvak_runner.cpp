/*
 * Runs the sort for tests either as a separate program or inside the test process, and builds the
 * bytes its output is compared with. The in-process path takes its settings from the caller,
 * writes a real file and reads it back. The expected bytes come from standard containers and
 * algorithms alone, so they do not depend on the sort being tested.
 */
#include "morvak_runner.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>

#include "base/platform/posix_file.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/progress.h"
#include "morvak/planning/input_file.h"

namespace morvak::tests {
namespace {

// Holds neither CR nor LF, so a generated line can't split in two once CR LF is added.
constexpr char kAlphabet[] = "abcz\x80\xff";
constexpr std::size_t kMaxLineLength = 40;

}  // namespace

RunResult RunMorvak(const std::vector<std::string>& arguments, const std::string& working_directory) {
  RunOptions options;
  options.arguments = arguments;
  options.working_directory = working_directory;
  return RunProgram(MorvakBinary(), options);
}

morvak::SortSettings SmallPieceSettings(const std::string& spill_directory, morvak::OutputMode mode,
                                        std::size_t threads, std::size_t memory_budget, morvak::Repeats repeats) {
  morvak::SortSettings settings;
  settings.memory_budget = memory_budget;
  settings.spill_directory = spill_directory;
  settings.shape = morvak::ShapeOf(mode);
  settings.for_tests = {threads, 1, repeats};
  return settings;
}

std::string SortFileInProcess(const std::string& input, const std::string& output, const morvak::SortSettings& settings,
                              lines::LineFormat format) {
  morvak::Progress none;
  morvak::InputFile file(input, "in", none);
  file.SetLineFormat(format);
  const platform::OpenResult out = platform::CreateOrTruncateForWriting(output);
  {
    // The block ends the writer's life before its descriptor is closed below.
    morvak::FileWriter writer(out.fd, "cannot write", "out", 4096, settings.threads);
    if (format == lines::LineFormat::kLineFeed) writer.UndoNulEscape();
    morvak::SortInBoundedMemory(file, settings, writer, none);
    // Buffered bytes must reach the file before it is read back.
    writer.Flush();
  }
  platform::CloseFile(out.fd);
  return ReadFile(output);
}

std::vector<std::string> GeneratedLines(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(0, kMaxLineLength);
  // Both bounds are inclusive: sizeof counts six letters and the closing NUL, so the last index is
  // 7 - 2 = 5.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof(kAlphabet) - 2);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string line(length(random), 'a');
    // Long runs of one letter give lines that share beginnings of more than eight bytes.
    const std::size_t plain = line.size() / 2;
    // A line of 7 bytes keeps 3 leading 'a's and draws 4 letters.
    for (std::size_t j = plain; j < line.size(); ++j) line[j] = kAlphabet[letter(random)];
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string JoinedWithCrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string SortedWithCrLf(std::vector<std::string> lines) {
  // std::string compares bytes as unsigned, so 0x80 sorts after 'z' even where char is signed.
  std::sort(lines.begin(), lines.end());
  return JoinedWithCrLf(lines);
}

std::string CountedRecord(std::uint64_t count, const std::string& line) {
  char prefix[32];
  // Seven is a minimum width: 42 gets five blanks before it, while 10000001 takes eight places.
  std::snprintf(prefix, sizeof prefix, "%7" PRIu64 " ", count);
  return prefix + line + "\r\n";
}

std::string ByCountWithCrLf(const std::vector<std::string>& lines) {
  std::map<std::string, std::uint64_t> counts;
  for (const std::string& line : lines) ++counts[line];
  std::vector<std::pair<std::string, std::uint64_t>> by_count(counts.begin(), counts.end());
  // The map yields lines in byte order and the stable sort keeps it among ties: b, c, a, b gives b
  // with 2, then a and c with 1.
  std::stable_sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string bytes;
  for (const auto& [line, count] : by_count) bytes += CountedRecord(count, line);
  return bytes;
}

}  // namespace morvak::tests
