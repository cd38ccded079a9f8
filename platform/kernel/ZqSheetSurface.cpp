// ZqSheetSurface and its topology: edges as saved 2-D NURBS data, loop closure checks, the natural
// boundary, the OCCT face built on demand for meshing, and the sheet's persistence (base surface body,
// then the loops).
#include "kernel/ZqSheetSurface.h"

#include <algorithm>
#include <cmath>

#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSheetFaceOcct.h"
#include "kernel/ZqSurfaceOcct.h"

// Keeps a sheet's trimming as loops of 2-D edges over its base surface and turns that data into
// OCCT curves and a face when they are needed. RecordOf flattens an edge into a curve record,
// which CurveOf turns into the curve used for end points, sampling, loop checks and the trimmed
// face. AddLoop and LoadBody accept a loop only after UsableLoop has passed it, while
// ResetToNaturalLoop makes its own rectangle. Changes to the loops or surface made here end in
// GeometryChanged, which drops the cached face so that ZqSheetAccess::Face builds it again on the
// next request.
struct ZqSheetCache {
  TopoDS_Face face;
  // Kept apart from the face because a null face is also a valid cached result: true with a null
  // face means the build was tried and failed.
  bool built = false;
};

namespace {

const ZqKindRegistration kRegSheet(ZqKind::kSheetSurface, []() -> ZqObject* { return new ZqSheetSurface(); });

// Poles go in as four numbers each, x, y, z and w, the layout EdgeOf reads back. One weight other
// than exactly 1.0 makes the record rational, so weights 1, 0.5, 1 do and 1, 1, 1 do not.
ZqCurveRecord RecordOf(const ZqEdge& e) {
  ZqCurveRecord rec;
  rec.degree = e.Degree();
  rec.periodic = e.IsPeriodic();
  for (const ZqControlVertex& cv : e.ControlVertices()) {
    rec.poles.insert(rec.poles.end(), {cv.x, cv.y, cv.z, cv.w});
    if (cv.w != 1.0) rec.rational = true;
  }
  rec.knots = e.Knots();
  return rec;
}

// Inverse of RecordOf. The rational flag is not carried over, since RecordOf derives it again from
// the weights.
ZqEdge EdgeOf(const ZqCurveRecord& rec, bool natural) {
  std::vector<ZqControlVertex> cvs;
  // The k + 3 test drops an incomplete last group: 10 numbers give two poles and the last two are
  // ignored.
  for (size_t k = 0; k + 3 < rec.poles.size(); k += 4)
    cvs.emplace_back(rec.poles[k], rec.poles[k + 1], rec.poles[k + 2], rec.poles[k + 3]);
  return ZqEdge(rec.degree, rec.periodic, std::move(cvs), rec.knots, natural);
}

// The edge's curve for geometry and topology, its knots mapped onto [0, 1]: here only where an edge
// runs matters, not how it is parametrised, and OCCT's 3-D curve builder fails or crashes on parameter
// ranges far from 1 (a hole edge on [-1e200, 1e200] crashed it while the trim wire was built). Knots
// the mapping merges make a curve with too high a multiplicity, which is refused as invalid.
Handle(Geom2d_BSplineCurve) CurveOf(const ZqEdge& e) {
  ZqCurveRecord rec = RecordOf(e);
  if (!rec.knots.empty()) {
    // Halves first, so that the span of the widest finite range does not overflow.
    const double a = rec.knots.front() / 2, span = rec.knots.back() / 2 - a;
    // Knots 2, 2, 6, 6 give a = 1 and span = 2, so 6 becomes (3 - 1) / 2 = 1 and 2 becomes 0. With
    // a span of zero or less the knots stay as they are, which avoids a division by zero.
    if (span > 0.0)
      for (double& k : rec.knots) k = (k / 2 - a) / span;
  }
  // An OCCT exception comes back as a null handle, so callers test IsNull instead of catching.
  return ZqOcct::FenceValue(Handle(Geom2d_BSplineCurve)(),
                            [&] { return ZqOcct::Curve2dFromRecord(rec, nullptr); });
}

// Straight natural edge from (u0, v0) to (u1, v1): degree 1 with two poles needs 2 + 1 + 1 = 4
// knots, and the doubled end knots make it start and end on its poles.
ZqEdge Line(double u0, double v0, double u1, double v1) {
  return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0.0), ZqControlVertex(u1, v1, 0.0)}, {0.0, 0.0, 1.0, 1.0},
                true);
}

// Longer side of the parameter box, which scales the tolerances of UsableLoop. The 1e-12 floor
// keeps it above zero for a collapsed box.
double BoxSize(const ZqSurface& s) {
  double u0, u1, v0, v1;
  s.ParameterRange(u0, u1, v0, v1);
  return std::max({1e-12, u1 - u0, v1 - v0});
}

