// KxSurfaceParameterPoint: construction with its eight parameters, (U, V) as normalised values and as
// parameters of the untrimmed surface, the offsets, the owners it tells itself, chunks, snapshot and
// the conversion of older files.
#include "params/KxSurfaceParameterPoint.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqGeVector3d.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxBounds.h"
#include "params/KxReal.h"
#include "surfaces/KxSurface.h"

namespace {

constexpr int kUnknownName = 38;

struct ParameterName {
  int stringId;
  const wchar_t* fallback;
};
constexpr ParameterName kUVNames[2] = {{7, L"U Parameter"}, {8, L"V Parameter"}};
// The index ties the rows to the rest: entry i names the real in reference slot 3 + i, kept in
// m_offsets[i] and found by the offset enum's value. Reordering the rows would put names on the
// wrong offsets.
constexpr ParameterName kOffsetNames[KxSurfaceParameterPoint::kOffsetCount] = {
    {2, L"X Offset"},      {3, L"Y Offset"},         {4, L"Z Offset"},
    {5, L"Normal Offset"}, {9, L"U Tangent Offset"}, {10, L"V Tangent Offset"}};

ReferenceTarget* MakeLoadingSurfaceParameterPoint() { return new KxSurfaceParameterPoint(); }

struct SurfaceParameterPointClassRegistration {
  SurfaceParameterPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxSurfaceParameterPointType), kKxSuperClassId,
                            &MakeLoadingSurfaceParameterPoint);
  }
};
const SurfaceParameterPointClassRegistration g_surfaceParameterPointClassRegistration;

// (p - lo) / (hi - lo), or p itself when the range is empty or the result not finite.
double Normalised(double p, double lo, double hi) {
  // With lo = 2 and hi = 6, p = 3 gives 0.25. With lo equal to hi the floating-point division
  // yields infinity or NaN, which the next line replaces by p.
  const double s = (p - lo) / (hi - lo);
  return std::isfinite(s) && hi != lo ? s : p;
}

// The owner with that id when it lists its points by id (a whole surface fit-point curve), else null:
// owners that reference their points hear of them through the references.
KxObject* ListingOwner(KxModel* model, ReferenceTarget* id) {
  KxObject* owner = model != nullptr ? model->FindObject(id) : nullptr;
  return owner != nullptr && owner->IsKindOf(Kx::KxWholeSurfaceFitPointCurveType) ? owner : nullptr;
}

}  // namespace

KxSurfaceParameterPoint::KxSurfaceParameterPoint() = default;

// The surface goes into its slot first because Box reads m_surface. Without a surface, or with
// normalize 0, u and v are taken as normalised already; with normalize set and a U range of [2,
// 6], u = 3 is stored as 0.25. The mode is assigned directly, without the undo record and
// invalidation that SetType makes.
KxSurfaceParameterPoint::KxSurfaceParameterPoint(KxModel* model, KxSurface* surface, double u, double v,
                                                 KxParameterPointType type, int normalize, int t)
    : KxPoint(model, Kx::KxSurfaceParameterPointType) {
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  double uLo = 0.0, uHi = 0.0, vLo = 0.0, vHi = 0.0;
  if (normalize != 0 && Box(t, uLo, uHi, vLo, vHi)) {
    u = Normalised(u, uLo, uHi);
    v = Normalised(v, vLo, vHi);
  }
  const double uv[2] = {u, v};
  for (int i = 0; i < 2; ++i) {
    const wchar_t* text = GetString(kUVNames[i].stringId);
    // The world-units flag is 0 because U and V are fractions of a range, which
    // KxReal::RescaleWorldUnits must leave alone. The [0, 1] bounds act when the value is read;
    // the stored value stays as given.
    auto* real = new KxReal(model, text != nullptr ? text : kUVNames[i].fallback, uv[i], 0,
                            KxBounds(KxBoundsClosed, 0.0, 1.0));
    ReplaceReferenceAndNotify(1 + i, real);
  }
  for (int i = 0; i < kOffsetCount; ++i) {
    if (KxReal* offset = NewParameter(kOffsetNames[i].stringId, kOffsetNames[i].fallback, 0.0, 1))
      ReplaceReferenceAndNotify(3 + i, offset);
  }
  m_mode = type;
}

