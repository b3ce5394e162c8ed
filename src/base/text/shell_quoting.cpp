#include "base/text/shell_quoting.h"

#include <cstdint>

namespace text {
namespace {

constexpr std::string_view kBareBytes = "%+,-./:=@_";
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr char32_t kFirstPrintableAfterC1 = 0xA0;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the printable UTF-8 character at the start of `rest`, or 0 when it starts with
// a byte to escape: an ASCII control or DEL, a C1 control, or a byte of no valid character
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t PrintableCharacterLength(std::string_view rest) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = 0;
  char32_t code = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool valid = code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid && code >= kFirstPrintableAfterC1 ? length : 0;
}

bool IsBare(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         kBareBytes.find(static_cast<char>(byte)) != std::string_view::npos || byte >= 0x80;
}

// The escape of one byte inside $'...'.
std::string Escape(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case 0x1B: return "\\e";
    default: return {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
  }
}

// Builds the quoted word from plain stretches, escaped bytes and single quotes, opening and
// closing each kind of quoting only where it changes.
class QuotedWord {
 public:
  void Plain(std::string_view bytes) {
    Enter(State::kSingle);
    word_ += bytes;
  }
  void Escaped(unsigned char byte) {
    Enter(State::kDollar);
    word_ += Escape(byte);
  }
  void SingleQuote() {
    Enter(State::kNone);
    word_ += "\\'";
  }
  std::string Finish() {
    Enter(State::kNone);
    return word_.empty() ? "''" : word_;
  }

 private:
  enum class State { kNone, kSingle, kDollar };
  void Enter(State state) {
    if (state == state_) return;
    if (state_ != State::kNone) word_ += '\'';
    if (state == State::kSingle) word_ += '\'';
    if (state == State::kDollar) word_ += "$'";
    state_ = state;
  }

  std::string word_;
  State state_ = State::kNone;
};

}  // namespace

std::string ShellQuoted(std::string_view name, Quotes quotes) {
  QuotedWord word;
  bool bare = quotes == Quotes::kWhenNeeded && !name.empty();
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    const std::size_t length = PrintableCharacterLength(name.substr(at));
    if (length == 0) {
      word.Escaped(byte);
      bare = false;
      ++at;
    } else if (byte == '\'') {
      word.SingleQuote();
      bare = false;
      ++at;
    } else {
      if (!IsBare(byte)) bare = false;
      word.Plain(name.substr(at, length));
      at += length;
    }
  }
  return bare ? std::string(name) : word.Finish();
}

}  // namespace text
