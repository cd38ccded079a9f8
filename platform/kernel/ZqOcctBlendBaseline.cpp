// The OCCT services the blend, cap and fillet benchmarks measure the kernel against (see the header);
// every call runs inside the kernel's exception fence.
#include "kernel/ZqOcctBlendBaseline.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCompatibleCurves.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

// State the constructor fills once and the const methods only read, so one sewn shell serves any
// number of radii. The shared edge means something only while ready is true.
struct ZqOcctFilletBaseline::Impl {
  TopoDS_Shape shell;
  TopoDS_Edge shared;
  bool ready = false;
};

ZqOcctFilletBaseline::ZqOcctFilletBaseline(const ZqSurface& a, const ZqSurface& b) : m_impl(new Impl) {
  ZqOcct::Fence([&]() -> ZqI::errCode {
    Handle(Geom_Surface) sa = ZqSurfaceAccess::BSpline(a), sb = ZqSurfaceAccess::BSpline(b);
    if (sa.IsNull() || sb.IsNull()) return ZqI::eBadInput;
    // Sewing replaces boundaries that lie within 1e-6 of each other by one common edge. Unsewn,
    // each face would keep its own edge and no edge would list two faces.
    BRepBuilderAPI_Sewing sewing(1e-6);
    sewing.Add(BRepBuilderAPI_MakeFace(sa, 1e-7).Face());
    sewing.Add(BRepBuilderAPI_MakeFace(sb, 1e-7).Face());
    sewing.Perform();
    m_impl->shell = sewing.SewedShape();
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(m_impl->shell, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    // Counts the edges that list two faces. Two four-sided patches meeting along one full side
    // give seven edges, one of them with two faces, so the count is 1.
    int shared = 0;
    for (int i = 1; i <= edgeFaces.Extent(); ++i)
      if (edgeFaces.FindFromIndex(i).Extent() == 2) {
        m_impl->shared = TopoDS::Edge(edgeFaces.FindKey(i));
        ++shared;
      }
    // With several matches the stored edge is merely the last one found, so only a count of
    // exactly 1 opens Build and Fillet. An early return above leaves ready false.
    m_impl->ready = shared == 1;
    return ZqI::eOk;
  });
}

ZqOcctFilletBaseline::~ZqOcctFilletBaseline() = default;

bool ZqOcctFilletBaseline::Ready() const { return m_impl->ready; }

bool ZqOcctFilletBaseline::Build(double r) const {
  if (!m_impl->ready) return false;
  return ZqOcct::FenceValue(false, [&] {
    BRepFilletAPI_MakeFillet fillet(m_impl->shell);
    fillet.Add(r, m_impl->shared);
    fillet.Build();
    // One edge should yield one fillet surface; a result split into several counts as failure,
    // here and in Fillet.
    return fillet.IsDone() && fillet.NbSurfaces() == 1;
  });
}

ZqSurface* ZqOcctFilletBaseline::Fillet(double r) const {
  if (!m_impl->ready) return nullptr;
  return ZqOcct::FenceValue(static_cast<ZqSurface*>(nullptr), [&]() -> ZqSurface* {
    BRepFilletAPI_MakeFillet fillet(m_impl->shell);
    fillet.Add(r, m_impl->shared);
    fillet.Build();
    if (!fillet.IsDone() || fillet.NbSurfaces() != 1) return nullptr;
    // OCCT numbers fillet surfaces from 1, so this asks for the faces of the only one.
    const TopTools_ListOfShape& faces = fillet.NewFaces(1);
    if (faces.IsEmpty()) return nullptr;
    // This is the surface beneath the face, without the face's trimming edges.
    Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(faces.First()));
    if (s.IsNull()) return nullptr;
    ZqSurface* out = new ZqCVSurface();
    ZqSurfaceAccess::SetSurface(*out, s);
    return out;
  });
}

bool ZqOcctCapBaseline::PlanarFace(const ZqCurve& boundary, double* area) {
  return ZqOcct::FenceValue(false, [&] {
    Handle(Geom_BSplineCurve) bs = ZqCompatible::ClampedCopy(boundary);
    if (bs.IsNull()) return false;
    BRepBuilderAPI_MakeEdge edge(bs);
    if (!edge.IsDone()) return false;
    BRepBuilderAPI_MakeWire wire(edge.Edge());
    if (!wire.IsDone()) return false;
    BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
    if (!face.IsDone()) return false;
    // The area is written only once the face exists, so on failure the caller's value stays
    // untouched. Mass of surface properties is the area.
    if (area != nullptr) {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(face.Face(), props);
      *area = props.Mass();
    }
    return true;
  });
}
