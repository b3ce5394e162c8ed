// Scanning on threads gives, for every file, the words a scan on one thread gives: the words
// of each line by the word rule, in order, with the same count, whatever stands in the file
// and wherever it stands (a NUL, Ctrl-Z, lone LF, LF then CR, lone CR, a line too long for a
// stretch or for the text store); and a failure in a late part is the one the scan on one
// thread meets, with the same unsorted word file left behind.
#include "talverin/words/parallel_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "failure_of.h"
#include "reference.h"
#include "talverin/failures/failure.h"
#include "talverin/files/text_line_file.h"
#include "talverin/words/word_scanner.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

// Parts of a few kilobytes, so that a small file has dozens of them.
constexpr ScanThreads kSmallParts{8 * 1024, 0, 3};
// Never on threads.
constexpr ScanThreads kOneThread{8 * 1024, ~std::uint64_t{0}, 3};

// Lines of natural words and separators, each ended by CR LF, `size` bytes or a few more.
std::string PlainLines(std::mt19937& random, std::size_t size) {
  static const char* const kWords[] = {"The", "keeper's", "log", "storm", "mother-in-law's", "a", "I", "rock-'n'-roll",
                                       "abc123def", "x", "Zebra", "well-known", "O'Neil", "caf\xe9", "--", "'tis"};
  std::string text;
  while (text.size() < size) {
    const std::size_t words = random() % 14;
    for (std::size_t i = 0; i < words; ++i) {
      text += kWords[random() % std::size(kWords)];
      text += " ,.;"[random() % 4];
    }
    text += "\r\n";
  }
  return text;
}

// The unsorted word file the word rule makes of `bytes`, and its number of words.
std::string ExpectedWords(const std::string& bytes, std::int64_t& count) {
  std::string expected;
  count = 0;
  for (const std::string& line : reference::CutLines(bytes)) {
    for (const std::string& word : reference::Words(line)) {
      expected += word + "\r\n";
      ++count;
    }
  }
  return expected;
}

// `store` outlives the files, which a failure leaves open until CloseAll.
std::int64_t ScanInto(TextStore& store, const std::string& in, const std::string& uw, const ScanThreads& threads) {
  TextLineFile& text = TextLineFile::OpenForReading(store, in);
  TextLineFile& out = TextLineFile::OpenForWriting(uw);
  std::int64_t counted = 0;
  WordScanner(store, out, counted, threads).ScanFile(text);
  out.Close();
  text.Close();
  return counted;
}

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct Oddity {
  const char* name;
  std::string bytes;  // put in at a random place of the file
};

const std::vector<Oddity> kOddities = {
    {"none", ""},
    {"NUL", std::string("wo\0rd", 5)},
    {"Ctrl-Z", std::string("end\x1a") + "after"},
    {"lone LF", "one\ntwo"},
    {"LF then CR", "line\n\rgoes on"},
    {"lone CR", "cut\rhere"},
    {"CR CR LF", "\r\r\n"},
    {"line longer than a stretch", std::string(17 * 1024, 'w') + " tail"},
    {"line of short words too long for the fast path", Repeated("ab ", 8500)},
};

TEST(ScanOnThreads, GivesTheWordsOfTheRuleWhateverStandsWhere) {
  std::mt19937 random(29);
  TempDir dir;
  for (int round = 0; round < 60; ++round) {
    const Oddity& oddity = kOddities[round % kOddities.size()];
    std::string bytes = PlainLines(random, 150 * 1024 + random() % 100000);
    bytes.insert(random() % bytes.size(), oddity.bytes);
    WriteFile(dir / "in", bytes);
    std::int64_t expected_count = 0;
    const std::string expected = ExpectedWords(bytes, expected_count);
    TextStore store;
    ASSERT_EQ(ScanInto(store, dir / "in", dir / "uw", kSmallParts), expected_count) << oddity.name << ", round " << round;
    ASSERT_TRUE(SameFile(dir / "uw", expected)) << oddity.name << ", round " << round;
  }
}

// Without anything odd, the threads take every part but the last; with a NUL, they stop at
// the part that holds it, and what they wrote is the words of the lines before where they
// stopped.
TEST(ScanOnThreads, TakeThePartsUpToTheFirstOneWithAnOddLine) {
  std::mt19937 random(5);
  TempDir dir;
  const std::string clean = PlainLines(random, 400 * 1024);
  for (const std::size_t nul_at : {std::string::npos, std::size_t{200 * 1024}}) {
    std::string bytes = clean;
    if (nul_at != std::string::npos) bytes[nul_at] = '\0';
    WriteFile(dir / "in", bytes);
    TextStore store;
    TextLineFile& text = TextLineFile::OpenForReading(store, dir / "in");
    TextLineFile& out = TextLineFile::OpenForWriting(dir / "uw");
    std::int64_t counted = 0;
    const std::uint64_t to = ScanPlainPartsOnThreads(text, out, store.LongestHeld(3), counted, kSmallParts);
    out.Close();
    text.Close();
    if (nul_at == std::string::npos) {
      EXPECT_GE(to, bytes.size() - 2 * kSmallParts.part_size);
    } else {
      EXPECT_LE(to, nul_at);
      EXPECT_GE(to + kSmallParts.part_size + 4096, nul_at);
    }
    ASSERT_GT(to, 0u);
    ASSERT_EQ(bytes.substr(to - 2, 2), "\r\n");
    std::int64_t expected_count = 0;
    EXPECT_TRUE(SameFile(dir / "uw", ExpectedWords(bytes.substr(0, to), expected_count)));
    EXPECT_EQ(counted, expected_count);
  }
}

tests::FailureSaid ScanFailing(const std::string& in, const std::string& uw, const ScanThreads& threads) {
  TextStore store;
  return tests::FailureSaidBy([&] { ScanInto(store, in, uw, threads); });
}

TEST(ScanOnThreads, FailsInALatePartAsOneThreadFails) {
  std::mt19937 random(17);
  TempDir dir;
  std::string bytes = PlainLines(random, 300 * 1024);
  const std::size_t line_start = bytes.find("\r\n", 250 * 1024) + 2;
  bytes.insert(line_start, "a " + std::string(40000, 'w') + "\r\n");
  WriteFile(dir / "in", bytes);
  const tests::FailureSaid on_threads = ScanFailing(dir / "in", dir / "threads.uw", kSmallParts);
  const tests::FailureSaid on_one = ScanFailing(dir / "in", dir / "one.uw", kOneThread);
  EXPECT_EQ(on_threads.number, on_one.number);
  EXPECT_EQ(on_threads.operation, on_one.operation);
  EXPECT_EQ(on_threads.explanation, on_one.explanation);
  std::int64_t count = 0;
  EXPECT_TRUE(SameFile(dir / "threads.uw", ExpectedWords(bytes.substr(0, line_start), count)));
  EXPECT_TRUE(SameFile(dir / "threads.uw", tests::ReadFile(dir / "one.uw")));
}

}  // namespace
}  // namespace talverin
