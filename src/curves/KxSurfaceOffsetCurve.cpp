// The surface offset curve family: construction with the auto-created distance, the rebuild through
// the kernel's offset within the surface, the error points, the distance setters, the answer to a
// replaced input, references, chunks, the trimmed class's hand-on of the family operations, and the
// class registrations.
#include "curves/KxSurfaceOffsetCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "params/KxReal.h"

namespace {

// String id of the offset's display name, looked up by the constructor, which falls back to the
// literal "Offset" when GetString finds nothing.
constexpr int kOffsetStringId = 26;
constexpr unsigned short kSurfaceOffsetCurveChunk = 1000;

// Loading goes through the default constructor: the object starts with both slots empty and
// unregistered, and AssignReferenceSlot fills the slots.
ReferenceTarget* MakeLoadingWholeSurfaceOffsetCurve() { return new KxWholeSurfaceOffsetCurve(); }
ReferenceTarget* MakeLoadingTrimmedSurfaceOffsetCurve() { return new KxTrimmedSurfaceOffsetCurve(); }

struct SurfaceOffsetCurveRegistration {
  SurfaceOffsetCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeSurfaceOffsetCurveType), kKxSuperClassId,
                            &MakeLoadingWholeSurfaceOffsetCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceOffsetCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedSurfaceOffsetCurve);
  }
};
// The constructor of this namespace-scope object does the registering, during static
// initialization, so ClassRegistry::Register has to work at that stage, whichever source file is
// initialized first.
const SurfaceOffsetCurveRegistration g_surfaceOffsetCurveRegistration;

// Null counts as not on a surface, so callers need no null test of their own. Curves of this
// family answer 0 to IsCurveOnSurface and are therefore turned away as inputs too.
bool LiesOnASurface(KxCurve* curve) { return curve != nullptr && curve->IsCurveOnSurface() != 0; }

}  // namespace

// --- KxWholeSurfaceOffsetCurve -----------------------------------------------------------------------

KxWholeSurfaceOffsetCurve::KxWholeSurfaceOffsetCurve() = default;

// A rejected curve does not stop the construction: the input slot stays empty, the offset object
// is still created, and ComputeCurve gives no curve until SetInputCurve succeeds. The final 1
// passed to KxReal marks the distance as a world-unit length, which NegateOffset relies on.
KxWholeSurfaceOffsetCurve::KxWholeSurfaceOffsetCurve(KxModel* model, KxCurve* curve, double distance)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceOffsetCurveType)) {
  // A curve that is not on a surface has no surface to offset within: the same test as SetInputCurve.
  if (LiesOnASurface(curve)) ReplaceReferenceAndNotify(kInputSlot, curve->ObjectId());
  const wchar_t* name = GetString(kOffsetStringId);
  auto* real = new KxReal(model, name != nullptr ? name : L"Offset", distance, 1);
  ReplaceReferenceAndNotify(kOffsetSlot, real);
}

// Until the references are re-pointed, the copy shares the source's KxReal, so SetOffset on one
// would change the distance of both.
KxWholeSurfaceOffsetCurve::KxWholeSurfaceOffsetCurve(const KxWholeSurfaceOffsetCurve& other)
    : Base(other), m_input(other.m_input), m_offset(other.m_offset) {}

KxWholeSurfaceOffsetCurve& KxWholeSurfaceOffsetCurve::operator=(const KxWholeSurfaceOffsetCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_offset = other.m_offset;
  return *this;
}

KxRuntimeTypeable* KxWholeSurfaceOffsetCurve::Copy() const { return new KxWholeSurfaceOffsetCurve(*this); }

// Null fails the surface test as well, so this call cannot be used to empty the input slot. The
// test runs before SetInputReference, so a refused curve leaves the present input as it was.
Kx::Status KxWholeSurfaceOffsetCurve::SetInputCurve(KxCurve* curve) {
  if (!LiesOnASurface(curve)) return Kx::Failure;
  return SetInputReference(kInputSlot, curve);
}

Kx::Status KxWholeSurfaceOffsetCurve::SetOffset(int t, double distance) {
  return KxSetRealIfChanged(m_offset, t, distance);
}

double KxWholeSurfaceOffsetCurve::GetOffset(int t) { return KxRealValue(m_offset, t); }

ReferenceTarget* KxWholeSurfaceOffsetCurve::GetOffsetId() {
  return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
}

// The sign change is done as a unit rescale by -1, which reaches the controller's keys as well as
// the plain value: a distance of 2.5 becomes -2.5. It works because the constructor created the
// real as a world-unit length. Without an offset object there is nothing to negate, and that is
// still a success.
Kx::Status KxWholeSurfaceOffsetCurve::NegateOffset() {
  if (m_offset != nullptr) m_offset->RescaleWorldUnits(-1.0f);
  return Kx::Success;
}

