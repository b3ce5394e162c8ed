// How files are cut into lines, byte for byte, and when the end test turns true.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "failure_of.h"
#include "reference.h"
#include "talverin/files/text_line_file.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::FailureOf;
using tests::RandomBytes;
using tests::SameLines;
using tests::TempDir;
using tests::WriteFile;

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

// Reads every line the way the run sequence does: AtEnd before each ReadLine. The lines are
// charged to `store`, which outlives what a failure leaves open.
std::vector<std::string> ReadAllLines(TextStore& store, const std::string& path) {
  TextLineFile& file = TextLineFile::OpenForReading(store, path);
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.emplace_back(file.ReadLine());
  file.Close();
  return lines;
}

// The same, with every line that lies whole in the block taken in bulk after each ReadLine.
std::vector<std::string> ReadAllLinesInBulk(TextStore& store, const std::string& path) {
  TextLineFile& file = TextLineFile::OpenForReading(store, path);
  std::vector<std::string> lines;
  while (!file.AtEnd()) {
    lines.emplace_back(file.ReadLine());
    file.ReadWholeLines([&](std::string_view line) { lines.emplace_back(line); });
  }
  file.Close();
  return lines;
}

std::vector<std::string> ReadAllLines(const std::string& path) {
  TextStore store;
  return ReadAllLines(store, path);
}

std::vector<std::string> ReadAllLinesInBulk(const std::string& path) {
  TextStore store;
  return ReadAllLinesInBulk(store, path);
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class LineCutting : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineCutting, GivesExactlyTheseLines) {
  TempDir dir;
  WriteFile(dir / "in", GetParam().bytes);
  EXPECT_TRUE(SameLines(ReadAllLines(dir / "in"), GetParam().lines));
}

