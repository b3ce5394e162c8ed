// Fuzzes the line reader and the word scanner against the reference models. Each input is two
// control bytes and the file's data. The reader is fed in reads of random size, as a pipe
// would deliver them, with the end test asked a random number of times before each read; then
// the same data goes through the run's own scanning phase, from a real text line file, and its
// unsorted word file must hold exactly the reference's words up to the failure the rules
// name, if any.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/lines/line_reader.h"
#include "fuzz_support.h"
#include "reference.h"
#include "talverin/files/text_line_file.h"
#include "talverin/run/phases.h"
#include "talverin/store/text_store.h"

namespace {

using namespace talverin;
using fuzzing::Mismatch;
using fuzzing::ReadAll;

// A tiny generator, so the read sizes depend on the input alone.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  std::uint32_t state_;
};

class ShortReads final : public lines::BlockSource {
 public:
  ShortReads(std::string_view data, Dice& dice, std::size_t largest) : data_(data), dice_(dice), largest_(largest) {}
  std::size_t ReadBlock(char* buffer, std::size_t capacity) override {
    std::size_t count = std::min({capacity, data_.size(), 1 + dice_.Next() % largest_});
    std::copy_n(data_.data(), count, buffer);
    data_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view data_;
  Dice& dice_;
  std::size_t largest_;
};

void CheckReader(std::string_view data, const std::vector<std::string>& expected, std::uint8_t control) {
  Dice dice(control);
  const std::size_t block_size = 1 + control % 37 + (control & 0x80 ? 512 : 0);
  ShortReads source(data, dice, block_size);
  lines::LineReader reader(source, block_size);
  std::string_view line;
  for (const std::string& want : expected) {
    for (std::uint32_t asks = dice.Next() % 3; asks > 0; --asks) {
      if (reader.AtEnd()) Mismatch("end test true while a line is left");
    }
    if (!reader.ReadLine(line)) Mismatch("no line where one is left");
    if (line != want) Mismatch("line differs");
  }
  if (!reader.AtEnd()) Mismatch("end test false after the last line");
  if (reader.ReadLine(line)) Mismatch("a line after the end");
  if (!reader.AtEnd()) Mismatch("end test false after a refused read");
}

const std::string& ScratchDirectory() {
  static const std::string directory = fuzzing::MakeScratchDirectory("talverin-fuzz");
  return directory;
}

// What the scanning phase leaves: the unsorted word file's bytes, and the failure, if any.
struct Scanned {
  std::string words;
  int failure = 0;
};

Scanned Expected(const std::vector<std::string>& lines) {
  Scanned expected;
  for (const std::string& line : lines) {
    if (line.size() > reference::kLongestLine) {
      expected.failure = static_cast<int>(ErrorNumber::kIllegalFunctionCall);
      return expected;
    }
    for (const std::string& word : reference::Words(line)) {
      const std::size_t held = reference::StoreCost(line.size()) + 2 * reference::StoreCost(word.size());
      if (held > reference::kStoreBytes) {
        expected.failure = static_cast<int>(ErrorNumber::kOutOfStringSpace);
        return expected;
      }
      expected.words += word + "\r\n";
    }
  }
  return expected;
}

void CheckScanner(std::string_view data, const std::vector<std::string>& lines) {
  const std::string input_path = ScratchDirectory() + "/in.txt";
  const std::string output_path = ScratchDirectory() + "/IN.uw";
  {
    std::ofstream out(input_path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  Scanned actual;
  std::int64_t number_of_words = 0;
  TextStore store;
  try {
    number_of_words = ScanWords(store, TextLineFile::OpenForReading(store, input_path), output_path);
  } catch (const Failure& failure) {
    actual.failure = static_cast<int>(failure.number());
  }
  TextLineFile::CloseAll();
  actual.words = ReadAll(output_path);
  const Scanned expected = Expected(lines);
  if (actual.failure != expected.failure) Mismatch("scanning ended differently");
  if (actual.words != expected.words) Mismatch("unsorted word file differs");
  // A failed scan ends the run before its count is shown, so only a complete one has a count.
  std::size_t written = 0;
  for (char c : actual.words) written += c == '\n';
  if (actual.failure == 0 && number_of_words != static_cast<std::int64_t>(written)) {
    Mismatch("count differs from the words written");
  }
  if (store.InUse() != 0) Mismatch("text store not given back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::vector<std::string> lines = reference::CutLines(data);
  CheckReader(data, lines, bytes[0]);
  CheckScanner(data, lines);
  return 0;
}
