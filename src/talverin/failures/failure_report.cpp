#include "talverin/failures/failure_report.h"

#include <cstdio>

#include "base/lines/line_ends.h"
#include "talverin/failures/messages.h"

namespace talverin {
namespace {

constexpr std::string_view kModuleName = "TALVERIN";
constexpr std::uint16_t kCodeBase = 0x0C5E;

struct ReportAddress {
  std::uint16_t base;
  std::uint16_t offset;
};

std::string_view BaseNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// FNV-1a: stable across builds and runs, unlike a code address.
std::uint32_t Fnv1a(std::string_view bytes, std::uint32_t hash = 2166136261u) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string FourHexDigits(std::uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}

ReportAddress AddressOf(const CallSite& site) {
  char position[32];
  const int length = std::snprintf(position, sizeof position, ":%u:%u", static_cast<unsigned>(site.line()),
                                   static_cast<unsigned>(site.column()));
  const std::uint32_t hash =
      Fnv1a(std::string_view(position, static_cast<std::size_t>(length)), Fnv1a(BaseNameOf(site.file_name())));
  return {kCodeBase, static_cast<std::uint16_t>(hash ^ (hash >> 16))};
}

}  // namespace

std::string FailureReportText(const Failure& failure) {
  const ReportAddress address = AddressOf(failure.site());
  std::string text;
  for (const std::string_view part : {lines::kLineEnd, MessageText(failure.number()), std::string_view(" in module "),
                                       kModuleName, std::string_view(" at address ")}) {
    text.append(part);
  }
  text.append(FourHexDigits(address.base)).append(":").append(FourHexDigits(address.offset)).append(lines::kLineEnd);
  return text;
}

}  // namespace talverin
