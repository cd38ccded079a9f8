// KxNurbsDataSurface: construction with the auto-created transform, the build that places a copy of the
// stored data, making it free with the trims of a sheet, the conversions that make it free first, the
// placement calls, references, chunks, the undo snapshot and the class registration.
#include "surfaces/KxNurbsDataSurface.h"

#include <new>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "geom/TqArray.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "params/KxTransform.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxSheetTrims.h"
#include "ui/KxUINurbsDataSurface.h"

namespace {

// GetString id of the name given to the transform; TransformName supplies a fixed text when the
// lookup gives null.
constexpr int kTransformStringId = 16;

ReferenceTarget* MakeLoadingNurbsDataSurface() { return new KxNurbsDataSurface(); }

struct NurbsDataSurfaceRegistration {
  NurbsDataSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxNurbsDataSurfaceType), kKxSuperClassId,
                            &MakeLoadingNurbsDataSurface);
  }
};
// Registers the class during static initialisation, so that a file holding this type can be
// loaded.
const NurbsDataSurfaceRegistration g_nurbsDataSurfaceRegistration;

// Null gives null, so a surface without stored data passes through copying and building without
// special cases. The caller owns the copy.
std::unique_ptr<ZqSurface> KernelCopy(const ZqSurface* s) {
  return std::unique_ptr<ZqSurface>(s != nullptr ? ZqSurface::Cast(s->Copy()) : nullptr);
}

const wchar_t* TransformName() {
  const wchar_t* name = GetString(kTransformStringId);
  return name != nullptr ? name : L"Transform";
}

// A kernel object of the saved type reading its record from the current chunk: a surface, or null when
// the type makes none (the record is then left unread). Failure for a damaged record.
IOResult LoadStored(ILoad* iload, int32_t type, std::unique_ptr<ZqSurface>& out) {
  out.reset();
  std::unique_ptr<ZqObject> made(ZqI::Factory(type));
  // For a moment two owners hold the same object. If the cast gives null, made still deletes it;
  // otherwise made must release it before the next return, or it would be deleted twice.
  std::unique_ptr<ZqSurface> surface(ZqSurface::Cast(made.get()));
  if (surface == nullptr) return IOResultOk;
  made.release();
  const IOResult result = surface->Load(iload);
  if (result != IOResultOk) return result;
  // Set only after a complete read, so on a failure the caller sees null and not a half-read
  // surface.
  out = std::move(surface);
  return IOResultOk;
}

}  // namespace

KxNurbsDataSurface::KxNurbsDataSurface() = default;

KxNurbsDataSurface::KxNurbsDataSurface(KxModel* model, const ZqSurface& surface)
    : KxSurface(model, Kx::KxNurbsDataSurfaceType), m_stored(KernelCopy(&surface)) {
  // The transform's slot comes right after the base class's. With three base slots, 0 to 2 belong
  // to KxSurface and 3 is the transform. The qualified call is needed because this class's own
  // count already includes it.
  ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(),
                            new KxTransform(model, TransformName(), MakeIdentityPacket()));
}

KxNurbsDataSurface::KxNurbsDataSurface(const KxNurbsDataSurface& other)
    : KxSurface(other), m_stored(KernelCopy(other.m_stored.get())), m_transform(other.m_transform) {}

KxNurbsDataSurface& KxNurbsDataSurface::operator=(const KxNurbsDataSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_transform = other.m_transform;
  m_stored = KernelCopy(other.m_stored.get());
  return *this;
}

KxNurbsDataSurface::~KxNurbsDataSurface() = default;

KxRuntimeTypeable* KxNurbsDataSurface::Copy() const { return new KxNurbsDataSurface(*this); }

ReferenceTarget* KxNurbsDataSurface::GetTransformId() {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

ZqSurface* KxNurbsDataSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  // A fresh copy is placed on each build, so m_stored stays in its own space. Transforming it
  // directly would add up: a move by 5 would show as 10 after the second build.
  std::unique_ptr<ZqSurface> placed = KernelCopy(m_stored.get());
  // A refused transform gives no surface at all rather than an unplaced one.
  if (placed != nullptr && placed->Transform(GetTransform(t, own)) != ZqI::eOk) placed.reset();
  // The stored data does not change with time, so the transform alone can narrow the interval.
  valid &= own;
  return placed.release();
}

