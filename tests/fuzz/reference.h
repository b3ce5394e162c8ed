// Small, independent models of how a file is cut into lines and a line into words, written
// straight from the rules byte by byte, with none of the readers' blocks or fast paths. The
// fuzz targets and the hostile-input tests hold the real code against them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// The lines of `data`, without their line ends, as a reader gives them until it is at its end.
inline std::vector<std::string> CutLines(std::string_view data) {
  constexpr char kCr = '\r', kLf = '\n', kNul = '\0', kCtrlZ = '\x1a';
  const std::string_view live = data.substr(0, std::min(data.find(kCtrlZ), data.size()));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < live.size()) {
    std::string line;
    bool previous_was_kept_lf = false;
    for (;;) {
      if (i == live.size()) break;
      const char c = live[i++];
      if (c == kNul) {
        previous_was_kept_lf = false;
        continue;
      }
      if (c == kLf) {
        line += c;
        previous_was_kept_lf = true;
        continue;
      }
      if (c == kCr && previous_was_kept_lf) {
        line += c;
        previous_was_kept_lf = false;
        continue;
      }
      if (c == kCr) {
        if (i < live.size() && live[i] == kLf) ++i;
        break;
      }
      line += c;
      previous_was_kept_lf = false;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The limits of a run, stated here as numbers of their own so that a changed limit in the code
// shows as a mismatch: the longest line a reader gives, the text store, and what a text costs
// in it (its length and 4 bytes; an empty text nothing).
inline constexpr std::size_t kLongestLine = 32766;
inline constexpr std::size_t kStoreBytes = 65520;
inline constexpr std::size_t StoreCost(std::size_t length) { return length == 0 ? 0 : length + 4; }

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsJoiner(char c) { return c == '\'' || c == '-'; }

// The words of one line, lower-cased, by the scanning steps: a position moving one byte at a
// time, a pending word, and the look at the next byte that decides whether the word goes on.
inline std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string pending;
  const std::size_t length = line.size();
  auto has_next = [&](std::size_t position) { return position < length; };  // 1-based position
  auto next = [&](std::size_t position) { return line[position]; };
  auto write = [&] {
    for (char& c : pending) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    words.push_back(pending);
    pending.clear();
  };
  for (std::size_t position = 1; position <= length; ++position) {
    const char current = line[position - 1];
    if (IsLetter(current)) {
      pending += current;
    } else if (IsJoiner(current) && !pending.empty()) {
      if (has_next(position) && IsLetter(next(position))) {
        pending += current;
      } else {
        write();
        continue;
      }
    }
    if (pending.empty()) continue;
    if (has_next(position) && (IsLetter(next(position)) || IsJoiner(next(position)))) continue;
    write();
  }
  return words;
}

// Lines as a written file holds them: each followed by CR LF.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace reference
