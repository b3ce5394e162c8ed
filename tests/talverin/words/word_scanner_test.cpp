// Which words a line yields, in which order and case.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "talverin/files/text_line_file.h"
#include "talverin/words/word_scanner.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::RandomBytes;
using tests::ReadFile;
using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

// The words ScanLine writes for these lines, and how many it counted.
std::vector<std::string> WordsOf(const std::vector<std::string>& lines, std::int64_t* counted = nullptr) {
  TempDir dir;
  TextStore store;
  TextLineFile& out = TextLineFile::OpenForWriting(dir / "uw");
  std::int64_t number_of_words = 0;
  WordScanner scanner(store, out, number_of_words);
  for (const std::string& line : lines) scanner.ScanLine(line);
  out.Close();
  const std::string bytes = ReadFile(dir / "uw");
  std::vector<std::string> words;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    words.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  if (counted != nullptr) *counted = number_of_words;
  return words;
}

struct ScanCase {
  std::string line;
  std::vector<std::string> words;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ScanLineCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanLineCases, YieldTheseWords) { EXPECT_EQ(WordsOf({GetParam().line}), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(
    Lines, ScanLineCases,
    ::testing::Values(
        ScanCase{"", {}}, ScanCase{"   ", {}}, ScanCase{"Don't stop", {"don't", "stop"}},
        ScanCase{"well-known", {"well-known"}}, ScanCase{"mother-in-law's", {"mother-in-law's"}},
        ScanCase{"O'Neil's", {"o'neil's"}}, ScanCase{"can't-won't", {"can't-won't"}},
        ScanCase{"rock-'n'-roll", {"rock", "n", "roll"}}, ScanCase{"a''b", {"a", "b"}},
        ScanCase{"don''t", {"don", "t"}}, ScanCase{"a--b", {"a", "b"}}, ScanCase{"a'-b", {"a", "b"}},
        ScanCase{"'tis the season'", {"tis", "the", "season"}}, ScanCase{"-hyphen- trail-", {"hyphen", "trail"}},
        ScanCase{"'-a-'", {"a"}}, ScanCase{"'", {}}, ScanCase{"-'-", {}},
        ScanCase{"high-5 x-ray", {"high", "x-ray"}}, ScanCase{"x - y", {"x", "y"}},
        ScanCase{"abc123def", {"abc", "def"}}, ScanCase{"12 34", {}}, ScanCase{"A", {"a"}},
        ScanCase{"HELLO World", {"hello", "world"}}, ScanCase{"Z-z", {"z-z"}},
        ScanCase{"the The THE", {"the", "the", "the"}}, ScanCase{"under_score", {"under", "score"}},
        ScanCase{"[bracket]", {"bracket"}},
        ScanCase{"caf\xe9 na\xefve", {"caf", "na", "ve"}},
        ScanCase{"one\ttwo,three;four", {"one", "two", "three", "four"}},
        ScanCase{"it\xe2\x80\x99s", {"it", "s"}},
        ScanCase{"back`tick a^b c\\d e|f", {"back", "tick", "a", "b", "c", "d", "e", "f"}},
        ScanCase{"a\nb\rc", {"a", "b", "c"}},
        ScanCase{"@[`{\x7f" "AZaz", {"azaz"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ScanLine, NoWordSpansTwoLinesAndEveryOccurrenceCounts) {
  std::int64_t counted = 0;
  EXPECT_EQ(WordsOf({"exam-", "ple", "the the"}, &counted), (std::vector<std::string>{"exam", "ple", "the", "the"}));
  EXPECT_EQ(counted, 4);
}

// The words of a line by the word rule alone, one byte at a time: a letter goes on the word,
// lower-cased; an apostrophe or hyphen goes on it only between two letters; any other byte
// ends it.
std::vector<std::string> WordsByTheRule(std::string_view line) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (letter(c)) {
      word += c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    } else if ((c == '\'' || c == '-') && !word.empty() && i + 1 < line.size() && letter(line[i + 1])) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Scanning a whole file, which takes most lines a block at a time in 64-byte windows, gives
// the words the rule gives for each of its lines: bytes that join or part words and cut lines
// at random places, words running across window edges, up to line ends and the end of the
// first block. One alphabet makes short words; the other, mostly letters, makes words longer
// than a window.
TEST(ScanFile, GivesTheWordsTheRuleGivesForEachLine) {
  constexpr char kMixed[] = {'a', 'B', 'c', 'z', 'Q', '\'', '-', ' ', '\r', '\n', '\r', '\n', '\0', '7'};
  constexpr char kLong[] = {'a', 'b', 'Z', 'y', 'm', 'N', 'q', 'E', '\'', '-', '\'', '-', ' ', '\r', '\n', '@'};
  std::mt19937 random(11);
  TempDir dir;
  for (int round = 0; round < 300; ++round) {
    const std::string_view alphabet = round % 2 == 0 ? std::string_view(kMixed, sizeof kMixed)
                                                     : std::string_view(kLong, sizeof kLong);
    const std::string bytes = tests::LinesEndingNear(random, TextLineFile::kBlockSize, 2000) +
                              RandomBytes(random, alphabet, 2000, round % 5 == 0);
    WriteFile(dir / "in", bytes);
    std::string expected;
    std::int64_t expected_count = 0;
    for (const std::string& line : reference::CutLines(bytes)) {
      for (const std::string& word : WordsByTheRule(line)) {
        expected += word + "\r\n";
        ++expected_count;
      }
    }
    TextStore store;
    TextLineFile& in = TextLineFile::OpenForReading(store, dir / "in");
    TextLineFile& out = TextLineFile::OpenForWriting(dir / "uw");
    std::int64_t counted = 0;
    WordScanner(store, out, counted).ScanFile(in);
    out.Close();
    in.Close();
    ASSERT_TRUE(SameFile(dir / "uw", expected)) << "round " << round;
    ASSERT_EQ(counted, expected_count) << "round " << round;
  }
}

// Every byte value between two letters: the 52 ASCII letters join them into one word, capitals
// lower-cased; an apostrophe or hyphen joins them as it is; every other byte separates them.
TEST(Letters, OnlyTheFiftyTwoAsciiLettersAndOnlyCapitalsChangeCase) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    std::vector<std::string> expected;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      expected = {std::string("x") + static_cast<char>(c >= 'a' ? c : c + 32) + "y"};
    } else if (c == '\'' || c == '-') {
      expected = {std::string("x") + c + "y"};
    } else {
      expected = {"x", "y"};
    }
    EXPECT_EQ(WordsOf({std::string("x") + c + "y"}), expected) << "byte " << byte;
  }
}

}  // namespace
}  // namespace talverin
