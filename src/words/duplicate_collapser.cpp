#include "words/duplicate_collapser.h"

#include "textio/text_store.h"

namespace talverin {

void DuplicateCollapser(TextLineFile& sorted_word_file, TextLineFile& word_list) {
  Text previous;
  // The first read makes no end test, so an empty file ends the run here.
  previous.Assign(sorted_word_file.ReadLine());
  if (sorted_word_file.AtEnd()) word_list.WriteLine(previous.view());
  while (!sorted_word_file.AtEnd()) {
    const std::string_view current = sorted_word_file.ReadLine();
    const bool differs = previous.view() != current;
    if (differs) word_list.WriteLine(previous.view());
    if (sorted_word_file.AtEnd()) word_list.WriteLine(current);
    // An equal line needs no copy: the previous line already holds its bytes.
    if (differs) previous.Assign(current);
  }
}

}  // namespace talverin
