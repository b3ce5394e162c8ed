/*
 * Turns the argument list into checked Options. ParseOptions has the platform parser cut the line,
 * gathers the flags and the -o value in one pass, and only then judges them together: ModeOf
 * settles the output mode, ShapeOf turns it into a shape, and SetFiles shares out the operands.
 * Bad usage ends in FailUsage, so a caller gets either a consistent set of options or none.
 */
#include "morvak/options.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "base/platform/command_line.h"
#include "morvak/common/failure.h"

namespace morvak {
namespace {

constexpr int kBitsPerSuffixStep = 10;
// The order matters: a letter's position gives its power of 1024.
constexpr char kSizeSuffixes[] = "KMGT";

enum OptionId { kHelp, kVersion, kMemory, kTempDir, kUnique, kCount, kByCount, kOutput, kMerge, kLineFeeds };

// Each row gives the long name, the short letter ('\0' for none), whether a value is required, and
// the id that ParseOptions switches on. A new option needs a row here and a case there.
constexpr platform::OptionDefinition kOptionDefinitions[] = {
    {"help", 'h', false, kHelp},      {"version", '\0', false, kVersion}, {"memory", 'S', true, kMemory},
    {"temp-dir", 'T', true, kTempDir}, {"unique", 'u', false, kUnique},   {"count", 'c', false, kCount},
    {"by-count", '\0', false, kByCount}, {"output", 'o', true, kOutput},   {"merge", 'm', false, kMerge},
    {"lf", '\0', false, kLineFeeds},
};

// The cases have no breaks because FailUsage does not return.
[[noreturn]] void FailRefused(const platform::CommandLine& line) {
  switch (line.problem) {
    case platform::CommandLineProblem::kMissingValue:
      FailUsage("option " + Quoted(line.refused) + " requires an argument");
    case platform::CommandLineProblem::kUnexpectedValue:
      FailUsage("option " + Quoted(line.refused) + " doesn't allow an argument");
    default:
      FailUsage((line.refused.starts_with("--") ? "unrecognized option " : "invalid option ") + Quoted(line.refused));
  }
}

// A size such as "64M": decimal digits, then an optional K, M, G or T (powers of 1024, either
// letter case); no suffix means bytes. Empty when malformed or too large; zero is a size like
// any other below the smallest budget (memory_budget.h raises it).
std::optional<std::size_t> ParseSize(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // At most one character may follow the digits, so "64MB" and "64 M" are malformed.
  if (digits == 0 || text.size() - digits > 1) return std::nullopt;
  int shift = 0;
  if (digits < text.size()) {
    const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(text[digits])));
    const std::string_view suffixes(kSizeSuffixes);
    const std::size_t step = suffixes.find(suffix);
    if (step == std::string_view::npos) return std::nullopt;
    // K is at position 0 and shifts by 10 bits, M at position 1 by 20, so "64M" becomes 64 << 20,
    // or 67108864.
    shift = static_cast<int>(step + 1) * kBitsPerSuffixStep;
  }
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Bits shifted out would be lost silently, so the value is held against the largest one that
  // survives the shift: with a 64-bit size, 16777215T passes and 16777216T is refused.
  if (value > (kMax >> shift)) return std::nullopt;
  return value << shift;
}

// When the option is repeated the last size wins, but each one given must be well formed.
void SetMemory(Options& options, const std::string& value) {
  options.memory_bytes = ParseSize(value);
  if (!options.memory_bytes) FailUsage("invalid memory size " + Quoted(value));
}

void SetTempDirectory(Options& options, const std::string& value) {
  if (value.empty()) FailUsage("empty temporary directory name");
  options.temp_directory = value;
}

// The output mode the options ask for together: --unique and --count exclude each other,
// and --by-count orders the counted lines, so it needs --count.
OutputMode ModeOf(bool unique, bool count, bool by_count) {
  if (unique && count) FailUsage("options '--unique' and '--count' exclude each other");
  if (by_count && !count) FailUsage("option '--by-count' needs '--count'");
  if (unique) return OutputMode::kUnique;
  // Tested before the plain count, because both flags are set in this mode.
  if (by_count) return OutputMode::kByCount;
  return count ? OutputMode::kCount : OutputMode::kEveryLine;
}

