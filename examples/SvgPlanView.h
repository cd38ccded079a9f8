// SvgPlanView: a plan view (x to the right, y up, z dropped) of poly-lines and labelled points, with a
// legend below the drawing, written as a small SVG file that any browser opens. Each line becomes one
// <path>, each point a small circle with its label beside it; the view box fits everything added with
// a margin. Only what the examples need: no layers, no styling beyond colour and stroke.
#pragma once

#include <string>
#include <vector>

#include "host/Point3.h"

class PolyLine;

class SvgPlanView {
 public:
  enum class Stroke { Solid, Dashed, Dotted };

  // Adds line (a closed one joins its last point to its first) drawn in colour (any SVG colour). A line
  // without points adds nothing.
  void AddLine(const PolyLine& line, const std::string& colour, Stroke stroke = Stroke::Solid);
  void AddLine(const std::vector<Point3>& points, bool closed, const std::string& colour, Stroke stroke);
  // Adds a point drawn as a small filled circle, label (may be empty) written beside it.
  void AddPoint(const Point3& p, const std::string& colour, const std::string& label);
  // Adds a legend entry: a short line drawn as the lines of colour and stroke are, then text. A point
  // entry shows a dot instead.
  void AddLegend(const std::string& colour, Stroke stroke, const std::string& text);
  void AddPointLegend(const std::string& colour, const std::string& text);

  // Writes the view to path; false, with error set, when the file cannot be written.
  bool Write(const std::string& path, std::string* error) const;

 private:
  struct Line {
    std::vector<Point3> points;
    bool closed;
    std::string colour;
    Stroke stroke;
  };
  struct Dot {
    Point3 p;
    std::string colour;
    std::string label;
  };
  struct Entry {
    std::string colour;
    Stroke stroke;
    bool dot;
    std::string text;
  };

  std::vector<Line> m_lines;
  std::vector<Dot> m_dots;
  std::vector<Entry> m_legend;
};
