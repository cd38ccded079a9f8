// KxExternalSurface: construction, the defining-surface lookup, the locked getter that puts the
// defining surface's normal direction, material and textures on the proxy's kernel surface, the
// rebuild that moves the defining shape by the link's transform, the error display, the deletion
// protocol with the link, references, chunks and snapshots, and the class registration.
#include "surfaces/KxExternalSurface.h"

#include <memory>
#include <mutex>

#include "core/KxClassIds.h"
#include "core/KxLibraryEntry.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/Streams.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "params/KxExternalModel.h"
#include "params/KxTransform.h"
#include "surfaces/KxTextureChannelSet.h"

namespace {

ReferenceTarget* MakeLoadingExternalSurface() { return new KxExternalSurface(); }

struct ExternalSurfaceRegistration {
  ExternalSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxExternalSurfaceType), kKxSuperClassId,
                            &MakeLoadingExternalSurface);
  }
};
const ExternalSurfaceRegistration g_externalSurfaceRegistration;

}  // namespace

KxExternalSurface::KxExternalSurface() = default;

KxExternalSurface::KxExternalSurface(KxModel* model, KxExternalModel* link, int index)
    : KxSurface(model, Kx::KxExternalSurfaceType), m_index(index) {
  if (link != nullptr) {
    ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(), link->ObjectId());
    KxObject* source = link->GetObjectByIndex(0, index);
    m_persistentId = source != nullptr ? static_cast<uint32_t>(source->PersistentId()) : 0;
  }
}

KxExternalSurface::KxExternalSurface(KxModel* model, KxExternalModel* link, unsigned long persistentId)
    : KxSurface(model, Kx::KxExternalSurfaceType),
      m_index(0),
      m_persistentId(static_cast<uint32_t>(persistentId)) {
  if (link != nullptr) ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(), link->ObjectId());
}

KxExternalSurface::KxExternalSurface(const KxExternalSurface& other)
    : KxSurface(other),
      m_link(other.m_link),
      m_index(other.m_index),
      m_useTextures(other.m_useTextures),
      m_persistentId(other.m_persistentId) {}

KxExternalSurface& KxExternalSurface::operator=(const KxExternalSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_link = other.m_link;
  m_index = other.m_index;
  m_useTextures = other.m_useTextures;
  m_persistentId = other.m_persistentId;
  return *this;
}

KxRuntimeTypeable* KxExternalSurface::Copy() const { return new KxExternalSurface(*this); }

KxSurface* KxExternalSurface::DefiningSurface(int t) {
  if (m_link == nullptr) return nullptr;
  KxObject* source = m_persistentId != 0
                         ? m_link->GetObjectByPersistentId(t, m_persistentId, Kx::KxSurfaceType)
                         : m_link->GetObjectByIndex(t, m_index);
  return KxSurface::Cast(source);
}

KxSurface* KxExternalSurface::TexturingSurface(int t) {
  KxSurface* defining = DefiningSurface(t);
  return defining != nullptr && defining->TextureCoordinates(0) != 0 ? defining : nullptr;
}

void KxExternalSurface::SetUseTexturesFromDefiningSurface(int on) {
  if (on == m_useTextures) return;
  HoldForUndo(0, 0);
  m_useTextures = on;
  InvalidateForEdit(Kx::EditGeometry);
}

int KxExternalSurface::MaterialId() {
  KxSurface* defining = DefiningSurface(0);
  return defining != nullptr ? defining->MaterialId() : 1;
}

void KxExternalSurface::SetMaterialId(int id) {
  if (KxSurface* defining = DefiningSurface(0)) defining->SetMaterialId(id);
}

// --- Geometry. ---

ZqSurface* KxExternalSurface::GetSurface(int t, Interval& valid) {
  // One lock over the build and everything put on its result: the textures included.
  std::lock_guard<std::recursive_mutex> lock(KxProcessLock());
  const bool cached = CachedAt(t);
  ZqSurface* g = KxSurface::GetSurface(t, valid);
  if (cached || g == nullptr) return g;
  KxSurface* defining = DefiningSurface(t);
  if (defining == nullptr) return g;
  // The proxy's own flip flag turns the defining surface's normal over; it is never overwritten by the
  // defining surface's, so flipping both leaves the proxy unflipped at every rebuild.
  g->SetReverseNormal((defining->FlipNormal() != 0) != (FlipNormal() != 0));
  g->SetMaterialId(defining->MaterialId());
  if (defining->TextureCoordinates(0) != 0 && defining->TextureChannelSet() != nullptr) {
    // The defining surface's channels applied to this kernel surface directly: no copy of them is made
    // in this model, and their animated parameters limit how long the result holds.
    Interval own = ValidityInterval();
    defining->TextureChannelSet()->ApplyToSurface(t, this, own);
    SetValidity(own);
    valid &= own;
  }
  return g;
}

