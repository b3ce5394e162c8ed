// What the word list holds for a sorted word file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "failure_of.h"
#include "reference.h"
#include "talverin/files/text_line_file.h"
#include "talverin/words/duplicate_collapser.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::ReadFile;
using tests::SameBytes;
using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

// The word list made from the sorted bytes, its lines charged to `store`, which outlives what
// a failure leaves open.
std::string Collapse(TextStore& store, const std::string& sorted_bytes) {
  TempDir dir;
  WriteFile(dir / "sw", sorted_bytes);
  TextLineFile& sorted = TextLineFile::OpenForReading(store, dir / "sw");
  TextLineFile& word_list = TextLineFile::OpenForWriting(dir / "wrd");
  CollapseDuplicates(store, sorted, word_list);
  word_list.Close();
  sorted.Close();
  return ReadFile(dir / "wrd");
}

std::string Collapse(const std::string& sorted_bytes) {
  TextStore store;
  return Collapse(store, sorted_bytes);
}

struct CollapseCase {
  const char* name;
  std::string sorted;
  std::string word_list;
};

void PrintTo(const CollapseCase& c, std::ostream* os) { *os << c.name; }

class Collapsing : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(Collapsing, WritesEachStretchOfEqualLinesOnce) {
  EXPECT_TRUE(SameBytes(Collapse(GetParam().sorted), GetParam().word_list));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Collapsing,
    ::testing::Values(
        CollapseCase{"One", "apple\r\n", "apple\r\n"},
        CollapseCase{"OneWithoutLineEnd", "x", "x\r\n"},
        CollapseCase{"OneThenCtrlZ", "x\r\n\x1a", "x\r\n"},
        CollapseCase{"TwoEqual", "apple\r\napple\r\n", "apple\r\n"},
        CollapseCase{"TwoDifferent", "apple\r\npear\r\n", "apple\r\npear\r\n"},
        CollapseCase{"Runs", "apple\r\napple\r\napple\r\npear\r\nplum\r\nplum\r\n", "apple\r\npear\r\nplum\r\n"},
        CollapseCase{"EqualLinesApart", "apple\r\npear\r\napple\r\n", "apple\r\npear\r\napple\r\n"},
        CollapseCase{"EmptyLastLine", "apple\r\npear\r\n\r\n", "apple\r\npear\r\n\r\n"},
        CollapseCase{"TrailingBlankAndCaseDiffer", "a\r\na \r\nA\r\n", "a\r\na \r\nA\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that straddle the blocks of the file, long runs and a run at the very end.
TEST(Collapsing, AgreesAcrossBlocks) {
  std::string sorted, expected;
  for (int word = 0; word < 30000; ++word) {
    const std::string line = "word" + std::to_string(100000 + word);
    for (int repeat = 0; repeat <= word % 4; ++repeat) sorted += line + "\r\n";
    expected += line + "\r\n";
  }
  for (int repeat = 0; repeat < 1000; ++repeat) sorted += "zzz\r\n";
  expected += "zzz\r\n";
  EXPECT_TRUE(SameBytes(Collapse(sorted), expected));
}

// Runs of copies, which are skipped in bulk, mixed with the line ends and bytes that stop the
// skipping (CR alone, LF in a line, NUL, Ctrl-Z), at random places across the end of the first
// block: the word list is the stretches of the lines the reading rules cut.
TEST(Collapsing, SkippedCopiesGiveTheStretchesOfTheLinesTheRulesCut) {
  const std::vector<std::string> snippets = {"apple\r\n", "apple\r", "pear\r\n", "\r\n", "a\nb\r\n",
                                           "a\n\rb\r\n", std::string("ap\0ple\r\n", 8), "longer line of words\r\n"};
  std::mt19937 random(3);
  TempDir dir;
  for (int round = 0; round < 200; ++round) {
    std::string mixed;
    while (mixed.size() < 2000) {
      const std::string& snippet = snippets[random() % snippets.size()];
      for (std::size_t copies = random() % 40; copies-- > 0;) mixed += snippet;
    }
    if (round % 5 == 0) mixed.insert(random() % mixed.size(), "\x1a");
    const std::string bytes = tests::LinesEndingNear(random, TextLineFile::kBlockSize, 2000) + mixed;
    WriteFile(dir / "sw", bytes);
    std::vector<std::string> stretches = reference::CutLines(bytes);
    stretches.erase(std::unique(stretches.begin(), stretches.end()), stretches.end());
    const std::string expected = reference::Joined(stretches);
    ASSERT_TRUE(SameBytes(Collapse(bytes), expected)) << "round " << round;
  }
}

// The collapser holds the previous and the current line; before the loop only the first
// line, once. Each costs its length and 4 in the store of 65,520 bytes, here alone in it.
TEST(Collapsing, HoldsTheLongestLinesTheStoreAllows) {
  const std::string longest(32766, 'q');
  const std::string other(32766, 'r');
  for (const std::string& only : {std::string(32755, 'q'), longest}) {
    EXPECT_TRUE(SameBytes(Collapse(only + "\r\n"), only + "\r\n")) << only.size();
  }
  EXPECT_TRUE(SameBytes(Collapse(longest + "\r\n" + std::string(32746, 'r') + "\r\n"),
                        longest + "\r\n" + std::string(32746, 'r') + "\r\n"));
  TextStore store;
  for (const std::string& second : {longest, other, std::string(32747, 'r')}) {
    EXPECT_EQ(tests::FailureOf([&] { Collapse(store, longest + "\r\n" + second + "\r\n"); }),
              ErrorNumber::kOutOfStringSpace)
        << second.substr(0, 1) << second.size();
  }
}

TEST(Collapsing, EmptyFileIsInputPastEndAndLeavesAnEmptyWordList) {
  TempDir dir;
  WriteFile(dir / "sw", "");
  TextStore store;
  TextLineFile& sorted = TextLineFile::OpenForReading(store, dir / "sw");
  TextLineFile& word_list = TextLineFile::OpenForWriting(dir / "wrd");
  try {
    CollapseDuplicates(store, sorted, word_list);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), ErrorNumber::kInputPastEndOfFile);
  }
  TextLineFile::CloseAll();
  EXPECT_TRUE(SameFile(dir / "wrd", ""));
}

}  // namespace
}  // namespace talverin
