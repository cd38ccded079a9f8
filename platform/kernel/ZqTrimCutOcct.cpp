// Region cuts in the unit square on OCCT: the region and the cut become faces of the plane z = 0 (x, y
// carrying u, v), the kept part is their common or difference (BRepAlgoAPI), and an open path first
// splits the square (BRepAlgoAPI_Splitter) into pieces sorted by side. Every OCCT failure is caught.
#include "kernel/ZqTrimCutOcct.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <algorithm>
#include <cmath>
#include <gp.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec2d.hxx>

namespace {

// Faces of less area than this (in the unit square) are slivers of the booleans' tolerances.
constexpr double kSliver = 1e-10;
// How far off the path its sides are probed.
constexpr double kProbe = 1e-5;

Handle(Geom2d_BSplineCurve) Segment(const gp_Pnt2d& a, const gp_Pnt2d& b) {
  TColgp_Array1OfPnt2d poles(1, 2);
  poles(1) = a;
  poles(2) = b;
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0.0;
  knots(2) = 1.0;
  TColStd_Array1OfInteger mults(1, 2);
  mults(1) = 2;
  mults(2) = 2;
  return new Geom2d_BSplineCurve(poles, knots, mults, 1);
}

TopoDS_Edge PlaneEdge(const Handle(Geom2d_Curve) & c) {
  BRepBuilderAPI_MakeEdge me(GeomAPI::To3d(c, gp_Pln(gp::XOY())));
  return me.IsDone() ? me.Edge() : TopoDS_Edge();
}

double Area(const TopoDS_Shape& face) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(face, props);
  return std::fabs(props.Mass());
}

// The straight piece that carries an open path's end from within kZqTrimBoundaryReach of the square's
// boundary to just outside it, square to the nearest side; null when the end lies outside already or
// too far inside.
Handle(Geom2d_Curve) Reach(const gp_Pnt2d& p, bool atStart) {
  if (p.X() < 0.0 || p.X() > 1.0 || p.Y() < 0.0 || p.Y() > 1.0) return nullptr;
  const double d[4] = {p.X(), 1.0 - p.X(), p.Y(), 1.0 - p.Y()};
  const gp_Vec2d out[4] = {gp_Vec2d(-1, 0), gp_Vec2d(1, 0), gp_Vec2d(0, -1), gp_Vec2d(0, 1)};
  const int side = static_cast<int>(std::min_element(d, d + 4) - d);
  if (d[side] > kZqTrimBoundaryReach) return nullptr;
  const gp_Pnt2d q = p.Translated(out[side] * (d[side] + 0.01));
  return atStart ? Segment(q, p) : Segment(p, q);
}

// +1 when piece lies left of the path, -1 right, 0 when no probe decides (votes over samples along
// every curve, so a sample at a corner or a crossing does not decide alone).
int SideOf(const TopoDS_Face& piece, const std::vector<Handle(Geom2d_Curve)>& path) {
  int votes = 0;
  for (const Handle(Geom2d_Curve) & c : path) {
    const double a = c->FirstParameter(), b = c->LastParameter();
    const int n = 16;
    for (int k = 1; k < n; ++k) {
      gp_Pnt2d p;
      gp_Vec2d d;
      c->D1(a + (b - a) * k / n, p, d);
      if (d.Magnitude() < 1e-12) continue;
      if (p.X() <= kProbe || p.X() >= 1.0 - kProbe || p.Y() <= kProbe || p.Y() >= 1.0 - kProbe) continue;
      const gp_Vec2d left = gp_Vec2d(-d.Y(), d.X()).Normalized() * kProbe;
      const bool inLeft = BRepClass_FaceClassifier(piece, p.Translated(left), 1e-9).State() == TopAbs_IN;
      const bool inRight = BRepClass_FaceClassifier(piece, p.Translated(-left), 1e-9).State() == TopAbs_IN;
      if (inLeft != inRight) votes += inLeft ? 1 : -1;
    }
  }
  return votes > 0 ? 1 : votes < 0 ? -1 : 0;
}

