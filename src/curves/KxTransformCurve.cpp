// The transform curve family: construction with the auto-created transform, the rebuild that maps the
// input's shape by the transform, the placement calls, references, chunks, the trimmed class's hand-on
// of the family operations, and the class registrations.
#include "curves/KxTransformCurve.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "params/KxTransform.h"

namespace {

constexpr int kTransformStringId = 16;
// Chunk id that Save writes with no content. Load skips the chunk without comparing its id, so
// data added here would also need a reading branch there.
constexpr unsigned short kTransformCurveChunk = 1000;

// Both factories build the loading form, which has no model and null references. The reference
// pointers come in later through AssignReferenceSlot.
ReferenceTarget* MakeLoadingWholeTransformCurve() { return new KxWholeTransformCurve(); }
ReferenceTarget* MakeLoadingTrimmedTransformCurve() { return new KxTrimmedTransformCurve(); }

struct TransformCurveRegistration {
  TransformCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeTransformCurveType), kKxSuperClassId,
                            &MakeLoadingWholeTransformCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedTransformCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedTransformCurve);
  }
};
// Constructing this namespace-scope object during static initialization runs both registrations,
// so no explicit call is needed. The ids passed are the same ones the ClassID methods return.
const TransformCurveRegistration g_transformCurveRegistration;

}  // namespace

// --- KxWholeTransformCurve ---------------------------------------------------------------------------

KxWholeTransformCurve::KxWholeTransformCurve() = default;

KxWholeTransformCurve::KxWholeTransformCurve(KxModel* model, KxCurve* curve, const SetXFormPacket& packet)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeTransformCurveType)) {
  // A null curve is accepted: the input slot then stays empty and ComputeCurve yields null until
  // SetInputCurve supplies one.
  if (curve != nullptr) ReplaceReferenceAndNotify(kInputSlot, curve->ObjectId());
  const wchar_t* name = GetString(kTransformStringId);
  // The transform is created even when there is no input, and the literal name stands in when the
  // string lookup gives null.
  auto* transform = new KxTransform(model, name != nullptr ? name : L"Transform", packet);
  ReplaceReferenceAndNotify(kTransformSlot, transform);
}

// Copies the two pointers, not the objects behind them, so until they are re-pointed the copy
// shares its input and transform with the original.
KxWholeTransformCurve::KxWholeTransformCurve(const KxWholeTransformCurve& other)
    : Base(other), m_input(other.m_input), m_transform(other.m_transform) {}

KxWholeTransformCurve& KxWholeTransformCurve::operator=(const KxWholeTransformCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_transform = other.m_transform;
  return *this;
}

KxRuntimeTypeable* KxWholeTransformCurve::Copy() const { return new KxWholeTransformCurve(*this); }

Kx::Status KxWholeTransformCurve::SetInputCurve(KxCurve* curve) {
  return SetInputReference(kInputSlot, curve);
}

ReferenceTarget* KxWholeTransformCurve::GetTransformId() {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

// The input's kernel curve is only read. The matrix is applied to a separate CV copy, because
// transforming the input's own curve would move the input as well. Without a transform the copy is
// returned unmoved.
ZqCurve* KxWholeTransformCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, own) : nullptr;
  std::unique_ptr<ZqCurve> copy(g != nullptr ? ZqI::CreateCVCurveFromCurve(*g) : nullptr);
  if (copy != nullptr && m_transform != nullptr) {
    // Passing the same interval to both queries leaves the overlap. An input valid over 0 to 100
    // and a transform valid over 40 to 60 give 40 to 60.
    const TqGeMatrix3d m = m_transform->GetTransform(t, own);
    // A matrix the kernel refuses (not finite, or moving the curve out of range) gives no curve rather
    // than the unmoved copy.
    if (copy->Transform(m) != ZqI::eOk) copy.reset();
  }
  // The curve records its own validity before the caller's interval is merged in, so a caller
  // asking with 50 to 200 gets 50 to 60 while the curve keeps 40 to 60. This also runs when the
  // result is null.
  SetValidity(own);
  valid &= own;
  // Ownership of the new curve passes to the caller.
  return copy.release();
}

