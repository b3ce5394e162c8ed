#include "morvak/options.h"

#include <cctype>
#include <limits>

#include "morvak/failure.h"

namespace talverin::morvak {
namespace {

constexpr int kBitsPerSuffixStep = 10;
constexpr char kSizeSuffixes[] = "KMGT";

struct ParseState {
  const std::vector<std::string>& arguments;
  std::size_t next = 0;
  Options options;
  std::vector<std::string> operands;
};

void SetMemory(ParseState& state, const std::string& value) {
  state.options.memory_bytes = ParseSize(value);
  if (!state.options.memory_bytes) FailUsage("invalid memory size '" + value + "'");
}

void SetTempDirectory(ParseState& state, const std::string& value) {
  if (value.empty()) FailUsage("empty temporary directory name");
  state.options.temp_directory = value;
}

// The value of an option that needs one: attached, or else the next argument.
std::string TakeValue(ParseState& state, const std::string& attached, bool has_attached, const std::string& name) {
  if (has_attached) return attached;
  if (state.next >= state.arguments.size()) FailUsage("option '" + name + "' requires an argument");
  return state.arguments[state.next++];
}

void ParseLongOption(ParseState& state, const std::string& argument) {
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  const bool has_value = equals != std::string::npos;
  const std::string value = has_value ? argument.substr(equals + 1) : "";
  if (name == "--help" && !has_value) {
    state.options.show_help = true;
  } else if (name == "--version" && !has_value) {
    state.options.show_version = true;
  } else if (name == "--memory") {
    SetMemory(state, TakeValue(state, value, has_value, name));
  } else if (name == "--temp-dir") {
    SetTempDirectory(state, TakeValue(state, value, has_value, name));
  } else {
    FailUsage("unrecognized option '" + argument + "'");
  }
}

void ParseShortOptions(ParseState& state, const std::string& argument) {
  for (std::size_t i = 1; i < argument.size(); ++i) {
    const char letter = argument[i];
    const std::string rest = argument.substr(i + 1);
    const std::string name = std::string("-") + letter;
    switch (letter) {
      case 'h':
        state.options.show_help = true;
        continue;
      case 'S':
        SetMemory(state, TakeValue(state, rest, !rest.empty(), name));
        return;
      case 'T':
        SetTempDirectory(state, TakeValue(state, rest, !rest.empty(), name));
        return;
      default:
        FailUsage("invalid option '" + name + "'");
    }
  }
}

}  // namespace

std::optional<std::size_t> ParseSize(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  if (digits == 0 || text.size() - digits > 1) return std::nullopt;
  int shift = 0;
  if (digits < text.size()) {
    const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(text[digits])));
    const std::string_view suffixes(kSizeSuffixes);
    const std::size_t step = suffixes.find(suffix);
    if (step == std::string_view::npos) return std::nullopt;
    shift = static_cast<int>(step + 1) * kBitsPerSuffixStep;
  }
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0 || value > (kMax >> shift)) return std::nullopt;
  return value << shift;
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  ParseState state{arguments, 0, {}, {}};
  bool options_ended = false;
  while (state.next < arguments.size()) {
    const std::string& argument = arguments[state.next++];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      state.operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument[1] == '-') {
      ParseLongOption(state, argument);
    } else {
      ParseShortOptions(state, argument);
    }
  }
  if (state.options.show_help || state.options.show_version) return state.options;
  if (state.operands.size() < 2) FailUsage(state.operands.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT");
  if (state.operands.size() > 2) FailUsage("extra operand '" + state.operands[2] + "'");
  state.options.input = state.operands[0];
  state.options.output = state.operands[1];
  return state.options;
}

}  // namespace talverin::morvak
