// KxTransformSurface: construction with the auto-created transform, the rebuild that maps a copy of
// the input, the placement calls, references, chunks and the class registration.
#include "surfaces/KxTransformSurface.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxTransform.h"
#include "ui/KxUITransformSurface.h"

namespace {

// Produces a surface by copying the kernel surface of m_input and mapping the copy by the matrix
// of m_transform. Both pointers are filled through the reference slots, which the model
// constructor sets and AssignReferenceSlot receives. ComputeSurface reads the two at one time and
// intersects their validities. The placement calls hand their work to the transform, and
// ImplicitTransform tells whether the copy already moves because its input does.
constexpr int kTransformStringId = 16;
constexpr unsigned short kTransformSurfaceChunk = 1000;

ReferenceTarget* MakeLoadingTransformSurface() { return new KxTransformSurface(); }

struct TransformSurfaceRegistration {
  TransformSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxTransformSurfaceType), kKxSuperClassId,
                            &MakeLoadingTransformSurface);
  }
};
// Constructing this object registers the class at static initialisation, so the loading
// constructor is reachable by class id before a file is read.
const TransformSurfaceRegistration g_transformSurfaceRegistration;

}  // namespace

KxTransformSurface::KxTransformSurface() = default;

// The two own slots follow those of the base. If the base had one slot, b would be 1, the input
// would go to slot 1 and the transform to slot 2. A null input leaves its slot empty, while the
// transform is made in either case.
KxTransformSurface::KxTransformSurface(KxModel* model, KxSurface* input, const SetXFormPacket& packet)
    : KxSurface(model, Kx::KxTransformSurfaceType) {
  const int b = KxSurface::ReferenceSlotCount();
  if (input != nullptr) ReplaceReferenceAndNotify(b, input->ObjectId());
  const wchar_t* name = GetString(kTransformStringId);
  ReplaceReferenceAndNotify(b + 1, new KxTransform(model, name != nullptr ? name : L"Transform", packet));
}

KxTransformSurface::KxTransformSurface(const KxTransformSurface& other)
    : KxSurface(other), m_input(other.m_input), m_transform(other.m_transform) {}

// The base part goes through AssignFrom, then the pointers are shared: both surfaces name the same
// input and transform until a slot is assigned again.
KxTransformSurface& KxTransformSurface::operator=(const KxTransformSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_transform = other.m_transform;
  return *this;
}

KxRuntimeTypeable* KxTransformSurface::Copy() const { return new KxTransformSurface(*this); }

Kx::Status KxTransformSurface::SetInputSurface(KxSurface* s) {
  return SetInputReference(KxSurface::ReferenceSlotCount(), s != nullptr ? s->ObjectId() : nullptr);
}

ReferenceTarget* KxTransformSurface::GetTransformId() {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

// The result is a new surface that the caller receives, or null. The valid interval is narrowed in
// both cases, so a null result also carries the time range over which it holds.
ZqSurface* KxTransformSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* input = m_input != nullptr ? m_input->GetSurface(t, own) : nullptr;
  std::unique_ptr<ZqSurface> copy;
  // Without a transform (a damaged file) there is no placement to follow: no surface.
  if (input != nullptr && m_transform != nullptr) {
    // The surface from GetSurface belongs to the input, so the matrix is applied to a copy;
    // mapping it in place would move the input itself.
    copy.reset(ZqSurface::Cast(input->Copy()));
    const TqGeMatrix3d m = m_transform->GetTransform(t, own);
    // A copy the kernel refuses to map is dropped, so an unmoved duplicate is never returned in
    // its place.
    if (copy != nullptr && copy->Transform(m) != ZqI::eOk) copy.reset();
  }
  valid &= own;
  return copy.release();
}

int KxTransformSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

// Answering 1 keeps a joint move from being applied twice: the copy follows its input on the next
// build, and setting its own transform as well would add the motion again.
int KxTransformSurface::ImplicitTransform(const KxObjectIdSet& set) {
  return m_input != nullptr && set.Contains(m_input->ObjectId()) ? 1 : 0;
}

// The undo record comes before the change so that it holds the old state. Without a transform the
// call still invalidates and reports Success.
Kx::Status KxTransformSurface::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxTransformSurface::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxTransformSurface::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  // The transform moves the input, which the import moves itself: it is re-expressed as a motion.
  if (m_transform != nullptr) m_transform->RebaseMotionFrame(oldParent, newParent);
}

KxUIObject* KxTransformSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUITransformSurface>(this);
  return KxSurface::UIObject(which);
}

// Must agree with ReferenceSlotTarget and AssignReferenceSlot, which use the same base count plus
// 0 and plus 1.
int KxTransformSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 2; }

ReferenceTarget* KxTransformSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_input != nullptr ? m_input->ObjectId() : nullptr;
  if (i == b + 1) return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
  return nullptr;
}

void KxTransformSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a surface or a transform in its slot (a damaged file) leaves the slot empty.
  if (i == b) m_input = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == b + 1) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxTransformSurface::ClassID() { return KxClassIdOf(Kx::KxTransformSurfaceType); }
uint32_t KxTransformSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxTransformSurface::ClassName() { return WStr(L"KxTransformSurface"); }

// The base chunks come first and Load reads in the same order. A failure in the base stops the
// save before the empty chunk.
IOResult KxTransformSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kTransformSurfaceChunk);
}

IOResult KxTransformSurface::Load(ILoad* iload) {
  const IOResult result = KxSurface::Load(iload);
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

// This class adds nothing to the snapshot, so without callBase there is nothing to write and the
// answer is success. LoadState mirrors this exactly; a field written here would have to be read
// there.
IOResult KxTransformSurface::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxSurface::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxTransformSurface::LoadState(ILoad* iload, BOOL callBase) {
  return callBase ? KxSurface::LoadState(iload, callBase) : IOResultOk;
}
