// Lines that end in LF (--lf): in every mode the bytes of the peers the LF world uses
// (LC_ALL=C sort, sort -u, sort | uniq -c, sort | uniq -c | sort -s -k1,1nr), and of a
// std::map count of the lines, for small inputs of every kind of byte that matters, and for
// large ones in memory, cut into pieces, spilled, through a pipe and merged; NUL and 0x01
// bytes among them, which the sort escapes inside and writes back as they were. A file read in
// the default format that holds LFs but no CR is still sorted as asked, with a one-line
// warning; a word file is not warned about.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

struct Mode {
  const char* options;
  const char* peer;  // the pipeline after `LC_ALL=C sort in`
  OutputMode mode;
};

const Mode kModes[] = {
    {"", "", OutputMode::kEveryLine},
    {"-u", " -u", OutputMode::kUnique},
    {"-c", " | LC_ALL=C uniq -c", OutputMode::kCount},
    {"-c --by-count", " | LC_ALL=C uniq -c | LC_ALL=C sort -s -k1,1nr", OutputMode::kByCount},
};

// The lines of LF text: each LF ends one, and a last line without an LF is a line too.
std::map<std::string, std::uint64_t> CountedLines(const std::string& text) {
  std::map<std::string, std::uint64_t> counts;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    ++counts[text.substr(begin, end - begin)];
    begin = end + 1;
  }
  return counts;
}

std::string Counted(std::uint64_t count, const std::string& line) {
  char field[32];
  std::snprintf(field, sizeof field, "%7" PRIu64 " ", count);
  return field + line + "\n";
}

// What each mode writes, made from the count.
std::string Expected(const std::string& text, const std::string& options) {
  const std::map<std::string, std::uint64_t> counts = CountedLines(text);
  std::string expected;
  if (options == "-c --by-count") {
    std::multimap<std::uint64_t, std::string, std::greater<>> by_count;
    for (const auto& [line, count] : counts) by_count.emplace(count, line);
    for (const auto& [count, line] : by_count) expected += Counted(count, line);
    return expected;
  }
  for (const auto& [line, count] : counts) {
    if (options.empty()) {
      for (std::uint64_t i = 0; i < count; ++i) expected += line + "\n";
    } else {
      expected += options == "-u" ? line + "\n" : Counted(count, line);
    }
  }
  return expected;
}

RunResult RunShell(const std::string& command, const std::string& dir) {
  RunOptions options;
  options.arguments = {"-c", command};
  options.working_directory = dir;
  options.environment_overrides = {"MORVAK=" + MorvakBinary()};
  return RunProgram("/bin/bash", options);
}

// Runs `morvak --lf <mode> <extra>` on the file "in" of `dir` and the peer, and compares both
// with the count's bytes.
void ExpectLikeThePeers(const TempDir& dir, const std::string& text, const std::string& extra, const std::string& what) {
  for (const Mode& mode : kModes) {
    const std::string label = what + " [" + mode.options + " " + extra + "]";
    const std::string expected = Expected(text, mode.options);
    const RunResult peer = RunShell(std::string("LC_ALL=C sort in") + mode.peer, dir.path());
    ASSERT_EQ(peer.exit_status, 0) << label;
    EXPECT_TRUE(SameBytes(peer.output, expected)) << label << ": the peer";
    const RunResult morvak = RunShell(std::string("$MORVAK --lf ") + mode.options + " " + extra, dir.path());
    EXPECT_EQ(morvak.exit_status, 0) << label << ": " << morvak.error_output;
    EXPECT_EQ(morvak.error_output, "") << label;
    EXPECT_TRUE(SameBytes(morvak.output, expected)) << label;
  }
}

TEST(MorvakLfFormatTest, SmallInputsGiveThePeersBytesInEveryMode) {
  struct Input {
    const char* what;
    std::string text;
  };
  const Input kInputs[] = {
      {"LF lines", "pear\napple\npear\n"},
      {"CR LF lines, the CR a byte of each", "pear\r\napple\r\npear\r\napple\n"},
      {"empty lines", "\n\nb\n\n\na\n"},
      {"no LF after the last line", "zz\ny\nzz"},
      {"a lone CR", "a\rb\nab\n\r\na\n\r"},
      {"Ctrl-Z in and before lines", "\x1a\nq\x1az\nq\n\x1a"},
      {"bytes below CR and above 0x7F", "a\t\na\na\x07\n\xff\n\x80x\na\t\n"},
      // A NUL sorts below 0x01, both below every other byte, a line before its own longer forms.
      {"NUL and 0x01 in and around lines",
       std::string("a\0b\na\nab\na\x01\na\0\n\0\n\x01\n\x01\x01\n\0\x01\n\x01\0\na\0b\n\0\0\n\x02\n", 37)},
      {"a last line of NUL without an LF", std::string("b\n\0\n\0", 5)},
      {"one line", "only"},
      {"nothing", ""},
  };
  for (const Input& input : kInputs) {
    TempDir dir;
    WriteFile(dir / "in", input.text);
    ExpectLikeThePeers(dir, input.text, "in", input.what);
    ExpectLikeThePeers(dir, input.text, "- < in", std::string(input.what) + ", standard input");
    // Spilled: a table of a few bytes spills at almost every line.
    for (const Mode& mode : kModes) {
      morvak::SortSettings settings;
      settings.memory_budget = 16;
      settings.spill_directory = dir.path();
      settings.shape = morvak::ShapeOf(mode.mode, lines::LineFormat::kLineFeed);
      settings.for_tests.counting_threads = 1;
      const std::string spilled = SortFileInProcess(dir / "in", dir / "out", settings, lines::LineFormat::kLineFeed);
      EXPECT_TRUE(SameBytes(spilled, Expected(input.text, mode.options))) << input.what << ", spilled, " << mode.options;
    }
  }
}