ZqCurve* KxWholeSurfaceOffsetCurve::ComputeCurve(int t, Interval& valid) {
  // The interval is gathered in a local that GetCurve and GetReal narrow in turn. SetValidity must
  // get this curve's own interval, not one already cut down by what the caller has in valid; the
  // caller's is intersected only at the end.
  Interval own = InfiniteTimeInterval;
  ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, own) : nullptr;
  ZqCurve* result = nullptr;
  if (g != nullptr) {
    const double d = m_offset != nullptr ? m_offset->GetReal(t, own) : 0.0;
    // The kernel's code is not passed on: no curve is the answer for every failure.
    if (ZqI::CreateOffsetCurveOnSurface(g, d, result) != ZqI::eOk) {
      // The kernel may have set result before failing. Deleting null is harmless, and resetting
      // the pointer keeps a freed curve from being returned.
      delete result;
      result = nullptr;
    }
  }
  SetValidity(own);
  valid &= own;
  return result;
}

TqArray<TqGePoint3d>* KxWholeSurfaceOffsetCurve::ComputeErrorPoints(int t) {
  return m_input != nullptr ? m_input->EndPoints(t) : nullptr;
}

// Acts only when the replaced object is the present input; a replaced offset object is ignored
// here. A successor on a surface keeps the dependency, while any other successor, or none, makes
// the curve free with the shape it has at t.
void KxWholeSurfaceOffsetCurve::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr || m_input == nullptr || old != m_input->ObjectId()) return;
  if (LiesOnASurface(KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(successor)))) return;
  MakeNonDependent(t);
}

// The input goes in first, then whatever it moves with in turn. The offset object is left out,
// since it is a distance and has no place in space.
Kx::Status KxWholeSurfaceOffsetCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

// An index outside the two slots answers null, the same as an empty slot.
ReferenceTarget* KxWholeSurfaceOffsetCurve::ReferenceSlotTarget(int i) {
  if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == kOffsetSlot) return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
  return nullptr;
}

// Only stores the pointer: undo and invalidation are not handled here. An index outside the two
// slots changes nothing.
void KxWholeSurfaceOffsetCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a curve or a real in its slot (a damaged file) leaves the slot empty.
  if (i == kInputSlot) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == kOffsetSlot) m_offset = dynamic_cast<KxReal*>(target);
}

// Must be the same id the registration above uses, or a saved curve would not find its factory on
// loading.
HostClassId KxWholeSurfaceOffsetCurve::ClassID() { return KxClassIdOf(Kx::KxWholeSurfaceOffsetCurveType); }
uint32_t KxWholeSurfaceOffsetCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeSurfaceOffsetCurve::ClassName() { return WStr(L"KxWholeSurfaceOffsetCurve"); }

// The empty chunk follows the base's chunks, and Load skips exactly one chunk in that place, so
// the two must change together. If the base fails, its error is returned and the chunk is not
// written.
IOResult KxWholeSurfaceOffsetCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kSurfaceOffsetCurveChunk);
}

IOResult KxWholeSurfaceOffsetCurve::Load(ILoad* iload) {
  const IOResult result = Base::Load(iload);
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

// --- KxTrimmedSurfaceOffsetCurve ---------------------------------------------------------------------

KxTrimmedSurfaceOffsetCurve::KxTrimmedSurfaceOffsetCurve() = default;
KxTrimmedSurfaceOffsetCurve::KxTrimmedSurfaceOffsetCurve(KxModel* model, KxCurve* input)
    : Base(model, input) {}
KxTrimmedSurfaceOffsetCurve::KxTrimmedSurfaceOffsetCurve(const KxTrimmedSurfaceOffsetCurve& other)
    : Base(other) {}

// OnInput calls the given family member on the input curve. The call is virtual, so with several
// trims in a row it travels down to the whole curve, which holds the data. The second argument is
// the answer when there is no input to ask.
KxCurve* KxTrimmedSurfaceOffsetCurve::InputCurve() {
  return OnInput(&KxSurfaceOffsetCurve::InputCurve, nullptr);
}

// Here the fallback is Failure, because without an input no curve was set; SetOffset below falls
// back to Success, the one status the family documents for it.
Kx::Status KxTrimmedSurfaceOffsetCurve::SetInputCurve(KxCurve* curve) {
  return OnInput(&KxSurfaceOffsetCurve::SetInputCurve, Kx::Failure, curve);
}

Kx::Status KxTrimmedSurfaceOffsetCurve::SetOffset(int t, double distance) {
  return OnInput(&KxSurfaceOffsetCurve::SetOffset, Kx::Success, t, distance);
}

double KxTrimmedSurfaceOffsetCurve::GetOffset(int t) {
  return OnInput(&KxSurfaceOffsetCurve::GetOffset, 0.0, t);
}

ReferenceTarget* KxTrimmedSurfaceOffsetCurve::GetOffsetId() {
  return OnInput(&KxSurfaceOffsetCurve::GetOffsetId, nullptr);
}

// The host's class id comes from this class's own type, not from the shared code for trimmed
// curves under which it registers with the model.
HostClassId KxTrimmedSurfaceOffsetCurve::ClassID() {
  return KxClassIdOf(Kx::KxTrimmedSurfaceOffsetCurveType);
}
uint32_t KxTrimmedSurfaceOffsetCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedSurfaceOffsetCurve::ClassName() { return WStr(L"KxTrimmedSurfaceOffsetCurve"); }
