// The outputs of distinct lines (-u, -c, -c --by-count) against a model that counts the lines
// each input holds in a std::map: small files of every line ending, NUL, Ctrl-Z and equal
// counts, and generated files sorted in memory, in pieces on several threads and spilled in
// spills merged in several passes, both by line and by count.
#include <gtest/gtest.h>

#include <map>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

using morvak::OutputMode;

struct ModeOption {
  OutputMode mode;
  std::vector<std::string> options;
};

const ModeOption kModes[] = {
    {OutputMode::kUnique, {"-u"}},
    {OutputMode::kCount, {"--count"}},
    {OutputMode::kByCount, {"-c", "--by-count"}},
};

// What the mode gives for these lines, made from their counts alone.
std::string Expected(const std::vector<std::string>& lines, OutputMode mode) {
  std::map<std::string, std::uint64_t> counts;
  for (const std::string& line : lines) ++counts[line];
  std::vector<std::pair<std::string, std::uint64_t>> ordered(counts.begin(), counts.end());
  if (mode == OutputMode::kByCount) {
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  }
  std::string bytes;
  for (const auto& [line, count] : ordered) {
    bytes += mode == OutputMode::kUnique ? line + "\r\n" : CountedRecord(count, line);
  }
  return bytes;
}

struct SmallFile {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // what the input holds
};

const SmallFile kSmallFiles[] = {
    {"equal lines", "pear\r\napple\r\npear\r\npear\r\n", {"pear", "apple", "pear", "pear"}},
    {"no line end at the end", "b\r\na\r\nb", {"b", "a", "b"}},
    {"NUL bytes dropped", std::string("a\0b\r\nab\r\n\0", 10), {"ab", "ab", ""}},
    {"CR-only lines", "b\ra\rb\r\r", {"b", "a", "b", ""}},
    {"lone LF inside a line", "x\ny\r\nx\r\n", {"x\ny", "x"}},
    {"Ctrl-Z ends the data", "z\r\nz\r\n\x1a" "a\r\n", {"z", "z"}},
    {"equal counts in byte order", "c\r\nb\r\nc\r\nb\r\na\r\nd\r\n", {"c", "b", "c", "b", "a", "d"}},
    {"empty input", "", {}},
};

TEST(MorvakOutputModesTest, SmallFilesGiveTheModel) {
  for (const SmallFile& file : kSmallFiles) {
    for (const ModeOption& mode : kModes) {
      TempDir dir;
      WriteFile(dir / "in", file.bytes);
      std::vector<std::string> arguments = mode.options;
      arguments.insert(arguments.end(), {"in", "out"});
      const RunResult result = RunMorvak(arguments, dir.path());
      ASSERT_EQ(result.exit_status, 0) << file.name << ": " << result.error_output;
      EXPECT_TRUE(SameFile(dir / "out", Expected(file.lines, mode.mode))) << file.name << ", " << mode.options[0];
    }
  }
}

TEST(MorvakOutputModesTest, CountsAboveSevenDigitsWidenTheField) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 10'000'001; ++i) bytes += "w\r";
  WriteFile(dir / "in", bytes + "v\r");
  ASSERT_EQ(RunMorvak({"-c", "--by-count", "in", "out"}, dir.path()).exit_status, 0);
  EXPECT_TRUE(SameFile(dir / "out", "10000001 w\r\n      1 v\r\n"));
}

// Generated lines in one file: sorted through the whole command, and through the sort itself
// with the file counted in pieces on several threads.
class MorvakGeneratedModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Many lines repeated, most of them only a few times, so that counts tie often.
    lines_ = GeneratedLines(120000, 5);
    WriteFile(dir_ / "in", JoinedWithCrLf(lines_));
  }

  std::string SortedInPieces(OutputMode mode, std::size_t threads, std::size_t memory_budget, morvak::Repeats repeats) {
    return SortFileInProcess(dir_ / "in", dir_ / "pieces",
                             SmallPieceSettings(dir_.path(), mode, threads, memory_budget, repeats));
  }

  TempDir dir_;
  std::vector<std::string> lines_;
};

TEST_F(MorvakGeneratedModesTest, SpillsGiveTheModel) {
  // 64K spills by line and by count and merges both in several passes; 1M in one.
  for (const char* memory : {"-S1G", "-S1M", "-S64K"}) {
    for (const ModeOption& mode : kModes) {
      std::vector<std::string> arguments = mode.options;
      arguments.insert(arguments.end(), {memory, dir_ / "in", dir_ / "out"});
      const RunResult result = RunMorvak(arguments);
      ASSERT_EQ(result.exit_status, 0) << result.error_output;
      EXPECT_TRUE(SameFile(dir_ / "out", Expected(lines_, mode.mode))) << memory << ", " << mode.options[0];
    }
  }
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"in", "out"}));
}

// Tables with an index and tables that hold every line and join the equal ones when sorted.
TEST_F(MorvakGeneratedModesTest, PiecesOnSeveralThreadsJoinTheirLines) {
  for (const ModeOption& mode : kModes) {
    const std::string expected = Expected(lines_, mode.mode);
    for (const morvak::Repeats repeats : {morvak::Repeats::kOften, morvak::Repeats::kSeldom}) {
      const char* const kind = repeats == morvak::Repeats::kOften ? " indexed, " : " no index, ";
      for (const std::size_t threads : {1, 3, 8}) {
        EXPECT_TRUE(SameBytes(SortedInPieces(mode.mode, threads, 256 << 20, repeats), expected))
            << threads << kind << mode.options[0];
        EXPECT_TRUE(SameBytes(SortedInPieces(mode.mode, threads, 512 << 10, repeats), expected))
            << threads << kind << "spilled, " << mode.options[0];
      }
    }
  }
}

}  // namespace
}  // namespace morvak::tests
