// KxCurveParameterPoint: construction with its six parameters, the position as a normalised and as a
// kernel parameter, offsets along the axes, normal and tangent, the trim of its curve, chunks,
// snapshot and the conversion of older files.
#include "params/KxCurveParameterPoint.h"

#include <cmath>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "geom/TqGeVector3d.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "params/KxReal.h"

namespace {

constexpr int kPositionStringId = 40;

// Pairs a string id with the text passed along as the parameter's fallback name. The position in
// the table is the offset's index, so its order must match m_offsets and the reference slots.
struct OffsetName {
  int stringId;
  const wchar_t* fallback;
};
constexpr OffsetName kOffsetNames[KxCurveParameterPoint::kOffsetCount] = {
    {2, L"X Offset"}, {3, L"Y Offset"}, {4, L"Z Offset"}, {5, L"Normal Offset"}, {6, L"Tangent Offset"}};

ReferenceTarget* MakeLoadingCurveParameterPoint() { return new KxCurveParameterPoint(); }

// Registers the class while file-level constants are initialised, under the same id that ClassID()
// returns.
struct CurveParameterPointClassRegistration {
  CurveParameterPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxCurveParameterPointType), kKxSuperClassId,
                            &MakeLoadingCurveParameterPoint);
  }
};
const CurveParameterPointClassRegistration g_curveParameterPointClassRegistration;

// The kernel curve of curve at t (valid narrowed), or null.
ZqCurve* KernelCurve(KxCurve* curve, int t, Interval& valid) {
  return curve != nullptr ? curve->GetCurve(t, valid) : nullptr;
}

// The null test comes first, so callers can pass the result of KernelCurve straight in. Use start
// and end only when this returns true.
bool Range(ZqCurve* g, double& start, double& end) {
  return g != nullptr && g->ParameterRange(start, end) == ZqI::eOk;
}

// The side a curve parameter point asks the kernel to keep: its trim type itself.
ZqCurveTrimPoint::TrimDirection SideOf(Kx::TrimType type) {
  if (type == Kx::TrimKeep) return ZqCurveTrimPoint::kKeepBefore;
  if (type == Kx::TrimKeepOther) return ZqCurveTrimPoint::kKeepAfter;
  return ZqCurveTrimPoint::kUnset;
}

}  // namespace

KxCurveParameterPoint::KxCurveParameterPoint() = default;

KxCurveParameterPoint::KxCurveParameterPoint(KxModel* model, KxCurve* curve, double position,
                                             KxParameterPointType type, int normalize)
    : KxPoint(model, Kx::KxCurveParameterPointType) {
  // Slot 0 is the curve, slot 1 the position, and the offsets follow from slot 2.
  // ReferenceSlotTarget and AssignReferenceSlot use the same numbering.
  ReplaceReferenceAndNotify(0, curve);
  // Nonzero means that position is a kernel parameter to be converted; zero means it is already a
  // fraction of the range.
  if (normalize != 0) {
    Interval ignored = InfiniteTimeInterval;
    double start = 0.0;
    double end = 0.0;
    // Without a kernel curve at time 0, or with an empty range, the value is kept as given.
    if (Range(KernelCurve(curve, 0, ignored), start, end) && end != start) {
      // With a range of 2 to 10, a kernel parameter of 4 becomes (4 - 2) / 8 = 0.25.
      position = (position - start) / (end - start);
    }
  }
  const wchar_t* text = GetString(kPositionStringId);
  auto* real = new KxReal(model, text != nullptr ? text : L"Position", position, 0,
                          KxBounds(KxBoundsClosed, 0.0, 1.0));
  if (real != nullptr) ReplaceReferenceAndNotify(1, real);
  for (int i = 0; i < kOffsetCount; ++i) {
    // Offset i goes to slot 2 + i, so the Z offset at index 2 is slot 4. Each starts at 0, which
    // leaves the point on the curve.
    if (KxReal* offset = NewParameter(kOffsetNames[i].stringId, kOffsetNames[i].fallback, 0.0, 1))
      ReplaceReferenceAndNotify(2 + i, offset);
  }
  m_mode = type;
}

// The copy refers to the same curve, position and offset objects as the source; none of them is
// duplicated here.
KxCurveParameterPoint::KxCurveParameterPoint(const KxCurveParameterPoint& other)
    : KxPoint(other),
      m_curve(other.m_curve),
      m_position(other.m_position),
      m_mode(other.m_mode) {
  m_trim.CopyFrom(other.m_trim, other);
  for (int i = 0; i < kOffsetCount; ++i) m_offsets[i] = other.m_offsets[i];
}

