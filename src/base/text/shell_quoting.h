// Names quoted for a diagnostic, so that whatever bytes a name holds the diagnostic stays one
// line and no byte reaches the terminal that it would act on. The name is written as a shell
// word, in the style of the GNU tools: plain stretches in single quotes, each stretch of bytes
// a terminal acts on, or that is not valid UTF-8, as $'...' with \e, \n, \t and the like or
// \xHH, and a single quote as \'. Printable UTF-8 stays as it is. Pasted into a shell, the
// quoted name is the name again.
#pragma once

#include <string>
#include <string_view>

namespace text {

enum class Quotes {
  kAlways,      // 'name'
  kWhenNeeded,  // a name of letters, digits, printable UTF-8 and "%+,-./:=@_" stays bare
};

// Escaped: C0 controls, DEL, the C1 controls U+0080 to U+009F, and every byte that is not
// part of a valid UTF-8 character (a lone 0x9B, which terminals take for CSI, among them).
std::string ShellQuoted(std::string_view name, Quotes quotes);

}  // namespace text
