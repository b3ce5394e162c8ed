// Whole runs, with the real sort command, on inputs no text file would hold: random bytes,
// every byte value in every place that matters, and a million empty lines. Each run must make
// exactly the files the reference models make of the same bytes, or, when the bytes hold no
// word, end after the "Creating" line with "Input past end of file" and an empty word list.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "e2e_fixture.h"
#include "fault_fixture.h"

namespace talverin::tests {
namespace {

std::string RandomBytes(std::uint32_t seed, std::size_t size, bool with_ctrl_z) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    do {
      b = static_cast<char>(generator() & 0xff);
    } while (!with_ctrl_z && b == '\x1a');
  }
  return bytes;
}

// Each byte value between two letters, and at the start and end of a line; then all 256 in a
// row, up and down, as one line. CR, LF, NUL and Ctrl-Z come last, as they cut the text.
std::string EveryByteValue() {
  std::string text;
  auto each = [&](const std::function<void(char)>& put) {
    for (int v = 0; v < 256; ++v) {
      if (v != '\r' && v != '\n' && v != '\0' && v != '\x1a') put(static_cast<char>(v));
    }
    for (char v : {'\0', '\n', '\r'}) put(v);
  };
  each([&](char b) { text += std::string("Ab") + b + "cD\r\n"; });
  each([&](char b) { text += std::string(1, b) + "x" + b + "'" + b + "-y" + b + "\r\n"; });
  each([&](char b) { text += b; });
  text += "\r\n";
  for (int v = 255; v >= 0; --v) text += static_cast<char>(v);
  return text + "\r\nlast\r\n";
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct CorpusCase {
  const char* name;
  std::function<std::string()> text;
};
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

class HostileCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(HostileCorpus, RunMakesWhatTheModelsMake) {
  const std::string text = GetParam().text();
  const RunFiles model = ModelRun(text);
  std::size_t words = 0;
  for (char c : model.unsorted) words += c == '\n';
  TempDir work;
  WriteFile(work / "book.txt", text);
  RealSort sort;
  const RunResult result = RunProgram(TalverinBinary(), sort.In(work.path(), {"book.txt"}));
  const std::string counted = kBanner + Count(words) + Creating("BOOK.WRD");
  if (words == 0) {
    EXPECT_EQ(WithoutAddress(result.output), counted + Report("Input past end of file"));
    EXPECT_EQ(result.exit_status, 255);
  } else {
    EXPECT_EQ(result.output, counted);
    EXPECT_EQ(result.exit_status, 0);
  }
  EXPECT_TRUE(SameBytes(ReadFile(work / "book.txt"), text));
  EXPECT_TRUE(SameBytes(ReadFile(work / "BOOK.uw"), model.unsorted));
  EXPECT_TRUE(SameBytes(ReadFile(work / "BOOK.sw"), model.sorted));
  EXPECT_TRUE(SameBytes(ReadFile(work / "BOOK.wrd"), model.word_list));
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"BOOK.sw", "BOOK.uw", "BOOK.wrd", "book.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileCorpus,
    ::testing::Values(
        // Random data meets a Ctrl-Z within a few hundred bytes and ends there.
        CorpusCase{"RandomBytes", [] { return RandomBytes(1, 1 << 16, true); }},
        CorpusCase{"RandomBytesWithoutCtrlZ", [] { return RandomBytes(2, 1 << 20, false); }},
        CorpusCase{"RandomLettersAndJoiners",
                   [] {
                     std::string text = RandomBytes(3, 1 << 20, false);
                     for (char& c : text) c = "aZ'-\r\n \0"[static_cast<unsigned char>(c) % 8];
                     return text;
                   }},
        CorpusCase{"EveryByteValue", EveryByteValue},
        CorpusCase{"MillionEmptyLines", [] { return Repeated("\r\n", 1000000); }},
        CorpusCase{"MillionEmptyLinesOfEveryEnd", [] { return Repeated(std::string("\r\n\r\r\0\n\r", 7), 1000000 / 3); }},
        CorpusCase{"MillionEmptyLinesThenAWord", [] { return Repeated("\r\n", 1000000) + "Word"; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
