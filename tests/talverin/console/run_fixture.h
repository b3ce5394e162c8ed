// A working directory holding book.txt ("one two two") and a directory placed first on PATH
// for a stand-in sort command, so a run of talverin ends the same way whatever sort command
// is installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_run.h"
#include "test_support.h"

namespace talverin::tests {

// It only copies, which is all the run needs of a sort command.
inline constexpr std::string_view kCopyingSort = "#!/bin/sh\ncp \"$1\" \"$2\"\n";

class ConsoleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "book.txt", "one two two\r\n");
    UseSort(kCopyingSort);
  }

  void UseSort(std::string_view script) { WriteExecutable(bin_ / "morvak", std::string(script)); }

  std::vector<std::string> Environment(std::string term = "TERM=xterm") const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + bin_.path() + ":" + (path != nullptr ? path : ""), std::move(term)};
  }

  TerminalRunOptions Options(std::vector<std::string> arguments, std::string term = "TERM=xterm") const {
    TerminalRunOptions options;
    options.arguments = std::move(arguments);
    options.working_directory = work_.path();
    options.environment_overrides = Environment(std::move(term));
    return options;
  }

  TempDir work_;
  TempDir bin_;
};

}  // namespace talverin::tests
