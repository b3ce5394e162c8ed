// The merge of sorted inputs (-m) against models that know nothing of it: std::merge of the
// inputs' lines for every line kept, a std::map of the lines (and of their counts, for inputs
// in counted layout) for -u, -c and -c --by-count. Generated inputs of many lines in several
// files, small ones of every line ending, and the refusals: an input out of order or not in
// counted layout names the file and the line, exits 1 and leaves the old output as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

// The map walks its keys in unsigned byte order, which is the order a merge demands of its inputs,
// so the same function serves to make inputs and expected output.
std::string CountedFile(const Counts& counts) {
  std::string bytes;
  for (const auto& [line, count] : counts) bytes += CountedRecord(count, line);
  return bytes;
}

// Highest count first. The stable sort leaves equal counts in the map's byte order: a=2, b=2, c=5
// gives c, a, b.
std::string ByCountFile(const Counts& counts) {
  std::vector<std::pair<std::string, std::uint64_t>> ordered(counts.begin(), counts.end());
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string bytes;
  for (const auto& [line, count] : ordered) bytes += CountedRecord(count, line);
  return bytes;
}

// `inputs` sorted files of generated lines, written into `dir` as in0, in1, ...; their names.
std::vector<std::string> WriteSortedInputs(const TempDir& dir, const std::vector<std::vector<std::string>>& inputs) {
  // The names are relative, so they only work for a run whose working directory is `dir`, as Merge
  // arranges.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    names.push_back("in" + std::to_string(i));
    WriteFile(dir / names.back(), SortedWithCrLf(inputs[i]));
  }
  return names;
}

// File i uses seed + i, so seven files from seed 11 use seeds 11 to 17 and do not repeat one
// another's sequence. Each list is sorted here because std::merge in the model requires sorted
// ranges.
std::vector<std::vector<std::string>> GeneratedInputs(std::size_t files, std::size_t lines_each, unsigned seed) {
  std::vector<std::vector<std::string>> inputs;
  for (std::size_t i = 0; i < files; ++i) {
    std::vector<std::string> lines = GeneratedLines(lines_each, seed + static_cast<unsigned>(i));
    std::sort(lines.begin(), lines.end());
    inputs.push_back(std::move(lines));
  }
  return inputs;
}

// Runs in `dir`, so relative names resolve there and error messages quote them just as given. Each
// call writes to the same "out"; a test must read it before merging again.
RunResult Merge(const std::vector<std::string>& options, const std::vector<std::string>& inputs, const TempDir& dir) {
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"-o", "out"});
  arguments.insert(arguments.end(), inputs.begin(), inputs.end());
  return RunMorvak(arguments, dir.path());
}

TEST(MorvakMergeTest, EveryLineAndEachDistinctLineOnceAsTheModelsMergeThem) {
  struct Shape {
    std::size_t files;
    std::size_t lines_each;
  };
  // One file alone, a pair, an odd number of files, and many short ones.
  for (const Shape shape : {Shape{1, 500}, Shape{2, 3000}, Shape{7, 2000}, Shape{40, 100}}) {
    TempDir dir;
    const auto inputs = GeneratedInputs(shape.files, shape.lines_each, 11);
    const std::vector<std::string> names = WriteSortedInputs(dir, inputs);
    std::vector<std::string> merged;
    std::set<std::string> distinct;
    // Folds the files into the model one at a time. std::merge keeps equal lines from both sides,
    // so seven files of 2000 lines give 14000 lines, while the set keeps one of each.
    for (const auto& lines : inputs) {
      std::vector<std::string> joined;
      std::merge(merged.begin(), merged.end(), lines.begin(), lines.end(), std::back_inserter(joined));
      merged = std::move(joined);
      distinct.insert(lines.begin(), lines.end());
    }
    const RunResult every = Merge({"-m"}, names, dir);
    ASSERT_EQ(every.exit_status, 0) << every.error_output;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), JoinedWithCrLf(merged))) << shape.files << " files";
    // The long spelling of -m is used here, so both spellings are covered.
    const RunResult once = Merge({"--merge", "-u"}, names, dir);
    ASSERT_EQ(once.exit_status, 0) << once.error_output;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), JoinedWithCrLf({distinct.begin(), distinct.end()})))
        << shape.files << " files";
  }
}

// Counted inputs as `morvak -c` writes them, their counts added; by count in memory, and with
// a small budget through spills ordered by count.
TEST(MorvakMergeTest, CountedInputsAddTheirCountsAsTheModelAddsThem) {
  TempDir dir;
  const auto inputs = GeneratedInputs(5, 4000, 23);
  Counts total;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    Counts counts;
    for (const std::string& line : inputs[i]) ++counts[line];
    // The total must be taken before the counts are scaled below, or the factor would apply twice.
    // A line found 3 times in the third file (i = 2) adds 3 * 3 = 9 here, and that file then
    // records 9 for it.
    for (const auto& [line, count] : counts) total[line] += count * (i + 1);
    for (auto& entry : counts) entry.second *= i + 1;  // counts beyond one occurrence a line
    names.push_back("counted" + std::to_string(i));
    WriteFile(dir / names.back(), CountedFile(counts));
  }
  const RunResult counted = Merge({"-m", "-c"}, names, dir);
  ASSERT_EQ(counted.exit_status, 0) << counted.error_output;
  EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), CountedFile(total)));
  // The budget may change how the lines are ordered by count but not the result, so both runs are
  // held to the same bytes.
  for (const std::vector<std::string>& memory : {std::vector<std::string>{}, {"-S64K"}}) {
    std::vector<std::string> options = {"-m", "-c", "--by-count"};
    options.insert(options.end(), memory.begin(), memory.end());
    const RunResult by_count = Merge(options, names, dir);
    ASSERT_EQ(by_count.exit_status, 0) << by_count.error_output;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), ByCountFile(total))) << (memory.empty() ? "in memory" : "spilled");
  }
}

