/*
 * Enlarges or shrinks a frame of one-byte colour indexes into a window's 32-bit pixels, taking the
 * nearest source pixel and leaving bars around the picture. Resize works out, for one target size,
 * which source pixel feeds each target column and row, and the block of target pixels each source
 * pixel covers. Paint and PaintChanges only read those tables, so Resize has to come first and
 * again whenever the size changes. PaintChanges redraws just the blocks whose index differs
 * between two frames, so the target must still hold the earlier one, painted with the same
 * colours.
 */
#include "backends/desktop/NearestScaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/Platform.h"

namespace newyear {

void NearestScaler::Resize(PixelSize target) {
  target_ = target;
  picture_ = LetterboxRect(target);
  sourceX_ = NearestSourceTable(picture_.w, kScreenWidth);
  sourceY_ = NearestSourceTable(picture_.h, kScreenHeight);
  // Turns the column table into run lengths: if sourceX_ starts 0, 0, 1, 1, 1, 2, then runs_
  // starts 2, 3, 1 and columnStarts_ 0, 2, 5. A source pixel that no column shows keeps a run of
  // 0.
  runs_.assign(kScreenWidth, 0);
  int last = 0;
  for (const int sx : sourceX_) {
    if (sx < last || sx >= kScreenWidth) {  // out of order: keep the plain lookup
      runs_.clear();
      break;
    }
    ++runs_[static_cast<std::size_t>(sx)];
    last = sx;
  }
  columnStarts_.clear();
  rowStarts_.assign(kScreenHeight, 0);
  rowCounts_.assign(kScreenHeight, 0);
  last = 0;
  for (std::size_t dy = 0; dy < sourceY_.size(); ++dy) {
    const int sy = sourceY_[dy];
    if (sy < last || sy >= kScreenHeight) {
      rowStarts_.clear();
      rowCounts_.clear();
      break;
    }
    // Only the first target row of a source row is recorded as its start; the rows after it just
    // raise the count.
    if (rowCounts_[static_cast<std::size_t>(sy)]++ == 0) {
      rowStarts_[static_cast<std::size_t>(sy)] = static_cast<int>(dy);
    }
    last = sy;
  }
  // Leaving columnStarts_ empty is what tells PaintChanges that it has no blocks to work with.
  if (runs_.empty() || rowCounts_.empty()) return;
  int start = 0;
  for (const int run : runs_) {
    columnStarts_.push_back(start);
    start += run;
  }
}

void NearestScaler::Paint(const std::uint8_t* frame, const PixelColours& colours, std::uint32_t black,
                          const PixelBuffer& target, bool withBars) const {
  // The tables fit one size only; with another, the writes below could land outside the buffer.
  if (target.size != target_ || picture_.w <= 0 || target.pixels == nullptr) return;
  // The pitch is counted in pixels here, not bytes, because it is added to a 32-bit pointer.
  const auto row = [&](int y) { return target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch; };
  const auto width = static_cast<std::size_t>(target.size.w);
  if (withBars) {
    for (int y = 0; y < picture_.y; ++y) std::fill_n(row(y), width, black);
    for (int y = picture_.y + picture_.h; y < target.size.h; ++y) std::fill_n(row(y), width, black);
  }
  const std::uint32_t* previous = nullptr;
  int previousSource = -1;
  for (int dy = 0; dy < picture_.h; ++dy) {
    std::uint32_t* out = row(picture_.y + dy);
    if (withBars) {
      std::fill_n(out, static_cast<std::size_t>(picture_.x), black);
      std::fill(out + picture_.x + picture_.w, out + target.size.w, black);
    }
    out += picture_.x;
    const int sy = sourceY_[static_cast<std::size_t>(dy)];
    if (previous != nullptr && sy == previousSource) {  // a repeated row: copy the one just painted
      std::memcpy(out, previous, static_cast<std::size_t>(picture_.w) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint8_t* in = frame + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
    if (runs_.empty()) {
      for (int dx = 0; dx < picture_.w; ++dx) out[dx] = colours[in[sourceX_[static_cast<std::size_t>(dx)]]];
    } else {
      std::uint32_t* o = out;
      for (std::size_t sx = 0; sx < runs_.size(); ++sx) o = std::fill_n(o, runs_[sx], colours[in[sx]]);
    }
    previous = out;
    previousSource = sy;
  }
}

void NearestScaler::PaintChanges(const std::uint8_t* frame, const std::uint8_t* before, const PixelColours& colours,
                                 const PixelBuffer& target) const {
  if (target.size != target_ || picture_.w <= 0 || target.pixels == nullptr) return;
  if (columnStarts_.empty()) {  // no block for each source pixel: paint it all
    // The black passed here is never used, as the bars are left alone.
    Paint(frame, colours, 0, target, false);
    return;
  }
  constexpr int kWord = sizeof(std::uint64_t);
  // Whole words must fill a row exactly, or the last comparison would read past its end.
  static_assert(kScreenWidth % kWord == 0);
  for (int sy = 0; sy < kScreenHeight; ++sy) {
    const int rows = rowCounts_[static_cast<std::size_t>(sy)];
    // When the picture is lower than the frame, some source rows are not shown at all.
    if (rows == 0) continue;
    const std::uint8_t* in = frame + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
    const std::uint8_t* was = before + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
    std::uint32_t* const top =
        target.pixels +
        static_cast<std::ptrdiff_t>(picture_.y + rowStarts_[static_cast<std::size_t>(sy)]) * target.pitch + picture_.x;
    // Eight pixels compared at once; within a word that differs, each byte that differs.
    for (int word = 0; word < kScreenWidth; word += kWord) {
      std::uint64_t now = 0;
      std::uint64_t then = 0;
      std::memcpy(&now, in + word, kWord);
      std::memcpy(&then, was + word, kWord);
      for (std::uint64_t diff = now ^ then; diff != 0;) {
        // Rounds the lowest differing bit down to the start of its byte: for a diff of 0x240000
        // that bit is 18, giving 16, which is byte 2 on a little-endian machine and byte 5 on a
        // big-endian one. Clearing the whole byte next means each changed pixel is painted once
        // and the loop ends.
        const int bit = std::countr_zero(diff) & ~7;
        diff &= ~(std::uint64_t{0xFF} << bit);
        const int byte = std::endian::native == std::endian::little ? bit / 8 : kWord - 1 - bit / 8;
        const auto sx = static_cast<std::size_t>(word + byte);
        const std::uint32_t colour = colours[in[sx]];
        std::uint32_t* out = top + columnStarts_[sx];
        for (int r = 0; r < rows; ++r, out += target.pitch) std::fill_n(out, runs_[sx], colour);
      }
    }
  }
}

}  // namespace newyear