KxSurfaceParameterPoint::KxSurfaceParameterPoint(const KxSurfaceParameterPoint& other)
    : KxPoint(other), m_surface(other.m_surface), m_u(other.m_u), m_v(other.m_v), m_mode(other.m_mode) {
  for (int i = 0; i < kOffsetCount; ++i) m_offsets[i] = other.m_offsets[i];
}

KxSurfaceParameterPoint& KxSurfaceParameterPoint::operator=(const KxSurfaceParameterPoint& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_surface = other.m_surface;
  m_u = other.m_u;
  m_v = other.m_v;
  for (int i = 0; i < kOffsetCount; ++i) m_offsets[i] = other.m_offsets[i];
  m_mode = other.m_mode;
  return *this;
}

KxRuntimeTypeable* KxSurfaceParameterPoint::Copy() const { return new KxSurfaceParameterPoint(*this); }

// --- Parameters and offsets ------------------------------------------------------------------------

bool KxSurfaceParameterPoint::Box(int t, double& uLo, double& uHi, double& vLo, double& vHi) const {
  if (m_surface == nullptr) return false;
  m_surface->GetUntrimmedParameterRange(t, uLo, uHi, vLo, vHi);
  return true;
}

// Null for anything but 0 and 1. GetParameter and SetParameter rely on this: once a real has been
// found, testing which == 0 is enough to tell U from V.
KxReal* KxSurfaceParameterPoint::Parameter(int which) const {
  return which == 0 ? m_u : which == 1 ? m_v : nullptr;
}

// The range check keeps an unexpected enum value from indexing outside m_offsets. Reading such an
// offset gives 0, and setting it changes nothing and returns Success.
KxReal* KxSurfaceParameterPoint::Offset(KxSurfaceParameterPointOffsetParam which) const {
  return which >= 0 && which < kOffsetCount ? m_offsets[which] : nullptr;
}

double KxSurfaceParameterPoint::GetNormalizedParameter(int t, int which) {
  return KxRealValue(Parameter(which), t);
}

Kx::Status KxSurfaceParameterPoint::SetNormalizedParameter(int t, int which, double s) {
  return KxSetRealIfChanged(Parameter(which), t, s);
}

double KxSurfaceParameterPoint::GetParameter(int t, int which) {
  KxReal* real = Parameter(which);
  double uLo = 0.0, uHi = 0.0, vLo = 0.0, vHi = 0.0;
  if (real == nullptr || !Box(t, uLo, uHi, vLo, vHi)) return 0.0;
  const double s = KxRealValue(real, t);
  return which == 0 ? uLo + (uHi - uLo) * s : vLo + (vHi - vLo) * s;
}

Kx::Status KxSurfaceParameterPoint::SetParameter(int t, int which, double p) {
  // A missing real has nothing to set and counts as Success, while a missing surface gives Failure
  // because p cannot be converted without its range.
  if (Parameter(which) == nullptr) return Kx::Success;
  double uLo = 0.0, uHi = 0.0, vLo = 0.0, vHi = 0.0;
  if (!Box(t, uLo, uHi, vLo, vHi)) return Kx::Failure;
  // The box at the same t as GetParameter reads, so a set value reads back on an animated surface; an
  // empty range (a surface that cannot be built) has no normalised value.
  const double lo = which == 0 ? uLo : vLo, hi = which == 0 ? uHi : vHi;
  // The inverse of GetParameter: on [2, 6], p = 3 is stored as 0.25 and reads back as 2 + 4 * 0.25
  // = 3. Unlike in the constructor, a range that cannot be divided by is refused, not passed
  // through.
  const double s = (p - lo) / (hi - lo);
  if (!std::isfinite(s) || hi == lo) return Kx::Failure;
  return SetNormalizedParameter(t, which, s);
}

