// ZqOcctBaseline, ZqOcctCurveBaseline: the OCCT baselines of the kernel benchmarks. The adaptor is built
// once, as a caller of OCCT would keep it; each mesh is made on a fresh face, since a meshed face keeps its
// triangulation.
#include "kernel/ZqOcctBaseline.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <cmath>

#include "kernel/ZqCurveSpline.h"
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

bool ZqOcctCurveBaseline::Intersect(const ZqCurve& a, const ZqCurve& b, double seedU, double seedV,
                                    double tolerance, double& u, double& v) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline ca, cb;
    if (!ca.Load(a) || !cb.Load(b)) return false;
    GeomAPI_ExtremaCurveCurve extrema(ca.bs, cb.bs);
    double best = HUGE_VAL;
    for (int i = 1; i <= extrema.NbExtrema(); ++i) {
      if (extrema.Distance(i) > tolerance) continue;
      double s = 0.0, t = 0.0;
      extrema.Parameters(i, s, t);
      const double ds = (s - seedU) / ca.Span(), dt = (t - seedV) / cb.Span();
      if (ds * ds + dt * dt < best) best = ds * ds + dt * dt, u = s, v = t;
    }
    return best < HUGE_VAL;
  });
}

int ZqOcctCurveBaseline::Interpolate(const TqArray<TqGePoint3d>& points, bool closed) {
  return ZqOcct::FenceValue(0, [&] {
    const int n = points.length();
    Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, n);
    Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, closed ? n + 1 : n);
    double t = 0.0;
    for (int i = 0; i < params->Length(); ++i) {
      if (i > 0) t += points[i % n].distanceTo(points[i - 1]);
      params->SetValue(i + 1, t);
      if (i < n) poles->SetValue(i + 1, ZqOcct::ToGp(points[i]));
    }
    GeomAPI_Interpolate interpolate(poles, params, closed, 1e-9);
    interpolate.Perform();
    return interpolate.IsDone() ? interpolate.Curve()->NbPoles() : 0;
  });
}
