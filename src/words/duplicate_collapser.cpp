#include "words/duplicate_collapser.h"

#include "textio/text_store.h"

namespace talverin {

void DuplicateCollapser(TextLineFile& sorted_word_file, TextLineFile& word_list) {
  Text previous;
  // The first read makes no end test, so an empty file ends the run here.
  previous.Assign(sorted_word_file.ReadLine());
  while (!sorted_word_file.AtEnd()) {
    // The line read stays valid only until the next call on the file, AtEnd included, so it
    // is taken into `previous` before the end test below.
    const std::string_view current = sorted_word_file.ReadLine();
    if (previous.view() != current) {
      word_list.WriteLine(previous.view());
      previous.Assign(current);
    }
  }
  // The last stretch of equal lines ends with the file.
  word_list.WriteLine(previous.view());
}

}  // namespace talverin
