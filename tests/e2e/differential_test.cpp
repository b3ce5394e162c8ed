// The whole pipeline with the real sort command on a few megabytes of text found on this
// machine, checked against an independent word extraction by regular expression.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

std::string ShellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

TEST(Differential, WordListEqualsRegularExpressionWordsSortedAndUnique) {
  World world;
  const std::string text = MachineText(4 << 20);
  ASSERT_GT(text.size(), 1u << 20) << "too little text on this machine";
  WriteFile(world.work + "/corpus.txt", text);
  // No stand-in: the sort command beside the built talverin does the sorting.
  const RunResult result = RunProgram(TalverinBinary(), {.arguments = {"corpus.txt"}, .working_directory = world.work});
  ASSERT_EQ(result.exit_status, 0) << result.output;

  const std::string expected = ShellOutput("LC_ALL=C grep -aoE \"[A-Za-z]+(['-][A-Za-z]+)*\" '" + world.work +
                                           "/corpus.txt' | LC_ALL=C tr A-Z a-z | LC_ALL=C sort -u | sed 's/$/\\r/'");
  const std::string word_list = ReadFile(world.work + "/CORPUS.wrd");
  EXPECT_TRUE(SameBytes(word_list, expected));
  const std::size_t words = static_cast<std::size_t>(std::count(word_list.begin(), word_list.end(), '\n'));
  EXPECT_GT(words, 10000u);
}

}  // namespace
}  // namespace talverin::tests
