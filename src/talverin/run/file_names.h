// The names of a run's files, formed once from the command tail as soon as the text file is
// open: the base name (the tail less its last three characters), the unsorted word file, the
// sorted word file and the word list named after it, and the word list as the console shows
// it. Every phase of the run takes its names from here.
#pragma once

#include <string>
#include <string_view>

#include "talverin/failures/failure.h"
#include "talverin/files/text_line_file.h"

namespace talverin {

struct FileNames {
  std::string base;
  std::string unsorted_word_file;
  std::string sorted_word_file;
  std::string word_list;
  std::string word_list_display;
};

// "Illegal function call" for a tail of fewer than three characters; then the same for a name
// longer than a text can be.
FileNames FormFileNames(std::string_view command_tail);

// The text file must never be overwritten: a name of the run that leads to the text file
// itself (a tail ending in WRD, a link) is "File already open" before any file is created,
// as a failure of creating the unsorted word file, the first of them.
void RefuseNamesOfText(const FileNames& names, const TextLineFile& text);

}  // namespace talverin
