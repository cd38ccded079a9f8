// The reference graph: Animatable defaults, links between makers and targets, reference replacement
// with undo records, notification with propagation, transfer of dependents, destruction, and the clone
// directory. Undo records themselves are in Hold.cpp and RefChangeRestore.cpp.
#include "host/Reference.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "host/CachedCast.h"
#include "host/Hold.h"
#include "host/RefChangeRestore.h"

namespace {

// Nesting limit of notification sends (propagation steps and sends made from handlers together), so a
// cycle of handlers re-sending to each other cannot exhaust the stack.
constexpr int kMaxNotifyDepth = 1024;
int gNotifyDepth = 0;

// Counts one nesting level of notification for as long as it lives (exceptions included).
class NotifyDepth {
 public:
  NotifyDepth() { ++gNotifyDepth; }
  NotifyDepth(const NotifyDepth&) = delete;
  NotifyDepth& operator=(const NotifyDepth&) = delete;
  ~NotifyDepth() { --gNotifyDepth; }
};

// A set of makers that searches a short list while it is small (the common case: a few dependents) and
// a hash set once it grows.
class MakerSet {
 public:
  // True when maker was not in the set yet.
  bool Insert(const ReferenceMaker* maker) {
    if (m_hashed.empty()) {
      if (std::find(m_small.begin(), m_small.end(), maker) != m_small.end()) return false;
      m_small.push_back(maker);
      if (m_small.size() > kSmall) m_hashed.insert(m_small.begin(), m_small.end());
      return true;
    }
    return m_hashed.insert(maker).second;
  }

