#include "SmallIcon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "IconPixels.h"

namespace newyear::icons {

namespace {

using Vec = Vec2;

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

using Linear = std::array<double, 3>;

Linear Mix(const Linear& a, const Linear& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Linear-light colours of the trail: a writer's trail glows yellow over red,
// hottest at the nib.
constexpr Linear kSetDown = {1.0, 0.36, 0.02};  // where the pen set down, the oldest of the figure
constexpr Linear kStroke = {1.0, 0.80, 0.10};
constexpr Linear kNib = {1.0, 1.0, 0.78};
constexpr Linear kGlow = {0.90, 0.16, 0.01};
constexpr Linear kTail = {0.85, 0.14, 0.01};

// The nearest point of a polyline: how far, and how far along it (0..1).
struct Nearest {
  double distance;
  double along;
};

class Polyline {
 public:
  explicit Polyline(std::vector<Vec> points) : points_(std::move(points)), lengths_(points_.size(), 0.0) {
    for (std::size_t k = 1; k < points_.size(); ++k) {
      lengths_[k] = lengths_[k - 1] + Length(points_[k] - points_[k - 1]);
    }
  }

  Nearest NearestTo(Vec p) const {
    Nearest best{1e300, 0.0};
    for (std::size_t k = 1; k < points_.size(); ++k) {
      const Vec a = points_[k - 1];
      const Vec ab = points_[k] - a;
      const double span = Dot(ab, ab);
      const double t = span > 0 ? std::clamp(Dot(p - a, ab) / span, 0.0, 1.0) : 0.0;
      const double d = Length(p - (a + t * ab));
      if (d < best.distance) best = {d, (lengths_[k - 1] + t * (lengths_[k] - lengths_[k - 1])) / lengths_.back()};
    }
    return best;
  }

  Vec Front() const { return points_.front(); }
  Vec Back() const { return points_.back(); }

 private:
  std::vector<Vec> points_;
  std::vector<double> lengths_;
};

double Gauss(double d, double sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

}  // namespace

std::vector<std::uint8_t> SmallIconPixels(std::span<const Point> penPath, Vec2 flight, int n, double cornerRadius) {
  const double side = n;
  // The numeral as the screen shows it (rows 1.2 times as tall as wide),
  // 70 % of the side high. Its base line and its stem are set on whole
  // pixels so that they stay sharp; the stroke is an eighth of the side, at
  // least two pixels.
  constexpr double kRowHeight = 1.2;
  const double stroke = std::max(2.0, std::round(side / 8 * 2) / 2);
  const double scale = 0.70 * side / (100 * kRowHeight);
  const double left = std::round(0.58 * side - 30 * scale - stroke / 2) + stroke / 2;
  const double base = std::round(0.5 * side + 50 * kRowHeight * scale - stroke / 2) + stroke / 2;
  const double top = base - 100 * kRowHeight * scale;
  std::vector<Vec> points;
  points.reserve(penPath.size());
  for (const Point p : penPath) points.push_back({left + p.x * scale, top + p.y * kRowHeight * scale});
  const Polyline figure(points);

  // The tail trails back from where the pen set down, against the writer's
  // flight, half the side long, thinner than the stroke and tapering.
  const Vec back = {-flight.x, -flight.y * kRowHeight};
  const Vec setDown = figure.Front();
  const Vec tailEnd = setDown + (0.50 * side / Length(back)) * back;
  const Polyline tail({setDown, tailEnd});
  const Vec nib = figure.Back();

  const double half = stroke / 2;
  const double sigma = 0.35 * stroke;
  constexpr int kSamples = 6;  // per pixel and axis
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      Linear sum{};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec p = {i + (sx + 0.5) / kSamples, j + (sy + 0.5) / kSamples};
          const Nearest onFigure = figure.NearestTo(p);
          const Nearest onTail = tail.NearestTo(p);
          const double toNib = Length(p - nib);
          const double fade = std::pow(1 - onTail.along, 1.6);
          Linear c{};
          if (toNib <= 0.6 * stroke) {
            c = kNib;
          } else if (onFigure.distance <= half) {
            c = onFigure.along < 0.25 ? Mix(kSetDown, kStroke, onFigure.along / 0.25)
                                      : Mix(kStroke, kNib, std::pow((onFigure.along - 0.25) / 0.75, 3.0));
          } else if (onTail.distance <= 0.6 * half * (1 - 0.8 * onTail.along)) {
            c = Mix(kSetDown, kTail, onTail.along);
            for (double& v : c) v *= fade;
          } else {
            const double glow =
                std::max({0.30 * Gauss(onFigure.distance - half, sigma), 0.25 * fade * Gauss(onTail.distance, sigma),
                          0.5 * Gauss(toNib - 0.6 * stroke, sigma)});
            for (std::size_t k = 0; k < 3; ++k) c[k] = kGlow[k] * glow;
          }
          for (std::size_t k = 0; k < 3; ++k) sum[k] += c[k];
        }
      }
      std::uint8_t* out =
          &rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)) * 4];
      for (std::size_t k = 0; k < 3; ++k) out[k] = FromLinear(sum[k] / (kSamples * kSamples));
      out[3] = static_cast<std::uint8_t>(std::lround(255.0 * CornerCoverage(i, j, n, cornerRadius)));
    }
  }
  return rgba;
}

}  // namespace newyear::icons