ReferenceTarget* KxSurfaceParameterPoint::GetParameterId(int which) const { return Parameter(which); }

Kx::Status KxSurfaceParameterPoint::SetOffset(int t, KxSurfaceParameterPointOffsetParam which, double value) {
  return KxSetRealIfChanged(Offset(which), t, value);
}

double KxSurfaceParameterPoint::GetOffset(int t, KxSurfaceParameterPointOffsetParam which) {
  return KxRealValue(Offset(which), t);
}

ReferenceTarget* KxSurfaceParameterPoint::GetOffsetId(KxSurfaceParameterPointOffsetParam which) const {
  return Offset(which);
}

void KxSurfaceParameterPoint::SetType(KxParameterPointType type) {
  // Recorded before the change because the mode is part of the undo snapshot (SaveState), which
  // has to hold the old one.
  HoldForUndo(0, 0);
  m_mode = type;
  InvalidateForEdit(Kx::EditGeometry);
}

// Scales the normalised U and V onto the surface's range, evaluates the surface there and adds the
// offsets of the current mode. validity gathers the intervals of the surface and of each real that
// is read; valid is narrowed by it on failure too, so a null result also holds only as long as the
// inputs behind it.
TqGePoint3d* KxSurfaceParameterPoint::ComputePoint(int t, Interval& valid) {
  Interval validity = InfiniteTimeInterval;
  ZqSurface* s = m_surface != nullptr ? m_surface->GetSurface(t, validity) : nullptr;
  double uLo = 0.0, uHi = 0.0, vLo = 0.0, vHi = 0.0;
  if (s == nullptr || !Box(t, uLo, uHi, vLo, vHi)) {
    valid &= validity;
    return nullptr;
  }
  // Uses GetReal directly, since KxRealValue would throw away the validity that has to narrow the
  // result's. A missing real counts as 0.
  auto read = [&](KxReal* real) { return real != nullptr ? real->GetReal(t, validity) : 0.0; };
  const double u = uLo + (uHi - uLo) * read(m_u);
  const double v = vLo + (vHi - vLo) * read(m_v);
  TqGePoint3d p;
  if (s->Evaluate(u, v, p) != ZqI::eOk) {
    valid &= validity;
    return nullptr;
  }
  // Called only in the branch of the current mode, so keys on the other modes' offsets do not
  // shorten the validity.
  auto offsetAt = [&](KxSurfaceParameterPointOffsetParam which) { return read(Offset(which)); };
  if (m_mode == KxOffsetXYZ) {
    p = TqGePoint3d(p.x + offsetAt(KxSurfaceParameterOffsetX), p.y + offsetAt(KxSurfaceParameterOffsetY),
                    p.z + offsetAt(KxSurfaceParameterOffsetZ));
  } else if (m_mode == KxOffsetNormal) {
    TqGePoint3d on;
    TqGeVector3d normal;
    if (s->EvaluateNormal(u, v, on, normal) == ZqI::eOk) {
      // Unit length makes the offset a distance: with a normal of length 5, an offset of 2 moves
      // the point by 2, not 10. If the normal cannot be evaluated, the point on the surface is
      // returned without an offset.
      normal.normalize(TqGeContext::gTol);
      p += normal * offsetAt(KxSurfaceParameterOffsetNormal);
    }
  } else if (m_mode == KxOffsetTangent) {
    TqGePoint3d on;
    TqGeVector3d du, dv;
    if (s->EvaluatePartials(u, v, on, du, dv) == ZqI::eOk) {
      du.normalize(TqGeContext::gTol);
      dv.normalize(TqGeContext::gTol);
      p += du * offsetAt(KxSurfaceParameterOffsetUTangent) + dv * offsetAt(KxSurfaceParameterOffsetVTangent);
    }
  }
  valid &= validity;
  return new (std::nothrow) TqGePoint3d(p);
}

// --- Input surface -----------------------------------------------------------------------------------