// A curve that cannot be built stays in the list as null; ZqLoopWithinBox then rejects the loop,
// although the area sum merely skips it.
std::vector<Handle(Geom2d_Curve)> CurvesOf(const ZqLoop& loop) {
  std::vector<Handle(Geom2d_Curve)> curves;
  for (int k = 0; k < loop.NumberOfEdges(); ++k) curves.push_back(CurveOf(*loop.GetEdgeByIndex(k)));
  return curves;
}

// Whether a loop can bound part of the sheet on base: closed, enclosing area in uv (a loop that folds
// back on itself or shrinks to a point bounds nothing and makes a face the mesher cannot handle), and
// inside the base surface's parameter box within a small tolerance (outside it the face would be
// surface that does not exist, which the mesher may refine without end).
bool UsableLoop(const ZqLoop& loop, const ZqSurface& base) {
  // For a 10 by 4 box the size is 10: gaps up to 1.001e-6 count as closed, the area must exceed
  // 1e-10, and the loop may overstep the box by about 1e-5.
  const double size = BoxSize(base);
  if (!loop.IsClosedLoop(1e-7 * size + 1e-9)) return false;
  double u0, u1, v0, v1;
  base.ParameterRange(u0, u1, v0, v1);
  const std::vector<Handle(Geom2d_Curve)> curves = CurvesOf(loop);
  return ZqOcct::FenceValue(false, [&] {
    // The sign of the area is dropped because either direction is accepted; the wire is turned to
    // suit its role when the face is built.
    return std::fabs(ZqLoopSignedArea(curves)) > 1e-12 * size * size &&
           ZqLoopWithinBox(curves, u0, u1, v0, v1, 1e-6 * size + 1e-9);
  });
}

}  // namespace

// --- ZqEdge -------------------------------------------------------------------------------------------

ZqEdge::ZqEdge(int degree, bool periodic, std::vector<ZqControlVertex> cvs, std::vector<double> knots,
               bool natural)
    : m_degree(degree),
      m_periodic(periodic),
      m_natural(natural),
      m_cvs(std::move(cvs)),
      m_knots(std::move(knots)) {}

// The record check alone is not enough, as mapping the knots can still make the curve fail. The
// curve is built anew on each call, so this is not a cheap test.
bool ZqEdge::IsValid() const { return ZqCheckCurveRecord(RecordOf(*this)) && !CurveOf(*this).IsNull(); }

ZqI::errCode ZqEdge::NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                                    int& numKnots, TqArray<double>& knots) const {
  // Leaves before any output is written, so the caller's variables keep their values when the edge
  // is invalid.
  if (!IsValid()) return ZqI::eNoResult;
  const ZqCurveRecord rec = RecordOf(*this);
  order = m_degree + 1;
  rational = rec.rational ? 1 : 0;
  numCV = static_cast<int>(m_cvs.size());
  numKnots = static_cast<int>(m_knots.size());
  cvs = TqArray<ZqControlVertex>();
  knots = TqArray<double>();
  for (const ZqControlVertex& cv : m_cvs) cvs.append(cv);
  for (double k : m_knots) knots.append(k);
  return ZqI::eOk;
}

// An invalid edge gives a default point that looks like a real one, so check IsValid first, as
// IsClosedLoop does.
TqGePoint2d ZqEdge::StartPoint() const {
  Handle(Geom2d_BSplineCurve) c = CurveOf(*this);
  if (c.IsNull()) return TqGePoint2d();
  return ZqOcct::FenceValue(TqGePoint2d(), [&] { return ZqOcct::ToGe(c->StartPoint()); });
}

TqGePoint2d ZqEdge::EndPoint() const {
  Handle(Geom2d_BSplineCurve) c = CurveOf(*this);
  if (c.IsNull()) return TqGePoint2d();
  return ZqOcct::FenceValue(TqGePoint2d(), [&] { return ZqOcct::ToGe(c->EndPoint()); });
}

std::vector<TqGePoint2d> ZqEdge::Sample(int intervals) const {
  std::vector<TqGePoint2d> points;
  Handle(Geom2d_BSplineCurve) c = intervals >= 1 ? CurveOf(*this) : Handle(Geom2d_BSplineCurve)();
  if (c.IsNull()) return points;
  const ZqI::errCode code = ZqOcct::Fence([&] {
    const double a = c->FirstParameter(), b = c->LastParameter();
    points.reserve(static_cast<size_t>(intervals) + 1);
    for (int k = 0; k <= intervals; ++k) {
      // The last point uses b itself, so rounding cannot make it miss the end. Four intervals on
      // [0, 1] give five points, at 0, 0.25, 0.5, 0.75 and 1.
      const double t = k == intervals ? b : a + (b - a) * k / intervals;
      points.push_back(ZqOcct::ToGe(c->Value(t)));
    }
    return ZqI::eOk;
  });
  // Points gathered before a failure are dropped, so the result is either complete or empty.
  if (code != ZqI::eOk) points.clear();
  return points;
}

