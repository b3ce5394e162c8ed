// The addresses of failure reports as a user looks them up: talverin(1) lists every operation
// of the program's table with its address, in the table's order, and nothing else; and the
// example report of the README and the manual page is what a run prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "talverin/failures/failure_report.h"
#include "talverin/failures/operation.h"
#include "test_support.h"

namespace talverin {
namespace {

using ::tests::ReadFile;
using ::tests::SameBytes;

const std::string kSourceDir = TALVERIN_SOURCE_DIR;

// The entries of the page's Addresses section, one line each: the address, a blank, the words.
// An entry is ".TP", then ".B" and the address, then one line of words.
std::string ListedAddresses(const std::string& page) {
  const std::string heading = "\n.SS Addresses\n";
  const std::size_t start = page.find(heading);
  if (start == std::string::npos) return "no Addresses section\n";
  const std::size_t end = page.find("\n.S", start + heading.size());
  const std::string section = page.substr(start + heading.size(), end - start - heading.size());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < section.size();) {
    const std::size_t line_end = std::min(section.find('\n', at), section.size());
    lines.push_back(section.substr(at, line_end - at));
    at = line_end + 1;
  }
  std::string listed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    if (i + 2 >= lines.size() || !lines[i + 1].starts_with(".B ")) return listed + "an entry without .B ADDRESS\n";
    listed += lines[i + 1].substr(3) + " " + lines[i + 2] + "\n";
  }
  return listed;
}

TEST(AddressTable, TheManualListsEveryOperationWithItsAddress) {
  std::string table;
  for (const FailingOperation& entry : kFailingOperations) {
    table += AddressText(entry.operation) + " " + std::string(entry.what) + "\n";
  }
  EXPECT_TRUE(SameBytes(ListedAddresses(ReadFile(kSourceDir + "/doc/man/talverin.1")), table));
}

TEST(AddressTable, TheExampleReportIsWhatARunPrints) {
  ::tests::TempDir dir;
  const ::tests::RunResult result =
      ::tests::RunProgram(::tests::TalverinBinary(), {.arguments = {"missing.txt"}, .working_directory = dir.path()});
  const std::string report =
      "File not found in module TALVERIN at address " + AddressText(Operation::kOpenTextFile);
  EXPECT_TRUE(SameBytes(result.output, "TALVERIN.EXE\r\n\r\n" + report + "\r\n"));
  for (const char* document : {"/README.md", "/doc/man/talverin.1"}) {
    EXPECT_NE(ReadFile(kSourceDir + document).find(report + "\n"), std::string::npos)
        << document << " does not show the report " << report;
  }
}

}  // namespace
}  // namespace talverin
