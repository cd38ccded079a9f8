// The external curve family: construction of the proxies, the source lookup, the rebuild that moves
// the source's shape by the link's transform, the deletion protocol with the link, references, chunks
// and snapshots, the trimmed class's hand-on, and the class registrations.
#include "curves/KxExternalCurve.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "params/KxExternalModel.h"

namespace {

// Implements curves that stand in for a source curve reached through a KxExternalModel link. The
// whole class keeps the link as a reference, with a persistent id or an index that names the
// source; each rebuild looks the source up, copies its kernel curve and moves the copy by the
// link's transform. Chunks carry the index and id, while the link itself travels through the
// reference slots. The trimmed class has no link of its own and asks its input for it. Both
// classes register a loading factory during static initialisation.
ReferenceTarget* MakeLoadingWholeExternalCurve() { return new KxWholeExternalCurve(); }
ReferenceTarget* MakeLoadingTrimmedExternalCurve() { return new KxTrimmedExternalCurve(); }

struct ExternalCurveRegistration {
  ExternalCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeExternalCurveType), kKxSuperClassId,
                            &MakeLoadingWholeExternalCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedExternalCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedExternalCurve);
  }
};
// Exists only for the side effect of its constructor; without it neither class would be registered
// here.
const ExternalCurveRegistration g_externalCurveRegistration;

}  // namespace

// --- KxWholeExternalCurve ----------------------------------------------------------------------------

KxWholeExternalCurve::KxWholeExternalCurve() = default;

// The source is looked up at time 0 to turn the index into a persistent id. If nothing is found
// the id becomes 0, and GetSourceCurve then goes on searching by index.
KxWholeExternalCurve::KxWholeExternalCurve(KxModel* model, KxExternalModel* external, int index)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeExternalCurveType)), m_index(index) {
  if (external != nullptr) {
    // The base count is qualified because this class's own ReferenceSlotCount already includes the
    // link's slot. The slot number must agree with ReferenceSlotTarget and AssignReferenceSlot.
    ReplaceReferenceAndNotify(KxCurve::ReferenceSlotCount() + kExternalSlot, external->ObjectId());
    KxObject* source = external->GetObjectByIndex(0, index);
    m_persistentId = source != nullptr ? static_cast<uint32_t>(source->PersistentId()) : 0;
  }
}

// Takes the id as given, without checking that a source exists. The index stays 0 and is used for
// the lookup only when the id is 0 too.
KxWholeExternalCurve::KxWholeExternalCurve(KxModel* model, KxExternalModel* external,
                                           unsigned long persistentId)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeExternalCurveType)),
      m_index(0),
      m_persistentId(static_cast<uint32_t>(persistentId)) {
  if (external != nullptr) {
    ReplaceReferenceAndNotify(KxCurve::ReferenceSlotCount() + kExternalSlot, external->ObjectId());
  }
}

KxWholeExternalCurve::KxWholeExternalCurve(const KxWholeExternalCurve& other)
    : Base(other),
      m_external(other.m_external),
      m_index(other.m_index),
      m_persistentId(other.m_persistentId) {}

// AssignFrom also empties the caches, so the next request rebuilds from the newly assigned link
// and source. The self check keeps an assignment to itself from throwing them away.
KxWholeExternalCurve& KxWholeExternalCurve::operator=(const KxWholeExternalCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_external = other.m_external;
  m_index = other.m_index;
  m_persistentId = other.m_persistentId;
  return *this;
}

KxRuntimeTypeable* KxWholeExternalCurve::Copy() const { return new KxWholeExternalCurve(*this); }

// A non-zero persistent id takes precedence, and a failed search by id does not fall back to the
// index.
KxCurve* KxWholeExternalCurve::GetSourceCurve(int t) {
  if (m_external == nullptr) return nullptr;
  KxObject* source = m_persistentId != 0
                         ? m_external->GetObjectByPersistentId(t, m_persistentId, Kx::KxCurveType)
                         : m_external->GetObjectByIndex(t, m_index);
  // The index search does not ask for a type, so an object there that is not a curve is turned
  // into null here.
  return KxCurve::Cast(source);
}

// Collects in own the time span over which the link, its transform and the source all hold. If the
// link holds over [0, 100], the transform over [0, 80] and the source over [20, 50], the result is
// valid over [20, 50]. Without a link own stays infinite.
ZqCurve* KxWholeExternalCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  std::unique_ptr<ZqCurve> copy;
  KxCurve* source = GetSourceCurve(t);
  if (source != nullptr && m_external != nullptr) {
    own &= m_external->ValidityInterval(t);
    const TqGeMatrix3d m = m_external->GetTransform(t, own);
    // The source narrows own even when it answers null, so its failure is not taken to hold at
    // times when it might build.
    ZqCurve* g = source->GetCurve(t, own);
    // The kernel curve belongs to the source's cache and Transform works in place, so only a copy
    // may be moved.
    if (g != nullptr) copy.reset(ZqCurve::Cast(g->Copy()));
    // A matrix the kernel refuses gives no curve rather than the unmoved source.
    if (copy != nullptr && copy->Transform(m) != ZqI::eOk) copy.reset();
  } else if (m_external != nullptr) {
    // Nothing found now; whatever makes it findable again reaches the proxy through the link.
    own &= m_external->ValidityInterval(t);
  }
  // Set for a null result as well, since the validity tells GetCurve how long that answer stands.
  SetValidity(own);
  valid &= own;
  return copy.release();
}

