#include "base/platform/command_line.h"

#include <getopt.h>

namespace platform {
namespace {

// getopt_long's answers for an argument it refuses, with ':' first in the short options.
constexpr int kRefused = '?';
constexpr int kNoValue = ':';

std::string ShortOptions(std::span<const OptionDefinition> definitions) {
  std::string letters = ":";
  for (const OptionDefinition& definition : definitions) {
    if (definition.short_name == '\0') continue;
    letters += definition.short_name;
    if (definition.takes_value) letters += ':';
  }
  return letters;
}

// Each long option answers with its position in `definitions`, offset past every byte value so
// that it never looks like a short option.
constexpr int kLongBase = 256;

std::vector<option> LongOptions(std::span<const OptionDefinition> definitions) {
  std::vector<option> options;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i].long_name == nullptr) continue;
    options.push_back({definitions[i].long_name, definitions[i].takes_value ? required_argument : no_argument, nullptr,
                       kLongBase + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

const OptionDefinition* DefinitionOf(int answer, std::span<const OptionDefinition> definitions) {
  if (answer >= kLongBase) return &definitions[static_cast<std::size_t>(answer - kLongBase)];
  for (const OptionDefinition& definition : definitions) {
    if (definition.short_name != '\0' && definition.short_name == answer) return &definition;
  }
  return nullptr;
}

// The option getopt_long refused: a short one by its letter, as it may sit inside a group; a
// known long one by its whole name, however abbreviated; an unknown one as given.
std::string Refused(const std::vector<char*>& argv, std::span<const OptionDefinition> definitions) {
  if (optopt >= kLongBase) return std::string("--") + DefinitionOf(optopt, definitions)->long_name;
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  return argv[static_cast<std::size_t>(optind - 1)];
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionDefinition> definitions) {
  // getopt_long permutes argv, so it works on copies of the arguments.
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.emplace_back("program");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  const std::string short_options = ShortOptions(definitions);
  const std::vector<option> long_options = LongOptions(definitions);
  CommandLine line;
  opterr = 0;
  optind = 0;  // 0 rather than 1 starts the scan afresh, however a previous one ended
  for (;;) {
    const int answer = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (answer == -1) break;
    // A refused long option leaves optopt 0 when unknown, else its answer; a short one its letter.
    if (answer == kNoValue || answer == kRefused) {
      if (answer == kNoValue) {
        line.problem = CommandLineProblem::kMissingValue;
      } else {
        line.problem = optopt >= kLongBase ? CommandLineProblem::kUnexpectedValue : CommandLineProblem::kUnknownOption;
      }
      line.refused = Refused(argv, definitions);
      return line;
    }
    const OptionDefinition* definition = DefinitionOf(answer, definitions);
    line.options.push_back({definition->id, definition->takes_value ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

}  // namespace platform
