// ZqCVSurface: control-vertex access on the B-spline form and the bulk vertex edit.
#include "kernel/ZqCVSurface.h"

#include <cmath>

#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

const ZqKindRegistration kRegCVSurface(ZqKind::kCVSurface, []() -> ZqObject* { return new ZqCVSurface(); });

Handle(Geom_BSplineSurface) OwnBSpline(const ZqSurface& s) {
  return Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(s));
}

bool Usable(const ZqControlVertex& cv) { return ZqCheckPole(cv.x, cv.y, cv.z, cv.w); }

}  // namespace

ZqCVSurface::ZqCVSurface(const ZqCVSurface& o) : ZqSurface(o), m_pending(o.m_pending), m_inMods(o.m_inMods) {}

ZqCVSurface* ZqCVSurface::Cast(ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVSurface ? static_cast<ZqCVSurface*>(object)
                                                                   : nullptr;
}

const ZqCVSurface* ZqCVSurface::Cast(const ZqObject* object) {
  return object != nullptr && object->Kind() == ZqKind::kCVSurface ? static_cast<const ZqCVSurface*>(object)
                                                                   : nullptr;
}

ZqObject* ZqCVSurface::Copy() const {
  return ZqOcct::FenceValue<ZqObject*>(nullptr, [&]() -> ZqObject* { return new ZqCVSurface(*this); });
}

bool ZqCVSurface::IsValid() const { return !OwnBSpline(*this).IsNull(); }

int ZqCVSurface::NumberOfCVInU() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->NbUPoles();
}

int ZqCVSurface::NumberOfCVInV() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->NbVPoles();
}

int ZqCVSurface::OrderInU() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->UDegree() + 1;
}

int ZqCVSurface::OrderInV() const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  return bs.IsNull() ? 0 : bs->VDegree() + 1;
}

ZqControlVertex ZqCVSurface::ControlVertex(int i, int j) const {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  if (bs.IsNull() || i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqControlVertex();
  const gp_Pnt p = bs->Pole(i + 1, j + 1);
  return ZqControlVertex(p.X(), p.Y(), p.Z(), ZqOcct::SurfaceWeight(bs, i + 1, j + 1));
}

void ZqCVSurface::BeginCVMods() {
  m_inMods = true;
  m_pending.clear();
}

ZqI::errCode ZqCVSurface::SetControlVertexInner(int i, int j, const ZqControlVertex* cv) {
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  if (bs.IsNull()) return ZqI::eNoResult;
  if (i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqI::eOutOfRange;
  if (cv == nullptr || !Usable(*cv)) return ZqI::eBadInput;
  if (m_inMods) {
    m_pending.push_back({i, j, *cv});
    return ZqI::eOk;
  }
  return ZqOcct::Fence([&] {
    bs->SetPole(i + 1, j + 1, gp_Pnt(cv->x, cv->y, cv->z), cv->w);
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

ZqI::errCode ZqCVSurface::EndCVMods() {
  m_inMods = false;
  std::vector<Pending> pending;
  pending.swap(m_pending);
  Handle(Geom_BSplineSurface) bs = OwnBSpline(*this);
  if (bs.IsNull()) return ZqI::eNoResult;
  if (pending.empty()) return ZqI::eOk;
  return ZqOcct::Fence([&] {
    for (const Pending& p : pending) bs->SetPole(p.i + 1, p.j + 1, gp_Pnt(p.cv.x, p.cv.y, p.cv.z), p.cv.w);
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}
