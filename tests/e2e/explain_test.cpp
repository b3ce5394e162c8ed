// The explanation behind a failure report: with TALVERIN_EXPLAIN=1 a failing run writes one
// line on standard error naming the operation, the file as resolved and the system's error
// text; its standard output and files stay those of a run without the variable, which writes
// nothing on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>

#include "e2e_fixture.h"

namespace talverin::tests {
namespace {

const std::string kExplain = "TALVERIN_EXPLAIN=1";

struct Cause {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const World&)> setup;
  std::function<std::string(const World&)> explanation;  // the line expected on standard error
};

const Cause kCauses[] = {
    {"missing_text", {"missing.txt"}, [](const World&) {},
     [](const World& w) {
       return "talverin: cannot open 'missing.txt': looked for " + w.work +
              "/MISSING.TXT: No such file or directory (File not found)\n";
     }},
    {"missing_text_typed_in_capitals", {"MISSING.TXT"}, [](const World&) {},
     [](const World& w) { return "talverin: cannot open " + w.work + "/MISSING.TXT: No such file or directory (File not found)\n"; }},
    {"missing_directory_as_typed", {"no/book.txt"}, [](const World&) {},
     [](const World&) { return "talverin: cannot open 'no/book.txt': a directory in its name does not exist (Path not found)\n"; }},
    {"option_for_a_name", {"--help"}, [](const World&) {},
     [](const World& w) {
       return "talverin: cannot open '--help': looked for " + w.work +
              "/--HELP: No such file or directory; talverin takes no options: its arguments name the text file, see "
              "talverin(1) (File not found)\n";
     }},
    {"text_is_a_directory", {"dir.txt"}, [](const World& w) { ::mkdir((w.work + "/dir.txt").c_str(), 0755); },
     [](const World& w) { return "talverin: cannot open " + w.work + "/dir.txt: Is a directory (Path/File access error)\n"; }},
    {"lines_ending_in_lf", {"book.txt"},
     [](const World& w) {
       std::string text;
       while (text.size() < 40000) text += "a line that ends in LF alone\n";  // 29 bytes, so 40,020 in all
       WriteFile(w.work + "/book.txt", text);
     },
     [](const World& w) {
       return "talverin: " + w.work + "/book.txt line 1 is 40,020 bytes long, more than 32,766: its lines may end in "
              "LF alone (Illegal function call)\n";
     }},
    {"long_third_line", {"book.txt"},
     [](const World& w) { WriteFile(w.work + "/book.txt", "one\r\ntwo\r\n" + std::string(32767, 'w') + "\r\nfour\r\n"); },
     [](const World& w) {
       return "talverin: " + w.work + "/book.txt line 3 is 32,767 bytes long, more than 32,766 (Illegal function call)\n";
     }},
    {"word_too_long_for_the_store", {"book.txt"},
     [](const World& w) {
       // The first line is as long as the second, with short words only: it is not the one named.
       std::string first;
       while (first.size() < 32001) first += "ab ";
       WriteFile(w.work + "/book.txt",
                 first + "\r\n" + std::string(11000, 'x') + " " + std::string(21000, 'w') + "\r\nend\r\n");
     },
     [](const World& w) {
       return "talverin: " + w.work + "/book.txt line 2: a word of 21,000 bytes in a line of 32,001 bytes does not fit "
              "the text store: the word and its lower-cased copy need 42,008 bytes of its 65,520, beside the 32,017 "
              "in use (Out of string space)\n";
     }},
    {"sort_command_line_too_long", {std::string(56, 'l') + ".txt"},
     [](const World& w) { WriteFile(w.work + "/" + std::string(56, 'l') + ".txt", "word\r\n"); },
     [](const World&) {
       const std::string base(56, 'L');
       return "talverin: the sort command line \"morvak " + base + ".uw " + base + ".sw\" has 126 characters, more "
              "than 124: use a shorter name, or run talverin in the file's directory (Illegal function call)\n";
     }},
    {"command_tail_too_short", {"ab"}, [](const World& w) { WriteFile(w.work + "/AB", "word\r\n"); },
     [](const World&) { return "talverin: the command tail 'AB' is shorter than 3 characters, which the base name drops (Illegal function call)\n"; }},
    {"wildcard", {"b*.txt"}, [](const World&) {},
     [](const World&) { return "talverin: the name 'B*.TXT' holds a wildcard in its last part (Bad file name)\n"; }},
};

void PrintTo(const Cause& cause, std::ostream* os) { *os << cause.name; }

class ExplainTest : public ::testing::TestWithParam<Cause> {};

TEST_P(ExplainTest, NamesTheCauseAndLeavesTheConsoleAsItWas) {
  const Cause& cause = GetParam();
  World explained;
  World plain;
  for (World* world : {&explained, &plain}) {
    world->FakeSort(Lines({"word"}));
    cause.setup(*world);
  }
  const RunResult with = explained.Run(cause.arguments, {.environment_overrides = {kExplain}});
  const RunResult without = plain.Run(cause.arguments, {.environment_overrides = {"TALVERIN_EXPLAIN"}});
  EXPECT_EQ(with.exit_status, 255);
  EXPECT_EQ(with.error_output, cause.explanation(explained));
  EXPECT_EQ(without.error_output, "");
  EXPECT_EQ(with.output, without.output);
  EXPECT_TRUE(SameFiles(explained.Files(), plain.Files()));
}

INSTANTIATE_TEST_SUITE_P(Causes, ExplainTest, ::testing::ValuesIn(kCauses),
                         [](const auto& info) { return std::string(info.param.name); });

// A sort command that fails: the explanation of the failure that follows says how it ended
// and the last line it wrote to standard error, which reaches standard error as it would
// without the explanation; standard output is the same either way.
TEST(ExplainSortCommand, SaysHowAFailedSortEnded) {
  struct SortEnd {
    const char* name;
    std::string script;     // the stand-in sort command's body
    bool earlier_sorted;    // a sorted word file of an earlier run is there
    std::string sort_end;   // how the explanation says it ended
  };
  const std::vector<SortEnd> cases = {
      {"exit_status", "echo 'morvak: first' >&2; echo 'morvak: disk on fire' >&2; exit 3", false,
       "morvak exited with status 3, its last message 'morvak: disk on fire'"},
      {"signal_without_a_message", "kill -9 $$", false, "morvak was ended by signal 9 (Killed)"},
      {"earlier_file_left", "printf 'morvak: no room\\r\\n' >&2; exit 2", true,
       "morvak exited with status 2, its last message 'morvak: no room'"},
  };
  for (const SortEnd& c : cases) {
    World explained;
    World plain;
    for (World* world : {&explained, &plain}) {
      WriteFile(world->work + "/book.txt", "word\r\n");
      WriteExecutable(world->bin + "/morvak", "#!/bin/sh\n" + c.script + "\n");
      if (c.earlier_sorted) WriteFile(world->work + "/BOOK.sw", "old\r\n");
    }
    const RunResult with = explained.Run({"book.txt"}, {.environment_overrides = {kExplain}});
    const RunResult without = plain.Run({"book.txt"}, {.environment_overrides = {"TALVERIN_EXPLAIN"}});
    const std::string sorted = explained.work + "/BOOK.sw";
    const std::string cause = c.earlier_sorted
                                  ? "the sort command failed and left " + sorted + " as an earlier run made it"
                                  : "cannot open " + sorted + ": No such file or directory";
    EXPECT_EQ(with.error_output, without.error_output + "talverin: " + cause + "; " + c.sort_end + " (File not found)\n")
        << c.name;
    EXPECT_EQ(with.output, without.output) << c.name;
    EXPECT_EQ(with.exit_status, 255) << c.name;
  }
}

// The sort command missing everywhere: a copy of talverin alone in a directory, no PATH entry
// holding morvak.
TEST(ExplainSortCommand, NamesWhereItWasLookedFor) {
  World world;
  const std::string lone = world.root / "lone";
  ::mkdir(lone.c_str(), 0755);
  WriteExecutable(lone + "/talverin", ReadFile(TalverinBinary()));
  WriteFile(world.work + "/book.txt", "word\r\n");
  const RunResult result = RunProgram(lone + "/talverin", {.arguments = {"book.txt"},
                                                           .working_directory = world.work,
                                                           .environment_overrides = {kExplain, "PATH=" + world.bin}});
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_EQ(result.error_output, "talverin: morvak not found on PATH or beside " + lone + "/talverin (Illegal function call)\n");
}

}  // namespace
}  // namespace talverin::tests
