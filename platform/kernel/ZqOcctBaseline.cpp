// ZqOcctBaseline: the OCCT baselines of the kernel benchmarks. The adaptor is built once, as a caller
// of OCCT would keep it; each mesh is made on a fresh face, since a meshed face keeps its triangulation.
#include "kernel/ZqOcctBaseline.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TopoDS_Face.hxx>

#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

struct ZqOcctBaseline::Impl {
  Handle(Geom_BSplineSurface) surface;
  GeomAdaptor_Surface adaptor;
};

ZqOcctBaseline::ZqOcctBaseline(const ZqSurface& surface) : m_impl(new Impl) {
  ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) s = ZqSurfaceAccess::BSpline(surface);
    if (s.IsNull()) return ZqI::eBadInput;
    m_impl->surface = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
    m_impl->adaptor.Load(m_impl->surface);
    return ZqI::eOk;
  });
}

ZqOcctBaseline::~ZqOcctBaseline() = default;

bool ZqOcctBaseline::Valid() const { return !m_impl->surface.IsNull(); }

int ZqOcctBaseline::MeshTriangles(double deflection, double angle) const {
  if (!Valid()) return 0;
  return ZqOcct::FenceValue(0, [&] {
    TopoDS_Face face = BRepBuilderAPI_MakeFace(m_impl->surface, Precision::Confusion()).Face();
    BRepMesh_IncrementalMesh mesher(face, deflection, Standard_False, angle, Standard_False);
    TopLoc_Location loc;
    Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(face, loc);
    return t.IsNull() ? 0 : t->NbTriangles();
  });
}

double ZqOcctBaseline::SumGridValues(int n) const {
  if (!Valid() || n < 2) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) sum += m_impl->adaptor.Value(i / (n - 1.0), j / (n - 1.0)).Z();
    return sum;
  });
}

double ZqOcctBaseline::SumGridD1(int n) const {
  if (!Valid() || n < 2) return 0.0;
  return ZqOcct::FenceValue(0.0, [&] {
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        gp_Pnt p;
        gp_Vec a, b;
        m_impl->adaptor.D1(i / (n - 1.0), j / (n - 1.0), p, a, b);
        sum += p.Z() + a.X() + b.Y();
      }
    return sum;
  });
}