// The kept part of the unit square for an open path: the pieces the path splits it into on the kept
// side, as a compound of keptCount faces. eBadInput when the path does not split the square.
ZqI::errCode SideRegion(const Handle(Geom_Plane) & plane, const std::vector<Handle(Geom2d_Curve)>& path,
                        bool keepOther, TopoDS_Compound& kept, int& keptCount) {
  const TopoDS_Face square = ZqBuildSheetFace(plane, {ZqUnitSquareLoop()});
  if (square.IsNull()) return ZqI::eInternal;
  TopTools_ListOfShape args, tools;
  args.Append(square);
  std::vector<Handle(Geom2d_Curve)> all = path;
  const Handle(Geom2d_Curve) reachStart = Reach(path.front()->Value(path.front()->FirstParameter()), true);
  const Handle(Geom2d_Curve) reachEnd = Reach(path.back()->Value(path.back()->LastParameter()), false);
  if (!reachStart.IsNull()) all.push_back(reachStart);
  if (!reachEnd.IsNull()) all.push_back(reachEnd);
  for (const Handle(Geom2d_Curve) & c : all) {
    const TopoDS_Edge e = PlaneEdge(c);
    if (e.IsNull()) return ZqI::eBadInput;
    tools.Append(e);
  }
  BRepAlgoAPI_Splitter splitter;
  splitter.SetArguments(args);
  splitter.SetTools(tools);
  splitter.SetRunParallel(Standard_False);
  splitter.SetNonDestructive(Standard_True);
  splitter.Build();
  if (splitter.HasErrors()) return ZqI::eInternal;
  std::vector<TopoDS_Face> pieces;
  for (TopExp_Explorer fx(splitter.Shape(), TopAbs_FACE); fx.More(); fx.Next())
    if (Area(fx.Current()) > kSliver) pieces.push_back(TopoDS::Face(fx.Current()));
  if (pieces.size() < 2) return ZqI::eBadInput;
  BRep_Builder builder;
  builder.MakeCompound(kept);
  keptCount = 0;
  for (const TopoDS_Face& piece : pieces) {
    const int side = SideOf(piece, path);
    if (side == 0) return ZqI::eInternal;
    if ((side > 0) != keepOther) {
      builder.Add(kept, piece);
      ++keptCount;
    }
  }
  return ZqI::eOk;
}

// The loops of a planar face in the unit square, each edge a non-periodic B-spline in the direction
// the wire runs, its ends moved onto the wire's vertices so that consecutive edges meet exactly.
bool ReadLoops(const TopoDS_Face& face, std::vector<ZqOcctLoop>& out) {
  const TopoDS_Wire outer = BRepTools::OuterWire(face);
  std::vector<ZqOcctLoop> loops;
  for (TopExp_Explorer wx(face, TopAbs_WIRE); wx.More(); wx.Next()) {
    const TopoDS_Wire& wire = TopoDS::Wire(wx.Current());
    ZqOcctLoop loop;
    loop.outer = wire.IsSame(outer);
    for (BRepTools_WireExplorer ex(wire, face); ex.More(); ex.Next()) {
      const TopoDS_Edge edge = TopoDS::Edge(ex.Current().Oriented(ex.Orientation()));
      if (BRep_Tool::Degenerated(edge)) continue;
      double f = 0, l = 0;
      Handle(Geom_Curve) c3 = BRep_Tool::Curve(edge, f, l);
      if (c3.IsNull() || !(l > f)) continue;
      Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c3, f, l));
      if (bs.IsNull()) return false;
      if (bs->IsPeriodic()) bs->SetNotPeriodic();
      if (edge.Orientation() == TopAbs_REVERSED) bs->Reverse();
      TopoDS_Vertex v0, v1;
      TopExp::Vertices(edge, v0, v1, Standard_True);
      const int n = bs->NbPoles();
      TColgp_Array1OfPnt2d poles(1, n);
      TColStd_Array1OfReal weights(1, n);
      for (int i = 1; i <= n; ++i) {
        poles(i) = gp_Pnt2d(bs->Pole(i).X(), bs->Pole(i).Y());
        weights(i) = bs->Weight(i);
      }
      if (!v0.IsNull()) poles(1) = gp_Pnt2d(BRep_Tool::Pnt(v0).X(), BRep_Tool::Pnt(v0).Y());
      if (!v1.IsNull()) poles(n) = gp_Pnt2d(BRep_Tool::Pnt(v1).X(), BRep_Tool::Pnt(v1).Y());
      if (poles(1).Distance(poles(n)) < 1e-9 && !v0.IsSame(v1)) continue;  // a speck between two vertices
      TColStd_Array1OfReal knots(1, bs->NbKnots());
      TColStd_Array1OfInteger mults(1, bs->NbKnots());
      bs->Knots(knots);
      bs->Multiplicities(mults);
      loop.edges.push_back(bs->IsRational()
                               ? new Geom2d_BSplineCurve(poles, weights, knots, mults, bs->Degree())
                               : new Geom2d_BSplineCurve(poles, knots, mults, bs->Degree()));
    }
    if (loop.edges.empty()) return false;
    loops.push_back(std::move(loop));
  }
  std::stable_partition(loops.begin(), loops.end(), [](const ZqOcctLoop& l) { return l.outer; });
  if (loops.empty() || !loops.front().outer) return false;
  out = std::move(loops);
  return true;
}