KxCurveParameterPoint& KxCurveParameterPoint::operator=(const KxCurveParameterPoint& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_curve = other.m_curve;
  m_position = other.m_position;
  for (int i = 0; i < kOffsetCount; ++i) m_offsets[i] = other.m_offsets[i];
  m_mode = other.m_mode;
  m_trim = other.m_trim;
  return *this;
}

KxCurveParameterPoint::~KxCurveParameterPoint() = default;

KxRuntimeTypeable* KxCurveParameterPoint::Copy() const { return new KxCurveParameterPoint(*this); }

// --- Position ----------------------------------------------------------------------------------------

double KxCurveParameterPoint::Position(int t, Interval& valid) {
  // Narrows valid by the time span of the position parameter. Without a parameter the answer is 0,
  // the start of the curve.
  return m_position != nullptr ? m_position->GetReal(t, valid) : 0.0;
}

double KxCurveParameterPoint::GetParameter(int t) {
  Interval ignored = InfiniteTimeInterval;
  double start = 0.0;
  double end = 0.0;
  if (!Range(KernelCurve(m_curve, t, ignored), start, end)) return 0.0;
  // The reverse of SetParameter: over a range of 2 to 10, position 0.25 gives 2 + 8 * 0.25 = 4.
  // The range is taken at time t, so an animated curve can give a different parameter for the same
  // position.
  return start + (end - start) * Position(t, ignored);
}

Kx::Status KxCurveParameterPoint::SetParameter(int t, double u) {
  Interval ignored = InfiniteTimeInterval;
  double start = 0.0;
  double end = 0.0;
  if (!Range(KernelCurve(m_curve, t, ignored), start, end)) return Kx::Failure;
  // An empty range or a non-finite parameter has no normalised position.
  const double s = (u - start) / (end - start);
  // The division is done first and its result tested. With start equal to end it gives an infinity
  // or no number, and both are refused here. A finite value outside 0 to 1 is passed on: u = 12
  // over 2 to 10 gives 1.25.
  if (!std::isfinite(s)) return Kx::Failure;
  return SetNormalizedParameter(t, s);
}

double KxCurveParameterPoint::GetNormalizedParameter(int t) { return KxRealValue(m_position, t); }

Kx::Status KxCurveParameterPoint::SetNormalizedParameter(int t, double s) {
  return KxSetRealIfChanged(m_position, t, s);
}

ReferenceTarget* KxCurveParameterPoint::GetParameterId() const { return m_position; }

// SetOffset, GetOffset, GetOffsetId and ComputePoint all go through this range check, so an index
// outside the table gives null instead of reading past the array.
KxReal* KxCurveParameterPoint::Offset(KxCurveParameterPointOffsetParam which) const {
  return which >= 0 && which < kOffsetCount ? m_offsets[which] : nullptr;
}

Kx::Status KxCurveParameterPoint::SetOffset(int t, KxCurveParameterPointOffsetParam which, double value) {
  return KxSetRealIfChanged(Offset(which), t, value);
}

double KxCurveParameterPoint::GetOffset(int t, KxCurveParameterPointOffsetParam which) {
  return KxRealValue(Offset(which), t);
}

ReferenceTarget* KxCurveParameterPoint::GetOffsetId(KxCurveParameterPointOffsetParam which) const {
  return Offset(which);
}

// Only the mode changes. The offset parameters keep their values, so returning to an earlier mode
// brings its offset back into effect.
void KxCurveParameterPoint::SetType(KxParameterPointType type) {
  HoldForUndo(0, 0);
  m_mode = type;
  InvalidateForEdit(Kx::EditGeometry);
}

