/*
 * Scales the palette-index frame by tables worked out ahead, so that painting does no division.
 * Resize must come first for each new target size; it fixes the picture rectangle, the source
 * tables and the run lengths, which Paint only reads.
 */
#include "backends/desktop/NearestScaler.h"

#include <algorithm>
#include <cstring>

#include "machine/Platform.h"

namespace newyear {

void NearestScaler::Resize(PixelSize target) {
  target_ = target;
  picture_ = LetterboxRect(target);
  sourceX_ = NearestSourceTable(picture_.w, kScreenWidth);
  sourceY_ = NearestSourceTable(picture_.h, kScreenHeight);
  // In a 400x300 window columns 0 to 4 show sources 0, 1, 2, 2, 3, so the runs begin 1, 1, 2, 1.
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
}

void NearestScaler::Paint(const std::uint8_t* frame, const PixelColours& colours, std::uint32_t black,
                          const PixelBuffer& target, bool withBars) const {
  // The tables fit one size only; with any other, rows would be written at wrong places or past
  // the buffer.
  if (target.size != target_ || picture_.w <= 0 || target.pixels == nullptr) return;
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
    // At 720 rows, rows 0 to 3 all show source row 0: one is looked up, three are copied.
    if (previous != nullptr && sy == previousSource) {  // a repeated row: copy the one just painted
      std::memcpy(out, previous, static_cast<std::size_t>(picture_.w) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint8_t* in = frame + static_cast<std::ptrdiff_t>(sy) * kScreenWidth;
    if (runs_.empty()) {
      for (int dx = 0; dx < picture_.w; ++dx) out[dx] = colours[in[sourceX_[static_cast<std::size_t>(dx)]]];
    } else {
      std::uint32_t* o = out;
      // The runs add up to picture_.w, so the row ends at the right bar; when shrinking, a skipped
      // source has run 0 and writes nothing.
      for (std::size_t sx = 0; sx < runs_.size(); ++sx) o = std::fill_n(o, runs_[sx], colours[in[sx]]);
    }
    previous = out;
    previousSource = sy;
  }
}

}  // namespace newyear
