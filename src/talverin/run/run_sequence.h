// The whole run of the word-list builder, one phase after the other: banner, command tail,
// scanning into the unsorted word file, the count line, the sort step, the "Creating" line
// and the duplicate collapsing into the word list. Any failure leaves it as a Failure; the
// entry point reports it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "talverin/console/console.h"
#include "talverin/run/sort_step.h"

namespace talverin {

inline constexpr std::string_view kBanner = "TALVERIN.EXE";
inline constexpr std::string_view kCountLabel = "NumberOfWords&:";
inline constexpr std::string_view kCreatingLabel = "Creating ";
inline constexpr std::string_view kCreatingEllipsis = " ...";
inline constexpr std::string_view kUnsortedSuffix = "uw";
inline constexpr std::string_view kSortedSuffix = "sw";
inline constexpr std::string_view kWordListSuffix = "wrd";
// How the word list is named on the console; the file itself ends in kWordListSuffix.
inline constexpr std::string_view kWordListDisplaySuffix = "WRD";

class RunSequence {
 public:
  explicit RunSequence(Console& console) : console_(console) {}

  // Runs every step for the raw command tail; returns after a complete run.
  void Run(std::string_view raw_tail);

 private:
  void ScanInput(std::string_view command_tail);
  void CollapseSortedWords(const std::string& base_name, SortedWordFile sorted_word_file);

  Console& console_;
  std::int64_t number_of_words_ = 0;
};

}  // namespace talverin
