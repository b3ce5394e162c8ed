// The command line of the sort command, cut by the C library's option parser
// (platform/command_line.h), so options may follow the operands, long ones may be abbreviated
// and "--" ends them. Without -o the operands are `[INPUT [OUTPUT]]`: a missing OUTPUT is
// standard output. With `-o OUTPUT` every operand is an INPUT (`morvak -m -o OUTPUT INPUT...`
// merges sorted inputs). No INPUT at all is standard input; "-" names standard input as an
// INPUT and standard output as the OUTPUT. A malformed line is a usage failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/lines/line_ends.h"
#include "morvak/common/standard_stream.h"
#include "morvak/common/output_shape.h"

namespace morvak {

// The outputs the options ask for: every line, -u, -c, -c --by-count.
enum class OutputMode { kEveryLine, kUnique, kCount, kByCount };

// The shape of the output a mode asks for, its lines ending as the format's do.
OutputShape ShapeOf(OutputMode mode, lines::LineFormat format = lines::LineFormat::kCarriageReturn);

struct Options {
  bool show_help = false;
  bool show_version = false;
  std::optional<std::size_t> memory_bytes;  // -S, --memory
  std::optional<std::string> temp_directory;  // -T, --temp-dir
  bool merge = false;  // -m, --merge: the INPUTs are sorted already
  lines::LineFormat line_format = lines::LineFormat::kCarriageReturn;  // --lf
  OutputShape shape;  // -u, --unique; -c, --count; --by-count; the line end of --lf
  std::vector<std::string> inputs;  // at least one, in the order given; one unless merging;
                                    // kStandardStream at most once
  std::string output;
};

Options ParseOptions(const std::vector<std::string>& arguments);

}  // namespace morvak
