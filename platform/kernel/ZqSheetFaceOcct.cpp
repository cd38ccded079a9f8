// Sheet faces on OCCT: face construction from uv loops (edges carry their pcurves, 3D curves are built
// from them, each wire turned to its role by its signed area) and BRepMesh read-back into a ZqTessPatch.
// Every OCCT failure is caught here and reported as a null face or false.
#include "kernel/ZqSheetFaceOcct.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <cmath>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <unordered_map>

double ZqLoopSignedArea(const std::vector<Handle(Geom2d_Curve)>& edges) {
  double area = 0.0;
  for (const Handle(Geom2d_Curve) & c : edges) {
    if (c.IsNull()) continue;
    const double a = c->FirstParameter(), b = c->LastParameter();
    const int n = 64;
    gp_Pnt2d prev = c->Value(a);
    for (int k = 1; k <= n; ++k) {
      const gp_Pnt2d q = c->Value(a + (b - a) * k / n);
      area += prev.X() * q.Y() - q.X() * prev.Y();
      prev = q;
    }
  }
  return 0.5 * area;
}

bool ZqLoopWithinBox(const std::vector<Handle(Geom2d_Curve)>& edges, double u0, double u1, double v0,
                     double v1, double tol) {
  auto inside = [&](double u, double v) {
    return u >= u0 - tol && u <= u1 + tol && v >= v0 - tol && v <= v1 + tol;
  };
  for (const Handle(Geom2d_Curve) & c : edges) {
    if (c.IsNull()) return false;
    // A B-spline lies in the hull of its poles: poles inside settle it without any search.
    Handle(Geom2d_BSplineCurve) bs = Handle(Geom2d_BSplineCurve)::DownCast(c);
    bool polesInside = !bs.IsNull();
    for (int i = 1; polesInside && i <= bs->NbPoles(); ++i)
      polesInside = inside(bs->Pole(i).X(), bs->Pole(i).Y());
    if (polesInside) continue;
    Bnd_Box2d box;
    BndLib_Add2dCurve::AddOptimal(c, c->FirstParameter(), c->LastParameter(), 0.0, box);
    if (box.IsVoid()) return false;
    double a0, b0, a1, b1;
    box.Get(a0, b0, a1, b1);
    if (!inside(a0, b0) || !inside(a1, b1)) return false;
  }
  return true;
}

namespace {

// Stops the mesher after a number of progress checks: its loops over nodes and passes check once per
// step, so the count bounds its work.
class StepLimit : public Message_ProgressIndicator {
 public:
  explicit StepLimit(long limit) : m_limit(limit) {}
  Standard_Boolean UserBreak() override {
    if (m_limit > 0 && ++m_steps > m_limit) m_stopped = true;
    return m_stopped;
  }
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
  bool Stopped() const { return m_stopped; }

 private:
  long m_limit;
  long m_steps = 0;
  bool m_stopped = false;
};

// The wire of a loop, turned counter-clockwise in uv for the outer boundary and clockwise for a hole,
// as a forward face needs them.
bool MakeWire(const Handle(Geom_Surface) & surface, const ZqOcctLoop& loop, TopoDS_Wire& wire) {
  for (const Handle(Geom2d_Curve) & c : loop.edges)
    if (c.IsNull()) return false;
  const bool ccw = ZqLoopSignedArea(loop.edges) > 0.0;
  const bool flip = ccw != loop.outer;
  BRepBuilderAPI_MakeWire mw;
  const int n = static_cast<int>(loop.edges.size());
  for (int k = 0; k < n; ++k) {
    Handle(Geom2d_Curve) c = loop.edges[static_cast<size_t>(flip ? n - 1 - k : k)];
    if (flip) c = c->Reversed();
    BRepBuilderAPI_MakeEdge me(c, surface);
    if (!me.IsDone()) return false;
    TopoDS_Edge edge = me.Edge();
    BRepLib::BuildCurves3d(edge);
    mw.Add(edge);
    if (!mw.IsDone()) return false;
  }
  if (!mw.IsDone()) return false;
  wire = mw.Wire();
  return true;
}

}  // namespace

TopoDS_Face ZqBuildSheetFace(const Handle(Geom_Surface) & surface, const std::vector<ZqOcctLoop>& loops) {
  try {
    if (surface.IsNull()) return TopoDS_Face();
    TopoDS_Face face;
    const ZqOcctLoop* outer = nullptr;
    for (const ZqOcctLoop& l : loops)
      if (l.outer && !outer) outer = &l;
    if (outer) {
      TopoDS_Wire wire;
      if (!MakeWire(surface, *outer, wire)) return TopoDS_Face();
      BRepBuilderAPI_MakeFace mf(surface, wire, Standard_True);
      if (!mf.IsDone()) return TopoDS_Face();
      face = mf.Face();
    } else {
      BRepBuilderAPI_MakeFace mf(surface, Precision::Confusion());
      if (!mf.IsDone()) return TopoDS_Face();
      face = mf.Face();
    }
    for (const ZqOcctLoop& l : loops) {
      if (&l == outer) continue;
      TopoDS_Wire wire;
      if (!MakeWire(surface, l, wire)) return TopoDS_Face();
      BRepBuilderAPI_MakeFace mf(face);
      mf.Add(wire);
      if (!mf.IsDone()) return TopoDS_Face();
      face = mf.Face();
    }
    return face;
  } catch (const Standard_Failure&) {
    return TopoDS_Face();
  } catch (...) {
    return TopoDS_Face();
  }
}