Kx::Status KxSurfaceParameterPoint::SetInputSurface(KxSurface* surface) {
  // Tested before anything is recorded or changed, so a refused surface leaves no undo record. U
  // and V keep their normalised values on a new surface: 0.25 on a range of [0, 8] lands at 2.
  if (WouldMakeCycle(surface)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(kSurfaceSlot, surface);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- KxObject protocol -------------------------------------------------------------------------------

void KxSurfaceParameterPoint::Invalidate(int stopIfInvalid) {
  KxPoint::Invalidate(stopIfInvalid);
  KxModel* model = Model();
  if (model == nullptr) return;
  // Owners that list their points by id hear nothing through references, so each owner is told
  // directly. An id that resolves to no object gives null and is passed over.
  for (int i = 0; i < OwnerCount(); ++i) {
    if (auto* owner = dynamic_cast<KxReferenceable*>(model->FindObject(OwnerId(i)))) owner->Invalidate(1);
  }
}

// A point already marked for deletion ignores the notice. An auto-created one is marked for
// deletion along with the object it served; any other goes through MakeNonDependent instead.
void KxSurfaceParameterPoint::DependentBeingDeleted(int t, ReferenceTarget*) {
  if (IsAboutToBeDeleted()) return;
  if (AutoCreated() != 0) {
    SetAboutToBeDeleted(t, 1);
    return;
  }
  MakeNonDependent(t);
}

void KxSurfaceParameterPoint::PrepareForDelete(int t) {
  KxModel* model = Model();
  // The ids are copied first, so the loop does not rest on an owner list that the owners' own
  // handling might change.
  std::vector<ReferenceTarget*> owners;
  for (int i = 0; i < OwnerCount(); ++i) owners.push_back(OwnerId(i));
  for (ReferenceTarget* id : owners) {
    KxObject* owner = ListingOwner(model, id);
    if (owner != nullptr) owner->DependentBeingDeleted(t, ObjectId());
  }
  KxPoint::PrepareForDelete(t);
}

void KxSurfaceParameterPoint::ReleaseOwnership(int t, ReferenceTarget* replacement) {
  // The model has handed the owners to the replacement already.
  KxModel* model = Model();
  KxObject* successor = model != nullptr ? model->FindObject(replacement) : nullptr;
  std::vector<ReferenceTarget*> owners;
  // The owners are read from the replacement for that reason. If no replacement is found the list
  // stays empty and no owner is told here.
  for (int i = 0; successor != nullptr && i < successor->OwnerCount(); ++i)
    owners.push_back(successor->OwnerId(i));
  for (ReferenceTarget* id : owners) {
    KxObject* owner = ListingOwner(model, id);
    if (owner != nullptr) owner->ObjectReplaced(t, ObjectId(), replacement);
  }
  KxPoint::ReleaseOwnership(t, replacement);
}

Kx::Status KxSurfaceParameterPoint::ConvertAlsoIdSet(KxObjectIdSet& set) {
  for (int i = 1; i < ReferenceSlotCount(); ++i) {
    if (ReferenceTarget* real = ReferenceSlotTarget(i)) set.Add(real);
  }
  return Kx::Success;
}

// The point lies on its surface, so whatever moves the surface moves the point: the surface is
// added, then asked to add what it depends on in turn.
Kx::Status KxSurfaceParameterPoint::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_surface == nullptr) return Kx::Success;
  set.Add(m_surface->ObjectId());
  m_surface->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

BOOL KxSurfaceParameterPoint::ShowAsSubAnim() {
  for (int i = 1; i < ReferenceSlotCount(); ++i) {
    auto* real = dynamic_cast<KxReal*>(ReferenceSlotTarget(i));
    if (real != nullptr && real->IsAnimated()) return TRUE;
  }
  return FALSE;
}

Animatable* KxSurfaceParameterPoint::SubAnimAt(int i) {
  return i == kSurfaceSlot ? nullptr : KxPoint::SubAnimAt(i);
}

WStr KxSurfaceParameterPoint::SubAnimName(int i) {
  if (i != kSurfaceSlot) return KxPoint::SubAnimName(i);
  const wchar_t* text = GetString(kUnknownName);
  return WStr(text != nullptr ? text : L"Unknown");
}

// This layout must agree with AssignReferenceSlot and the constructor: after the surface come U at
// 1, V at 2 and the offsets from 3, so slot 5 is m_offsets[2], the Z offset.
ReferenceTarget* KxSurfaceParameterPoint::ReferenceSlotTarget(int i) {
  if (i == kSurfaceSlot) return m_surface;
  if (i == 1) return m_u;
  if (i == 2) return m_v;
  if (i >= 3 && i < 3 + kOffsetCount) return m_offsets[i - 3];
  return nullptr;
}

void KxSurfaceParameterPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of the wrong kind (from a damaged file) leaves the slot empty.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == 1) m_u = dynamic_cast<KxReal*>(target);
  if (i == 2) m_v = dynamic_cast<KxReal*>(target);
  if (i >= 3 && i < 3 + kOffsetCount) m_offsets[i - 3] = dynamic_cast<KxReal*>(target);
}