const std::string kSub = "\x1a";
constexpr std::size_t kBlock = TextLineFile::kBlockSize;
const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Bytes, LineCutting,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"CrLf", "abc\r\n", {"abc"}},
        ReadCase{"NoLineEnd", "abc", {"abc"}},
        ReadCase{"CrAlone", "abc\r", {"abc"}},
        ReadCase{"CrLfThenCtrlZ", "abc\r\n" + kSub, {"abc"}},
        ReadCase{"CtrlZEndsData", "abc" + kSub + "def\r\n", {"abc"}},
        ReadCase{"CtrlZFirst", kSub + "abc\r\n", {}},
        ReadCase{"EmptySecondLine", "abc\r\n\r\n", {"abc", ""}},
        ReadCase{"SecondCrEndsEmptyLine", "abc\r\r\n", {"abc", ""}},
        ReadCase{"CrEndsLineWithoutLf", "a\rb\r\n", {"a", "b"}},
        ReadCase{"LfStaysInLine", "a\nb\n", {"a\nb\n"}},
        ReadCase{"CrAfterLfStays", "a\n\rb\r\n", {"a\n\rb"}},
        ReadCase{"NulDropped", "a" + kNul + "b\r\n", {"ab"}},
        ReadCase{"TrailingNulMakesEmptyLine", "abc\r\n" + kNul, {"abc", ""}},
        ReadCase{"NulBetweenLfAndCrEndsLine", "a\n" + kNul + "\rb", {"a\n", "b"}},
        ReadCase{"HighBytesAreText", "\x80\xff\r\n", {"\x80\xff"}},
        ReadCase{"CtrlZAfterCr", "abc\r" + kSub + "x", {"abc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that straddle block boundaries, with the special bytes at every offset of a block.
TEST(LineCutting, AgreesAcrossBlockBoundaries) {
  const std::string lines_before = tests::LinesOfSize(kBlock - 1000);
  std::vector<std::string> lines_read_before;
  for (std::size_t at = 0; at < lines_before.size(); at = lines_before.find('\n', at) + 1) {
    lines_read_before.push_back(lines_before.substr(at, lines_before.find('\r', at) - at));
  }
  for (std::size_t pad = 1000 - 12; pad <= 1000 + 8; ++pad) {
    TempDir dir;
    const std::string head(pad, 'x');
    WriteFile(dir / "in", lines_before + head + "\r\n" + "a\n\rb" + kNul + "c\r" + "d\r\n");
    std::vector<std::string> expected = lines_read_before;
    expected.insert(expected.end(), {head, "a\n\rbc", "d"});
    EXPECT_TRUE(SameLines(ReadAllLines(dir / "in"), expected)) << "pad " << pad;
  }
}

// Bytes that matter for cutting at random places, across the end of the first block: reading
// the lines one by one, and taking them in bulk, both give the lines the rules cut.
TEST(LineCutting, LinesReadOneByOneOrInBulkAreTheLinesTheRulesCut) {
  constexpr char kAlphabet[] = {'a', 'b', 'c', '\r', '\n', '\r', '\n', '\0'};
  std::mt19937 random(5);
  TempDir dir;
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = tests::LinesEndingNear(random, kBlock, 1500) +
                              RandomBytes(random, {kAlphabet, sizeof kAlphabet}, 1500, round % 4 == 0);
    WriteFile(dir / "in", bytes);
    const std::vector<std::string> expected = reference::CutLines(bytes);
    ASSERT_TRUE(SameLines(ReadAllLines(dir / "in"), expected)) << "one by one, round " << round;
    ASSERT_TRUE(SameLines(ReadAllLinesInBulk(dir / "in"), expected)) << "in bulk, round " << round;
  }
}

// Plain lines taken in stretches after each ReadLine, with CR alone or only CR LF as line ends,
// line by line and stopped now and then by the caller, or as far as they end within a number
// of bytes; the longest line the store allows now long, now 16 to 299 bytes: each stretch is
// exactly its lines, each with the line end it has in the file, every line in it is plain,
// the last is left charged, and together with the lines read one by one they are the lines
// the rules cut.
TEST(LineCutting, PlainStretchesAreExactlyTheirLines) {
  constexpr char kAlphabet[] = {'a', 'b', 'c', 'd', ' ', '\r', '\n', '\r', '\n', '\r', '\0'};
  using Ends = TextLineFile::PlainEnds;
  std::mt19937 random(7);
  TempDir dir;
  for (int round = 0; round < 300; ++round) {
    // Line by line with either ends, or a window at a time.
    const int way = round % 3;
    const Ends ends = way == 1 ? Ends::kCarriageReturnLineFeed : Ends::kCarriageReturn;
    TextStore store;
    StoreCharge other(&store);
    std::size_t other_length = 0;
    std::size_t longest = store.LongestHeld(2);
    std::string bytes;
    if (round % 4 >= 2) {
      // Lines up to twice the longest plain line, which the store still holds one at a time.
      longest = 16 + random() % 284;
      other_length = TextStore::kCapacity - 2 * (longest + TextStore::kOverheadPerText) - TextStore::kOverheadPerText;
      other.Hold(other_length, Operation::kHoldWord);
      ASSERT_EQ(store.LongestHeld(2), longest);
      const std::size_t end = kBlock - random() % 1500;
      while (bytes.size() + 2 * longest + 2 < end) bytes += std::string(random() % (2 * longest + 1), 'x') + "\r\n";
    } else {
      bytes = tests::LinesEndingNear(random, kBlock, 1500);
    }
    bytes += RandomBytes(random, {kAlphabet, sizeof kAlphabet}, 1500, round % 8 == 0);
    WriteFile(dir / "in", bytes);
    TextLineFile& file = TextLineFile::OpenForReading(store, dir / "in");
    std::vector<std::string> lines;
    while (!file.AtEnd()) {
      lines.emplace_back(file.ReadLine());
      for (;;) {
        std::vector<std::string> taken;
        int budget = random() % 2 == 0 ? -1 : static_cast<int>(random() % 20) + 1;
        const auto take = [&](std::string_view line) {
          taken.emplace_back(line);
          return --budget != 0;
        };
        const std::size_t most = 2 + random() % 3000;
        std::string_view stretch;
        if (way == 0) stretch = file.TakePlainLines<Ends::kCarriageReturn>(2, take);
        if (way == 1) stretch = file.TakePlainLines<Ends::kCarriageReturnLineFeed>(2, take);
        if (way == 2) {
          stretch = file.TakePlainStretch(2, most);
          ASSERT_LE(stretch.size(), most) << "round " << round;
          taken = reference::CutLines(stretch);
        }
        if (stretch.empty()) {
          ASSERT_TRUE(taken.empty()) << "round " << round;
          break;
        }
        ASSERT_EQ(store.InUse(), TextStore::CostOf(other_length) + TextStore::CostOf(taken.back().size()))
            << "round " << round;
        std::size_t at = 0;
        for (const std::string& line : taken) {
          ASSERT_EQ(line.find_first_of(std::string("\r\n\0\x1a", 4)), std::string::npos) << "round " << round;
          ASSERT_LE(line.size(), longest) << "round " << round;
          ASSERT_EQ(stretch.substr(at, line.size()), line) << "round " << round;
          at += line.size();
          const bool pair = stretch.substr(at, 2) == "\r\n";
          ASSERT_TRUE(pair || (ends == Ends::kCarriageReturn && stretch.substr(at, 1) == "\r")) << "round " << round;
          at += pair ? 2 : 1;
        }
        ASSERT_EQ(at, stretch.size()) << "round " << round;
        lines.insert(lines.end(), taken.begin(), taken.end());
      }
    }
    file.Close();
    ASSERT_TRUE(SameLines(lines, reference::CutLines(bytes))) << "round " << round;
  }
}

// The file is read a block at a time, each block whole at its first use: a change made to the
// file after the first line was read shows only from the second block on.
TEST(BlockReading, ReadsOneBlockAtATime) {
  TempDir dir;
  std::string bytes;
  while (bytes.size() < 2 * kBlock + 100) bytes += "abcdefgh\r\n";
  WriteFile(dir / "in", bytes);
  TextStore store;
  TextLineFile& file = TextLineFile::OpenForReading(store, dir / "in");
  std::string read(file.ReadLine());
  read += "\r\n";
  const int writer = ::open((dir / "in").c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(writer, "XY", 2, 1000), 2);
  ASSERT_EQ(::pwrite(writer, "XY", 2, kBlock + 1000), 2);
  ::close(writer);
  while (!file.AtEnd()) {
    read += file.ReadLine();
    read += "\r\n";
  }
  file.Close();
  std::string expected = bytes;
  expected.replace(kBlock + 1000, 2, "XY");
  EXPECT_TRUE(tests::SameBytes(read, expected));
}

// A FIFO gives its lines as they are written, with no wait for a block to fill; the end test
// is true once the writer has gone.
TEST(BlockReading, AFifoIsReadForWhatIsThere) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int writer = ::open((dir / "fifo").c_str(), O_RDWR);  // does not wait for a reader
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "abc\r\ndef\r\n", 10), 10);
  TextStore store;
  TextLineFile& file = TextLineFile::OpenForReading(store, dir / "fifo");
  ::alarm(30);  // a read that waited for a block would never return: the alarm ends the test
  ASSERT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "abc");
  EXPECT_EQ(file.ReadLine(), "def");
  ASSERT_EQ(::write(writer, "ghi\r\n", 5), 5);
  ASSERT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "ghi");
  ::close(writer);
  EXPECT_TRUE(file.AtEnd());
  ::alarm(0);
  file.Close();
}