TEST(MorvakMergeTest, SmallInputsOfEveryLineFormat) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> options;
    std::string expected;
  };
  // In the counted cases one blank ends the count and the rest is text: "      1  b" holds the
  // line " b", which sorts before "a". The count 12345678 already overflows the seven-column
  // field, and adding 2 gives 12345680 with no padding or cut. In the Ctrl-Z case "z" still counts
  // as a last line, though no line end follows it, and the "a" behind the Ctrl-Z is dropped.
  const Case kCases[] = {
      {"empty inputs", {"", "a\r\n", ""}, {"-m"}, "a\r\n"},
      {"CR-only ends and no end at the end", {"a\rc", "b\r\nc\r"}, {"-m"}, "a\r\nb\r\nc\r\nc\r\n"},
      {"Ctrl-Z ends an input's data", {"a\r\nz\x1a" "a\r\n", "b\r\n"}, {"-m"}, "a\r\nb\r\nz\r\n"},
      {"equal lines within and across", {"a\r\na\r\nb\r\n", "a\r\nb\r\n"}, {"-m", "-u"}, "a\r\nb\r\n"},
      {"empty line sorts first", {"\r\nb\r\n", "a\r\n"}, {"-m", "-u"}, "\r\na\r\nb\r\n"},
      {"bytes from 0x80 sort last", {"a\r\n\xe9\r\n", "z\r\n"}, {"-m"}, "a\r\nz\r\n\xe9\r\n"},
      {"a count wider than its field, a text with blanks", {"      1  b\r\n12345678 a\r\n", "      2 a\r\n"},
       {"-m", "-c"}, "      1  b\r\n12345680 a\r\n"},
      {"equal counts by line", {"      2 b\r\n      5 c\r\n", "      2 a\r\n"}, {"-m", "-c", "--by-count"},
       "      5 c\r\n      2 a\r\n      2 b\r\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      names.push_back("in" + std::to_string(i));
      WriteFile(dir / names.back(), c.inputs[i]);
    }
    const RunResult result = Merge(c.options, names, dir);
    ASSERT_EQ(result.exit_status, 0) << c.name << ": " << result.error_output;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), c.expected)) << c.name;
  }
}

TEST(MorvakMergeTest, AnInputOutOfOrderOrNotCountedIsNamedAndTheOldOutputKept) {
  struct Case {
    std::vector<std::string> options;
    std::string second_input;
    const char* message;
  };
  // Lines are numbered from 1 within their own file. Counted inputs are compared by text, not by
  // whole record: "      4 a" after "      1 b" is refused although its bytes sort later. A count
  // of 0 is refused as not counted, and so is a number with no blank after it.
  const Case kCases[] = {
      {{"-m"}, "a\r\nc\r\nb\r\n", "morvak: 'in1' is not in order: line 3 sorts before line 2\n"},
      {{"-m", "-u"}, "b\r\nab\r\n", "morvak: 'in1' is not in order: line 2 sorts before line 1\n"},
      {{"-m"}, "b\r\n\r\n", "morvak: 'in1' is not in order: line 2 sorts before line 1\n"},
      {{"-m", "-c"}, "      1 b\r\n      4 a\r\n", "morvak: 'in1' is not in order: line 2 sorts before line 1\n"},
      {{"-m", "-c"}, "      1 a\r\nb\r\n",
       "morvak: 'in1' is not in counted layout: line 2 has no count and blank before its text\n"},
      {{"-m", "-c", "--by-count"}, "      0 a\r\n",
       "morvak: 'in1' is not in counted layout: line 1 has no count and blank before its text\n"},
      {{"-m", "-c"}, "      7\r\n",
       "morvak: 'in1' is not in counted layout: line 1 has no count and blank before its text\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    // This record is valid both as a plain line and in counted layout, so in every case the
    // refusal can only come from in1.
    WriteFile(dir / "in0", "      1 a\r\n");
    WriteFile(dir / "in1", c.second_input);
    WriteFile(dir / "out", "old\r\n");
    const RunResult result = Merge(c.options, {"in0", "in1"}, dir);
    EXPECT_EQ(result.exit_status, 1) << c.message;
    EXPECT_EQ(result.error_output, c.message);
    EXPECT_TRUE(SameFile(dir / "out", "old\r\n")) << c.message;
    // The exact listing also shows that no temporary file outlives the refusal.
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in0", "in1", "out"})) << c.message;
  }
}

TEST(MorvakMergeTest, AMissingInputFailsBeforeTheOutputIsTouched) {
  TempDir dir;
  WriteFile(dir / "in0", "a\r\n");
  WriteFile(dir / "out", "old\r\n");
  // The good input comes first, so the failure is met only at the second name, and the old output
  // must still survive it.
  const RunResult result = Merge({"-m"}, {"in0", "nothing"}, dir);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, "morvak: cannot open 'nothing': No such file or directory\n");
  EXPECT_TRUE(SameFile(dir / "out", "old\r\n"));
}

}  // namespace
}  // namespace morvak::tests