ReferenceTarget* KxNurbsDataSurface::MakeNonDependent(int t) {
  if (IsAboutToBeDeleted() || Model() == nullptr) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  // The placed shape, kept past the replacement that kills this surface and its cache.
  std::unique_ptr<ZqSurface> shape = KernelCopy(GetSurface(t, scratch));
  if (shape == nullptr) return nullptr;
  // This surface may be gone when the call returns, so nothing after it may use a member.
  return KxMakeFreeSheet(t, this, *shape);
}

// Shared by the three conversions: make the surface free, find the free surface through the model,
// and run the conversion on its root.
template <class Convert>
ReferenceTarget* KxNurbsDataSurface::ConvertFree(int t, Convert&& convert) {
  // Fetched first, because MakeNonDependent replaces this surface and its members cannot be relied
  // on afterwards.
  KxModel* model = Model();
  if (model == nullptr) return nullptr;
  ReferenceTarget* id = MakeNonDependent(t);
  // The replacement is reached by its id through the model, not through this object.
  KxSurface* free = id != nullptr ? KxSurface::Cast(model->GetObject(id)) : nullptr;
  KxSurface* root = free != nullptr ? free->WholeSurface() : nullptr;
  if (root == nullptr) return nullptr;
  // When the conversion gives null, null is returned although the surface has already been made
  // free.
  ReferenceTarget* converted = convert(*root);
  // Under trims the conversion replaced the root; the chain's outermost surface stays what the model
  // sees.
  if (root == free || converted == nullptr) return converted;
  return id;
}

ReferenceTarget* KxNurbsDataSurface::ConvertToPointSurf(int t, int nU, int nV) {
  // Checked before ConvertFree, since making the surface free replaces it; bad counts must be
  // refused while it is still intact.
  if (nU < 2 || nV < 2) return nullptr;
  // The lambda captures the arguments and not this, which may be dead when it runs.
  return ConvertFree(t, [&](KxSurface& root) { return root.ConvertToPointSurf(t, nU, nV); });
}

ReferenceTarget* KxNurbsDataSurface::ConvertToULoft(int t, int count, int direction, int deleteInputs,
                                                    int fitPoints) {
  // Values of direction other than 1 and 2 are refused up front, before the surface is replaced.
  if (count < 2 || (direction != 1 && direction != 2)) return nullptr;
  return ConvertFree(
      t, [&](KxSurface& root) { return root.ConvertToULoft(t, count, direction, deleteInputs, fitPoints); });
}

ReferenceTarget* KxNurbsDataSurface::ConvertToUVLoft(int t, int uCount, int vCount, int deleteInputs,
                                                     int fitPoints, int pointsBetween, int sharedGrid) {
  // Zero points between is allowed; only a negative number is refused.
  if (uCount < 2 || vCount < 2 || pointsBetween < 0) return nullptr;
  return ConvertFree(t, [&](KxSurface& root) {
    return root.ConvertToUVLoft(t, uCount, vCount, deleteInputs, fitPoints, pointsBetween, sharedGrid);
  });
}

int KxNurbsDataSurface::IsTransformable(const KxObjectIdSet&) { return 1; }

Kx::Status KxNurbsDataSurface::AppendTransformAlsoIdSet(KxObjectIdSet&) { return Kx::Success; }

Kx::Status KxNurbsDataSurface::SetTransform(int t, const SetXFormPacket& packet) {
  // Recorded before either branch, so the snapshot shows the state before the placement changes.
  HoldForUndo(0, 0);
  // The transform may be missing, for instance after a file with an empty or unfit slot; one is
  // then created from the packet and put in the slot the constructor uses.
  if (m_transform != nullptr)
    m_transform->SetTransform(t, packet);
  else
    ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(),
                              new KxTransform(Model(), TransformName(), packet));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxNurbsDataSurface::GetTransform(int t, Interval& valid) {
  // Without a transform the matrix is the identity and valid is not narrowed, so the data appears
  // where it is stored.
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxNurbsDataSurface::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

void KxNurbsDataSurface::RescaleWorldUnits(float f) {
  // The factor has to reach both parts: the stored data is scaled about its own origin, and the
  // transform rescales itself. With f = 2 a stored point at (1, 0, 0) moves to (2, 0, 0).
  if (m_stored != nullptr) {
    TqGeMatrix3d scale;
    scale.setToScaling(f);
    m_stored->Transform(scale);
    // The cached shape was built from the unscaled data.
    Invalidate(0);
  }
  if (m_transform != nullptr) m_transform->RescaleWorldUnits(f);
}

// Adds nothing to the set: the shape comes from stored data and not from other surfaces.
void KxNurbsDataSurface::CollectConnectedSurfaces(KxObjectIdSet&) {}

KxUIObject* KxNurbsDataSurface::UIObject(int which) {
  // Only code 0 gets the facade of this class; other codes are left to the base.
  if (which == 0) return CachedUIObject<KxUINurbsDataSurface>(this);
  return KxSurface::UIObject(which);
}

int KxNurbsDataSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 1; }