// --- ZqLoop, ZqFace -------------------------------------------------------------------------------------

const ZqEdge* ZqLoop::GetEdgeByIndex(int i) const {
  return i >= 0 && i < NumberOfEdges() ? &m_edges[static_cast<size_t>(i)] : nullptr;
}

bool ZqLoop::IsClosedLoop(double tol) const {
  if (m_edges.empty()) return false;
  for (const ZqEdge& e : m_edges)
    if (!e.IsValid()) return false;
  for (size_t k = 0; k < m_edges.size(); ++k) {
    const TqGePoint2d end = m_edges[k].EndPoint();
    // The modulo joins the last edge to the first: with four edges, k = 3 is compared with edge 0.
    // A single edge is compared with its own start.
    const TqGePoint2d next = m_edges[(k + 1) % m_edges.size()].StartPoint();
    if (end.distanceTo(next) > tol) return false;
  }
  return true;
}

const ZqLoop* ZqFace::GetLoopByIndex(int i) const {
  return i >= 0 && i < NumberOfLoops() ? &m_loops[static_cast<size_t>(i)] : nullptr;
}

// --- ZqSheetSurface ---------------------------------------------------------------------------------------

ZqSheetSurface::ZqSheetSurface() : m_cache(new ZqSheetCache()) {}

// A sheet passed as a plain surface is recognised by its kind and keeps its trim loops; another
// surface starts with its natural boundary.
ZqSheetSurface::ZqSheetSurface(const ZqSurface& base) : ZqSurface(base), m_cache(new ZqSheetCache()) {
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&base);
  if (sheet != nullptr)
    m_face = sheet->m_face;
  else
    ResetToNaturalLoop();
}

// The copy gets an empty cache of its own, so changing one sheet cannot drop or replace the face
// of the other.
ZqSheetSurface::ZqSheetSurface(const ZqSheetSurface& o)
    : ZqSurface(o), m_face(o.m_face), m_cache(new ZqSheetCache()) {}

ZqSheetSurface::~ZqSheetSurface() = default;

ZqSheetSurface* ZqSheetSurface::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kSheetSurface ? static_cast<ZqSheetSurface*>(object)
                                                                      : nullptr;
}

const ZqSheetSurface* ZqSheetSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kSheetSurface
             ? static_cast<const ZqSheetSurface*>(object)
             : nullptr;
}

ZqObject* ZqSheetSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqSheetSurface(*this); });
}

const ZqFace* ZqSheetSurface::GetFaceByIndex(int i) const { return i == 0 && IsValid() ? &m_face : nullptr; }

// The four edges run counter-clockwise, each starting where the previous one ends: a [0, 2] x [0,
// 1] range gives (0, 0), (2, 0), (2, 1), (0, 1) and back. An invalid surface is left without
// loops.
void ZqSheetSurface::ResetToNaturalLoop() {
  m_face.m_loops.clear();
  if (IsValid()) {
    double u0, u1, v0, v1;
    ParameterRange(u0, u1, v0, v1);
    m_face.m_loops.emplace_back(0,
                                std::vector<ZqEdge>{Line(u0, v0, u1, v0), Line(u1, v0, u1, v1),
                                                    Line(u1, v1, u0, v1), Line(u0, v1, u0, v0)},
                                true);
  }
  GeometryChanged();
}

ZqI::errCode ZqSheetSurface::AddLoop(const ZqLoop& loop) {
  if (!IsValid()) return ZqI::eNoResult;
  if (loop.LoopType() != 0 && loop.LoopType() != 1) return ZqI::eBadInput;
  // The checks come before the first change, so a refused loop leaves the sheet as it was.
  if (!UsableLoop(loop, *this)) return ZqI::eBadInput;
  std::vector<ZqLoop>& loops = m_face.m_loops;
  if (loop.LoopType() == 0) {
    // A new outer loop replaces the old one, natural or not, and the holes stay. It goes in at the
    // front, ahead of them.
    loops.erase(std::remove_if(loops.begin(), loops.end(), [](const ZqLoop& l) { return l.LoopType() == 0; }),
                loops.end());
    loops.insert(loops.begin(), loop);
  } else {
    loops.push_back(loop);
  }
  GeometryChanged();
  return ZqI::eOk;
}

