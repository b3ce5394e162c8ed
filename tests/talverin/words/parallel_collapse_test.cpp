// Collapsing on threads gives, for every sorted word file, the word list collapsing on one
// thread gives: each stretch of equal lines once, stretches running across parts and their
// bounds, whatever stands in the file and wherever (a NUL, Ctrl-Z, lone LF, lone CR, a line
// near the longest there may be, lines out of order); and a failure in a late part is the one
// the one-thread collapse meets, with the same word list left behind.
#include "talverin/words/parallel_collapse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "failure_of.h"
#include "reference.h"
#include "talverin/failures/failure.h"
#include "talverin/files/text_line_file.h"
#include "talverin/words/duplicate_collapser.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

// Parts just long enough for a line as long as the store allows beside another, so that a
// file of a megabyte or two has dozens of them.
constexpr ScanThreads kSmallParts{96 * 1024, 0, 3};
constexpr ScanThreads kOneThread{96 * 1024, ~std::uint64_t{0}, 3};

// Sorted words, CR LF, `size` bytes or a few more: stretches of one copy up to a thousand, so
// that a part's bound falls inside stretches of every length.
std::string SortedWords(std::mt19937& random, std::size_t size) {
  std::string text;
  for (unsigned word = 0; text.size() < size; ++word) {
    const std::string line = "w" + std::to_string(1000000 + word) + std::string(random() % 12, 'x');
    // About half the lines in stretches of a few copies, half in stretches of hundreds.
    const std::size_t copies = random() % 256 == 0 ? random() % 1000 : 1 + random() % 3;
    for (std::size_t i = 0; i < copies; ++i) text += line + "\r\n";
  }
  return text;
}

// The word list of `bytes` by the rule: each stretch of equal lines once.
std::string ExpectedWordList(const std::string& bytes) {
  std::string expected;
  std::string before;
  bool first = true;
  for (const std::string& line : reference::CutLines(bytes)) {
    if (!first && line == before) continue;
    if (!first) expected += before + "\r\n";
    before = line;
    first = false;
  }
  if (!first) expected += before + "\r\n";
  return expected;
}

// `store` outlives the files, which a failure leaves open until CloseAll.
void CollapseInto(TextStore& store, const std::string& sw, const std::string& wrd, const ScanThreads& threads) {
  TextLineFile& sorted = TextLineFile::OpenForReading(store, sw);
  TextLineFile& word_list = TextLineFile::OpenForWriting(wrd);
  CollapseDuplicates(store, sorted, word_list, threads);
  word_list.Close();
  sorted.Close();
}

struct Oddity {
  const char* name;
  std::string bytes;  // put in at a line start of the file
};

const std::vector<Oddity> kOddities = {
    {"none", ""},
    {"NUL", std::string("wo\0rd\r\n", 7)},
    {"Ctrl-Z", std::string("end\x1a") + "after\r\n"},
    {"lone LF", "one\ntwo\r\n"},
    {"lone CR", "cut\rhere\r\n"},
    {"line of 31,000 bytes", std::string(31000, 'q') + "\r\n"},
    {"lines out of order", "zzz\r\naaa\r\nzzz\r\n"},
};

TEST(CollapseOnThreads, GivesTheWordListOfTheRuleWhateverStandsWhere) {
  std::mt19937 random(41);
  TempDir dir;
  for (int round = 0; round < 28; ++round) {
    const Oddity& oddity = kOddities[round % kOddities.size()];
    std::string bytes = SortedWords(random, 1200 * 1024 + random() % 600000);
    const std::size_t at = bytes.find("\r\n", random() % bytes.size());
    bytes.insert(at == std::string::npos ? bytes.size() : at + 2, oddity.bytes);
    WriteFile(dir / "sw", bytes);
    TextStore store;
    CollapseInto(store, dir / "sw", dir / "wrd", kSmallParts);
    ASSERT_TRUE(SameFile(dir / "wrd", ExpectedWordList(bytes))) << oddity.name << ", round " << round;
  }
}

// The threads take parts up to the one with the odd line, and what they wrote is the word
// list of the lines before where they stopped, but for the last stretch, which the caller
// goes on with.
TEST(CollapseOnThreads, TakeThePartsUpToTheFirstOneWithAnOddLine) {
  std::mt19937 random(7);
  TempDir dir;
  const std::string clean = SortedWords(random, 2 << 20);
  for (const bool with_nul : {false, true}) {
    std::string bytes = clean;
    const std::size_t nul_at = bytes.size() / 2;
    if (with_nul) bytes[nul_at] = '\0';
    WriteFile(dir / "sw", bytes);
    TextStore store;
    TextLineFile& sorted = TextLineFile::OpenForReading(store, dir / "sw");
    TextLineFile& word_list = TextLineFile::OpenForWriting(dir / "wrd");
    const std::uint64_t to = CollapsePlainPartsOnThreads(sorted, word_list, store.LongestHeld(2), kSmallParts);
    word_list.Close();
    sorted.Close();
    ASSERT_GT(to, 0u);
    if (with_nul) {
      EXPECT_LE(to, nul_at);
    } else {
      EXPECT_GE(to, bytes.size() - 2 * kSmallParts.part_size);
    }
    ASSERT_EQ(bytes.substr(to - 2, 2), "\r\n");
    // The stretch the first line left to the caller begins is the caller's to write.
    std::string expected = ExpectedWordList(bytes.substr(0, to));
    const std::string first_left = bytes.substr(to, bytes.find("\r\n", to) + 2 - to);
    if (expected == first_left || expected.ends_with("\n" + first_left)) {
      expected.resize(expected.size() - first_left.size());
    }
    EXPECT_TRUE(SameFile(dir / "wrd", expected)) << with_nul;
  }
}

tests::FailureSaid CollapseFailing(const std::string& sw, const std::string& wrd, const ScanThreads& threads) {
  TextStore store;
  return tests::FailureSaidBy([&] { CollapseInto(store, sw, wrd, threads); });
}

TEST(CollapseOnThreads, FailsInALatePartAsOneThreadFails) {
  std::mt19937 random(23);
  TempDir dir;
  std::string bytes = SortedWords(random, 2 << 20);
  const std::size_t line_start = bytes.find("\r\n", 1600 * 1024) + 2;
  bytes.insert(line_start, std::string(40000, 'z') + "\r\n");  // too long for any line
  WriteFile(dir / "sw", bytes);
  const tests::FailureSaid on_threads = CollapseFailing(dir / "sw", dir / "threads.wrd", kSmallParts);
  const tests::FailureSaid on_one = CollapseFailing(dir / "sw", dir / "one.wrd", kOneThread);
  EXPECT_EQ(on_threads.number, on_one.number);
  EXPECT_EQ(on_threads.operation, on_one.operation);
  EXPECT_EQ(on_threads.explanation, on_one.explanation);
  EXPECT_TRUE(SameFile(dir / "threads.wrd", tests::ReadFile(dir / "one.wrd")));
}

}  // namespace
}  // namespace talverin
