// KxProjectedTextureSurface: the projection map built per request, its validity, the conversion into a
// user-defined texture surface when the source goes, the display messages, references, chunks and the
// class registration.
#include "surfaces/KxProjectedTextureSurface.h"

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqITextureSurfaces.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxNonDependentTextureSurface.h"
#include "surfaces/KxSurface.h"

namespace {

// The registry calls this with no model or source to give, so the object starts empty and its
// source arrives later through AssignReferenceSlot.
ReferenceTarget* MakeLoadingProjectedTextureSurface() { return new KxProjectedTextureSurface(); }

struct ProjectedTextureSurfaceRegistration {
  ProjectedTextureSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxProjectedTextureSurfaceType), kKxSuperClassId,
                            &MakeLoadingProjectedTextureSurface);
  }
};
// A namespace-scope constant: its constructor registers the class while the module's statics are
// initialised, before any code asks for it by name.
const ProjectedTextureSurfaceRegistration g_projectedTextureSurfaceRegistration;

}  // namespace

KxProjectedTextureSurface::KxProjectedTextureSurface() = default;

KxProjectedTextureSurface::KxProjectedTextureSurface(KxModel* model, KxSurface* source)
    : KxTextureSurface(model, Kx::KxProjectedTextureSurfaceType) {
  if (source != nullptr) ReplaceReferenceAndNotify(0, source->ObjectId());
}

// m_cache is left out, so the copy starts without a map and two objects never own the same one.
// m_computing starts false even if other is in the middle of a build.
KxProjectedTextureSurface::KxProjectedTextureSurface(const KxProjectedTextureSurface& other)
    : KxTextureSurface(other), m_source(other.m_source) {}

KxProjectedTextureSurface& KxProjectedTextureSurface::operator=(const KxProjectedTextureSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_source = other.m_source;
  // The old map was projected from the previous source, so it must not outlive the assignment.
  m_cache.reset();
  return *this;
}

KxProjectedTextureSurface::~KxProjectedTextureSurface() = default;

KxRuntimeTypeable* KxProjectedTextureSurface::Copy() const { return new KxProjectedTextureSurface(*this); }

void KxProjectedTextureSurface::InvalidateCache() { m_cache.reset(); }

ZqSurface* KxProjectedTextureSurface::GetTextureSurface(int t, const ZqSurface* target, Interval& valid) {
  // Frees the old map before the new one is built. Pointers returned by earlier calls dangle from
  // here on, even when the build below fails.
  m_cache.reset();
  m_cache.reset(ComputeTextureSurface(t, target, valid));
  if (m_cache == nullptr) return nullptr;
  // valid holds the caller's own limits as well as the source's: passed in as [0, 100] with a
  // source good for [50, 200], it leaves this object valid for [50, 100].
  SetValidity(InfiniteTimeInterval & valid);
  return m_cache.get();
}

ZqSurface* KxProjectedTextureSurface::ComputeTextureSurface(int t, const ZqSurface* target, Interval& valid) {
  // m_computing breaks the loop of a source that uses this map itself: its nested request gets
  // null instead of recursing. valid is untouched on this exit.
  if (m_computing || m_source == nullptr || target == nullptr) return nullptr;
  m_computing = true;
  Interval own = InfiniteTimeInterval;
  m_source->FillCachedSurfaceWithTextures(t);
  const ZqSurface* s = m_source->GetSurface(t, valid);
  ZqSurface* result = nullptr;
  // A source without a shape at t maps nothing: the kernel is not asked.
  if (s != nullptr) ZqI::CreateTextureSurfaceMapper(target, s, result);
  own &= valid;
  SetValidity(own);
  // Every path that set the flag must pass here. A new early return above that skipped it would
  // make all later requests return null.
  m_computing = false;
  return result;
}

Interval KxProjectedTextureSurface::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  // The returned surface is ignored; the call is made for the narrowing of valid. Without a source
  // the answer stays infinite.
  if (m_source != nullptr) m_source->GetSurface(t, valid);
  return valid;
}

