// The whole pipeline with the real sort command on a few megabytes of text, checked against an
// independent word extraction by regular expression: a text the test makes from a fixed seed,
// the same on every machine, and as an extra the texts found under /usr/share, where there are.
// The texts are large enough to be scanned on several threads, and the unsorted word file must
// still hold every word in the order of the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

#include "e2e_fixture.h"

namespace talverin::tests {
namespace {

// Text files under /usr/share, without the bytes that have a meaning of their own when a
// line is read (NUL, Ctrl-Z, CR), every line end made CR LF.
std::string MachineText(std::size_t wanted) {
  std::string text;
  std::error_code error;
  for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc", "/usr/share/perl"}) {
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator() && text.size() < wanted; it.increment(error)) {
      if (error || !it->is_regular_file(error) || it->path().extension() == ".gz") continue;
      std::string bytes;
      try {
        bytes = ReadFile(it->path());
      } catch (...) {
        continue;
      }
      for (const char c : bytes) {
        if (c == '\0' || c == '\x1a' || c == '\r') continue;
        if (c == '\n') text += '\r';
        text += c;
      }
    }
  }
  return text;
}

// About `wanted` bytes of lines in CR LF from a fixed seed: words of one to twelve letters in
// both cases from a vocabulary of 30,000, some joined by an apostrophe or a hyphen, with
// digits, punctuation, UTF-8 letters and joiners that join nothing between them.
std::string SeededText(std::size_t wanted) {
  std::mt19937 random(20261224);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<std::string> vocabulary(30000);
  for (std::string& word : vocabulary) {
    for (std::size_t letters = 1 + pick(12); letters-- > 0;) {
      word += static_cast<char>((pick(4) == 0 ? 'A' : 'a') + pick(26));
    }
  }
  constexpr std::string_view kBetween[] = {" ", "  ", ", ", ". ", "; ", " (", ") ", " \"", "\" ", " - ", " ' ",
                                           " 42 ", "7", "\t", " --", "' ", " \xc3\xa9t\xc3\xa9 ", "_"};
  constexpr std::string_view kJoiners[] = {"'", "-"};
  std::string text;
  while (text.size() < wanted) {
    for (std::size_t tokens = 1 + pick(15); tokens-- > 0;) {
      text += vocabulary[pick(vocabulary.size())];
      if (pick(8) == 0) text += std::string(kJoiners[pick(2)]) + vocabulary[pick(vocabulary.size())];
      text += kBetween[pick(std::size(kBetween))];
    }
    text += "\r\n";
  }
  return text;
}

std::string ShellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

struct Corpus {
  const char* name;
  std::string (*text)(std::size_t wanted);
};

void PrintTo(const Corpus& corpus, std::ostream* os) { *os << corpus.name; }

class Differential : public ::testing::TestWithParam<Corpus> {};

TEST_P(Differential, WordListEqualsRegularExpressionWordsSortedAndUnique) {
  World world;
  const std::string text = GetParam().text(5 << 20);
  if (text.size() < (1u << 20)) GTEST_SKIP() << "too little text on this machine";
  WriteFile(world.work + "/corpus.txt", text);
  // No stand-in: the sort command beside the built talverin does the sorting.
  const RunResult result = RunProgram(TalverinBinary(), {.arguments = {"corpus.txt"}, .working_directory = world.work});
  ASSERT_EQ(result.exit_status, 0) << result.output;

  const std::string expected = ShellOutput("LC_ALL=C grep -aoE \"[A-Za-z]+(['-][A-Za-z]+)*\" '" + world.work +
                                           "/corpus.txt' | LC_ALL=C tr A-Z a-z | LC_ALL=C sort -u | sed 's/$/\\r/'");
  const std::string words_in_order = ShellOutput("LC_ALL=C grep -aoE \"[A-Za-z]+(['-][A-Za-z]+)*\" '" + world.work +
                                                 "/corpus.txt' | LC_ALL=C tr A-Z a-z | sed 's/$/\\r/'");
  EXPECT_TRUE(SameBytes(ReadFile(world.work + "/CORPUS.uw"), words_in_order));
  const std::string word_list = ReadFile(world.work + "/CORPUS.wrd");
  EXPECT_TRUE(SameBytes(word_list, expected));
  const std::size_t words = static_cast<std::size_t>(std::count(word_list.begin(), word_list.end(), '\n'));
  EXPECT_GT(words, 10000u);
}

INSTANTIATE_TEST_SUITE_P(Corpora, Differential,
                         ::testing::Values(Corpus{"Seeded", SeededText}, Corpus{"UnderUsrShare", MachineText}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talverin::tests
