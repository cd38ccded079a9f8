// KxModel: copies of the whole model or of object sets (into this model, another or a new one),
// detaching a set into a new model, and importing another model's objects under a change of frame.
// Every copy is made by its object's Copy, given its target model, registered there (the light copy
// excepted) and recorded in the caller's map; then every copy re-points its references through the
// map, so that copies refer to copies and never to the objects they were copied from.
#include <unordered_set>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceOffsetCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/CachedCast.h"
#include "host/HeapOperators.h"
#include "host/Hold.h"
#include "host/Prefetch.h"
#include "params/KxExternalModel.h"
#include "surfaces/KxOffsetSurface.h"
#include "surfaces/KxSurface.h"

namespace {

// The copy of object that Copy makes, given target as its model; null when nothing was made.
KxObject* NewCopyFor(const KxObject& object, KxModel& target) {
  KxObject* copy = KxObject::Cast(object.Copy());
  if (copy != nullptr) copy->SetModel(&target);
  return copy;
}

// How far ahead of its turn an object of a walk in list order is asked for, and how much of it: the
// objects of a large model lie far outside the cache, and a walk that meets each cold waits for each
// in turn; the first lines of an object hold what a copy reads and writes of most objects.
constexpr int kObjectsAhead = 4;
constexpr int kObjectLines = 8;

// Starts fetching the first lines of object, to be read (copied from) or written (remapped).
void PrefetchObject(const void* object, bool forWriting) { PrefetchLines(object, kObjectLines, forWriting); }

// The sources of a copy: what CopyAndRegister walks, in order. Each gives the object at i (null when
// there is none) and an address to fetch a few turns ahead.
class SourceObjects {
 public:
  explicit SourceObjects(const std::vector<KxObject*>& objects) : m_objects(objects) {}
  size_t Count() const { return m_objects.size(); }
  KxObject* At(size_t i) const { return m_objects[i]; }
  const void* Head(size_t i) const { return m_objects[i]; }

 private:
  const std::vector<KxObject*>& m_objects;
};

// The first count entries of a model's list, each cast when its turn comes: the object is read then
// anyway, so a whole-model copy meets each source once instead of in a walk of its own first. The
// length is fixed before anything is added: an import from a model into itself must not walk its own
// copies.
class ListedSources {
 public:
  ListedSources(const KxObjectIdArray& list, int count) : m_list(list), m_count(count) {}
  size_t Count() const { return static_cast<size_t>(m_count); }
  KxObject* At(size_t i) const { return CachedCast<KxObject>(m_list.Get(static_cast<int>(i))); }
  const void* Head(size_t i) const { return m_list.Get(static_cast<int>(i)); }

 private:
  const KxObjectIdArray& m_list;
  int m_count;
};

// A set large enough to be hashed: closures of whole models are asked for membership per object.
KxObjectIdSet NewClosureSet() { return KxObjectIdSet(64); }

// Whether a change from fromFrame to toFrame reverses orientation. Decided by the sign of the
// determinants, so that reflections with a non-negative diagonal (a swap of two axes) count too.
bool ReversesOrientation(const TqGeMatrix3d& fromFrame, const TqGeMatrix3d& toFrame) {
  return fromFrame.det() * toFrame.det() < 0.0;
}

// A copied curve whose trimmed successor was not copied would stay hidden with nothing that cuts it:
// it is shown again. Curves a copied trimmed curve cuts stay hidden. The curves are gathered by the
// pass that re-points the copies, each as it is passed, so a large copy is not walked twice more in
// full only to find them.
class UncutCurves {
 public:
  // After copy's references were re-pointed: a trimmed curve's base is a copy by then.
  void Note(KxObject* copy) {
    KxCurve* curve = KxCurve::Cast(copy);
    if (curve == nullptr) return;
    if (curve->IsTrimmed() != 0) m_cut.insert(curve->BaseCurve());
    m_curves.push_back(curve);
  }

  void Show() const {
    for (KxCurve* curve : m_curves) {
      if (curve->HasBeenTrimmed() != 0 && m_cut.count(curve) == 0) curve->SetHasBeenTrimmed(0);
    }
  }

 private:
  std::unordered_set<const KxCurve*> m_cut;
  std::vector<KxCurve*> m_curves;
};

}  // namespace

bool KxModel::FirstRebaseOf(const ReferenceTarget* object) {
  return m_rebased == nullptr || m_rebased->insert(object).second;
}

void KxModel::CopyTessRecordsFrom(const KxModel& other) {
  m_surfaceApprox = other.m_surfaceApprox;
  m_curveApprox = other.m_curveApprox;
  m_zqCurveApprox = other.m_zqCurveApprox;
}

std::vector<KxObject*> KxModel::ListedObjects() const {
  std::vector<KxObject*> objects;
  // The length is fixed before anything is added: an import from this model into itself must not
  // walk its own copies.
  const int count = m_objects.Count();
  objects.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The cast reads the head of each object: asked for a few entries early.
    if (i + 2 * kObjectsAhead < count) __builtin_prefetch(m_objects.Get(i + 2 * kObjectsAhead));
    if (KxObject* object = CachedCast<KxObject>(m_objects.Get(i))) objects.push_back(object);
  }
  return objects;
}