ReferenceTarget* KxProjectedTextureSurface::MakeNonDependent(int t, const ZqSurface* target) {
  KxModel* model = Model();
  if (IsAboutToBeDeleted() || model == nullptr) return nullptr;
  // Set before the steps that can call back: while it is set, DependentBeingDeleted and a second
  // MakeNonDependent return at once.
  SetAboutToBeDeleted(t, 1);
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* map = GetTextureSurface(t, target, scratch);
  if (map == nullptr) {
    // This object hands over its own id for deletion, so no member may be touched afterwards.
    model->DeleteObject(ObjectId(), nullptr);
    return nullptr;
  }
  // m_cache still owns map here, so nothing may reset the cache before the new surface is
  // constructed.
  auto* user = new KxNonDependentTextureSurface(model, map);
  const WStr name(Name());
  user->SetName(name.data());
  // It stands where this one stood: made for the channel, deleted with it.
  user->SetAutoCreated(1);
  ReferenceTarget* id = user->ObjectId();
  // On failure the steps are taken back: the flag is cleared so this object can go on working, and
  // the unused replacement is deleted.
  if (model->ReplaceObject(t, this, user) != Kx::Success) {
    SetAboutToBeDeleted(t, 0);
    model->DeleteObject(id, nullptr);
    return nullptr;
  }
  return id;
}

void KxProjectedTextureSurface::DependentBeingDeleted(int t, ReferenceTarget*) {
  if (IsAboutToBeDeleted()) return;
  KxObjectIdSet users(0, 19);
  NotifyCollectTextureUsers(users);
  if (users.Count() == 0) return;
  // Only the first user is looked at. If it is not a surface the cast gives null and nothing is
  // converted, even when later users are surfaces.
  KxSurface* user = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(users.GetIdByIndex(0)));
  if (user == nullptr) return;
  Interval scratch = InfiniteTimeInterval;
  // A user without a shape at t passes a null target; no map can be built then, and
  // MakeNonDependent deletes this object.
  MakeNonDependent(t, user->GetSurface(t, scratch));
}

// The argument is ignored, so dependents are told even when this object was already invalid. State
// is cleared first, so a dependent that reacts at once finds no stale map.
void KxProjectedTextureSurface::Invalidate(int) {
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
  NotifyDisplayChange();
}

// These three only pass the message on; unlike Invalidate they keep the cache and the validity.
void KxProjectedTextureSurface::InvalidateDisplay() { NotifyDisplayChange(); }
void KxProjectedTextureSurface::DisplayChanged() { NotifyDisplayChange(); }
void KxProjectedTextureSurface::SurfaceDisplayChanged() { NotifyDisplayChange(); }

KxUIObject* KxProjectedTextureSurface::UIObject(int) { return nullptr; }

ReferenceTarget* KxProjectedTextureSurface::ReferenceSlotTarget(int) {
  return m_source != nullptr ? m_source->ObjectId() : nullptr;
}

void KxProjectedTextureSurface::AssignReferenceSlot(int, ReferenceTarget* target) {
  // Anything but a surface (a damaged file) leaves the source empty.
  m_source = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  m_cache.reset();
}

HostClassId KxProjectedTextureSurface::ClassID() { return KxClassIdOf(Kx::KxProjectedTextureSurfaceType); }
uint32_t KxProjectedTextureSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxProjectedTextureSurface::ClassName() { return WStr(L"KxProjectedTextureSurface"); }

IOResult KxProjectedTextureSurface::Save(ISave* isave) {
  const IOResult result = KxNamedObject::Save(isave);
  // The chunk is empty because this class has no values of its own to store: the source is a
  // reference and the map is rebuilt on request. Load must still step over it.
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kKxProjectedTextureSurfaceChunk);
}

IOResult KxProjectedTextureSurface::Load(ILoad* iload) {
  const IOResult result = KxNamedObject::Load(iload);
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

IOResult KxProjectedTextureSurface::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxNamedObject::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxProjectedTextureSurface::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult result = callBase ? KxNamedObject::LoadState(iload, callBase) : IOResultOk;
  // Dropped whether or not the base state loaded, since the map may no longer fit the restored
  // state.
  m_cache.reset();
  return result;
}
