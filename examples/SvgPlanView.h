// SvgPlanView: a plan view (x to the right, y up, z dropped) of poly-lines and points, written as a
// small SVG file that any browser opens. Each line becomes one <path>, each point a small circle; the
// view box fits everything added with a margin. Only what the examples need: no text, no layers.
#pragma once

#include <string>
#include <vector>

#include "host/Point3.h"

class PolyLine;

class SvgPlanView {
 public:
  // Adds line (a closed one joins its last point to its first) drawn in colour (any SVG colour),
  // dashed or solid. A line without points adds nothing.
  void AddLine(const PolyLine& line, const std::string& colour, bool dashed = false);
  // Adds a point drawn as a small filled circle.
  void AddPoint(const Point3& p, const std::string& colour);

  // Writes the view to path; false, with error set, when the file cannot be written.
  bool Write(const std::string& path, std::string* error) const;

 private:
  struct Line {
    std::vector<Point3> points;
    bool closed;
    std::string colour;
    bool dashed;
  };
  struct Dot {
    Point3 p;
    std::string colour;
  };

  std::vector<Line> m_lines;
  std::vector<Dot> m_dots;
};
