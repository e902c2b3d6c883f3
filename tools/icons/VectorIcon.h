// The icon's frame as a vector drawing, for the scalable icon: what the
// frame's pixels show, drawn as the shapes that made them, so that it stays
// smooth at every size and in every renderer.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "IconPixels.h"
#include "core/scene/Scene.h"
#include "core/writing/WriterTable.h"
#include "export/IndexedImage.h"

namespace newyear::icons {

// In frame pixels, x 0..320, y 0..200 (a pixel's centre at +0.5).
struct Dot {
  Vec2 at;
  Rgb colour;
};

// A comet: its tail runs from the head back to `end`, fading.
struct Streak {
  Vec2 head;
  Vec2 end;
  Rgb headColour;
  Rgb endColour;
};

// A written figure: an ellipse, or a polyline through `points`.
struct Stroke {
  bool ellipse = false;
  Vec2 centre{};
  Vec2 radii{};
  std::vector<Vec2> points;
  double width = 0;  // in frame pixels
  Rgb colour;
};

struct FrameShapes {
  std::vector<Dot> stars;
  std::vector<Streak> comets;
  std::vector<Stroke> strokes;
};

// The shapes of the frame just presented from `scene`. `points` gives the
// point list a figure follows.
FrameShapes ShapesOf(const Scene& scene, const ColourTable& colours,
                     const std::function<std::span<const Point>(PointList)>& points);

// The SVG of columns left..left+240 of the shapes at the screen's 4:3 shape,
// a 240 x 240 picture, inside a square with corners rounded by radius * side.
std::string IconSvg(const FrameShapes& shapes, int left, double radius);

}  // namespace newyear::icons
