// The input is never written through another of its names: when the unsorted word file, the
// sorted word file or the word list would be the input itself (a hard link, a symbolic link,
// an entry that matches the name only without regard to letter case, or the command tail
// itself ending in WRD), the run ends with "File already open" before any file is made, and
// the input keeps its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "console_lines.h"
#include "e2e_fixture.h"

namespace talverin::tests {
namespace {

const std::string kText = "The cat\r\nthe dog\r\n";
const std::string kReport = kBanner + Report("File already open");

enum class Link { kHard, kSymbolic };

struct DerivedCase {
  std::string name;       // the test's name
  std::string input;      // the input file's name, also the command tail
  std::string link_name;  // another name of the input; empty when the tail itself is the clash
  Link link = Link::kHard;
};
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

std::vector<DerivedCase> DerivedCases() {
  std::vector<DerivedCase> cases;
  // Each derived name as formed from the tail book.txt, and spelled in other letter cases.
  const std::vector<std::pair<std::string, std::vector<std::string>>> spellings = {
      {"Unsorted", {"BOOK.uw", "book.UW"}}, {"Sorted", {"BOOK.sw", "Book.sW"}}, {"WordList", {"BOOK.wrd", "book.Wrd"}}};
  for (const auto& [file, names] : spellings) {
    for (std::size_t spelling = 0; spelling < names.size(); ++spelling) {
      const std::string how = spelling == 0 ? "" : "InOtherCase";
      cases.push_back({file + "IsAHardLink" + how, "book.txt", names[spelling], Link::kHard});
      cases.push_back({file + "IsASymbolicLink" + how, "book.txt", names[spelling], Link::kSymbolic});
    }
  }
  cases.push_back({"WordListIsTheTailItself", "book.wrd", ""});
  cases.push_back({"WordListIsTheTailItselfInOtherCase", "Book.WRD", ""});
  return cases;
}

class DerivedNameOfTheInput : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedNameOfTheInput, EndsTheRunBeforeAnyFileIsMade) {
  const DerivedCase& c = GetParam();
  World world;
  WriteFile(world.work + "/" + c.input, kText);
  if (!c.link_name.empty()) {
    const std::string link = world.work + "/" + c.link_name;
    ASSERT_EQ(c.link == Link::kHard ? ::link((world.work + "/" + c.input).c_str(), link.c_str())
                                    : ::symlink(c.input.c_str(), link.c_str()),
              0);
  }
  const std::map<std::string, std::string> before = world.Files();
  world.FakeSort(Lines({"cat", "dog", "the", "the"}));

  const RunResult result = world.Run({c.input});

  EXPECT_EQ(WithoutAddress(result.output), kReport);
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_TRUE(SameFiles(world.Files(), before));
  EXPECT_TRUE(SameFile(world.work + "/" + c.input, kText));
  EXPECT_FALSE(world.SortArguments().has_value());
}

INSTANTIATE_TEST_SUITE_P(EachDerivedName, DerivedNameOfTheInput, ::testing::ValuesIn(DerivedCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace talverin::tests
