// ZqTextureSurface: the identity map, control-vertex access in (s, t), the mapping of normalised
// parameters, the grid edits (run by ZqSurfaceEdits on the map's record) and the older record layout.
// Current persistence is the surface record of the base class.
#include "kernel/ZqTextureSurface.h"

#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>

#include "kernel/ZqFactory.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSurfaceEdits.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Registration happens in the constructor of a namespace-scope object, so it is part of static
// initialisation and no function here has to trigger it. The registered function makes an empty
// map, which needs a surface before it can be evaluated.
const ZqKindRegistration kRegTexture(ZqKind::kTextureSurface,
                                     []() -> ZqObject* { return new ZqTextureSurface(); });

}  // namespace

// Builds a degree 1 x 1 patch over [0, 1] x [0, 1] whose pole (i, j) lies at (i, j, 0). Bilinear
// blending then returns the parameters themselves: (0.25, 0.5) maps to s = 0.25, t = 0.5.
ZqTextureSurface* ZqTextureSurface::Identity() {
  return ZqOcct::FenceValue<ZqTextureSurface*>(nullptr, []() -> ZqTextureSurface* {
    TColgp_Array2OfPnt poles(1, 2, 1, 2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) poles(i + 1, j + 1) = gp_Pnt(i, j, 0.0);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0.0;
    knots(2) = 1.0;
    TColStd_Array1OfInteger mults(1, 2);
    // Multiplicity 2 clamps a degree 1 direction at both ends. The counts must balance for OCCT to
    // accept the surface: 2 + 2 multiplicities equal 2 poles + degree 1 + 1. The same arrays serve
    // U and V.
    mults.Init(2);
    Handle(Geom_BSplineSurface) bs = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
    ZqTextureSurface* t = new ZqTextureSurface();
    ZqSurfaceAccess::SetSurface(*t, bs);
    return t;
  });
}

// The exact kind value decides the downcast, so null or an object of another kind gives null.
// Ownership stays with the caller.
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

// One figure covers both directions, so the higher degree decides: degrees 3 x 1 give 4, although
// V alone could do with 2. An empty map reports 2, the order of a bilinear one.
int ZqTextureSurface::MinimumTextureCVs() const {
  return ZqOcct::FenceValue(2, [&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
    return bs.IsNull() ? 2 : std::max(bs->UDegree(), bs->VDegree()) + 1;
  });
}

// Only x and y are returned; z and any weight are dropped. Since (0, 0) is also a legitimate
// vertex, as in the identity map, callers must check indices against the counts to tell it from a
// bad index.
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
    // The checks run on the surface as it stands, so a refused call returns before an editable one
    // is requested.
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(*this));
    if (bs.IsNull()) return ZqI::eNoResult;
    if (i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqI::eOutOfRange;
    bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::EditableSurface(*this));
    // Indices are 0-based here and 1-based in OCCT. This overload leaves the pole's weight alone,
    // so a rational map keeps its weights.
    bs->SetPole(i + 1, j + 1, gp_Pnt(st.x, st.y, 0.0));
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

// Rescales the normalised input to the map's own parameter range, clamping it first. With a U
// range of 0 to 4, u = 0.25 evaluates at 1, and u = 1.5 at 4. On failure s and t are left
// unwritten.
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

// Unlike SetTextureControlVertex, this can store a non-zero z, which Map ignores, and a weight,
// which does affect the mapped s and t.
ZqI::errCode ZqTextureSurface::SetControlVertex(int i, int j, const ZqControlVertex& cv) {
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(*this));
    if (bs.IsNull()) return ZqI::eNoResult;
    if (i < 0 || j < 0 || i >= bs->NbUPoles() || j >= bs->NbVPoles()) return ZqI::eOutOfRange;
    if (!ZqCheckPole(cv.x, cv.y, cv.z, cv.w)) return ZqI::eBadInput;
    bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::EditableSurface(*this));
    // The unweighted overload is enough only when the map is non-rational and the new weight is 1.
    // On a rational map even a weight of 1 must be passed, or a pole that had weight 2 would keep
    // it.
    if (cv.w == 1.0 && !bs->IsURational() && !bs->IsVRational())
      bs->SetPole(i + 1, j + 1, gp_Pnt(cv.x, cv.y, cv.z));
    else
      bs->SetPole(i + 1, j + 1, gp_Pnt(cv.x, cv.y, cv.z), cv.w);
    ZqSurfaceAccess::Touch(*this);
    return ZqI::eOk;
  });
}

