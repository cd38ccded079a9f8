// ZqTextureSurface: the identity map, control-vertex access in (s, t) and the mapping of normalised
// parameters. Persistence is the surface record of the base class.
#include "kernel/ZqTextureSurface.h"

#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>

#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

const ZqKindRegistration kRegTexture(ZqKind::kTextureSurface,
                                     []() -> ZqObject* { return new ZqTextureSurface(); });

}  // namespace

ZqTextureSurface* ZqTextureSurface::Identity() {
  return ZqOcct::FenceValue<ZqTextureSurface*>(nullptr, []() -> ZqTextureSurface* {
    TColgp_Array2OfPnt poles(1, 2, 1, 2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) poles(i + 1, j + 1) = gp_Pnt(i, j, 0.0);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0.0;
    knots(2) = 1.0;
    TColStd_Array1OfInteger mults(1, 2);
    mults.Init(2);
    Handle(Geom_BSplineSurface) bs = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
    ZqTextureSurface* t = new ZqTextureSurface();
    ZqSurfaceAccess::SetSurface(*t, bs);
    return t;
  });
}

ZqTextureSurface* ZqTextureSurface::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kTextureSurface
             ? static_cast<ZqTextureSurface*>(object)
             : nullptr;
}

const ZqTextureSurface* ZqTextureSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kTextureSurface
             ? static_cast<const ZqTextureSurface*>(object)
             : nullptr;
}

ZqObject* ZqTextureSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqTextureSurface(*this); });
}

int ZqTextureSurface::NumberOfTextureCVInU() const {
  return ZqOcct::FenceValue(0, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 0 : bs->NbUPoles();
  });
}

int ZqTextureSurface::NumberOfTextureCVInV() const {
  return ZqOcct::FenceValue(0, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 0 : bs->NbVPoles();
  });
}

int ZqTextureSurface::MinimumTextureCVs() const {
  return ZqOcct::FenceValue(2, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 2 : std::max(bs->UDegree(), bs->VDegree()) + 1;
  });
}

TqGePoint2d ZqTextureSurface::TextureControlVertex(int i, int j) const {
  return ZqOcct::FenceValue(TqGePoint2d(), [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    if (bs.IsNull() || i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return TqGePoint2d();
    const gp_Pnt p = bs->Pole(i + 1, j + 1);
    return TqGePoint2d(p.X(), p.Y());
  });
}

ZqI::errCode ZqTextureSurface::SetTextureControlVertex(int i, int j, const TqGePoint2d& st) {
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(*this));
    if (bs.IsNull()) return ZqI::eNoResult;
    if (i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqI::eOutOfRange;
    bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::EditableSurface(*this));
    bs->SetPole(i + 1, j + 1, gp_Pnt(st.x, st.y, 0.0));
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqTextureSurface::Map(double u, double v, double& s, double& t) const {
  if (!IsValid()) return ZqI::eNoResult;
  double u0, u1, v0, v1;
  ParameterRange(u0, u1, v0, v1);
  TqGePoint3d p;
  const ZqI::errCode code =
      Evaluate(u0 + (u1 - u0) * std::clamp(u, 0.0, 1.0), v0 + (v1 - v0) * std::clamp(v, 0.0, 1.0), p);
  if (code != ZqI::eOk) return code;
  s = p.x;
  t = p.y;
  return ZqI::eOk;
}