template <class Sources>
std::vector<KxObject*> KxModel::CopyAndRegister(const Sources& sources, KxIdToIdMap& map, bool resetTrimmed) {
  std::vector<KxObject*> made;
  made.reserve(sources.Count());
  for (size_t i = 0; i < sources.Count(); ++i) {
    if (i + kObjectsAhead < sources.Count()) {
      if (const void* ahead = sources.Head(i + kObjectsAhead)) PrefetchObject(ahead, false);
    }
    KxObject* source = sources.At(i);
    if (source == nullptr) continue;
    KxObject* copy = NewCopyFor(*source, *this);
    if (copy == nullptr) continue;
    AddNewCopy(copy, copy->Type());
    // A copied surface is top level until the remapping finds a copied trim of it.
    if (resetTrimmed) {
      if (KxSurface* surface = KxSurface::Cast(copy)) surface->SetHasBeenTrimmed(0);
    }
    map.AddMapping(source->ObjectId(), copy->ObjectId());
    made.push_back(copy);
  }
  if (KxMasterControl* master = MasterControl()) master->SizeSubControllers();
  UncutCurves uncut;
  for (size_t i = 0; i < made.size(); ++i) {
    if (i + kObjectsAhead < made.size()) PrefetchObject(made[i + kObjectsAhead], true);
    made[i]->RemapReferences(map, 1);
    uncut.Note(made[i]);
  }
  uncut.Show();
  return made;
}

std::vector<KxObject*> KxModel::MembersOf(const KxObjectIdSet& set) const {
  std::vector<KxObject*> members;
  members.reserve(static_cast<size_t>(set.Count()));
  for (int i = 0; i < set.Count(); ++i) {
    // Only ids this model lists are looked at: a set may hold anything a client picked.
    if (KxObject* object = FindObject(set.GetIdByIndex(i))) members.push_back(object);
  }
  return members;
}

// --- Whole-model copies ------------------------------------------------------------------------------

KxModel* KxModel::DeepCopy(KxIdToIdMap& map) {
  HeapRun run;  // the copies side by side, in the order they are made
  auto* copy = new KxModel();
  if (copy == nullptr) return nullptr;
  // The new model indexes its list in one pass once every copy is in it (the first lookup builds
  // the indexes), not object by object while the copies are made.
  copy->m_indexDeferred = true;
  const int count = m_objects.Count();
  map.SetSize(count);
  copy->ReserveObjects(count);
  if (MasterControl() != nullptr && copy->MasterControl() != nullptr)
    copy->MasterControl()->ReserveControlledCVs(MasterControl()->ControlledCVs().Count());
  copy->CopyAndRegister(ListedSources(m_objects, count), map, false);
  copy->CopyTessRecordsFrom(*this);
  return copy;
}

KxModel* KxModel::ShoalCopy(KxIdToIdMap& map) {
  // A light copy is no edit of anything: not even the new model's own master control is recorded.
  theHold.Suspend();
  m_shallowCopy = 1;
  auto* copy = new KxModel();
  if (copy == nullptr) {
    m_shallowCopy = 0;
    theHold.Resume();
    return nullptr;
  }
  map.SetSize(m_objects.Count());
  std::vector<KxObject*> made;
  for (KxObject* source : ListedObjects()) {
    KxObject* object = NewCopyFor(*source, *copy);
    if (object == nullptr) continue;
    object->SetNeverHold();
    // Straight into the list: no persistent id, no reference, no undo, no listener, no master control.
    copy->AssignReferenceSlot(copy->m_objects.Count() + 1, object->ObjectId());
    map.AddMapping(source->ObjectId(), object->ObjectId());
    made.push_back(object);
  }
  for (KxObject* object : made) object->RemapReferences(map, 0);
  copy->CopyTessRecordsFrom(*this);
  m_shallowCopy = 0;
  theHold.Resume();
  return copy;
}

// --- Copies of sets ----------------------------------------------------------------------------------

Kx::Status KxModel::MakeDependentCopy(KxObjectIdSet set, KxIdToIdMap& map, KxObjectIdSet& copied,
                                      KxObjectIdSet& made, KxModel* target) {
  KxModel& into = target != nullptr ? *target : *this;
  copied = NewClosureSet();
  for (KxObject* object : MembersOf(set)) {
    copied.Add(object->ObjectId());
    object->CopyAlsoIdSet(copied);
  }
  map.SetSize(copied.Count());
  made.Clear();
  const std::vector<KxObject*> members = MembersOf(copied);
  for (KxObject* copy : into.CopyAndRegister(SourceObjects(members), map, true)) made.Add(copy->ObjectId());
  return Kx::Success;
}

Kx::Status KxModel::MakeDependentCopy(KxObjectIdSet set, KxIdToIdMap& map, KxModel* target) {
  KxObjectIdSet copied;
  KxObjectIdSet made;
  return MakeDependentCopy(set, map, copied, made, target);
}

