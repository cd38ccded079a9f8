// KxOffsetSurface: construction with the auto-created distance, the rebuild through the kernel's
// offset, the distance operations, the transform answers, references, chunks and the class
// registration.
#include "surfaces/KxOffsetSurface.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "ui/KxUIOffsetSurface.h"

namespace {

constexpr int kOffsetStringId = 26;
constexpr unsigned short kOffsetSurfaceChunk = 1000;

ReferenceTarget* MakeLoadingOffsetSurface() { return new KxOffsetSurface(); }

// Registration happens in a constructor so that defining one object of this type is enough to run
// it. The registry is given the class id, the superclass id and a function that makes the loading
// form, which has neither input nor distance until its reference slots are filled.
struct OffsetSurfaceRegistration {
  OffsetSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxOffsetSurfaceType), kKxSuperClassId, &MakeLoadingOffsetSurface);
  }
};
// Constructed during static initialization, before main or while the library loads, so Register
// runs without an explicit call from elsewhere.
const OffsetSurfaceRegistration g_offsetSurfaceRegistration;

}  // namespace

KxOffsetSurface::KxOffsetSurface() = default;

KxOffsetSurface::KxOffsetSurface(KxModel* model, KxSurface* input, double offset)
    : KxSurface(model, Kx::KxOffsetSurfaceType) {
  // Own slots are counted from the end of the surface's slots: b is the input, b + 1 the distance.
  // The same base is computed wherever slots are used here, so slots added to the surface shift
  // both together.
  const int b = KxSurface::ReferenceSlotCount();
  if (input != nullptr) ReplaceReferenceAndNotify(b, input->ObjectId());
  const wchar_t* name = GetString(kOffsetStringId);
  // The distance object is made even when input is null. The literal name stands in when the
  // string table has no entry.
  ReplaceReferenceAndNotify(b + 1, new KxReal(model, name != nullptr ? name : L"Offset", offset, 1));
}

KxOffsetSurface::KxOffsetSurface(const KxOffsetSurface& other)
    : KxSurface(other), m_input(other.m_input), m_offset(other.m_offset) {}

KxOffsetSurface& KxOffsetSurface::operator=(const KxOffsetSurface& other) {
  if (this == &other) return *this;
  // The surface part goes through AssignFrom, while the two pointers are then copied directly,
  // without ReplaceReferenceAndNotify. Both objects therefore name the same input and distance
  // afterwards.
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_offset = other.m_offset;
  return *this;
}

KxRuntimeTypeable* KxOffsetSurface::Copy() const { return new KxOffsetSurface(*this); }

Kx::Status KxOffsetSurface::SetInputSurface(KxSurface* s) {
  return SetInputReference(KxSurface::ReferenceSlotCount(), s != nullptr ? s->ObjectId() : nullptr);
}

double KxOffsetSurface::GetOffset(int t) { return KxRealValue(m_offset, t); }

ReferenceTarget* KxOffsetSurface::GetOffsetId() {
  return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
}

Kx::Status KxOffsetSurface::SetOffset(int t, double v) {
  return KxSetRealIfChanged(m_offset, t, v);
}

Kx::Status KxOffsetSurface::NegateOffset() {
  // Mirroring reuses the unit rescale with a factor of -1, so a distance of 2.5 becomes -2.5.
  // Nothing is held for undo in this method.
  if (m_offset != nullptr) m_offset->RescaleWorldUnits(-1.0f);
  return Kx::Success;
}

ZqSurface* KxOffsetSurface::ComputeSurface(int t, Interval& valid) {
  // Validity is gathered apart from the caller's interval and merged at the end. An input good for
  // 0 to 100 and a distance good for 40 to 60 leave 40 to 60. Without an input it stays infinite
  // and the caller's interval is unchanged.
  Interval own = InfiniteTimeInterval;
  ZqSurface* input = m_input != nullptr ? m_input->GetSurface(t, own) : nullptr;
  ZqSurface* out = nullptr;
  if (input != nullptr) {
    // The distance is read only once there is an input surface, so a null answer for lack of one
    // depends on the input's validity alone.
    const double d = m_offset != nullptr ? m_offset->GetReal(t, own) : 0.0;
    // The kernel's code is not passed on: no surface is the answer for every failure.
    ZqI::CreateOffsetSurface(input, d, out);
  }
  // Merged on the failing paths too: a null result also holds only as long as the values that led
  // to it.
  valid &= own;
  return out;
}

int KxOffsetSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

int KxOffsetSurface::ImplicitTransform(const KxObjectIdSet&) { return 1; }

Kx::Status KxOffsetSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  // The input is added first, then asked for what it moves with in turn, so a chain of dependent
  // surfaces is followed down to its sources. The status of that call is not passed on.
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

KxUIObject* KxOffsetSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIOffsetSurface>(this);
  return KxSurface::UIObject(which);
}

// The 2 must agree with the slots b and b + 1 answered and assigned below.
int KxOffsetSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 2; }

ReferenceTarget* KxOffsetSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == b + 1) return m_offset != nullptr ? m_offset->ObjectId() : nullptr;
  return nullptr;
}

void KxOffsetSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a surface or a real in its slot (a damaged file) leaves the slot empty.
  if (i == b) m_input = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == b + 1) m_offset = dynamic_cast<KxReal*>(target);
}

HostClassId KxOffsetSurface::ClassID() { return KxClassIdOf(Kx::KxOffsetSurfaceType); }
uint32_t KxOffsetSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxOffsetSurface::ClassName() { return WStr(L"KxOffsetSurface"); }

IOResult KxOffsetSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kOffsetSurfaceChunk);
}

IOResult KxOffsetSurface::Load(ILoad* iload) {
  const IOResult result = KxSurface::Load(iload);
  // Skips exactly one chunk, matching the single empty one Save writes after the surface's own.
  // The chunk's number is not checked.
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

IOResult KxOffsetSurface::SaveState(ISave* isave, BOOL callBase) {
  // Without callBase nothing is written and the result is still Ok. LoadState has to be called
  // with the same callBase, or it would read a surface part that was never written.
  return callBase ? KxSurface::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxOffsetSurface::LoadState(ILoad* iload, BOOL callBase) {
  return callBase ? KxSurface::LoadState(iload, callBase) : IOResultOk;
}
