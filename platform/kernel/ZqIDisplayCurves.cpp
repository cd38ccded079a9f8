// ZqI::CreateSurfaceDisplayCurves: iso-lines of a sheet clipped to its face in (u, v) and its trim
// boundaries. The loops are sampled into uv polygons; each iso-line is cut where it crosses them and
// the pieces inside (even-odd: the outer loop and its holes alike) are evaluated on the surface.
#include "kernel/ZqIDisplayCurves.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "geom/TqGePoint2d.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"

namespace {

constexpr int kMaxCount = 1000;
// Samples of a trim edge: by its control vertices, within these bounds.
constexpr int kMinEdgeIntervals = 16;
constexpr int kMaxEdgeIntervals = 512;

struct Box {
  double u0, u1, v0, v1;
  TqGePoint2d Clamp(double u, double v) const {
    return TqGePoint2d(std::clamp(u, u0, u1), std::clamp(v, v0, v1));
  }
};

using Polygon = std::vector<TqGePoint2d>;

// The parameters along an iso-line (u = c for axis 0, v = c for axis 1) where it crosses the polygons'
// sides, ascending. A side counts when c lies in its half-open range, so a corner on the line counts once.
std::vector<double> Crossings(const std::vector<Polygon>& polygons, int axis, double c) {
  std::vector<double> along;
  for (const Polygon& poly : polygons) {
    for (size_t k = 0; k + 1 < poly.size(); ++k) {
      const TqGePoint2d& p = poly[k];
      const TqGePoint2d& q = poly[k + 1];
      const double a = axis == 0 ? p.x : p.y, b = axis == 0 ? q.x : q.y;
      if (!((a <= c && c < b) || (b <= c && c < a))) continue;
      const double s = (c - a) / (b - a);
      along.push_back(axis == 0 ? p.y + s * (q.y - p.y) : p.x + s * (q.x - p.x));
    }
  }
  std::sort(along.begin(), along.end());
  return along;
}

// A poly-line of the surface through the uv points (clamped into the box); null without memory.
TqGePolyline3d* Lift(const ZqSurface& surface, const Box& box, const std::vector<TqGePoint2d>& uv) {
  auto* line = new (std::nothrow) TqGePolyline3d();
  if (line == nullptr) return nullptr;
  for (const TqGePoint2d& q : uv) {
    const TqGePoint2d c = box.Clamp(q.x, q.y);
    TqGePoint3d p;
    if (surface.Evaluate(c.x, c.y, p) == ZqI::eOk) line->appendFitPoint(p);
  }
  return line;
}

void Append(Tab<TqGePolyline3d*>& curves, TqGePolyline3d* line) {
  if (line == nullptr) return;
  if (line->numFitPoints() < 2 || curves.Append(1, &line) < 0) delete line;
}

// The inside pieces of the iso-lines of one direction: count lines strictly inside the box, each piece
// sampled with points in proportion to its share of the range (density per of the whole range).
void IsoLines(const ZqSurface& surface, const Box& box, const std::vector<Polygon>& polygons, int axis,
              int count, int density, Tab<TqGePolyline3d*>& curves) {
  const double lo = axis == 0 ? box.u0 : box.v0, hi = axis == 0 ? box.u1 : box.v1;
  const double alongLo = axis == 0 ? box.v0 : box.u0, alongHi = axis == 0 ? box.v1 : box.u1;
  const double range = alongHi - alongLo;
  for (int i = 1; i <= count; ++i) {
    const double c = lo + (hi - lo) * i / (count + 1);
    const std::vector<double> along = Crossings(polygons, axis, c);
    for (size_t k = 0; k + 1 < along.size(); k += 2) {
      const double a = along[k], b = along[k + 1];
      if (!(b > a)) continue;
      const int steps =
          std::max(1, static_cast<int>(std::ceil(density * (range > 0 ? (b - a) / range : 1.0))));
      std::vector<TqGePoint2d> uv;
      uv.reserve(static_cast<size_t>(steps) + 1);
      for (int s = 0; s <= steps; ++s) {
        const double t = s == steps ? b : a + (b - a) * s / steps;
        uv.push_back(axis == 0 ? TqGePoint2d(c, t) : TqGePoint2d(t, c));
      }
      Append(curves, Lift(surface, box, uv));
    }
  }
}

}  // namespace

ZqI::errCode ZqI::CreateSurfaceDisplayCurves(const ZqSurface* surface, int vCount, int uCount,
                                             Tab<TqGePolyline3d*>& curves) {
  if (surface == nullptr || !surface->IsValid()) return eBadInput;
  Box box{};
  surface->ParameterRange(box.u0, box.u1, box.v0, box.v1);
  uCount = std::clamp(uCount, 0, kMaxCount);
  vCount = std::clamp(vCount, 0, kMaxCount);

  // The loops as uv polygons, one polygon per loop and one sampled run per edge for the boundaries.
  std::vector<Polygon> polygons;
  std::vector<std::vector<TqGePoint2d>> edges;
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(surface);
  const ZqFace* face = sheet != nullptr ? sheet->GetFaceByIndex(0) : nullptr;
  if (face != nullptr) {
    for (int l = 0; l < face->NumberOfLoops(); ++l) {
      const ZqLoop* loop = face->GetLoopByIndex(l);
      if (loop == nullptr) continue;
      Polygon polygon;
      for (int e = 0; e < loop->NumberOfEdges(); ++e) {
        const ZqEdge* edge = loop->GetEdgeByIndex(e);
        if (edge == nullptr) continue;
        const int intervals = std::clamp(8 * static_cast<int>(edge->ControlVertices().size()),
                                         kMinEdgeIntervals, kMaxEdgeIntervals);
        std::vector<TqGePoint2d> run = edge->Sample(intervals);
        if (run.empty()) continue;
        polygon.insert(polygon.end(), run.begin(), run.end());
        edges.push_back(std::move(run));
      }
      if (!polygon.empty()) {
        polygon.push_back(polygon.front());
        polygons.push_back(std::move(polygon));
      }
    }
  }
  if (polygons.empty()) {
    const Polygon whole = {
        {box.u0, box.v0}, {box.u1, box.v0}, {box.u1, box.v1}, {box.u0, box.v1}, {box.u0, box.v0}};
    polygons.push_back(whole);
    for (size_t k = 0; k + 1 < whole.size(); ++k) edges.push_back({whole[k], whole[k + 1]});
  }

  const int densityU = 5 * std::max(1, surface->DisplayCountU());
  const int densityV = 5 * std::max(1, surface->DisplayCountV());
  IsoLines(*surface, box, polygons, 0, uCount, densityV, curves);
  IsoLines(*surface, box, polygons, 1, vCount, densityU, curves);
  for (const std::vector<TqGePoint2d>& run : edges) {
    // A straight run (a natural edge) gets the density of the direction it follows.
    if (run.size() == 2) {
      const bool alongV = run[0].x == run[1].x;
      const int steps = alongV ? densityV : densityU;
      std::vector<TqGePoint2d> uv;
      for (int s = 0; s <= steps; ++s) {
        uv.emplace_back(run[0].x + (run[1].x - run[0].x) * s / steps,
                        run[0].y + (run[1].y - run[0].y) * s / steps);
      }
      Append(curves, Lift(*surface, box, uv));
      continue;
    }
    Append(curves, Lift(*surface, box, run));
  }
  return eOk;
}