Kx::Status KxModel::MakeNonDependentCopy(int t, KxObjectIdSet set, KxIdToIdMap& map, KxModel* target) {
  KxModel& into = target != nullptr ? *target : *this;
  KxObjectIdSet copied = NewClosureSet();
  KxObjectIdSet free = NewClosureSet();
  for (KxObject* object : MembersOf(set)) {
    copied.Add(object->ObjectId());
    object->CopyAlsoIdSet(copied);
    free.Add(object->ObjectId());
    object->NonDependentCopyAlsoIdSet(free);
  }
  map.SetSize(copied.Count());
  const std::vector<KxObject*> members = MembersOf(copied);
  const std::vector<KxObject*> made = into.CopyAndRegister(SourceObjects(members), map, false);

  KxObjectIdSet freeCopies = NewClosureSet();
  for (int i = 0; i < free.Count(); ++i) {
    ReferenceTarget* copy = nullptr;
    map.Map(free.GetIdByIndex(i), copy);
    if (copy != nullptr) freeCopies.Add(copy);
  }
  KxObjectIdSet discard = NewClosureSet();
  for (KxObject* copy : made) {
    if (!freeCopies.Contains(copy->ObjectId()) && copy->AutoCreated() == 0) discard.Add(copy->ObjectId());
  }
  // Copies that would go with their parents are made free first; the others become free geometry
  // when their discarded parents go.
  for (int i = 0; i < freeCopies.Count(); ++i) {
    KxObject* copy = into.FindObject(freeCopies.GetIdByIndex(i));
    if (copy != nullptr && copy->DeletedByDeletingDependents() != 0) copy->MakeNonDependent(t);
  }
  if (discard.Count() > 0) into.DeleteObject(t, discard);
  return Kx::Success;
}

// --- Detach ------------------------------------------------------------------------------------------

KxModel* KxModel::TethralDetach(int t, KxObjectIdSet set, int deleteOriginals) {
  auto* detached = new KxModel();
  if (detached == nullptr) return nullptr;
  detached->CopyTessRecordsFrom(*this);
  KxIdToIdMap map;
  MakeDependentCopy(set, map, detached);
  if (deleteOriginals != 0) DeleteObject(t, set);
  return detached;
}

KxModel* KxModel::Detach(int t, KxObjectIdSet set, int deleteOriginals) {
  auto* detached = new KxModel();
  if (detached == nullptr) return nullptr;
  detached->CopyTessRecordsFrom(*this);
  KxIdToIdMap map;
  MakeNonDependentCopy(t, set, map, detached);
  if (deleteOriginals != 0) DeleteObject(t, set);
  return detached;
}

// --- Import ------------------------------------------------------------------------------------------

Kx::Status KxModel::Import(KxModel* source, const TqGeMatrix3d& fromFrame, const TqGeMatrix3d& toFrame,
                           int transform, KxIdToIdMap& map) {
  if (source == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  const int count = source->m_objects.Count();
  map.SetSize(count);
  const std::vector<KxObject*> imported =
      CopyAndRegister(ListedSources(source->m_objects, count), map, false);
  if (transform != 0) {
    const bool mirrors = ReversesOrientation(fromFrame, toFrame);
    std::unordered_set<const ReferenceTarget*> rebased;
    m_rebased = &rebased;
    // Owners first: a transform is rebased once, the way its owner asks (a placement, or the motion of
    // a transformed copy); transforms no owner reached follow as placements.
    std::vector<KxObject*> transforms;
    for (KxObject* object : imported) {
      if (object->IsKindOf(Kx::KxTransformType)) {
        transforms.push_back(object);
        continue;
      }
      object->RebaseParentFrame(fromFrame, toFrame);
      if (!mirrors) continue;
      // An offset curve on a surface keeps its distance: the side is measured from the surface's own
      // normal across the input's direction, and the mirror carries both, so the mirrored curve already
      // lies on the mirror image of its side. Its flip is the surface's own business.
      if (KxWholeSurfaceOffsetCurve::Cast(object) != nullptr) continue;
      if (KxOffsetSurface* offset = KxOffsetSurface::Cast(object)) offset->NegateOffset();
      // A mirrored surface faces the other way: its normals follow by the flag.
      if (KxSurface* surface = KxSurface::Cast(object))
        surface->SetFlipNormal(surface->FlipNormal() == 0 ? 1 : 0);
    }
    for (KxObject* transform : transforms) transform->RebaseParentFrame(fromFrame, toFrame);
    m_rebased = nullptr;
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxModel::Import(KxModel* source, KxIdToIdMap& map) {
  return Import(source, TqGeMatrix3d::kIdentity, TqGeMatrix3d::kIdentity, 0, map);
}

KxExternalModel* KxModel::Import(WnExternalObject* external) {
  HoldForUndo(0, 0);
  // The link registers itself and makes its proxies.
  auto* link = new KxExternalModel(this, external);
  InvalidateForEdit(Kx::EditGeometry);
  return link;
}
