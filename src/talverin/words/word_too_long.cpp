/*
 * Ends the run over a word the store cannot hold twice, first finding its line again. Only lengths
 * are passed in, so the file is searched for a line of that length holding a word of that length.
 * The word rule here must agree with the scanner's bit masks, or the line number is missing or
 * wrong.
 */
#include "talverin/words/word_too_long.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/platform/system_text.h"
#include "base/text/shown_text.h"

namespace talverin {
namespace {

// Whether `line` holds a word of `length` bytes.
bool HoldsWordOfLength(std::string_view line, std::size_t length) {
  const auto letter = [&](std::size_t i) {
    const char c = line[i];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::size_t i = 0;
  while (i < line.size()) {
    if (!letter(i)) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (;;) {
      if (end < line.size() && letter(end)) {
        ++end;
      } else if (end + 1 < line.size() && (line[end] == '\'' || line[end] == '-') && letter(end + 1)) {
        // Takes the joiner and its letter together: in "don't" `end` goes from 3 to 5, while
        // "a--b" gives two words of 1.
        end += 2;
      } else {
        break;
      }
    }
    if (end - i == length) return true;
    i = end;
  }
  return false;
}

}  // namespace

void FailWordTooLong(const TextStore& store, const TextLineFile* text, std::size_t word_length,
                     std::size_t line_length) {
  std::string where;
  if (text != nullptr) {
    const std::uint64_t number = text->NumberOfFirstLine([&](std::string_view line) {
      return line.size() == line_length && HoldsWordOfLength(line, word_length);
    });
    where = text::PathShown(platform::AbsolutePath(text->path()));
    if (number != 0) where += " line " + text::Grouped(number);
    where += ": ";
  }
  // A word of 30,000 bytes needs 2 * 30,004 = 60,008, too much beside 30,004 in use.
  Fail(ErrorNumber::kOutOfStringSpace, Operation::kHoldWord,
       where + "a word of " + text::Grouped(word_length) + " bytes in a line of " + text::Grouped(line_length) +
           " bytes does not fit the text store: the word and its lower-cased copy need " +
           text::Grouped(2 * TextStore::CostOf(word_length)) + " bytes of its " + text::Grouped(TextStore::kCapacity) +
           ", beside the " + text::Grouped(store.InUse()) + " in use");
}

}  // namespace talverin