ZqSurface* KxExternalSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  std::unique_ptr<ZqSurface> copy;
  KxSurface* defining = DefiningSurface(t);
  ZqSurface* g = defining != nullptr ? defining->GetSurface(t, own) : nullptr;
  if (m_link != nullptr) own &= m_link->ValidityInterval(t);
  if (g != nullptr && m_link != nullptr) {
    const TqGeMatrix3d m = m_link->GetTransform(t, own);
    copy.reset(ZqSurface::Cast(g->Copy()));
    // A matrix the kernel refuses gives no surface rather than the unmoved defining one.
    if (copy != nullptr && copy->Transform(m) != ZqI::eOk) copy.reset();
  }
  valid &= own;
  return copy.release();
}

ZqMesh* KxExternalSurface::ComputeErrorMesh(int t) {
  KxSurface* defining = DefiningSurface(0);
  ZqMesh* source = defining != nullptr ? defining->GetErrorMesh(t) : nullptr;
  if (source == nullptr || m_link == nullptr) return nullptr;
  Interval own = ValidityInterval();
  const Matrix3 m = KxTransform::OvrexMat(m_link->GetTransform(t, own));
  SetValidity(own);
  auto* copy = new ZqMesh(*source);
  copy->Transform(m);
  return copy;
}

PolyShape* KxExternalSurface::ComputeErrorIsoLinePolyShape(int t) {
  KxSurface* defining = DefiningSurface(0);
  std::unique_ptr<PolyShape> shape(defining != nullptr ? defining->ComputeErrorIsoLinePolyShape(t) : nullptr);
  if (shape == nullptr || m_link == nullptr) return nullptr;
  Interval own = ValidityInterval();
  const Matrix3 m = KxTransform::OvrexMat(m_link->GetTransform(t, own));
  SetValidity(own);
  // The defining surface's outline is a new shape of its own: moved in place, it is the proxy's.
  shape->Transform(m);
  return shape.release();
}

KxTextureChannelSet* KxExternalSurface::DisplayChannels(int t) {
  if (KxSurface* defining = TexturingSurface(t)) return defining->TextureChannelSet();
  return KxSurface::DisplayChannels(t);
}

// --- Deletion. ---

void KxExternalSurface::PrepareForDelete(int) {
  if (m_link != nullptr) m_link->RemoveProxy(ObjectId());
}

void KxExternalSurface::DependentBeingDeleted(int t, ReferenceTarget*) { NotifyBeingDeleted(t, ObjectId()); }

// --- References, identity and chunks. ---

int KxExternalSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 1; }

ReferenceTarget* KxExternalSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return m_link != nullptr ? m_link->ObjectId() : nullptr;
  return nullptr;
}

void KxExternalSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a link in its slot (a damaged file) leaves the proxy without one.
  if (i == b) m_link = KxExternalModel::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

HostClassId KxExternalSurface::ClassID() { return KxClassIdOf(Kx::KxExternalSurfaceType); }
uint32_t KxExternalSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxExternalSurface::ClassName() { return WStr(L"KxExternalSurface"); }

IOResult KxExternalSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxExternalSurfaceChunk);
  const IOResult written = KxWriteRaws(isave, m_index, m_persistentId, m_useTextures);
  isave->FinishChunk();
  return written;
}

IOResult KxExternalSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  int32_t index = m_index;
  uint32_t persistentId = 0;
  int32_t useTextures = 1;
  const bool known = id == kKxExternalSurfaceChunk || id == kKxExternalSurfaceOlderChunk ||
                     id == kKxExternalSurfaceOldestChunk;
  if (id == kKxExternalSurfaceChunk) {
    result = KxReadRaws(iload, index, persistentId, useTextures);
  } else if (id == kKxExternalSurfaceOlderChunk) {
    result = KxReadRaws(iload, index, persistentId);
  } else if (id == kKxExternalSurfaceOldestChunk) {
    // The oldest proxies know their surface by index only.
    result = KxReadRaw(iload, index);
  }
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return IOResultError;
  if (known) {
    m_index = index;
    m_persistentId = persistentId;
    m_useTextures = useTextures;
  }
  return left;
}

IOResult KxExternalSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  return KxWriteInt32(isave, m_useTextures);
}

IOResult KxExternalSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t useTextures = 1;
  if (KxReadInt32(iload, useTextures) != IOResultOk) return IOResultError;
  m_useTextures = useTextures;
  return IOResultOk;
}
