// The offset curve family: construction with the auto-created distance, the rebuild through the
// kernel's offset, the error points, the distance setter, the transform and connected-curve answers,
// references, chunks, the trimmed class's hand-on of the family operations, and the class
// registrations.
#include "curves/KxOffsetCurve.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"

namespace {

// Builds a curve at a distance from an input curve, using the kernel's offset. The input is
// reference 0 and the distance, an animatable KxReal made by the constructor, is reference 1;
// ComputeCurve reads both at the requested time and combines their validity. Because the distance
// lives in its own object, the class's chunk is empty. The trimmed class keeps neither and passes
// the family calls to the curve under the trim through OnInput.
constexpr int kOffsetStringId = 26;
constexpr unsigned short kOffsetCurveChunk = 1000;

ReferenceTarget* MakeLoadingWholeOffsetCurve() { return new KxWholeOffsetCurve(); }
ReferenceTarget* MakeLoadingTrimmedOffsetCurve() { return new KxTrimmedOffsetCurve(); }

struct OffsetCurveRegistration {
  OffsetCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeOffsetCurveType), kKxSuperClassId,
                            &MakeLoadingWholeOffsetCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedOffsetCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedOffsetCurve);
  }
};
// Its constructor registers both classes during static initialisation, so nothing else has to call
// it.
const OffsetCurveRegistration g_offsetCurveRegistration;

}  // namespace

// --- KxWholeOffsetCurve ------------------------------------------------------------------------------

KxWholeOffsetCurve::KxWholeOffsetCurve() = default;

KxWholeOffsetCurve::KxWholeOffsetCurve(KxModel* model, KxCurve* curve, double offset)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeOffsetCurveType)) {
  // A null curve leaves the input slot empty; the distance object is made all the same, so
  // GetOffset works before an input is set.
  if (curve != nullptr) ReplaceReferenceAndNotify(kInputSlot, curve->ObjectId());
  const wchar_t* name = GetString(kOffsetStringId);
  // The new distance goes straight into its reference slot, which is how the curve comes to hold
  // it. The literal name is used when the string lookup gives null.
  auto* real = new KxReal(model, name != nullptr ? name : L"Offset", offset, 1);
  ReplaceReferenceAndNotify(kOffsetSlot, real);
}

KxWholeOffsetCurve::KxWholeOffsetCurve(const KxWholeOffsetCurve& other)
    : Base(other), m_input(other.m_input), m_offset(other.m_offset) {}

// Copies the two pointers, not the objects, so both curves share one input and one distance until
// the references are re-pointed; until then a SetOffset on either changes both. Self-assignment
// returns before AssignFrom can touch the base part.
KxWholeOffsetCurve& KxWholeOffsetCurve::operator=(const KxWholeOffsetCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_offset = other.m_offset;
  return *this;
}

KxRuntimeTypeable* KxWholeOffsetCurve::Copy() const { return new KxWholeOffsetCurve(*this); }

Kx::Status KxWholeOffsetCurve::SetInputCurve(KxCurve* curve) { return SetInputReference(kInputSlot, curve); }

Kx::Status KxWholeOffsetCurve::SetOffset(int t, double d) { return KxSetRealIfChanged(m_offset, t, d); }

double KxWholeOffsetCurve::GetOffset(int t) { return KxRealValue(m_offset, t); }

ReferenceTarget* KxWholeOffsetCurve::GetOffsetId() {
  return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
}

// The input's kernel curve is only read; the kernel makes a new one, which the caller owns. Null
// means no input curve at t or a failed offset.
ZqCurve* KxWholeOffsetCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, own) : nullptr;
  ZqCurve* result = nullptr;
  if (g != nullptr) {
    // Read into the same interval as the input, so an animated distance limits how long the result
    // holds. A missing distance object counts as 0. Without an input curve the distance is not
    // read and does not narrow the interval.
    const double d = m_offset != nullptr ? m_offset->GetReal(t, own) : 0.0;
    // The kernel's code is not passed on: no curve is the answer for every failure.
    if (ZqI::CreateOffsetCurve(g, d, result) != ZqI::eOk) {
      // The kernel may have set result before failing; deleting it avoids a leak, and deleting
      // null does nothing.
      delete result;
      result = nullptr;
    }
  }
  // Stored for a null result as well, so a failure also has a time range. The caller's interval is
  // intersected, not replaced: own 10 to 30 and valid 0 to 20 leave the caller 10 to 20.
  SetValidity(own);
  valid &= own;
  return result;
}