template <class Edit>
ZqI::errCode ZqTextureSurface::EditRecord(Edit&& edit) {
  return ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(ZqSurfaceAccess::Surface(*this));
    if (bs.IsNull()) return ZqI::eNoResult;
    ZqSurfaceRecord out;
    const ZqI::errCode code = edit(ZqOcct::ToRecord(bs), out);
    if (code != ZqI::eOk) return code;
    Handle(Geom_BSplineSurface) result = ZqOcct::SurfaceFromRecord(out);
    if (result.IsNull()) return ZqI::eNoResult;
    ZqSurfaceAccess::SetSurface(*this, result);
    // The fit parameters go with the replaced surface, so none remain beside a grid they were not
    // stored for.
    ZqSurfaceAccess::FitU(*this).clear();
    ZqSurfaceAccess::FitV(*this).clear();
    return ZqI::eOk;
  });
}

// The deviation reported by the fit is discarded, so success does not tell the caller how far the
// map moved.
ZqI::errCode ZqTextureSurface::RedistributeTextureControlPoints(int nU, int nV) {
  return EditRecord([&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    double deviation = 0.0;
    return ZqSurfaceEdits::FitControlPoints(in, nU, nV, out, deviation);
  });
}

// Here u is in the map's own parameter range, not normalised as in Map: with a range of 0 to 4,
// the middle is 2, not 0.5.
ZqI::errCode ZqTextureSurface::InsertUTextureCVs(double u) {
  return EditRecord([&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    int index = 0;
    return ZqSurfaceEdits::InsertControlPoints(in, ZqSurfaceEdits::Direction::kU, u, out, index);
  });
}

ZqI::errCode ZqTextureSurface::InsertVTextureCVs(double v) {
  return EditRecord([&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    int index = 0;
    return ZqSurfaceEdits::InsertControlPoints(in, ZqSurfaceEdits::Direction::kV, v, out, index);
  });
}

ZqI::errCode ZqTextureSurface::RemoveTextureControlPointsInU(int index) {
  return EditRecord([&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RemoveControlPoints(in, ZqSurfaceEdits::Direction::kU, index, out);
  });
}

ZqI::errCode ZqTextureSurface::RemoveTextureControlPointsInV(int index) {
  return EditRecord([&](const ZqSurfaceRecord& in, ZqSurfaceRecord& out) {
    return ZqSurfaceEdits::RemoveControlPoints(in, ZqSurfaceEdits::Direction::kV, index, out);
  });
}

// Recomputes no geometry; it only touches the surface, as the vertex setters already do after each
// change.
ZqI::errCode ZqTextureSurface::RegenMappingSurface() {
  if (!IsValid()) return ZqI::eNoResult;
  ZqSurfaceAccess::Touch(*this);
  return ZqI::eOk;
}

// A null stream or an empty map is refused before the chunk is begun. The order written, version,
// kind, then record, must match what LoadOlderLayout reads.
IOResult ZqTextureSurface::SaveOlderLayout(ISave* isave) const {
  if (isave == nullptr || !IsValid()) return IOResultError;
  return ZqWriteChunk(isave, kZqObjectChunk, [this](ZqWriter& out) {
    return ZqOcct::FenceValue(false, [&] {
      Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*this);
      if (bs.IsNull()) return false;
      out.UInt32(1);
      out.Int32(Kind());
      ZqWriteSurfaceRecord(out, ZqOcct::ToRecord(bs), false);
      return true;
    });
  });
}

// The older record ends after the knots: anything after them (the current layout's fit parameters) is
// another layout.
IOResult ZqTextureSurface::LoadOlderLayout(ILoad* iload) {
  // Nothing is left to close if the chunk could not be entered; past this point the function must
  // end through ZqLeaveChunk.
  if (!ZqEnterChunk(iload, kZqObjectChunk)) return IOResultError;
  ZqReader in(iload);
  uint32_t version = 0;
  int32_t kind = 0;
  ZqSurfaceRecord rec;
  // Short-circuiting keeps the reads in order and stops at the first failure. The version and kind
  // are checked before the record is parsed, so a foreign layout is not interpreted as one.
  bool ok = in.UInt32(version) && in.Int32(kind) && version == 1 && kind == ZqKind::kTextureSurface &&
            ZqReadSurfaceRecord(in, rec, false) && in.Ok() && in.BytesLeft() == 0;
  if (ok) {
    // Data can parse and still not form a surface. That case ends as a null handle and a failed
    // load, with the present map still in place.
    Handle(Geom_BSplineSurface) bs =
        ZqOcct::FenceValue(Handle(Geom_BSplineSurface)(), [&] { return ZqOcct::SurfaceFromRecord(rec); });
    ok = !bs.IsNull();
    if (ok) {
      ZqSurfaceAccess::SetSurface(*this, bs);
      ZqSurfaceAccess::FitU(*this).clear();
      ZqSurfaceAccess::FitV(*this).clear();
    }
  }
  return ZqLeaveChunk(iload, ok);
}