template <class Op>
bool RunBoolean(Op& op, const TopoDS_Shape& object, const TopoDS_Shape& tool) {
  TopTools_ListOfShape args, tools;
  args.Append(object);
  tools.Append(tool);
  op.SetArguments(args);
  op.SetTools(tools);
  op.SetRunParallel(Standard_False);
  op.SetNonDestructive(Standard_True);
  op.Build();
  return !op.HasErrors();
}

}  // namespace

ZqOcctLoop ZqUnitSquareLoop() {
  ZqOcctLoop loop;
  loop.outer = true;
  const gp_Pnt2d c[4] = {gp_Pnt2d(0, 0), gp_Pnt2d(1, 0), gp_Pnt2d(1, 1), gp_Pnt2d(0, 1)};
  for (int k = 0; k < 4; ++k) loop.edges.push_back(Segment(c[k], c[(k + 1) % 4]));
  return loop;
}

ZqI::errCode ZqCutRegion(const std::vector<ZqOcctLoop>& region, const std::vector<Handle(Geom2d_Curve)>& path,
                         bool closed, bool keepOther, std::vector<ZqOcctLoop>& result) {
  result.clear();
  try {
    if (path.empty()) return ZqI::eBadInput;
    // A loop inside the whole square needs no boolean: it is the boundary kept, or a hole in the square.
    if (closed && region.empty() && ZqLoopWithinBox(path, 0.0, 1.0, 0.0, 1.0, -1e-7)) {
      ZqOcctLoop loop;
      loop.outer = !keepOther;
      loop.edges = path;
      if (keepOther) result.push_back(ZqUnitSquareLoop());
      result.push_back(std::move(loop));
      return ZqI::eOk;
    }
    const Handle(Geom_Plane) plane = new Geom_Plane(gp::XOY());
    const TopoDS_Face current =
        ZqBuildSheetFace(plane, region.empty() ? std::vector<ZqOcctLoop>{ZqUnitSquareLoop()} : region);
    if (current.IsNull()) return ZqI::eInternal;
    TopoDS_Shape kept;
    if (closed) {
      ZqOcctLoop loop;
      loop.outer = true;
      loop.edges = path;
      const TopoDS_Face inside = ZqBuildSheetFace(plane, {loop});
      if (inside.IsNull()) return ZqI::eBadInput;
      if (keepOther) {
        BRepAlgoAPI_Cut op;
        if (!RunBoolean(op, current, inside)) return ZqI::eInternal;
        kept = op.Shape();
      } else {
        BRepAlgoAPI_Common op;
        if (!RunBoolean(op, current, inside)) return ZqI::eInternal;
        kept = op.Shape();
      }
    } else {
      TopoDS_Compound side;
      int sideCount = 0;
      const ZqI::errCode code = SideRegion(plane, path, keepOther, side, sideCount);
      if (code != ZqI::eOk) return code;
      if (sideCount == 0) return ZqI::eNoResult;
      BRepAlgoAPI_Common op;
      if (!RunBoolean(op, current, side)) return ZqI::eInternal;
      kept = op.Shape();
    }
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer fx(kept, TopAbs_FACE); fx.More(); fx.Next())
      if (Area(fx.Current()) > kSliver) faces.push_back(TopoDS::Face(fx.Current()));
    if (faces.empty()) return ZqI::eNoResult;
    if (faces.size() > 1) return ZqI::eNotSupported;
    return ReadLoops(faces.front(), result) ? ZqI::eOk : ZqI::eInternal;
  } catch (...) {
    result.clear();
    return ZqI::eInternal;
  }
}