void KxWholeExternalCurve::PrepareForDelete(int) {
  if (m_external != nullptr) m_external->RemoveProxy(ObjectId());
}

// Replaces the KxCurve behaviour of turning into a free curve: the proxy makes no replacement and
// passes the deletion on under its own id.
void KxWholeExternalCurve::DependentBeingDeleted(int t, ReferenceTarget*) {
  NotifyBeingDeleted(t, ObjectId());
}

int KxWholeExternalCurve::ReferenceSlotCount() { return KxCurve::ReferenceSlotCount() + 1; }

ReferenceTarget* KxWholeExternalCurve::ReferenceSlotTarget(int i) {
  const int b = KxCurve::ReferenceSlotCount();
  if (i < b) return KxCurve::ReferenceSlotTarget(i);
  if (i == b + kExternalSlot) return m_external != nullptr ? m_external->ObjectId() : nullptr;
  return nullptr;
}

// Must use the same slot layout as ReferenceSlotTarget: base slots first, then the link.
void KxWholeExternalCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxCurve::ReferenceSlotCount();
  if (i < b) return KxCurve::AssignReferenceSlot(i, target);
  // Anything but a link in its slot (a damaged file) leaves the proxy without one.
  if (i == b + kExternalSlot) m_external = KxExternalModel::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxWholeExternalCurve::ClassID() { return KxClassIdOf(Kx::KxWholeExternalCurveType); }
uint32_t KxWholeExternalCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeExternalCurve::ClassName() { return WStr(L"KxWholeExternalCurve"); }

IOResult KxWholeExternalCurve::Save(ISave* isave) {
  const IOResult result = Base::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxExternalCurveChunk);
  // Index first, then id: Load reads them back in this order. The chunk is finished even after a
  // failed write, so that chunk nesting stays balanced.
  const IOResult written = KxWriteRaws(isave, m_index, m_persistentId);
  isave->FinishChunk();
  return written;
}

IOResult KxWholeExternalCurve::Load(ILoad* iload) {
  IOResult result = Base::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  int32_t index = m_index;
  // Stays 0 for the older chunk, which sends GetSourceCurve to the index.
  uint32_t persistentId = 0;
  if (id == kKxExternalCurveChunk) {
    result = KxReadRaws(iload, index, persistentId);
  } else if (id == kKxExternalCurveOlderChunk) {
    // The oldest proxies know their source by index only.
    result = KxReadRaw(iload, index);
  }
  // The chunk is left before the read result is examined, so a short chunk does not leave the
  // stream inside it.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return IOResultError;
  // Members change only after a complete read of a known chunk; an unknown chunk id is skipped and
  // keeps the current values.
  if (id == kKxExternalCurveChunk || id == kKxExternalCurveOlderChunk) {
    m_index = index;
    m_persistentId = persistentId;
  }
  return left;
}

IOResult KxWholeExternalCurve::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = Base::SaveState(isave, callBase);
  return result != IOResultOk ? result : KxWriteInt32(isave, m_index);
}

// Reads into a local first, so a failed read leaves the index as it was.
IOResult KxWholeExternalCurve::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult result = Base::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  int32_t index = 0;
  if (KxReadInt32(iload, index) != IOResultOk) return IOResultError;
  m_index = index;
  return IOResultOk;
}

// --- KxTrimmedExternalCurve --------------------------------------------------------------------------

KxTrimmedExternalCurve::KxTrimmedExternalCurve() = default;
KxTrimmedExternalCurve::KxTrimmedExternalCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedExternalCurve::KxTrimmedExternalCurve(const KxTrimmedExternalCurve& other) : Base(other) {}

KxExternalModel* KxTrimmedExternalCurve::GetExternalModel() {
  return OnInput(&KxExternalCurve::GetExternalModel, nullptr);
}

// Files use the class's own code, although the family table has trimmed external curves register
// with the model as KxTrimmedFitPointCurveType. It must match the id registered with the trimmed
// loading factory.
HostClassId KxTrimmedExternalCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedExternalCurveType); }
uint32_t KxTrimmedExternalCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedExternalCurve::ClassName() { return WStr(L"KxTrimmedExternalCurve"); }
