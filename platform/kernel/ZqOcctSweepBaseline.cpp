/*
 * Builds OCCT surfaces from kernel curves, either by sweeping sections along a rail or by filling
 * a closed set of three or four boundaries. Both paths load each curve as a B-spline, run the OCCT
 * algorithm inside a fence, and pass the result through one helper that turns it into a kernel
 * surface. A sweep first fixes a moving frame along the rail, then carries every section into that
 * frame at its own rail parameter, because the section law works in local coordinates. The caller
 * owns the returned surface; null means failure.
 */
#include "kernel/ZqOcctSweepBaseline.h"

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomFill_ConstrainedFilling.hxx>
#include <GeomFill_CorrectedFrenet.hxx>
#include <GeomFill_CurveAndTrihedron.hxx>
#include <GeomFill_Fixed.hxx>
#include <GeomFill_NSections.hxx>
#include <GeomFill_SimpleBound.hxx>
#include <GeomFill_Sweep.hxx>
#include <GeomFill_UniformSection.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColGeom_SequenceOfCurve.hxx>
#include <TColStd_SequenceOfReal.hxx>
#include <gp_Mat.hxx>
#include <memory>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// The downcast does not convert, so a result that is null or not a B-spline gives null. The
// unique_ptr holds the new object until the surface is set, then ownership passes to the caller.
ZqSurface* Wrap(const Handle(Geom_Surface) & g) {
  Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(g);
  if (bs.IsNull()) return nullptr;
  std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
  ZqSurfaceAccess::SetSurface(*s, bs);
  return s.release();
}

}  // namespace

ZqSurface* ZqOcctSweepBaseline::Sweep(const ZqCurve& rail, const std::vector<const ZqCurve*>& sections,
                                      bool fixedTrihedron) {
  ZqSurface* made = nullptr;
  ZqOcct::Fence([&] {
    ZqCurveSpline path;
    if (sections.empty() || !path.Load(rail)) return ZqI::eBadInput;
    Handle(GeomFill_TrihedronLaw) trihedron;
    if (fixedTrihedron) {
      gp_Pnt p;
      gp_Vec t;
      path.D1(path.first, p, t);
      // The normal must be perpendicular to the tangent. When the tangent runs along Z this
      // product vanishes, and X is used instead: t = (0, 0, 2) gives (0, 2, 0), normalized to (0,
      // 1, 0).
      gp_Vec n = t.Crossed(gp_Vec(0, 0, 1));
      if (n.Magnitude() < 1e-9) n = t.Crossed(gp_Vec(1, 0, 0));
      trihedron = new GeomFill_Fixed(t.Normalized(), n.Normalized());
    } else {
      trihedron = new GeomFill_CorrectedFrenet();
    }
    Handle(GeomFill_CurveAndTrihedron) law = new GeomFill_CurveAndTrihedron(trihedron);
    law->SetCurve(new GeomAdaptor_Curve(path.bs));
    TColGeom_SequenceOfCurve curves;
    TColStd_SequenceOfReal params;
    for (const ZqCurve* c : sections) {
      ZqCurveSpline s;
      if (c == nullptr || !s.Load(*c)) return ZqI::eBadInput;
      // Transform below changes the curve in place, so it works on a copy and leaves s.bs as
      // loaded.
      Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(s.bs->Copy());
      gp_XYZ centre(0, 0, 0);
      for (int i = 1; i <= bs->NbPoles(); ++i) centre += bs->Pole(i).XYZ();
      // With the fixed frame the first pole decides the place on the rail; otherwise it is the
      // plain mean of the poles, weights ignored.
      const gp_Pnt placed = fixedTrihedron ? bs->Pole(1) : gp_Pnt(centre / bs->NbPoles());
      GeomAPI_ProjectPointOnCurve project(placed, path.bs, path.first, path.last);
      // Falls back to the start of the rail when the point has no foot on it.
      const double at = project.NbPoints() > 0 ? project.LowerDistanceParameter() : path.first;
      gp_Mat m;
      gp_Vec v;
      if (!law->D0(at, m, v)) return ZqI::eNoResult;
      // Into the frame: local = M^T (world - V).
      gp_Trsf toLocal;
      // SetValues takes its values row by row, so passing m's columns as rows gives the transpose,
      // which for an orthonormal frame is the inverse.
      toLocal.SetValues(m(1, 1), m(2, 1), m(3, 1), 0, m(1, 2), m(2, 2), m(3, 2), 0, m(1, 3), m(2, 3), m(3, 3),
                        0);
      gp_Trsf shift;
      shift.SetTranslation(-v);
      // The right-hand factor acts first: the section is moved by -V, then rotated. The other
      // order would rotate before the origin is removed and misplace the section.
      bs->Transform(toLocal * shift);
      curves.Append(bs);
      params.Append(at);
    }
    Handle(GeomFill_SectionLaw) section;
    if (curves.Length() == 1)
      section = new GeomFill_UniformSection(curves.First(), path.first, path.last);
    else
      section = new GeomFill_NSections(curves, params, 0.0, 1.0, path.first, path.last);
    GeomFill_Sweep sweep(law);
    sweep.Build(section, GeomFill_Location, GeomAbs_C2, 10, 30);
    if (!sweep.IsDone()) return ZqI::eNoResult;
    made = Wrap(sweep.Surface());
    return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
  });
  return made;
}

ZqSurface* ZqOcctSweepBaseline::Fill(const std::vector<const ZqCurve*>& boundaries) {
  ZqSurface* made = nullptr;
  ZqOcct::Fence([&] {
    const size_t n = boundaries.size();
    // Checked first because b is indexed below by this count.
    if (n != 3 && n != 4) return ZqI::eBadInput;
    std::vector<Handle(GeomFill_Boundary)> b;
    for (const ZqCurve* c : boundaries) {
      ZqCurveSpline s;
      if (c == nullptr || !s.Load(*c)) return ZqI::eBadInput;
      b.push_back(new GeomFill_SimpleBound(new GeomAdaptor_Curve(s.bs), 1e-5, 1e-3));
    }
    GeomFill_ConstrainedFilling filling(8, 10);
    if (n == 3)
      filling.Init(b[0], b[1], b[2], Standard_False);
    else
      filling.Init(b[0], b[1], b[2], b[3], Standard_False);
    made = Wrap(filling.Surface());
    return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
  });
  return made;
}
