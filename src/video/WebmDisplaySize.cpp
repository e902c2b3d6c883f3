#include "video/WebmDisplaySize.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace newyear {

namespace {

constexpr unsigned kDisplayWidth = 0x54B0;
constexpr unsigned kDisplayHeight = 0x54BA;

struct Field {
  std::size_t offset;  // of its value
  std::size_t bytes;
};

// Where the element `id` (two bytes) holding the unsigned `value` keeps it.
std::optional<Field> FindUnsigned(std::span<const std::uint8_t> bytes, unsigned id, std::int64_t value) {
  for (std::size_t k = 0; k + 3 < bytes.size(); ++k) {
    if (bytes[k] != (id >> 8U) || bytes[k + 1] != (id & 0xFFU) || (bytes[k + 2] & 0xF0U) != 0x80U) continue;
    const std::size_t length = bytes[k + 2] & 0x0FU;
    if (length == 0 || length > 8 || k + 3 + length > bytes.size()) continue;
    std::int64_t stored = 0;
    for (std::size_t b = 0; b < length; ++b) stored = (stored << 8) | bytes[k + 3 + b];
    if (stored == value) return Field{k + 3, length};
  }
  return std::nullopt;
}

std::int64_t Largest(std::size_t bytes) {
  return bytes >= 7 ? std::numeric_limits<std::int32_t>::max() : (std::int64_t{1} << (8 * bytes)) - 1;
}

BytePatch BigEndian(Field field, std::int64_t value) {
  BytePatch patch{field.offset, std::vector<std::uint8_t>(field.bytes)};
  for (std::size_t b = 0; b < field.bytes; ++b) {
    patch.bytes[b] = static_cast<std::uint8_t>(value >> (8 * (field.bytes - 1 - b)));
  }
  return patch;
}

}  // namespace

std::vector<BytePatch> ExactDisplaySize(std::span<const std::uint8_t> head, int width, int height, Ratio shape) {
  if (width <= 0 || height <= 0 || shape.num <= 0 || shape.den <= 0 || shape.num == shape.den) return {};
  // The muxer's width, rounded to the nearest (halves up).
  const std::int64_t roundedWidth = (std::int64_t{width} * shape.num + shape.den / 2) / shape.den;
  const std::optional<Field> widthAt = FindUnsigned(head, kDisplayWidth, roundedWidth);
  const std::optional<Field> heightAt = FindUnsigned(head, kDisplayHeight, height);
  if (!widthAt || !heightAt) return {};
  // The display shape a:b in lowest terms, times the largest t that keeps
  // the width at most the picture's and each number within its bytes.
  const std::int64_t wide = std::int64_t{width} * shape.num;
  const std::int64_t tall = std::int64_t{height} * shape.den;
  const std::int64_t common = std::gcd(wide, tall);
  const std::int64_t a = wide / common;
  const std::int64_t b = tall / common;
  if (a <= 0 || b <= 0) return {};
  const std::int64_t t = std::min({width / a, Largest(widthAt->bytes) / a, Largest(heightAt->bytes) / b});
  if (t < 1) return {};
  return {BigEndian(*widthAt, a * t), BigEndian(*heightAt, b * t)};
}

}  // namespace newyear
