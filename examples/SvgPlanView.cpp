/*
 * Collects lines, dots and legend entries through the Add calls, then turns them into SVG text in
 * one pass. Write first measures everything drawn, derives all sizes from that box, and emits
 * background, lines, dots and legend in that order. SVG paints in document order, so dots cover
 * lines, and within each kind later additions cover earlier ones. Write leaves the lists
 * unchanged, so more can be added and the view written again.
 */
#include "SvgPlanView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/PolyShape.h"

namespace {

// text with the characters XML gives a meaning escaped.
std::string Escaped(const std::string& text) {
  // A single pass over the input keeps the ampersand of an entity just written from being escaped
  // again. Quotes pass through, so the result suits element text, not attribute values.
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The stroke attributes of a line of the given width.
std::string StrokeAttributes(const std::string& colour, SvgPlanView::Stroke stroke, double width) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "fill=\"none\" stroke=\"%s\" stroke-width=\"%g\"", colour.c_str(),
                stroke == SvgPlanView::Stroke::Dotted ? width / 2 : width);
  std::string out = buffer;
  if (stroke == SvgPlanView::Stroke::Dashed)
    std::snprintf(buffer, sizeof buffer, " stroke-dasharray=\"%g %g\"", 4 * width, 3 * width);
  else if (stroke == SvgPlanView::Stroke::Dotted)
    std::snprintf(buffer, sizeof buffer, " stroke-dasharray=\"%g %g\"", width, 2 * width);
  else
    buffer[0] = '\0';
  return out + buffer;
}

}  // namespace

void SvgPlanView::AddLine(const PolyLine& line, const std::string& colour, Stroke stroke) {
  std::vector<Point3> points;
  for (int i = 0; i < line.NumPts(); ++i) points.push_back(line.Pt(i).p);
  AddLine(points, line.IsClosed(), colour, stroke);
}

void SvgPlanView::AddLine(const std::vector<Point3>& points, bool closed, const std::string& colour,
                          Stroke stroke) {
  // Write relies on at least one point per line: without one the path data would lack its opening
  // M.
  if (!points.empty()) m_lines.push_back({points, closed, colour, stroke});
}

void SvgPlanView::AddPoint(const Point3& p, const std::string& colour, const std::string& label) {
  m_dots.push_back({p, colour, label});
}

void SvgPlanView::AddLegend(const std::string& colour, Stroke stroke, const std::string& text) {
  m_legend.push_back({colour, stroke, false, text});
}

void SvgPlanView::AddPointLegend(const std::string& colour, const std::string& text) {
  // The stroke is only a filler here, since Write draws a dot entry as a circle and doesn't read
  // it.
  m_legend.push_back({colour, Stroke::Solid, true, text});
}

bool SvgPlanView::Write(const std::string& path, std::string* error) const {
  // The plan box of everything drawn. Margin, stroke, dot and text sizes follow its larger side (1 for
  // a drawing of one point or of nothing); the legend's rows lie below the box.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  auto grow = [&](const Point3& p) {
    x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
    y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
  };
  for (const Line& line : m_lines) std::for_each(line.points.begin(), line.points.end(), grow);
  for (const Dot& dot : m_dots) grow(dot.p);
  // The bounds are still inverted only if no point was measured; the box then collapses to the
  // origin.
  if (x0 > x1) x0 = y0 = x1 = y1 = 0;
  double extent = std::max(x1 - x0, y1 - y0);
  if (!(extent > 0)) extent = 1;
  const double margin = 0.05 * extent, stroke = extent / 300, radius = extent / 150;
  const double text = extent / 45, row = 1.6 * text;
  const double legendHeight = m_legend.empty() ? 0 : row * double(m_legend.size()) + margin;
  // For a 90 by 45 drawing with two legend entries, margin is 4.5, text 2 and row 3.2, so
  // legendHeight is 10.9, width 99 and height 64.9.
  const double width = x1 - x0 + 2 * margin, height = y1 - y0 + 2 * margin + legendHeight;

  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // SVG's y grows downwards: every y is written negated (0 - y, so no "-0"), and the view box starts at
  // -(y1 + margin).
  const double top = -(y1 + margin);
  // The pixel height follows the view box's proportions at 800 pixels wide, 524 for 99 by 64.9;
  // the clamp keeps very flat or tall drawings to a usable size.
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"%.0f\" "
               "viewBox=\"%g %g %g %g\" font-family=\"sans-serif\" font-size=\"%g\">\n",
               std::clamp(800 * height / width, 80.0, 8000.0), x0 - margin, top, width, height, text);
  std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"white\"/>\n", x0 - margin, top,
               width, height);
  for (const Line& line : m_lines) {
    std::fprintf(out, "<path %s d=\"", StrokeAttributes(line.colour, line.stroke, stroke).c_str());
    for (size_t i = 0; i < line.points.size(); ++i)
      std::fprintf(out, "%s%g %g", i == 0 ? "M" : " L", line.points[i].x, 0.0 - line.points[i].y);
    std::fprintf(out, "%s\"/>\n", line.closed ? " Z" : "");
  }
  for (const Dot& dot : m_dots) {
    std::fprintf(out, "<circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n", dot.p.x, 0.0 - dot.p.y, radius,
                 dot.colour.c_str());
    if (!dot.label.empty())
      std::fprintf(out, "<text x=\"%g\" y=\"%g\">%s</text>\n", dot.p.x + 2 * radius,
                   0.0 - dot.p.y - 2 * radius, Escaped(dot.label).c_str());
  }
  // The plan box with its margin ends at margin - y0 in SVG's y, and the first text baseline lies
  // one row below that.
  double y = -(y0 - margin) + row;
  for (const Entry& entry : m_legend) {
    // Text hangs on its baseline, so the sample is raised by a third of the text size to run
    // through the letters' middle.
    const double sampleX = x0, sampleEnd = x0 + 3 * text, middle = y - text / 3;
    if (entry.dot)
      std::fprintf(out, "<circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n", (sampleX + sampleEnd) / 2,
                   middle, radius, entry.colour.c_str());
    else
      std::fprintf(out, "<path %s d=\"M%g %g L%g %g\"/>\n",
                   StrokeAttributes(entry.colour, entry.stroke, stroke).c_str(), sampleX, middle, sampleEnd,
                   middle);
    std::fprintf(out, "<text x=\"%g\" y=\"%g\">%s</text>\n", sampleEnd + text, y,
                 Escaped(entry.text).c_str());
    y += row;
  }
  std::fprintf(out, "</svg>\n");
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    if (error != nullptr) *error = path + ": write failed";
    return false;
  }
  return true;
}