ReferenceTarget* KxNurbsDataSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  // Slot b gives the transform's object id, or null without one; indices beyond it also give null.
  return i == b && m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

void KxNurbsDataSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a transform in the slot (a damaged file) leaves it empty.
  if (i == b) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxNurbsDataSurface::ClassID() { return KxClassIdOf(Kx::KxNurbsDataSurfaceType); }
uint32_t KxNurbsDataSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxNurbsDataSurface::ClassName() { return WStr(L"KxNurbsDataSurface"); }

IOResult KxNurbsDataSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxNurbsDataSurfaceChunk);
  // The kind goes first because Load needs it to create the right kernel object before reading the
  // record. A kind of 0 stands for no stored data, and no record follows.
  result = KxWriteInt32Chunk(isave, kKxNurbsDataSurfaceTypeChunk, m_stored != nullptr ? m_stored->Kind() : 0);
  if (result == IOResultOk && m_stored != nullptr) result = m_stored->Save(isave);
  isave->FinishChunk();
  return result;
}

IOResult KxNurbsDataSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // A file that ends after the base chunks is accepted, and the stored data is left as it was.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  std::unique_ptr<ZqSurface> stored;
  if (id == kKxNurbsDataSurfaceChunk) {
    int32_t type = 0;
    result = iload->EnterChunk();
    if (result == IOResultOk) {
      // With another sub-chunk id, type stays 0 and the surface ends up without stored data.
      if (iload->EnteredChunkId() == kKxNurbsDataSurfaceTypeChunk) result = KxReadInt32(iload, type);
      const IOResult left = iload->LeaveChunk();
      if (result == IOResultOk) result = left;
    } else if (result == IOResultEnd) {
      // An empty chunk is not an error; it means the same as type 0.
      result = IOResultOk;
    }
    // The type sub-chunk has been left by now, so the record is read from the enclosing chunk,
    // just as Save writes it.
    if (result == IOResultOk && type != 0) result = LoadStored(iload, type, stored);
  } else if (id == kKxNurbsDataSurfaceOlderChunk) {
    // The older chunk has no type number; its record is read as a CV surface.
    result = LoadStored(iload, ZqKind::kCVSurface, stored);
  }
  // Left whether or not the read worked, to keep the nesting balanced; a read error is reported
  // ahead of a leaving error.
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  // A chunk with an unknown id is skipped and leaves the stored data alone. For the two known ids,
  // stored may be null, and that clears it.
  if (id == kKxNurbsDataSurfaceChunk || id == kKxNurbsDataSurfaceOlderChunk) {
    // The caches were built from the data being replaced.
    ClearCaches();
    m_stored = std::move(stored);
  }
  return IOResultOk;
}

IOResult KxNurbsDataSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // The same kind-then-record order as in Save but without chunks, so LoadState has no ids to go
  // by and must mirror it exactly.
  IOResult result = KxWriteInt32(isave, m_stored != nullptr ? m_stored->Kind() : 0);
  if (result == IOResultOk && m_stored != nullptr) result = m_stored->Save(isave);
  return result;
}

IOResult KxNurbsDataSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t type = 0;
  if (KxReadInt32(iload, type) != IOResultOk) return IOResultError;
  std::unique_ptr<ZqSurface> stored;
  if (type != 0 && LoadStored(iload, type, stored) != IOResultOk) return IOResultError;
  // Reached only after a complete read; a failed restore keeps the old data.
  m_stored = std::move(stored);
  // Comes after the swap, so a rebuild it sets off works from the restored data.
  Invalidate(1);
  return IOResultOk;
}
