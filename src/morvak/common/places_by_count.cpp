#include "morvak/common/places_by_count.h"

#include <algorithm>
#include <bit>

namespace morvak {
namespace {

constexpr unsigned kKeyBits = 64;
constexpr unsigned kDigitBits = 11;
constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;

// Sorts the keys by their bits from `low` up to `high`, a digit at a time from the lowest,
// keeping the order of keys equal in those bits.
void RadixSort(std::vector<std::uint64_t>& keys, unsigned low, unsigned high) {
  std::vector<std::uint64_t> other(keys.size());
  for (unsigned shift = low; shift < high; shift += kDigitBits) {
    std::vector<std::size_t> starts(kDigitValues + 1);
    for (const std::uint64_t key : keys) ++starts[((key >> shift) & (kDigitValues - 1)) + 1];
    for (std::size_t digit = 1; digit <= kDigitValues; ++digit) starts[digit] += starts[digit - 1];
    for (const std::uint64_t key : keys) other[starts[(key >> shift) & (kDigitValues - 1)]++] = key;
    keys.swap(other);
  }
}

bool ByCount(const CountedLine& a, const CountedLine& b) { return a.count > b.count; }

}  // namespace

// Each line gets a key of its count's distance below the largest count, then its place:
// sorting the keys orders the lines by count and, within a count, keeps their byte order.
// The keys stand in order of place to begin with, so a sort that keeps the order of equals
// needs only the count's bits, a pass or two where counts are small. Counts so far apart that
// key and place do not fit 64 bits are sorted by comparison.
std::vector<std::uint64_t> PlacesByCount(std::span<const CountedLine> lines) {
  std::vector<std::uint64_t> places(lines.size());
  if (lines.empty()) return places;
  const auto [most_often, least_often] = std::minmax_element(lines.begin(), lines.end(), ByCount);
  const std::uint64_t largest = most_often->count;
  const unsigned place_bits = static_cast<unsigned>(std::bit_width(lines.size() - 1));
  const unsigned count_bits = static_cast<unsigned>(std::bit_width(largest - least_often->count));
  for (std::size_t i = 0; i < lines.size(); ++i) places[i] = i;
  if (count_bits == 0) return places;
  if (place_bits + count_bits > kKeyBits) {
    std::stable_sort(places.begin(), places.end(), [&](auto a, auto b) { return ByCount(lines[a], lines[b]); });
    return places;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) places[i] = ((largest - lines[i].count) << place_bits) | i;
  RadixSort(places, place_bits, place_bits + count_bits);
  const std::uint64_t place_mask = place_bits == 0 ? 0 : ~std::uint64_t{0} >> (kKeyBits - place_bits);
  for (std::uint64_t& place : places) place &= place_mask;
  return places;
}

}  // namespace morvak