void ZqSheetSurface::RemoveTrimLoops() { ResetToNaturalLoop(); }

ZqI::errCode ZqSheetSurface::Transform(const TqGeMatrix3d& m) { return ZqSurface::Transform(m); }

void ZqSheetSurface::GeometryChanged() {
  if (m_cache) {
    m_cache->face = TopoDS_Face();
    m_cache->built = false;
  }
}

// LoadBody reads these fields in the same order, so a change here needs the matching change there.
// Edges are written with their own knots, not the ones CurveOf maps onto [0, 1].
bool ZqSheetSurface::SaveBody(ZqWriter& out) const {
  if (!ZqSurfaceAccess::WriteBody(out, *this)) return false;
  out.Int32(static_cast<int32_t>(m_face.m_loops.size()));
  for (const ZqLoop& loop : m_face.m_loops) {
    out.Int32(loop.IsANaturalLoop() ? 1 : 0);
    out.Int32(loop.LoopType());
    out.Int32(loop.NumberOfEdges());
    for (int k = 0; k < loop.NumberOfEdges(); ++k) {
      const ZqEdge* e = loop.GetEdgeByIndex(k);
      out.Int32(e->IsANaturalEdge() ? 1 : 0);
      ZqWriteCurveRecord(out, RecordOf(*e));
    }
  }
  return out.Ok();
}

bool ZqSheetSurface::LoadBody(ZqReader& in, uint32_t version, int kind) {
  (void)version;
  (void)kind;
  // Everything is read into locals first, so a failed read or a refused loop leaves this sheet
  // unchanged.
  ZqSurface base;
  if (!ZqSurfaceAccess::ReadBody(in, base)) return false;
  int32_t nLoops = 0;
  // A loop is at least three int32s and one edge of an int32 and a minimal curve record.
  if (!in.Count(nLoops, 12)) return false;
  std::vector<ZqLoop> loops;
  int outerLoops = 0;
  for (int32_t l = 0; l < nLoops; ++l) {
    int32_t natural = 0, type = 0, nEdges = 0;
    if (!in.Int32(natural) || !in.Int32(type) || !in.Count(nEdges, 4 + 20)) return false;
    if ((natural != 0 && natural != 1) || (type != 0 && type != 1) || nEdges < 1) return in.Fail();
    std::vector<ZqEdge> edges;
    for (int32_t k = 0; k < nEdges; ++k) {
      int32_t edgeNatural = 0;
      ZqCurveRecord rec;
      if (!in.Int32(edgeNatural) || !ZqReadCurveRecord(in, rec)) return false;
      edges.push_back(EdgeOf(rec, edgeNatural != 0));
    }
    ZqLoop loop(type, std::move(edges), natural != 0);
    outerLoops += type == 0 ? 1 : 0;
    // The loop is tested against the surface just read, because this sheet still holds its old
    // one. A second outer loop fails the load, in line with AddLoop, which keeps only one.
    if (outerLoops > 1 || !UsableLoop(loop, base)) return in.Fail();
    loops.push_back(std::move(loop));
  }
  ZqSurfaceAccess::SetSurface(*this, ZqSurfaceAccess::Surface(base));
  ZqSurfaceAccess::FitU(*this) = ZqSurfaceAccess::FitU(base);
  ZqSurfaceAccess::FitV(*this) = ZqSurfaceAccess::FitV(base);
  m_face.m_loops = std::move(loops);
  GeometryChanged();
  return true;
}

const TopoDS_Face& ZqSheetAccess::Face(const ZqSheetSurface& sheet) {
  ZqSheetCache& cache = *sheet.m_cache;
  if (!cache.built) {
    // Set before the build so that a failed one is not repeated on each call; only GeometryChanged
    // allows another try. The returned reference is to the cache itself, so it becomes a null face
    // when the geometry changes.
    cache.built = true;
    std::vector<ZqOcctLoop> loops;
    for (const ZqLoop& l : sheet.m_face.m_loops) {
      // Without an outer loop the builder uses the surface's own boundary, so a natural loop with
      // one hole passes on just the hole.
      if (l.IsANaturalLoop()) continue;
      ZqOcctLoop ol;
      ol.outer = l.LoopType() == 0;
      for (int k = 0; k < l.NumberOfEdges(); ++k) ol.edges.push_back(CurveOf(*l.GetEdgeByIndex(k)));
      loops.push_back(std::move(ol));
    }
    cache.face = ZqBuildSheetFace(ZqSurfaceAccess::Surface(sheet), loops);
  }
  return cache.face;
}