int KxWholeTransformCurve::IsTransformable(const KxObjectIdSet&) { return 1; }

// Moving the input already moves this copy through ComputeCurve. If both are in the set, applying
// the motion here too would displace the copy twice.
int KxWholeTransformCurve::ImplicitTransform(const KxObjectIdSet& set) {
  return m_input != nullptr && set.Contains(m_input->ObjectId()) ? 1 : 0;
}

// Answers Success even without a transform, in which case nothing moves.
Kx::Status KxWholeTransformCurve::SetTransform(int t, const SetXFormPacket& packet) {
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  return Kx::Success;
}

// Without a transform the result is a default-constructed matrix and valid is left as it came in.
TqGeMatrix3d KxWholeTransformCurve::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxWholeTransformCurve::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  // The transform moves the input, which the import moves itself: it is re-expressed as a motion.
  if (m_transform != nullptr) m_transform->RebaseMotionFrame(oldParent, newParent);
}

ReferenceTarget* KxWholeTransformCurve::ReferenceSlotTarget(int i) {
  if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == kTransformSlot) return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
  return nullptr;
}

// A null target also casts to null, so the same path clears a slot. Other indices change nothing.
void KxWholeTransformCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a curve or a transform in its slot (a damaged file) leaves the slot empty.
  if (i == kInputSlot) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == kTransformSlot) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxWholeTransformCurve::ClassID() { return KxClassIdOf(Kx::KxWholeTransformCurveType); }
uint32_t KxWholeTransformCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeTransformCurve::ClassName() { return WStr(L"KxWholeTransformCurve"); }

IOResult KxWholeTransformCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kTransformCurveChunk);
}

// Reads in the order Save writes: the base chunks first, then one chunk to step over. A base error
// is returned before the skip.
IOResult KxWholeTransformCurve::Load(ILoad* iload) {
  const IOResult result = Base::Load(iload);
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

// --- KxTrimmedTransformCurve -------------------------------------------------------------------------

KxTrimmedTransformCurve::KxTrimmedTransformCurve() = default;
KxTrimmedTransformCurve::KxTrimmedTransformCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedTransformCurve::KxTrimmedTransformCurve(const KxTrimmedTransformCurve& other) : Base(other) {}

// OnInput takes the family method to call on the input and the answer to fall back on. The method
// is virtual, so a call through the member pointer reaches the input's own override.
KxCurve* KxTrimmedTransformCurve::InputCurve() { return OnInput(&KxTransformCurve::InputCurve, nullptr); }

Kx::Status KxTrimmedTransformCurve::SetInputCurve(KxCurve* curve) {
  // The whole curve's own cycle test sees this curve too: it depends on that whole curve.
  return OnInput(&KxTransformCurve::SetInputCurve, Kx::Failure, curve);
}

ReferenceTarget* KxTrimmedTransformCurve::GetTransformId() {
  return OnInput(&KxTransformCurve::GetTransformId, nullptr);
}

// The Success fallback matches what the whole curve answers when it has no transform, whereas
// SetInputCurve falls back to Failure.
Kx::Status KxTrimmedTransformCurve::SetTransform(int t, const SetXFormPacket& packet) {
  return OnInput(&KxTransformCurve::SetTransform, Kx::Success, t, packet);
}

TqGeMatrix3d KxTrimmedTransformCurve::GetTransform(int t, Interval& valid) {
  return OnInput(&KxTransformCurve::GetTransform, TqGeMatrix3d(), t, valid);
}

HostClassId KxTrimmedTransformCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedTransformCurveType); }
uint32_t KxTrimmedTransformCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedTransformCurve::ClassName() { return WStr(L"KxTrimmedTransformCurve"); }