 private:
  static constexpr size_t kSmall = 32;
  std::vector<const ReferenceMaker*> m_small;
  std::unordered_set<const ReferenceMaker*> m_hashed;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Animatable

Animatable::~Animatable() = default;

void Animatable::DestroySelf() { delete this; }

HostClassId Animatable::ClassID() { return HostClassId(); }
uint32_t Animatable::SuperClassID() { return 0; }
WStr Animatable::ClassName() { return WStr(); }
void* Animatable::GetInterface(uint32_t) { return nullptr; }
int Animatable::SubAnimCount() { return 0; }
Animatable* Animatable::SubAnimAt(int) { return nullptr; }
WStr Animatable::SubAnimName(int) { return WStr(); }
BOOL Animatable::InstallSubAnimController(Animatable*, int) { return FALSE; }
BOOL Animatable::HideOwnTreeLevel() { return FALSE; }
BOOL Animatable::IsAnimated() { return FALSE; }
BOOL Animatable::IsKeyAtTime(int, unsigned) { return FALSE; }
BOOL Animatable::SeekNextKey(int&, unsigned) { return FALSE; }
int Animatable::HostSelectRequest(int) { return 0; }

SvGraphNodeReference Animatable::SvTraverseAnimGraph(IGraphObjectManager*, Animatable*, int, unsigned long) {
  return SvGraphNodeReference();
}
WStr Animatable::SvGetName(IGraphObjectManager*, GraphNode*, bool) { return WStr(); }
bool Animatable::SvHandleDoubleClick(IGraphObjectManager*, GraphNode*) { return false; }
bool Animatable::SvIsHighlighted(IGraphObjectManager*, GraphNode*) { return false; }
bool Animatable::SvCanSetName(IGraphObjectManager*, GraphNode*) { return false; }
bool Animatable::SvSetName(IGraphObjectManager*, GraphNode*, const WStr&) { return false; }
void Animatable::RescaleWorldUnits(float) {}

// ---------------------------------------------------------------------------------------------------
// ReferenceMaker

ReferenceMaker::~ReferenceMaker() {
  // Records naming this maker must not touch it any more.
  for (RefChangeRestore* record : m_watchers) record->m_maker = nullptr;
  m_watchers.clear();
  // Pop before acting: a target destroyed here may, through its own destruction, change our list.
  while (!m_links.Empty()) {
    ReferenceTarget* target = m_links.Back();
    m_links.RemoveNewest(target);
    target->m_dependents.RemoveNewest(this);
    if (m_undoRecord == 0) target->m_told.RemoveNewest(this);
    if (target->m_dependents.Empty()) target->LastLinkGone();
  }
}

int ReferenceMaker::ReferenceSlotCount() { return 0; }
ReferenceTarget* ReferenceMaker::ReferenceSlotTarget(int) { return nullptr; }
void ReferenceMaker::AssignReferenceSlot(int, ReferenceTarget*) {}

RefResult ReferenceMaker::HandleReferenceMessage(Interval, ReferenceTarget*, ChangePart&, MessageCode) {
  return HostResultContinue;
}

IOResult ReferenceMaker::Save(ISave*) { return IOResultOk; }
IOResult ReferenceMaker::Load(ILoad*) { return IOResultOk; }

bool ReferenceMaker::IsUndoRecord() const {
  // Decided while the object is whole (it links something); its destructor cannot ask any more.
  if (m_undoRecord < 0) m_undoRecord = CachedCast<const RestoreObj>(this) != nullptr ? 1 : 0;
  return m_undoRecord == 1;
}

void ReferenceMaker::AddLink(ReferenceTarget* target) {
  m_links.Add(target);
  target->m_dependents.Add(this);
  if (!IsUndoRecord()) target->m_told.Add(this);
}

bool ReferenceMaker::RemoveLink(ReferenceTarget* target, bool mayDestroy) {
  // The newest entries go, so the first-link order of the remaining ones stays as it was.
  if (!m_links.RemoveNewest(target)) return false;
  target->m_dependents.RemoveNewest(this);
  if (!IsUndoRecord()) target->m_told.RemoveNewest(this);
  if (mayDestroy && target->m_dependents.Empty()) target->LastLinkGone();
  return true;
}

void ReferenceMaker::AttachWatcher(RefChangeRestore* record) {
  record->m_watcherIndex = m_watchers.size();
  m_watchers.push_back(record);
}

void ReferenceMaker::DetachWatcher(RefChangeRestore* record) {
  const size_t i = record->m_watcherIndex;
  if (i >= m_watchers.size() || m_watchers[i] != record) return;
  // The order of the watchers means nothing: the last one fills the hole.
  m_watchers[i] = m_watchers.back();
  m_watchers[i]->m_watcherIndex = i;
  m_watchers.pop_back();
}

int ReferenceMaker::LinkCountTo(const ReferenceTarget* target) const { return m_links.Count(target); }

ReferenceTarget* ReferenceMaker::LinkAt(int i) const {
  return i >= 0 && i < LinkCount() ? m_links.At(i) : nullptr;
}

bool ReferenceMaker::ReplaceReference(int i, ReferenceTarget* target, BOOL delOld) {
  ReferenceTarget* old = ReferenceSlotTarget(i);
  const bool oldLinked = old != nullptr && HasLinkTo(old);
  // The slot already holds target through a real link: nothing changes.
  if (old == target && (target == nullptr || oldLinked)) return true;

  // Releasing the old target may, through a chain of destructions, release this maker too.
  ReferenceTarget::BusyGuard self(CachedCast<ReferenceTarget>(this));

  if (target) AddLink(target);
  AssignReferenceSlot(i, target);
  if (ReferenceSlotTarget(i) != target) {
    // The maker refused target (a wrong kind, a cycle): the slot gets its old target back and no link
    // to target outlives the attempt. Target is left as it was, so one nobody links is not destroyed
    // behind its owner's back.
    if (ReferenceSlotTarget(i) != old) AssignReferenceSlot(i, old);
    if (target) RemoveLink(target, false);
    if (oldLinked && ReferenceSlotTarget(i) != old) RemoveLink(old, delOld != FALSE);
    return false;
  }
  theHold.NoteChange();
  // The record is made before the old link goes, so its own links keep the old target alive.
  if (theHold.Holding()) {
    if (auto* record = new RefChangeRestore(this, i, old, target, oldLinked, target != nullptr))
      theHold.Put(record);
  }
  if (oldLinked) RemoveLink(old, delOld != FALSE);
  return true;
}

bool ReferenceMaker::DeleteReference(int i) { return ReplaceReference(i, nullptr, TRUE); }

void ReferenceMaker::DeleteAllRefsFromMe(BOOL delOld) {
  ReferenceTarget::BusyGuard self(CachedCast<ReferenceTarget>(this));
  for (int i = 0; i < ReferenceSlotCount(); ++i) {
    ReferenceTarget* target = ReferenceSlotTarget(i);
    if (target && HasLinkTo(target)) ReplaceReference(i, nullptr, delOld);
  }
  // Links without a slot (the derived class stored over them raw) go too, unrecorded.
  while (!m_links.Empty()) RemoveLink(m_links.Back(), delOld != FALSE);
}

// ---------------------------------------------------------------------------------------------------
// ReferenceTarget

struct ReferenceTarget::NotifyContext {
  MakerSet told;
};

ReferenceTarget::~ReferenceTarget() {
  m_dying = true;
  // Handlers may link this anew (an undo record of a reference they release, for one); those
  // dependents are told too, so none keeps a pointer to this once it is gone.
  MakerSet told;
  for (bool newcomers = true; newcomers;) {
    newcomers = false;
    for (ReferenceMaker* m : m_dependents.Distinct()) {
      if (!IsLinkedBy(m) || !told.Insert(m)) continue;
      newcomers = true;
      ChangePart part = 0;
      m->HandleReferenceMessage(InfiniteTimeInterval, this, part, HostTargetDeletedMessage);
    }
  }
  // Every link goes.
  while (!m_dependents.Empty()) {
    ReferenceMaker* m = m_dependents.Back();
    m_dependents.RemoveNewest(m);
    if (m->m_undoRecord == 0) m_told.RemoveNewest(m);
    m->m_links.RemoveNewest(this);
  }
}

ReferenceMaker* ReferenceTarget::DependentAt(int i) const {
  return i >= 0 && i < DependentCount() ? m_dependents.At(i) : nullptr;
}

int ReferenceTarget::DependentLinkCount(const ReferenceMaker* maker) const {
  return m_dependents.Count(maker);
}

void ReferenceTarget::DestroyIfUnlinked() {
  m_destroyPending = false;
  if (m_dependents.Empty() && !m_dying) DestroySelf();
}

void ReferenceTarget::LastLinkGone() {
  if (m_dying) return;
  if (m_hostBusy > 0) {
    m_destroyPending = true;
    return;
  }
  DestroySelf();
}

RefResult ReferenceTarget::NotifyDependents(Interval changeInt, ChangePart part, MessageCode message,
                                            uint32_t classFilter, BOOL propagate, ReferenceTarget* sender) {
  assert(classFilter == HostAnyClass && "only HostAnyClass is supported");
  (void)classFilter;
  NotifyContext context;
  return NotifyFrom(context, changeInt, part, message, propagate, sender ? sender : this);
}

RefResult ReferenceTarget::NotifyFrom(NotifyContext& context, Interval changeInt, ChangePart part,
                                      MessageCode message, BOOL propagate, ReferenceTarget* sender) {
  if (gNotifyDepth >= kMaxNotifyDepth) return HostResultStop;
  NotifyDepth depth;
  BusyGuard busy(this);
  RefResult result = HostResultContinue;
  for (ReferenceMaker* m : m_told.Distinct()) {
    // Pointer compared only: m may have been freed by an earlier dependent.
    if (!m_told.Contains(m) || !context.told.Insert(m)) continue;
    ChangePart ownPart = part;
    const RefResult answer = m->HandleReferenceMessage(changeInt, sender, ownPart, message);
    if (answer != HostResultContinue || !propagate) continue;
    // A dependent that unlinked or deleted itself while handling passes nothing on.
    if (!m_told.Contains(m)) continue;
    ReferenceTarget* next = dynamic_cast<ReferenceTarget*>(m);
    if (next && next->NotifyFrom(context, changeInt, ownPart, message, propagate, sender) == HostResultStop)
      result = HostResultStop;
  }
  return result;
}

void ReferenceTarget::TransferReferences(ReferenceTarget* from, BOOL delOld) {
  if (!from || from == this) return;
  BusyGuard keepThis(this);
  BusyGuard keepFrom(from);
  // Undo records are not among the told dependents: they keep pointing at what they recorded.
  for (ReferenceMaker* m : from->m_told.Distinct()) {
    if (m == this || !from->m_told.Contains(m)) continue;
    for (int i = 0; i < m->ReferenceSlotCount(); ++i)
      if (m->ReferenceSlotTarget(i) == from) m->ReplaceReference(i, this, delOld);
  }
}

ReferenceTarget* ReferenceTarget::Clone(RemapDir&) { return nullptr; }

// ---------------------------------------------------------------------------------------------------
// RemapDir

RemapDir::~RemapDir() = default;

ReferenceTarget* RemapDir::CloneOnce(ReferenceTarget* from) {
  if (!from) return nullptr;
  if (ReferenceTarget* known = FindClone(from)) return known;
  ReferenceTarget* clone = from->Clone(*this);
  if (clone) RecordClone(from, clone);
  return clone;
}

void RemapDir::RecordClone(ReferenceTarget* from, ReferenceTarget* to) {
  for (auto& entry : m_clones) {
    if (entry.first == from) {
      entry.second = to;
      return;
    }
  }
  m_clones.emplace_back(from, to);
}

ReferenceTarget* RemapDir::FindClone(ReferenceTarget* from) const {
  for (const auto& entry : m_clones)
    if (entry.first == from) return entry.second;
  return nullptr;
}

void RemapDir::DestroySelf() { delete this; }

RemapDir* NewRemapDir() { return new RemapDir(); }

ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target) {
  if (!target) return nullptr;
  RemapDir* remap = NewRemapDir();
  if (!remap) return nullptr;
  ReferenceTarget* clone = remap->CloneOnce(target);
  remap->DestroySelf();
  return clone;
}