// Random lines of bytes that matter (all but LF), many repeated.
std::string RandomLfText(std::size_t lines, unsigned seed) {
  std::mt19937 random(seed);
  const std::string alphabet("ab\r\x1a\xff z\x01\0\x02", 11);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[letter(random)];
    text += '\n';
  }
  text += "last line without an LF";
  return text;
}

TEST(MorvakLfFormatTest, LargeInputsInPiecesSpilledPipedAndMerged) {
  struct Size {
    std::size_t lines;
    const char* extra;  // how morvak is run on "in"
  };
  // Enough for pieces on several threads; spilled in 64K, with runs in -T; through a pipe,
  // copied and spilled; and merged from two sorted halves.
  const Size kSizes[] = {
      {1200000, "in"},
      {40000, "-S 64K -T tmp in"},
      {40000, "-S 64K < <(cat in)"},
  };
  for (const Size& size : kSizes) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0700), 0);
    const std::string text = RandomLfText(size.lines, 27);
    WriteFile(dir / "in", text);
    ExpectLikeThePeers(dir, text, size.extra, std::to_string(size.lines) + " lines");
    EXPECT_EQ(ListDirectory(dir / "tmp"), std::vector<std::string>{});
  }
  TempDir dir;
  const std::string text = RandomLfText(20000, 5);
  WriteFile(dir / "in", text);
  const std::size_t half = text.find('\n', text.size() / 2) + 1;
  WriteFile(dir / "a", text.substr(0, half));
  WriteFile(dir / "b", text.substr(half));
  for (const char* file : {"a", "b"}) {
    ASSERT_EQ(RunShell(std::string("LC_ALL=C sort ") + file + " > " + file + ".s; LC_ALL=C sort " + file +
                           " | LC_ALL=C uniq -c > " + file + ".c",
                       dir.path())
                  .exit_status,
              0);
  }
  const RunResult merged = RunShell("$MORVAK --lf -m -o - a.s - < b.s", dir.path());
  EXPECT_EQ(merged.exit_status, 0) << merged.error_output;
  EXPECT_TRUE(SameBytes(merged.output, Expected(text, "")));
  const RunResult counted = RunShell("$MORVAK --lf -m -c --by-count -o - a.c b.c", dir.path());
  EXPECT_EQ(counted.exit_status, 0) << counted.error_output;
  EXPECT_TRUE(SameBytes(counted.output, Expected(text, "-c --by-count")));
}

TEST(MorvakLfFormatTest, LfTextInTheDefaultFormatIsSortedAsAskedWithAWarning) {
  struct Case {
    const char* text;
    const char* command;
    const char* output;
    const char* warning;
  };
  const Case kCases[] = {
      {"pear\napple\npear\n", "$MORVAK -c f out", "      1 pear\napple\npear\n\r\n",
       "morvak: warning: 'f' has LF line ends but no CR; use --lf\n"},
      {"pear\napple\npear\n", "$MORVAK - out < f", "pear\napple\npear\n\r\n",
       "morvak: warning: '-' has LF line ends but no CR; use --lf\n"},
      {"pear\napple\npear\n", "$MORVAK --lf -u f out", "apple\npear\n", ""},
      // A word file, and a file with both line ends.
      {"pear\r\napple\r\n", "$MORVAK f out", "apple\r\npear\r\n", ""},
      {"pear\napple\r\n", "$MORVAK f out", "pear\napple\r\n", ""},
      {"", "$MORVAK f out", "", ""},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "f", c.text);
    const RunResult result = RunShell(c.command, dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.command;
    EXPECT_EQ(result.error_output, c.warning) << c.command;
    EXPECT_TRUE(SameFile(dir / "out", c.output)) << c.command;
  }
}

}  // namespace
}  // namespace morvak::tests
