// The OCCT face-and-mesh baseline of surface trimming: straight BRepBuilderAPI calls on the loop's
// pcurves and BRepMesh_IncrementalMesh, with none of the kernel's own glue.
#include "kernel/ZqOcctTrimBaseline.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>

#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqSurfaceOcct.h"

// What one baseline object keeps between calls: the surface and the uv curves. Faces are not kept,
// so each Build pays the full cost again. A null surface marks the object as invalid.
struct ZqOcctTrimFace {
  Handle(Geom_Surface) surface;
  std::vector<Handle(Geom2d_Curve)> loop;

  TopoDS_Face Build() const {
    BRepBuilderAPI_MakeWire wire;
    for (const Handle(Geom2d_Curve) & c : loop) {
      BRepBuilderAPI_MakeEdge edge(c, surface);
      if (!edge.IsDone()) return TopoDS_Face();
      TopoDS_Edge e = edge.Edge();
      // An edge made from a uv curve and a surface has no 3-D curve yet; this computes it from the
      // two.
      BRepLib::BuildCurves3d(e);
      wire.Add(e);
    }
    // Add joins each edge to the wire so far, so a loop with a gap, or an empty one, ends here
    // with a null face.
    if (!wire.IsDone()) return TopoDS_Face();
    BRepBuilderAPI_MakeFace face(surface, wire.Wire(), Standard_True);
    return face.IsDone() ? face.Face() : TopoDS_Face();
  }
};

ZqOcctTrimBaseline::ZqOcctTrimBaseline(const ZqSurface& surface, const std::vector<const ZqCurve*>& loop)
    : m_data(new ZqOcctTrimFace()) {
  // Deep copies, here and for the loop, keep later changes to the kernel objects out of the
  // measured face.
  m_data->surface = Handle(Geom_Surface)::DownCast(ZqSurfaceAccess::Surface(surface)->Copy());
  for (const ZqCurve* c : loop) {
    const ZqCurveOnSurface* cos = ZqCurveOnSurface::Cast(c);
    if (cos == nullptr || !cos->IsValid()) {
      // Clearing the surface makes Valid() false, so curves already stored from a partly accepted
      // loop are not used.
      m_data->surface.Nullify();
      return;
    }
    m_data->loop.push_back(Handle(Geom2d_Curve)::DownCast(ZqUVCurveAccess::Geom(*cos).curve->Copy()));
  }
}

// Defined here, where ZqOcctTrimFace is complete, because unique_ptr needs the full type to delete
// it.
ZqOcctTrimBaseline::~ZqOcctTrimBaseline() = default;

bool ZqOcctTrimBaseline::Valid() const { return !m_data->surface.IsNull() && !m_data->loop.empty(); }

bool ZqOcctTrimBaseline::MakeFace() const {
  try {
    return Valid() && !m_data->Build().IsNull();
  } catch (...) {
    return false;
  }
}

int ZqOcctTrimBaseline::MakeFaceAndMesh(double deflection, double angle, double minSize, double& area) const {
  area = 0.0;
  try {
    if (!Valid()) return 0;
    const TopoDS_Face face = m_data->Build();
    if (face.IsNull()) return 0;
    IMeshTools_Parameters mp;
    mp.Deflection = deflection;
    mp.Angle = angle;
    mp.DeflectionInterior = deflection;
    mp.AngleInterior = angle;
    mp.MinSize = minSize;
    mp.Relative = Standard_False;
    mp.InParallel = Standard_False;
    // The mesher stores the triangulation in the face itself, from where it is read back below. As
    // the face is new on each call, no earlier mesh can be reused.
    BRepMesh_IncrementalMesh mesher(face, mp);
    TopLoc_Location loc;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, loc);
    if (tri.IsNull()) return 0;
    for (int t = 1; t <= tri->NbTriangles(); ++t) {
      int a, b, c;
      tri->Triangle(t).Get(a, b, c);
      const gp_Vec e1(tri->Node(a), tri->Node(b)), e2(tri->Node(a), tri->Node(c));
      // Half the cross product of two edges is the triangle's area: edges (2, 0, 0) and (0, 3, 0)
      // give 6 / 2 = 3. Degenerate triangles add 0.
      area += 0.5 * e1.Crossed(e2).Magnitude();
    }
    return tri->NbTriangles();
  } catch (...) {
    return 0;
  }
}