void SetOutput(std::optional<std::string>& output, const std::string& value) {
  // Repeating the same name is harmless and accepted; only differing names clash.
  if (output && *output != value) FailUsage("several OUTPUTs given: " + Quoted(*output) + " and " + Quoted(value));
  output = value;
}

// The INPUTs and the OUTPUT the operands name, with `output` from -o when it was given: then
// every operand is an INPUT. Without it a missing OUTPUT is standard output. No INPUT at all
// is standard input. Only a merge takes several INPUTs.
void SetFiles(Options& options, const std::vector<std::string>& operands, const std::optional<std::string>& output) {
  const std::string standard_stream(kStandardStream);
  if (output) {
    if (operands.size() > 1 && !options.merge) FailUsage("several INPUTs need '--merge'");
    options.inputs = operands;
    options.output = *output;
  } else {
    // Comes before the operand count, so a merge of three files without -o is told about the
    // missing option and not about an extra operand.
    if (options.merge) FailUsage("option '--merge' needs '-o OUTPUT'");
    if (operands.size() > 2) FailUsage("extra operand " + Quoted(operands[2]));
    if (!operands.empty()) options.inputs.push_back(operands[0]);
    options.output = operands.size() == 2 ? operands[1] : standard_stream;
  }
  if (options.inputs.empty()) options.inputs.push_back(standard_stream);
  // Standard input can be read through only once. Just a merge can get here with two, as other
  // runs have a single INPUT by now.
  if (std::count(options.inputs.begin(), options.inputs.end(), standard_stream) > 1) {
    FailUsage("standard input '-' given more than once");
  }
}

}  // namespace

OutputShape ShapeOf(OutputMode mode, lines::LineFormat format) {
  const std::string_view line_end = lines::LineEndOf(format);
  switch (mode) {
    case OutputMode::kEveryLine: return {false, {RecordLayout::kEveryCopy, line_end}, false};
    case OutputMode::kUnique: return {true, {RecordLayout::kOnce, line_end}, false};
    case OutputMode::kCount: return {true, {RecordLayout::kCounted, line_end}, false};
    case OutputMode::kByCount: break;
  }
  // An order by count shares the joined, counted layout of kCount and differs only in the last
  // flag.
  return {true, {RecordLayout::kCounted, line_end}, true};
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  const platform::CommandLine line = platform::ParseCommandLine(arguments, kOptionDefinitions);
  if (line.problem != platform::CommandLineProblem::kNone) FailRefused(line);
  Options options;
  bool unique = false;
  bool count = false;
  bool by_count = false;
  std::optional<std::string> output;
  // Mode flags are only noted here, so their order on the command line does not matter.
  for (const platform::GivenOption& option : line.options) {
    switch (option.id) {
      case kHelp: options.show_help = true; break;
      case kVersion: options.show_version = true; break;
      case kMemory: SetMemory(options, option.value); break;
      case kTempDir: SetTempDirectory(options, option.value); break;
      case kUnique: unique = true; break;
      case kCount: count = true; break;
      case kByCount: by_count = true; break;
      case kOutput: SetOutput(output, option.value); break;
      case kMerge: options.merge = true; break;
      case kLineFeeds: options.line_format = lines::LineFormat::kLineFeed; break;
    }
  }
  // Help and version win over conflicting modes and wrong operands, which are not looked at;
  // shape, inputs and output then keep their defaults, so a caller must test these two flags
  // first. A bad option or memory size has already failed above.
  if (options.show_help || options.show_version) return options;
  // Built after the loop, since --lf may come after the mode options and decides the line end.
  options.shape = ShapeOf(ModeOf(unique, count, by_count), options.line_format);
  SetFiles(options, line.operands, output);
  return options;
}

}  // namespace morvak