HostClassId KxSurfaceParameterPoint::ClassID() { return KxClassIdOf(Kx::KxSurfaceParameterPointType); }

WStr KxSurfaceParameterPoint::ClassName() { return WStr(L"KxSurfaceParameterPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxSurfaceParameterPoint::Save(ISave* isave) {
  const IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  return KxWriteInt32Chunk(isave, kKxSurfaceParameterPointChunk, m_mode);
}

IOResult KxSurfaceParameterPoint::Load(ILoad* iload) {
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveChunk = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    const unsigned short id = iload->EnteredChunkId();
    IOResult read = IOResultOk;
    // Both ids carry the mode in the same form; the raw one also says that U and V are still in
    // the surface's own parameters. The first one read counts, and later ones are skipped.
    if (!haveChunk && (id == kKxSurfaceParameterPointChunk || id == kKxSurfaceParameterPointRawChunk)) {
      int32_t mode = 0;
      read = KxReadInt32(iload, mode);
      if (read == IOResultOk) {
        m_mode = static_cast<KxParameterPointType>(mode);
        m_rawParameters = id == kKxSurfaceParameterPointRawChunk;
        haveChunk = true;
      }
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  if (!haveChunk) return IOResultError;
  // Raw parameters are not converted here but in AfterLoad, because the conversion needs the
  // surface's range.
  return QueueAfterLoad(iload) ? IOResultOk : IOResultError;
}

void KxSurfaceParameterPoint::AfterLoad() {
  KxPoint::AfterLoad();
  if (!m_rawParameters) return;
  // Cleared before the mapping, so a further call cannot map values that are already normalised.
  m_rawParameters = false;
  double uLo = 0.0, uHi = 0.0, vLo = 0.0, vHi = 0.0;
  // An empty range (a surface that cannot be built at time 0) only sets the bounds (KxReal::Map).
  if (!Box(0, uLo, uHi, vLo, vHi)) return;
  // On a U range of [2, 6] a stored 3 becomes 0.25, the controller's keys are mapped the same way,
  // and the bounds' limits become 0 and 1.
  if (m_u != nullptr) m_u->Map(uLo, uHi, 0.0, 1.0);
  if (m_v != nullptr) m_v->Map(vLo, vHi, 0.0, 1.0);
}

IOResult KxSurfaceParameterPoint::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxPoint::SaveState(isave, callBase);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_mode);
  return r;
}

// Reads in the order SaveState writes: the base state, then the mode. The mode passes through a
// local, so a failed read leaves m_mode unchanged.
IOResult KxSurfaceParameterPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  int32_t mode = 0;
  r = KxReadInt32(iload, mode);
  if (r != IOResultOk) return r;
  m_mode = static_cast<KxParameterPointType>(mode);
  return IOResultOk;
}
