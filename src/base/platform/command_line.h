// Cuts a program's arguments into options and operands by the C library's getopt_long, in the
// GNU manner: short options that may be grouped, long options that may be abbreviated to any
// unambiguous beginning, values attached or in the next argument, options after operands,
// "--" ending the options. It prints nothing: the first argument it refuses is returned with
// the reason, for the program to report in its own words.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace platform {

struct OptionDefinition {
  const char* long_name;
  char short_name;  // '\0' for a long option only
  bool takes_value;
  int id;  // returned for the option, whichever spelling was used
};

struct GivenOption {
  int id;
  std::string value;  // "" for an option that takes none
};

enum class CommandLineProblem { kNone, kUnknownOption, kMissingValue, kUnexpectedValue };

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  CommandLineProblem problem = CommandLineProblem::kNone;
  // The option refused: "-x" for a short one, else the argument as given ("--colour=red").
  std::string refused;
};

// `arguments` excludes the program's name. REQUIRES: no other thread uses getopt meanwhile.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionDefinition> definitions);

}  // namespace platform
