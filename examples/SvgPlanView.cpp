#include "SvgPlanView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/PolyShape.h"

void SvgPlanView::AddLine(const PolyLine& line, const std::string& colour, bool dashed) {
  if (line.NumPts() == 0) return;
  Line added{{}, line.IsClosed(), colour, dashed};
  for (int i = 0; i < line.NumPts(); ++i) added.points.push_back(line.Pt(i).p);
  m_lines.push_back(std::move(added));
}

void SvgPlanView::AddPoint(const Point3& p, const std::string& colour) { m_dots.push_back({p, colour}); }

bool SvgPlanView::Write(const std::string& path, std::string* error) const {
  // The plan box of everything drawn. Margin, stroke and dot sizes follow its larger side (1 for a
  // drawing of one point or of nothing).
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto grow = [&](const Point3& p) {
    x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
    y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
  };
  for (const Line& line : m_lines) std::for_each(line.points.begin(), line.points.end(), grow);
  for (const Dot& dot : m_dots) grow(dot.p);
  if (x0 > x1) x0 = y0 = x1 = y1 = 0;
  double extent = std::max(x1 - x0, y1 - y0);
  if (!(extent > 0)) extent = 1;
  const double margin = 0.05 * extent, stroke = extent / 300, radius = extent / 150;
  const double width = x1 - x0 + 2 * margin, height = y1 - y0 + 2 * margin;

  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // SVG's y grows downwards: every y is written negated (0 - y, so no "-0"), and the view box starts at
  // -(y1 + margin).
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"%.0f\" "
               "viewBox=\"%g %g %g %g\">\n",
               std::clamp(800 * height / width, 80.0, 8000.0), x0 - margin, -(y1 + margin), width, height);
  std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"white\"/>\n", x0 - margin,
               -(y1 + margin), width, height);
  for (const Line& line : m_lines) {
    std::fprintf(out, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"%g\"", line.colour.c_str(), stroke);
    if (line.dashed) std::fprintf(out, " stroke-dasharray=\"%g %g\"", 4 * stroke, 3 * stroke);
    std::fprintf(out, " d=\"");
    for (size_t i = 0; i < line.points.size(); ++i)
      std::fprintf(out, "%s%g %g", i == 0 ? "M" : " L", line.points[i].x, 0.0 - line.points[i].y);
    std::fprintf(out, "%s\"/>\n", line.closed ? " Z" : "");
  }
  for (const Dot& dot : m_dots)
    std::fprintf(out, "<circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n", dot.p.x, 0.0 - dot.p.y, radius,
                 dot.colour.c_str());
  std::fprintf(out, "</svg>\n");
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    if (error != nullptr) *error = path + ": write failed";
    return false;
  }
  return true;
}