// Uses the input's end points at t, so they mark the curve being offset even when the offset
// itself could not be built.
TqArray<TqGePoint3d>* KxWholeOffsetCurve::ComputeErrorPoints(int t) {
  return m_input != nullptr ? m_input->EndPoints(t) : nullptr;
}

int KxWholeOffsetCurve::IsTransformable(const KxObjectIdSet&) { return 1; }

// Answers 1, unlike the mirror curve: there is no transform of its own here, and the curve follows
// its input.
int KxWholeOffsetCurve::ImplicitTransform(const KxObjectIdSet&) { return 1; }

// Adds the input, then whatever the input moves with, so nested curves are followed to the end of
// the chain.
Kx::Status KxWholeOffsetCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

void KxWholeOffsetCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  // The mark stops endless recursion where curves connect in a loop. It is not cleared here, so a
  // mark left from an earlier walk makes this call do nothing.
  if (BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  // The walk goes on only from a curve already in the set; one outside it is marked but spreads no
  // further.
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

ReferenceTarget* KxWholeOffsetCurve::ReferenceSlotTarget(int i) {
  if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == kOffsetSlot) return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
  return nullptr;
}

// Null passes through the casts as null, so the same code empties a slot. Other indices are
// ignored.
void KxWholeOffsetCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a curve or a real in its slot (a damaged file) leaves the slot empty.
  if (i == kInputSlot) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == kOffsetSlot) m_offset = dynamic_cast<KxReal*>(target);
}

HostClassId KxWholeOffsetCurve::ClassID() { return KxClassIdOf(Kx::KxWholeOffsetCurveType); }
uint32_t KxWholeOffsetCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeOffsetCurve::ClassName() { return WStr(L"KxWholeOffsetCurve"); }

// The chunk has no content but must still be written, since Load skips one chunk after the base's.
IOResult KxWholeOffsetCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kOffsetCurveChunk);
}

IOResult KxWholeOffsetCurve::Load(ILoad* iload) {
  const IOResult result = Base::Load(iload);
  // Steps over the empty chunk written by Save; without this the stream would stay in front of it
  // for the next reader.
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

// --- KxTrimmedOffsetCurve ----------------------------------------------------------------------------

KxTrimmedOffsetCurve::KxTrimmedOffsetCurve() = default;
KxTrimmedOffsetCurve::KxTrimmedOffsetCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedOffsetCurve::KxTrimmedOffsetCurve(const KxTrimmedOffsetCurve& other) : Base(other) {}

KxCurve* KxTrimmedOffsetCurve::InputCurve() { return OnInput(&KxOffsetCurve::InputCurve, nullptr); }

Kx::Status KxTrimmedOffsetCurve::SetInputCurve(KxCurve* curve) {
  // The whole curve's own cycle test sees this curve too: it depends on that whole curve.
  return OnInput(&KxOffsetCurve::SetInputCurve, Kx::Failure, curve);
}

// With no input to hand the distance to, the fallback is Success, whereas SetInputCurve falls back
// to Failure.
Kx::Status KxTrimmedOffsetCurve::SetOffset(int t, double d) {
  return OnInput(&KxOffsetCurve::SetOffset, Kx::Success, t, d);
}

// The fallback of 0 is the same distance ComputeCurve assumes when there is no distance object.
double KxTrimmedOffsetCurve::GetOffset(int t) { return OnInput(&KxOffsetCurve::GetOffset, 0.0, t); }

ReferenceTarget* KxTrimmedOffsetCurve::GetOffsetId() { return OnInput(&KxOffsetCurve::GetOffsetId, nullptr); }

HostClassId KxTrimmedOffsetCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedOffsetCurveType); }
uint32_t KxTrimmedOffsetCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedOffsetCurve::ClassName() { return WStr(L"KxTrimmedOffsetCurve"); }