bool ZqSheetFaceUVBox(const TopoDS_Face& face, double& u0, double& u1, double& v0, double& v1) {
  try {
    if (face.IsNull()) return false;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    return u0 <= u1 && v0 <= v1;
  } catch (...) {
    return false;
  }
}

ZqSheetMeshStatus ZqMeshSheetFace(const TopoDS_Face& face, const Handle(Geom_Surface) & surface,
                                  const ZqSheetMeshParams& params, bool reverse, ZqTessPatch& out) {
  using Status = ZqSheetMeshStatus;
  out.Clear();
  try {
    if (face.IsNull() || surface.IsNull()) return Status::kFailed;
    IMeshTools_Parameters mp;
    mp.Deflection = params.edgeDeflection;
    mp.Angle = params.edgeAngle;
    mp.DeflectionInterior = params.deflection;
    mp.AngleInterior = params.angle;
    mp.MinSize = params.minSize > 0.0 ? params.minSize : Precision::Confusion();
    mp.Relative = Standard_False;
    mp.InParallel = Standard_False;
    // The face is cached with its sheet and keeps its last triangulation: let coarser settings (a view
    // mesh after a render mesh, a retry under a triangle budget) replace a finer one.
    mp.AllowQualityDecrease = Standard_True;
    Handle(StepLimit) limit = new StepLimit(params.maxSteps);
    BRepMesh_IncrementalMesh mesher(face, mp, limit->Start());
    // A stopped mesher may leave a partial triangulation, or the face's previous one: use neither.
    if (limit->Stopped()) {
      BRepTools::Clean(face);
      return Status::kStopped;
    }
    TopLoc_Location loc;
    Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull() || tri->NbTriangles() == 0 || !tri->HasUVNodes()) return Status::kFailed;
    const bool flip = reverse != (face.Orientation() == TopAbs_REVERSED);
    const gp_Trsf trsf = loc.Transformation();
    const bool moved = !loc.IsIdentity();
    GeomAdaptor_Surface adaptor(surface);
    const int nNodes = tri->NbNodes();
    out.xyz.resize(static_cast<size_t>(nNodes) * 3);
    out.uv.resize(static_cast<size_t>(nNodes) * 2);
    out.normal.resize(static_cast<size_t>(nNodes) * 3);
    for (int i = 1; i <= nNodes; ++i) {
      gp_Pnt p = tri->Node(i);
      if (moved) p.Transform(trsf);
      const gp_Pnt2d uv = tri->UVNode(i);
      const size_t at = static_cast<size_t>(i - 1);
      out.xyz[at * 3] = p.X();
      out.xyz[at * 3 + 1] = p.Y();
      out.xyz[at * 3 + 2] = p.Z();
      out.uv[at * 2] = uv.X();
      out.uv[at * 2 + 1] = uv.Y();
      gp_Pnt q;
      gp_Vec du, dv;
      adaptor.D1(uv.X(), uv.Y(), q, du, dv);
      gp_Vec n = du.Crossed(dv);
      const double len = n.Magnitude();
      if (len > 1e-300) n /= len;
      if (flip) n.Reverse();
      if (moved) n.Transform(trsf);
      out.normal[at * 3] = n.X();
      out.normal[at * 3 + 1] = n.Y();
      out.normal[at * 3 + 2] = n.Z();
    }
    const int nTri = tri->NbTriangles();
    out.tri.reserve(static_cast<size_t>(nTri) * 3);
    std::unordered_map<uint64_t, int> edgeUse;
    auto key = [](int a, int b) {
      const uint64_t lo = static_cast<uint64_t>(a < b ? a : b);
      const uint64_t hi = static_cast<uint64_t>(a < b ? b : a);
      return (hi << 32) | lo;
    };
    for (int t = 1; t <= nTri; ++t) {
      int a, b, c;
      tri->Triangle(t).Get(a, b, c);
      if (flip) std::swap(b, c);
      out.tri.insert(out.tri.end(), {a - 1, b - 1, c - 1});
      ++edgeUse[key(a, b)];
      ++edgeUse[key(b, c)];
      ++edgeUse[key(c, a)];
    }
    out.edgeVis.resize(static_cast<size_t>(nTri));
    for (int t = 0; t < nTri; ++t) {
      const int* v = &out.tri[static_cast<size_t>(t) * 3];
      uint8_t bits = 0;
      for (int e = 0; e < 3; ++e)
        if (edgeUse[key(v[e] + 1, v[(e + 1) % 3] + 1)] == 1) bits |= static_cast<uint8_t>(1u << e);
      out.edgeVis[static_cast<size_t>(t)] = bits;
    }
    return Status::kMeshed;
  } catch (...) {
    out.Clear();
    return Status::kFailed;
  }
}