TqGePoint3d* KxCurveParameterPoint::ComputePoint(int t, Interval& valid) {
  // Collects the time span of everything the answer depends on and is merged into valid on each
  // way out, including those that return null.
  Interval validity = InfiniteTimeInterval;
  ZqCurve* g = KernelCurve(m_curve, t, validity);
  double start = 0.0;
  double end = 0.0;
  if (!Range(g, start, end)) {
    // No curve: no point for as long as the curve stays unbuildable.
    valid &= validity;
    return nullptr;
  }
  const double u = start + (end - start) * Position(t, validity);
  TqGePoint3d p;
  if (g->Evaluate(u, p) != ZqI::eOk) {
    valid &= validity;
    return nullptr;
  }
  // Reading through this lambda also narrows validity, so only offsets used by the current mode
  // limit it. An animated normal offset has no influence while the mode is KxOffsetXYZ.
  auto offsetAt = [&](KxCurveParameterPointOffsetParam which) {
    KxReal* offset = Offset(which);
    return offset != nullptr ? offset->GetReal(t, validity) : 0.0;
  };
  // A mode that matches none of the three branches leaves the point on the curve. The same happens
  // when the normal or the derivative cannot be evaluated.
  if (m_mode == KxOffsetXYZ) {
    p = TqGePoint3d(p.x + offsetAt(KxCurveParameterOffsetX), p.y + offsetAt(KxCurveParameterOffsetY),
                    p.z + offsetAt(KxCurveParameterOffsetZ));
  } else if (m_mode == KxOffsetNormal) {
    TqGeVector3d normal;
    if (g->EvaluateNormal(u, normal) == ZqI::eOk) {
      // Made unit length so that the offset is a distance, whatever length the kernel returns.
      normal.normalize(TqGeContext::gTol);
      p += normal * offsetAt(KxCurveParameterOffsetNormal);
    }
  } else if (m_mode == KxOffsetTangent) {
    TqGePoint3d on;
    TqGeVector3d tangent;
    if (g->EvaluateDerivative(u, on, tangent) == ZqI::eOk) {
      // A derivative's length depends on the parameterisation. For (3, 0, 4) and an offset of 2,
      // the unit vector (0.6, 0, 0.8) moves the point by (1.2, 0, 1.6).
      tangent.normalize(TqGeContext::gTol);
      p += tangent * offsetAt(KxCurveParameterOffsetTangent);
    }
  }
  valid &= validity;
  return new (std::nothrow) TqGePoint3d(p);
}

// --- Input and trim ----------------------------------------------------------------------------------

Kx::Status KxCurveParameterPoint::SetInputCurve(KxCurve* curve) {
  // Refused before undo is recorded or the trim is touched, so a failure changes nothing.
  if (WouldMakeCycle(curve)) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::TrimType was = m_trim.Type();
  if (was != Kx::TrimNone) {
    // The trim is removed while m_curve is still the old curve and put back after the replacement.
    // TrimCurve then sees a change from TrimNone and does not return early.
    m_trim.SetType(*this, m_curve, Kx::TrimNone);
    InvalidateForEdit(Kx::EditGeometry);
  }
  ReplaceReferenceAndNotify(0, curve);
  if (was != Kx::TrimNone) TrimCurve(was);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCurveParameterPoint::TrimCurve(Kx::TrimType type) {
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  // Asking for the current type succeeds without recording undo or invalidating.
  if (type == m_trim.Type()) return Kx::Success;
  HoldForUndo(0, 0);
  m_trim.SetType(*this, m_curve, type);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

KxCurve* KxCurveParameterPoint::TrimmedCurve() { return m_trim.Trimmed(*this); }

ZqCurveTrimPoint KxCurveParameterPoint::CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) {
  KxModel* model = Model();
  KxCurve* asked = model != nullptr ? KxCurve::Cast(model->GetObject(curve)) : nullptr;
  if (asked == nullptr) return ZqCurveTrimPoint();
  // Brought up to date whoever asks: a point that has evaluated passes its next change on, so the
  // asking curve never keeps a cut the point no longer makes.
  Interval own = InfiniteTimeInterval;
  GetPoint(t, own);
  KxCurve* trimmed = TrimmedCurve();
  double start = 0.0;
  double end = 0.0;
  // The tests run in this order so that the trimmed curve is known to exist before its base is
  // compared. The kernel range is fetched only for a curve this point really trims.
  if (trimmed == nullptr || trimmed->BaseCurve() != asked ||
      !Range(KernelCurve(m_curve, t, own), start, end)) {
    // The neutral answer is limited to the single time t, so the caller has to ask again for any
    // other time.
    valid &= Interval(t, t);
    return ZqCurveTrimPoint();
  }
  valid &= own;
  // The cut lies at the position on the curve itself; offsets move the point but not the cut. With
  // a range of 2 to 10, position 0.25 and TrimKeep, the result is parameter 4 with kKeepBefore.
  const double u = start + (end - start) * Position(t, valid);
  return ZqCurveTrimPoint(u, SideOf(m_trim.Type()));
}

// --- KxObject protocol -------------------------------------------------------------------------------

Kx::Status KxCurveParameterPoint::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_curve == nullptr) return Kx::Success;
  set.Add(m_curve->ObjectId());
  m_curve->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

Kx::Status KxCurveParameterPoint::CopyAlsoIdSet(KxObjectIdSet& set) {
  // The trimmed curve has no reference slot, so it is added here before the base adds its own.
  if (KxCurve* trimmed = TrimmedCurve()) {
    set.Add(trimmed->ObjectId());
    trimmed->CopyAlsoIdSet(set);
  }
  return KxPoint::CopyAlsoIdSet(set);
}