TEST(LineLength, LongestLineIsReadWholeOneMoreFails) {
  TempDir dir;
  WriteFile(dir / "ok", std::string(32766, 'q') + "\r\n");
  EXPECT_TRUE(SameLines(ReadAllLines(dir / "ok"), std::vector<std::string>{std::string(32766, 'q')}));
  WriteFile(dir / "long", std::string(32767, 'q') + "\r\n");
  TextStore store;
  EXPECT_EQ(FailureOf([&] { ReadAllLines(store, dir / "long"); }), ErrorNumber::kIllegalFunctionCall);
  // Whole in the block after a short line, and so taken in bulk: refused as one by one.
  WriteFile(dir / "after", "a\r\n" + std::string(32766, 'q') + "\r\nb\r\n");
  EXPECT_EQ(ReadAllLinesInBulk(dir / "after"), (std::vector<std::string>{"a", std::string(32766, 'q'), "b"}));
  WriteFile(dir / "after", "a\r\n" + std::string(32767, 'q') + "\r\nb\r\n");
  EXPECT_EQ(FailureOf([&] { ReadAllLinesInBulk(store, dir / "after"); }), ErrorNumber::kIllegalFunctionCall);
  // Lines ending in LF alone are one long line.
  std::string lf_lines;
  while (lf_lines.size() <= 32766) lf_lines += "some words\n";
  WriteFile(dir / "lf", lf_lines);
  EXPECT_EQ(FailureOf([&] { ReadAllLines(store, dir / "lf"); }), ErrorNumber::kIllegalFunctionCall);
}

TEST(EndTest, ReadPastTheEndFails) {
  TempDir dir;
  TextStore store;
  WriteFile(dir / "empty", "");
  EXPECT_EQ(FailureOf([&] { TextLineFile::OpenForReading(store, dir / "empty").ReadLine(); }),
            ErrorNumber::kInputPastEndOfFile);
  WriteFile(dir / "one", "abc\r\n");
  EXPECT_EQ(FailureOf([&] {
              TextLineFile& file = TextLineFile::OpenForReading(store, dir / "one");
              file.ReadLine();
              EXPECT_TRUE(file.AtEnd());
              file.ReadLine();
            }),
            ErrorNumber::kInputPastEndOfFile);
}

}  // namespace
}  // namespace talverin
