// The reference graph: Animatable defaults, links between makers and targets, reference replacement
// with undo records, notification with propagation, transfer of dependents, destruction, and the clone
// directory. Undo records themselves are in Hold.cpp and RefChangeRestore.cpp.
#include "host/Reference.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <unordered_set>

#include "host/CachedCast.h"
#include "host/Hold.h"
#include "host/RefChangeRestore.h"

namespace {

// Nesting limit of notification sends that run at once inside a handler (each runs a walk of its own on
// the stack), so a cycle of handlers re-sending to each other cannot exhaust the stack. The change
// cascade does not nest: it joins the running walk.
constexpr int kMaxNotifyDepth = 1024;
int gNotifyDepth = 0;

// How many sends of one target may be under way at once in the change cascade before a re-send from
// it counts as a cycle of handlers and is cut. A graph without cycles has at most one.
constexpr int kMaxSendsPerTarget = 1024;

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
  // Empty again, keeping the storage.
  void Clear() {
    m_small.clear();
    if (!m_hashed.empty()) m_hashed.clear();
  }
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

// Inline: asked by every reference change.
inline ReferenceTarget* ReferenceMaker::LiveTarget() {
  // As the cast would answer, without it: only a live target's constructor set the flag.
  return m_isTarget ? static_cast<ReferenceTarget*>(this) : nullptr;
}

// The target side of every link made and dropped, inline in the paths that make and drop them.
inline void ReferenceTarget::AddDependent(ReferenceMaker* maker, bool record) {
  if (record) {
    // The first record among the dependents: the told ones, every dependent so far, go apart.
    if (m_told == nullptr) {
      m_told = new LinkList<ReferenceMaker>();
      m_told->AppendAll(m_dependents);
    }
    ++m_recordLinks;
  } else if (m_told != nullptr) {
    m_told->Add(maker);
  }
  m_dependents.Add(maker);
}

inline void ReferenceTarget::RemoveDependent(ReferenceMaker* maker, bool record) {
  m_dependents.RemoveNewest(maker);
  if (!record) {
    if (m_told != nullptr) m_told->RemoveNewest(maker);
    return;
  }
  // The last record went: the told dependents are every dependent again.
  if (--m_recordLinks == 0 && m_dependents.Size() <= static_cast<int>(LinkList<ReferenceMaker>::kInline)) {
    delete m_told;
    m_told = nullptr;
  }
}

ReferenceMaker::~ReferenceMaker() {
  // Records naming this maker must not touch it any more.
  if (m_watchers != nullptr) {
    for (RefChangeRestore* record : *m_watchers) record->m_maker = nullptr;
    m_watchers.reset();
  }
  // Pop before acting: a target destroyed here may, through its own destruction, change our list.
  while (!m_links.Empty()) {
    ReferenceTarget* target = m_links.Back();
    m_links.RemoveNewest(target);
    target->RemoveDependent(this, m_undoRecord != 0);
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

bool ReferenceMaker::FindUndoRecord() const {
  // Decided while the object is whole (it links something); its destructor cannot ask any more.
  m_undoRecord = CachedCast<const RestoreObj>(this) != nullptr ? 1 : 0;
  return m_undoRecord == 1;
}

void ReferenceMaker::AddLink(ReferenceTarget* target) {
  m_links.Add(target);
  target->AddDependent(this, IsUndoRecord());
}

bool ReferenceMaker::RemoveLink(ReferenceTarget* target, bool mayDestroy) {
  // The newest entries go, so the first-link order of the remaining ones stays as it was.
  if (!m_links.RemoveNewest(target)) return false;
  target->RemoveDependent(this, IsUndoRecord());
  if (mayDestroy && target->m_dependents.Empty()) target->LastLinkGone();
  return true;
}

void ReferenceMaker::AttachWatcher(RefChangeRestore* record) {
  if (m_watchers == nullptr) m_watchers = std::make_unique<std::vector<RefChangeRestore*>>();
  record->m_watcherIndex = m_watchers->size();
  m_watchers->push_back(record);
}

void ReferenceMaker::DetachWatcher(RefChangeRestore* record) {
  const size_t i = record->m_watcherIndex;
  if (m_watchers == nullptr) return;
  std::vector<RefChangeRestore*>& watchers = *m_watchers;
  if (i >= watchers.size() || watchers[i] != record) return;
  // The order of the watchers means nothing: the last one fills the hole.
  watchers[i] = watchers.back();
  watchers[i]->m_watcherIndex = i;
  watchers.pop_back();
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
  ReferenceTarget::BusyGuard self(LiveTarget());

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
  ReferenceTarget::BusyGuard self(LiveTarget());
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

// One notification walk: a stack of sends under way, each a target telling its dependents in
// first-link order. A dependent's turn runs its handler; a dependent that answers Continue has its
// own dependents told next (a frame sharing the send's told set); a change message that a handler
// sends while the walk delivers a change message (the invalidation cascade) becomes a frame of its own
// that runs as soon as the handler returns, before the next dependent of the frame below. So every
// dependent hears what, and in the order, that a send nested inside its handler would give, at any
// depth, without the stack growing with it.
class ReferenceTarget::NotifyWalk {
 public:
  NotifyWalk() : m_outer(tCurrent), m_spares(ThreadSpares()) {
    // The storage the thread's last walk left, else room for a typical cascade (a vertex, its owner,
    // the owner's dependents): a cascade then allocates nothing once the thread has run one.
    if (m_spares != nullptr) {
      m_frames.swap(m_spares->frames);
      m_queued.swap(m_spares->queued);
    }
    if (m_frames.capacity() < kTypicalDepth) ReserveTypical();
    tCurrent = this;
  }
  NotifyWalk(const NotifyWalk&) = delete;
  NotifyWalk& operator=(const NotifyWalk&) = delete;
  ~NotifyWalk() {
    if (!m_frames.empty() || !m_queued.empty()) Unwind();
    tCurrent = m_outer;
    // Handed on to the next walk (a walk nested in this one has left its own, smaller, storage).
    if (m_spares == nullptr) return;
    if (m_frames.capacity() >= m_spares->frames.capacity()) m_spares->frames.swap(m_frames);
    if (m_queued.capacity() >= m_spares->queued.capacity()) m_spares->queued.swap(m_queued);
  }

  // The innermost walk of the thread, or null outside notification.
  static NotifyWalk* Current() { return tCurrent; }

  // True when a send of message from a handler running now joins this walk.
  bool TakesSend(MessageCode message) const {
    return m_handlerRunning && m_delivering == HostChangeMessage && message == HostChangeMessage;
  }

  // A send whose dependents are told after the running handler returns.
  void Queue(ReferenceTarget* target, Interval changeInt, ChangePart part, MessageCode message,
             BOOL propagate, ReferenceTarget* sender) {
    PushFrame(m_queued, target, changeInt, part, message, propagate, sender, nullptr);
  }

  // Tells target's dependents, and everything that follows from it, until the stack is empty.
  void Run(ReferenceTarget* target, Interval changeInt, ChangePart part, MessageCode message, BOOL propagate,
           ReferenceTarget* sender) {
    PushFrame(m_frames, target, changeInt, part, message, propagate, sender, nullptr);
    // Sent from a handler that has queued cascade sends: those were made first, so they run first.
    if (m_outer != nullptr) PushQueued(*m_outer);
    while (!m_frames.empty()) {
      Frame& f = m_frames.back();
      if (f.target == nullptr || f.next == f.dependents.size()) {
        Pop();
        continue;
      }
      ReferenceMaker* m = f.dependents[f.next++];
      // Pointer compared only: m may have been freed by an earlier dependent.
      if (!f.target->Told().Contains(m) || !f.context->told.Insert(m)) continue;
      ChangePart ownPart = f.part;
      m_delivering = f.message;
      m_handlerRunning = true;
      const RefResult answer = m->HandleReferenceMessage(f.changeInt, f.sender, ownPart, f.message);
      m_handlerRunning = false;
      // The handler queued its sends but pushed nothing: f is still the top frame.
      PassOn(m_frames.back(), m, answer, ownPart);
      // The handler's own sends run first, in the order it made them.
      PushQueued(*this);
    }
  }

  // A target going away mid-walk is dropped from every frame that names it.
  static void Forget(ReferenceTarget* target) {
    for (NotifyWalk* walk = tCurrent; walk != nullptr; walk = walk->m_outer) {
      for (Frame& f : walk->m_frames)
        if (f.target == target) f.target = nullptr;
      for (Frame& f : walk->m_queued)
        if (f.target == target) f.target = nullptr;
    }
  }

 private:
  struct Frame {
    ReferenceTarget* target = nullptr;
    std::vector<ReferenceMaker*> dependents;
    size_t next = 0;
    Interval changeInt;
    ChangePart part = 0;
    MessageCode message = 0;
    BOOL propagate = FALSE;
    ReferenceTarget* sender = nullptr;
    NotifyContext* context = nullptr;           // the told set of the send this frame belongs to
    std::unique_ptr<NotifyContext> ownContext;  // held by the first frame of a send
  };

  // Pushes onto stack a frame for target, joining the send of context or, when null, starting a send
  // of its own. The target is kept from destruction until the frame ends. Out of line, and built in
  // place, so that every kind of send runs one copy of it (the walk's code per edit stays small).
  [[gnu::noinline]] void PushFrame(std::vector<Frame>& stack, ReferenceTarget* target, Interval changeInt,
                                   ChangePart part, MessageCode message, BOOL propagate,
                                   ReferenceTarget* sender, NotifyContext* context) {
    Frame& f = stack.emplace_back();
    // The target goes in last: a frame left half made by an allocation failure lets go of nothing.
    f.changeInt = changeInt;
    f.part = part;
    f.message = message;
    f.propagate = propagate;
    f.sender = sender;
    if (m_spares != nullptr && !m_spares->lists.empty()) {
      f.dependents.swap(m_spares->lists.back());
      m_spares->lists.pop_back();
    }
    target->Told().Distinct(f.dependents);
    if (context == nullptr) {
      if (m_spares != nullptr && !m_spares->contexts.empty()) {
        f.ownContext = std::move(m_spares->contexts.back());
        m_spares->contexts.pop_back();
      } else {
        f.ownContext = NewContext();
      }
      context = f.ownContext.get();
    }
    f.context = context;
    f.target = target;
    ++target->m_hostBusy;
    ++target->m_sendsUnderWay;
  }

  [[gnu::noinline, gnu::cold]] static std::unique_ptr<NotifyContext> NewContext() {
    return std::make_unique<NotifyContext>();
  }

  [[gnu::noinline, gnu::cold]] void ReserveTypical() { m_frames.reserve(kTypicalDepth); }

  // Only a handler's exception ends a walk early: the frames still let go of their targets.
  [[gnu::noinline, gnu::cold]] void Unwind() {
    while (!m_frames.empty()) Pop();
    for (Frame& f : m_queued) Release(f.target);
    m_queued.clear();
  }

  // A dependent that answered Continue passes its copy of part on to its own dependents, unless it
  // unlinked or deleted itself while handling.
  void PassOn(Frame& f, ReferenceMaker* m, RefResult answer, ChangePart ownPart) {
    if (answer != HostResultContinue || !f.propagate || f.target == nullptr) return;
    if (!f.target->Told().Contains(m)) return;
    if (!m->m_isTarget) return;
    // Copied first: the push may move f.
    const Interval changeInt = f.changeInt;
    const MessageCode message = f.message;
    const BOOL propagate = f.propagate;
    ReferenceTarget* const sender = f.sender;
    NotifyContext* const context = f.context;
    PushFrame(m_frames, static_cast<ReferenceTarget*>(m), changeInt, ownPart, message, propagate, sender,
              context);
  }

  // Moves the sends queued in from (by its running handler) onto this walk's stack, the first made on
  // top.
  void PushQueued(NotifyWalk& from) {
    for (auto it = from.m_queued.rbegin(); it != from.m_queued.rend(); ++it)
      m_frames.push_back(std::move(*it));
    from.m_queued.clear();
  }

  void Pop() {
    Frame& f = m_frames.back();
    ReferenceTarget* target = f.target;
    // Its list and told set serve a later frame (the spares have room for them: no allocation here).
    if (m_spares != nullptr) {
      if (m_spares->lists.size() < kSpareCount) {
        f.dependents.clear();
        m_spares->lists.push_back(std::move(f.dependents));
      }
      if (f.ownContext != nullptr && m_spares->contexts.size() < kSpareCount) {
        f.ownContext->told.Clear();
        m_spares->contexts.push_back(std::move(f.ownContext));
      }
    }
    // Off the stack first: the release may destroy objects whose handlers start walks of their own.
    m_frames.pop_back();
    Release(target);
  }

  static void Release(ReferenceTarget* target) {
    if (target == nullptr) return;
    --target->m_sendsUnderWay;
    if (--target->m_hostBusy == 0 && target->m_destroyPending) target->DestroyIfUnlinked();
  }

  // Storage a thread's walks hand on: the frame stacks' room, and the dependents lists and told sets
  // of ended frames, emptied.
  struct Spares {
    std::vector<Frame> frames;
    std::vector<Frame> queued;
    std::vector<std::vector<ReferenceMaker*>> lists;
    std::vector<std::unique_ptr<NotifyContext>> contexts;
  };

  // Frees the thread's spares when the thread ends; walks after that (destructors that run later at
  // exit) go without.
  struct SparesOwner {
    ~SparesOwner() {
      delete tSpares;
      tSpares = nullptr;
      tSparesGone = true;
    }
  };

  // The thread's spares, made on first use; null once the thread's storage is being torn down.
  static Spares* ThreadSpares() {
    if (tSpares == nullptr && !tSparesGone) MakeThreadSpares();
    return tSpares;
  }

  [[gnu::noinline, gnu::cold]] static void MakeThreadSpares() {
    static thread_local SparesOwner owner;
    (void)owner;
    auto spares = std::make_unique<Spares>();
    spares->lists.reserve(kSpareCount);
    spares->contexts.reserve(kSpareCount);
    tSpares = spares.release();
  }

  static constexpr size_t kTypicalDepth = 8;
  // Spare lists and sets kept at most: a deeper cascade than that allocates its extra frames' own.
  static constexpr size_t kSpareCount = 32;
  static thread_local NotifyWalk* tCurrent;
  static thread_local Spares* tSpares;
  static thread_local bool tSparesGone;

  NotifyWalk* m_outer;
  Spares* m_spares;
  std::vector<Frame> m_frames;
  std::vector<Frame> m_queued;  // sends made by the running handler
  MessageCode m_delivering = 0;
  bool m_handlerRunning = false;
};

thread_local ReferenceTarget::NotifyWalk* ReferenceTarget::NotifyWalk::tCurrent = nullptr;
thread_local ReferenceTarget::NotifyWalk::Spares* ReferenceTarget::NotifyWalk::tSpares = nullptr;
thread_local bool ReferenceTarget::NotifyWalk::tSparesGone = false;

ReferenceTarget::~ReferenceTarget() {
  m_dying = true;
  if (m_sendsUnderWay > 0) NotifyWalk::Forget(this);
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
    RemoveDependent(m, m->m_undoRecord != 0);
    m->m_links.RemoveNewest(this);
  }
  delete m_told;
  m_isTarget = false;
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
  if (sender == nullptr) sender = this;
  NotifyWalk* running = NotifyWalk::Current();
  if (running != nullptr && running->TakesSend(message)) {
    // A target re-sending while its earlier sends are still being delivered, time after time, is a
    // cycle of handlers.
    if (m_sendsUnderWay >= kMaxSendsPerTarget) return HostResultStop;
    running->Queue(this, changeInt, part, message, propagate, sender);
    return HostResultContinue;
  }
  if (gNotifyDepth >= kMaxNotifyDepth) return HostResultStop;
  // Outside any walk a target without dependents has nobody to tell: no walk is set up (a model being
  // filled by a copy or a load sends once per object it takes).
  if (running == nullptr && Told().Empty()) return HostResultContinue;
  NotifyDepth depth;
  NotifyWalk walk;
  walk.Run(this, changeInt, part, message, propagate, sender);
  return HostResultContinue;
}

void ReferenceTarget::TransferReferences(ReferenceTarget* from, BOOL delOld) {
  if (!from || from == this) return;
  BusyGuard keepThis(this);
  BusyGuard keepFrom(from);
  // Undo records are not among the told dependents: they keep pointing at what they recorded.
  for (ReferenceMaker* m : from->Told().Distinct()) {
    if (m == this || !from->Told().Contains(m)) continue;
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

void RemapDir::RecordClone(ReferenceTarget* from, ReferenceTarget* to) { m_clones[from] = to; }

ReferenceTarget* RemapDir::FindClone(ReferenceTarget* from) const {
  ReferenceTarget* const* clone = m_clones.Find(from);
  return clone != nullptr ? *clone : nullptr;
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