int KxCurveParameterPoint::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  // The base works through the reference slots, and the trimmed curve is not among them, so its
  // copy is looked up separately.
  m_trim.RemapCopied(map);
  return KxPoint::RemapReferences(map, notify);
}

ReferenceTarget* KxCurveParameterPoint::ReferenceSlotTarget(int i) {
  if (i == 0) return m_curve;
  if (i == 1) return m_position;
  if (i >= 2 && i < 2 + kOffsetCount) return m_offsets[i - 2];
  return nullptr;
}

void KxCurveParameterPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of the wrong kind (from a damaged file) leaves the slot empty.
  if (i == 0) m_curve = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  // A null target also ends up as null here, so clearing a slot takes the same path as filling it.
  if (i == 1) m_position = dynamic_cast<KxReal*>(target);
  if (i >= 2 && i < 2 + kOffsetCount) m_offsets[i - 2] = dynamic_cast<KxReal*>(target);
}

HostClassId KxCurveParameterPoint::ClassID() { return KxClassIdOf(Kx::KxCurveParameterPointType); }

WStr KxCurveParameterPoint::ClassName() { return WStr(L"KxCurveParameterPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxCurveParameterPoint::Save(ISave* isave) {
  // The base data comes first and Load reads it first. The curve, position and offsets are
  // reference slots and are not written in the chunk below.
  IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxCurveParameterPointChunk);
  r = KxWriteInt32(isave, m_mode);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trim.Type());
  if (r == IOResultOk) r = KxWriteInt32(isave, m_trim.ReferenceId(isave, *this));
  // Reached after a failed write too, so the chunk is closed either way.
  isave->FinishChunk();
  return r;
}

IOResult KxCurveParameterPoint::Load(ILoad* iload) {
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveChunk = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    const unsigned short id = iload->EnteredChunkId();
    IOResult read = IOResultOk;
    // The first of the three accepted chunks that reads correctly is used and later ones are
    // skipped. They differ in two ways: the oldest has no reference id, and both older kinds store
    // the position as a kernel parameter.
    if (!haveChunk && (id == kKxCurveParameterPointChunk || id == kKxCurveParameterPointRawChunk ||
                       id == kKxCurveParameterPointOldestChunk)) {
      int32_t mode = 0;
      int32_t type = 0;
      int32_t refId = -1;
      read = KxReadInt32(iload, mode);
      if (read == IOResultOk) read = KxReadInt32(iload, type);
      if (read == IOResultOk && id != kKxCurveParameterPointOldestChunk) read = KxReadInt32(iload, refId);
      if (read == IOResultOk && !Kx::IsTrimType(type)) read = IOResultError;
      if (read == IOResultOk) {
        m_mode = static_cast<KxParameterPointType>(mode);
        m_trim.Load(iload, static_cast<Kx::TrimType>(type), refId);
        // Only noted here. AfterLoad does the conversion, since it needs the curve's range and the
        // position parameter.
        m_rawPosition = id != kKxCurveParameterPointChunk;
        haveChunk = true;
      }
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  if (!haveChunk) return IOResultError;
  return QueueAfterLoad(iload) ? IOResultOk : IOResultError;
}

void KxCurveParameterPoint::AfterLoad() {
  KxPoint::AfterLoad();
  m_trim.ResolveLoaded();
  if (!m_rawPosition) return;
  // Cleared before the conversion so that it cannot run twice. Over a range of 2 to 10, a raw 4
  // becomes 0.25; converting that again would give (0.25 - 2) / 8, about -0.22.
  m_rawPosition = false;
  Interval ignored = InfiniteTimeInterval;
  double start = 0.0;
  double end = 0.0;
  // Without a kernel curve at time 0 the stored raw position stays; an empty range only sets the
  // bounds (KxReal::Map).
  if (m_position != nullptr && Range(KernelCurve(m_curve, 0, ignored), start, end)) {
    m_position->Map(start, end, 0.0, 1.0);
  }
}

IOResult KxCurveParameterPoint::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = KxPoint::SaveState(isave, callBase);
  // The snapshot adds only the mode and the trim to the base state. Position and offset values
  // belong to their own KxReal objects and are not written here.
  if (r == IOResultOk) r = KxWriteInt32(isave, m_mode);
  if (r == IOResultOk) r = m_trim.SaveState(isave);
  return r;
}

IOResult KxCurveParameterPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  int32_t mode = 0;
  r = KxReadInt32(iload, mode);
  if (r != IOResultOk) return r;
  // Assigned only after the read succeeded, so a failed read keeps the current mode. The trim
  // follows, in the order SaveState wrote it.
  m_mode = static_cast<KxParameterPointType>(mode);
  return m_trim.LoadState(iload);
}
