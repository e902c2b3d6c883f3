#include "VectorIcon.h"

#include <cstdio>
#include <sstream>

#include "core/scene/Palette.h"
#include "core/sky/CometRendering.h"

namespace newyear::icons {

namespace {

constexpr double kRowHeight = 1.2;
constexpr int kSide = 240;
// Each written pixel shimmers a little below the top of its ramp: 15 - 0..9.
constexpr int kShimmerStep = 11;

// A written stroke: the width of the nib's marks across the path, the pen
// being one of three pixels side by side.
constexpr double kNibWidth = 2.4;
constexpr double kRingWidth = 3.2;  // the zeros' nib, 2 pixels either side along the heading

Rgb Mean(Rgb a, Rgb b) {
  return {static_cast<std::uint8_t>((a.red + b.red + 1) / 2), static_cast<std::uint8_t>((a.green + b.green + 1) / 2),
          static_cast<std::uint8_t>((a.blue + b.blue + 1) / 2)};
}

std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// A number in the picture's units, to a hundredth, without trailing zeros.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

}  // namespace

FrameShapes ShapesOf(const Scene& scene, const ColourTable& colours,
                     const std::function<std::span<const Point>(PointList)>& points) {
  FrameShapes shapes;
  for (std::int32_t k = 1; k <= scene.starCount; ++k) {
    const Star& star = scene.stars[k];
    const Rgb c = colours[star.color];
    if (c == Rgb{}) continue;
    shapes.stars.push_back({{star.x + 0.5, star.y + 0.5}, c});
  }
  // The comets have moved on since they were drawn: their heads were one
  // velocity back, their tails a further eight.
  const double tailLength = Extended(TailSteps().back().t).ToDouble();
  for (std::int32_t k = 1; k <= scene.cometCount; ++k) {
    const Body& comet = scene.comets[k];
    const double vx = Extended(comet.vx).ToDouble();
    const double vy = Extended(comet.vy).ToDouble();
    const Vec2 head = {Extended(comet.x).ToDouble() - vx + 0.5, Extended(comet.y).ToDouble() - vy + 0.5};
    // Its marks are yellow or red at random, brightest just behind the head.
    const Rgb bright = Mean(colours[kYellowRamp + 15], colours[kRedRamp + 15]);
    const Rgb faded = Mean(colours[kYellowRamp + 4], colours[kRedRamp + 4]);
    shapes.comets.push_back({head, {head.x - vx * tailLength, head.y - vy * tailLength}, bright, faded});
  }
  for (std::int32_t n = 1; n <= kWriterCount; ++n) {
    if (!scene.finished[n]) continue;
    const WriterFigure written = FigureOf(scene, n);
    Stroke stroke;
    stroke.colour = colours[(WriterRowOf(n).lettering ? kGreyRamp : kGreenRamp) + kShimmerStep];
    const Figure& f = written.figure;
    if (f.kind == FigureKind::kEllipse) {
      stroke.ellipse = true;
      stroke.centre = {f.centreX + 0.5, f.centreY + 0.5};
      stroke.radii = {f.halfWidth + 1.0, static_cast<double>(f.halfHeight)};
      stroke.width = kRingWidth;
    } else {
      for (const Point p : points(f.list)) stroke.points.push_back({p.x + f.offsetX + 0.5, p.y + f.offsetY + 0.5});
      stroke.width = kNibWidth;
    }
    shapes.strokes.push_back(std::move(stroke));
  }
  return shapes;
}

std::string IconSvg(const FrameShapes& shapes, int left, double radius) {
  const auto X = [left](double x) { return Num(x - left); };
  const auto Y = [](double y) { return Num(y * kRowHeight); };
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kSide << ' ' << kSide
      << "\" width=\"256\" height=\"256\">\n"
      << "<title>С новым годом</title>\n"
      << "<defs>\n<clipPath id=\"corners\"><rect width=\"" << kSide << "\" height=\"" << kSide << "\" rx=\""
      << Num(radius * kSide) << "\"/></clipPath>\n";
  for (std::size_t k = 0; k < shapes.comets.size(); ++k) {
    const Streak& c = shapes.comets[k];
    svg << "<linearGradient id=\"comet" << k + 1 << "\" gradientUnits=\"userSpaceOnUse\" x1=\"" << X(c.head.x)
        << "\" y1=\"" << Y(c.head.y) << "\" x2=\"" << X(c.end.x) << "\" y2=\"" << Y(c.end.y) << "\">"
        << "<stop offset=\"0\" stop-color=\"" << Hex(c.headColour) << "\"/>"
        << "<stop offset=\"1\" stop-color=\"" << Hex(c.endColour) << "\" stop-opacity=\"0.5\"/></linearGradient>\n";
  }
  svg << "</defs>\n"
      << "<rect width=\"" << kSide << "\" height=\"" << kSide << "\" rx=\"" << Num(radius * kSide)
      << "\" fill=\"#000\"/>\n"
      << "<g clip-path=\"url(#corners)\">\n";
  // Stars: dots of a pixel's area.
  svg << "<g>";
  for (const Dot& s : shapes.stars) {
    if (s.at.x < left || s.at.x > left + kSide) continue;
    svg << "<circle cx=\"" << X(s.at.x) << "\" cy=\"" << Y(s.at.y) << "\" r=\"0.62\" fill=\"" << Hex(s.colour)
        << "\"/>";
  }
  svg << "</g>\n";
  // Written strokes, each over a faint wider glow of its colour.
  svg << "<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const bool glow : {true, false}) {
    for (const Stroke& s : shapes.strokes) {
      const std::string paint = " stroke=\"" + Hex(s.colour) + "\" stroke-width=\"" +
                                Num(s.width * (glow ? 2.6 : 1.0)) + "\"" + (glow ? " stroke-opacity=\"0.25\"" : "");
      if (s.ellipse) {
        svg << "<ellipse cx=\"" << X(s.centre.x) << "\" cy=\"" << Y(s.centre.y) << "\" rx=\"" << Num(s.radii.x)
            << "\" ry=\"" << Num(s.radii.y * kRowHeight) << "\"" << paint << "/>\n";
      } else {
        svg << "<path d=\"M";
        for (std::size_t k = 0; k < s.points.size(); ++k) {
          svg << (k == 0 ? "" : " ") << X(s.points[k].x) << ' ' << Y(s.points[k].y);
        }
        svg << "\"" << paint << "/>\n";
      }
    }
  }
  svg << "</g>\n";
  // Comets over everything, as the show draws them after the text.
  for (std::size_t k = 0; k < shapes.comets.size(); ++k) {
    const Streak& c = shapes.comets[k];
    svg << "<path d=\"M" << X(c.head.x) << ' ' << Y(c.head.y) << "L" << X(c.end.x) << ' ' << Y(c.end.y)
        << "\" stroke=\"url(#comet" << k + 1 << ")\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

}  // namespace newyear::icons
