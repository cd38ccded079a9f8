// The host's reference graph: Animatable (the base of everything the host knows), ReferenceMaker (an
// object that references targets through numbered slots), ReferenceTarget (an object that can be
// referenced, knows its dependents and notifies them), and RemapDir (the clone directory used when
// controllers are cloned). Undo records live in Hold.h; the record of a reference change in
// RefChangeRestore.h.
//
// Slots belong to the derived class; the host sees them only through ReferenceSlotCount,
// ReferenceSlotTarget and AssignReferenceSlot. Links are the host's: each maker keeps one link per real
// reference it holds, each target one dependent entry per link, in creation order. Storing a slot
// through AssignReferenceSlot never creates or removes a link. When the last link to a target is
// removed by ReplaceReference(..., TRUE), DeleteReference, DeleteAllRefsFromMe or a maker's
// destruction, the host asks the target to DestroySelf. A target that was never linked is never
// destroyed by the host. While theHold is holding, reference changes record themselves for undo.
//
// Both sides of the links scale: adding, removing and counting a link take constant time on average,
// however many links a maker (the model: one per object) or a target holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/FlatHashMap.h"
#include "host/GraphView.h"
#include "host/HeapOperators.h"
#include "host/HostExport.h"
#include "host/HostTypes.h"
#include "host/Interval.h"
#include "host/LinkList.h"
#include "host/WStr.h"

class ISave;
class ILoad;
class ReferenceTarget;
class RefChangeRestore;
class RemapDir;

// The base of every object of the host's scene: identity, the host flag word, the animation tree,
// key queries and the graph view. Every virtual has a neutral default, which abstract classes keep.
class KX_HOST_API Animatable : public OvrexHeapOperators {
 public:
  Animatable() = default;
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual ~Animatable();

  // Called by the host when the last link to this object goes. Default: delete this.
  virtual void DestroySelf();

  // The host flag word. The host gives no bit a meaning; clients use bits of their own.
  void SetHostFlag(uint32_t bits) { m_hostFlags |= bits; }
  void ClearHostFlag(uint32_t bits) { m_hostFlags &= ~bits; }
  bool TestHostFlag(uint32_t bits) const { return (m_hostFlags & bits) != 0; }

  // Class identity, used by scene files to recreate the object. Defaults (0, 0), 0 and "".
  virtual HostClassId ClassID();
  virtual uint32_t SuperClassID();
  virtual WStr ClassName();
  // An interface of this object by id, or null (the default).
  virtual void* GetInterface(uint32_t id);

  // The animation tree: number of children, child i (null when none) and its name. Defaults 0, null, "".
  virtual int SubAnimCount();
  virtual Animatable* SubAnimAt(int i);
  virtual WStr SubAnimName(int i);
  // Puts controller in as child childIndex. TRUE when done; the default does nothing and answers FALSE.
  virtual BOOL InstallSubAnimController(Animatable* controller, int childIndex);
  // TRUE when the tree shows the children in place of this object's own level. Default FALSE.
  virtual BOOL HideOwnTreeLevel();

  // Key queries. IsAnimated: any keys. IsKeyAtTime: a key lies at t. SeekNextKey: writes the next key
  // time after t into t (wrapping to the first key) and answers TRUE; FALSE with t unchanged when none.
  virtual BOOL IsAnimated();
  virtual BOOL IsKeyAtTime(int t, unsigned flags);
  virtual BOOL SeekNextKey(int& t, unsigned flags);

  // The host asks whether the object takes a selection request; default 0.
  virtual int HostSelectRequest(int request);

  // Graph view. SvTraverseAnimGraph adds this object under owner; default {null, GraphStatusSkip}.
  virtual SvGraphNodeReference SvTraverseAnimGraph(IGraphObjectManager* manager, Animatable* owner, int id,
                                                   unsigned long flags);
  virtual WStr SvGetName(IGraphObjectManager* manager, GraphNode* node, bool isBeingEdited);
  virtual bool SvHandleDoubleClick(IGraphObjectManager* manager, GraphNode* node);
  virtual bool SvIsHighlighted(IGraphObjectManager* manager, GraphNode* node);
  virtual bool SvCanSetName(IGraphObjectManager* manager, GraphNode* node);
  virtual bool SvSetName(IGraphObjectManager* manager, GraphNode* node, const WStr& name);

  // Scales world distances by f. Default: nothing.
  virtual void RescaleWorldUnits(float f);

 private:
  friend class ChunkWriter;
  uint32_t m_hostFlags = 0;
  // The number the last writer numbering this object gave it, a hint the writer checks against its
  // own list (ChunkWriter). It fills the room after the flag word, in the class pointer's line.
  int32_t m_saveNumber = -1;
};

// An object that references targets through slots it declares. The host operations below keep the
// links in step with the slots and record changes for undo while theHold is holding.
class KX_HOST_API ReferenceMaker : public Animatable {
 public:
  ReferenceMaker() = default;
  // Drops every link this maker holds (without virtual calls); a target losing its last link is asked
  // to DestroySelf.
  ~ReferenceMaker() override;

  // Number of slots; read anew after every slot, since it may change. Default 0.
  virtual int ReferenceSlotCount();
  // Target of slot i; null when empty or out of range. Default null.
  virtual ReferenceTarget* ReferenceSlotTarget(int i);
  // Stores target in slot i raw: no link, no message, no undo. May grow the derived list when i is at
  // or past its end. Default: nothing.
  virtual void AssignReferenceSlot(int i, ReferenceTarget* target);
  // Called for each dependent during NotifyDependents; sender is the notifying target (or the sender it
  // was given). HostResultContinue lets the message travel on from this object; the default answers it.
  virtual RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                           MessageCode message);
  // Scene saving and loading of this object's own data. Default IOResultOk.
  virtual IOResult Save(ISave* isave);
  virtual IOResult Load(ILoad* iload);

  // Makes slot i reference target: the old target loses this maker's link (when it has one; with
  // delOld it is destroyed when that was its last link), target is stored and linked. No range check
  // on i, no message. Recorded for undo while holding. Returns true; false when the maker refused
  // target (ReferenceSlotTarget(i) is not target after AssignReferenceSlot): then no link to target is
  // kept, nothing is recorded and the slot holds its old target again.
  bool ReplaceReference(int i, ReferenceTarget* target, BOOL delOld = TRUE);
  // ReplaceReference(i, nullptr, TRUE).
  bool DeleteReference(int i);
  // Empties every slot whose target this maker links (recorded while holding), then drops any link
  // left. With delOld, a target losing its last link is destroyed.
  void DeleteAllRefsFromMe(BOOL delOld = TRUE);

  // Number of links this maker holds to target (one per real reference).
  int LinkCountTo(const ReferenceTarget* target) const;
  // All links this maker holds, in creation order (a target appears once per link).
  int LinkCount() const { return m_links.Size(); }
  ReferenceTarget* LinkAt(int i) const;

 protected:
  // Makes room for count links, for a maker about to link that many targets in a row.
  void ReserveLinks(int count) {
    if (count > 0) m_links.Reserve(static_cast<size_t>(count));
  }
  // Adds one link this -> target (both sides), with no slot, record or notice: for a maker whose
  // slots only mirror its links (a loader keeping what it made).
  void AddLink(ReferenceTarget* target);
  // Removes one link this -> target; false when there was none. With mayDestroy, a target left without
  // dependents is asked to DestroySelf (deferred while it is inside a host operation).
  bool RemoveLink(ReferenceTarget* target, bool mayDestroy);

 private:
  friend class ReferenceTarget;
  friend class RefChangeRestore;

  void AttachWatcher(RefChangeRestore* record);
  void DetachWatcher(RefChangeRestore* record);
  bool HasLinkTo(const ReferenceTarget* target) const { return m_links.Contains(target); }
  // True when this maker is an undo record (a RestoreObj); cached on the first link.
  bool IsUndoRecord() const { return m_undoRecord >= 0 ? m_undoRecord == 1 : FindUndoRecord(); }
  bool FindUndoRecord() const;
  // This maker as the target it is, while it is a live one; else null.
  ReferenceTarget* LiveTarget();

  LinkList<ReferenceTarget> m_links;
  mutable signed char m_undoRecord = -1;  // unknown until the first link
  // Whether this maker is a live ReferenceTarget: set by its constructor, cleared when its destructor
  // ends, as a dynamic_cast would answer, but without the cast on the notification walk's every step.
  bool m_isTarget = false;
  // Undo records that name this maker, in no particular order; told when it goes so they never touch
  // it afterwards. Made when the first record names the maker: most objects are never named by one.
  std::unique_ptr<std::vector<RefChangeRestore*>> m_watchers;
};

// An object that can be referenced. It knows its dependents (the makers linking it), notifies them,
// hands its dependents over to a successor and can be cloned.
class KX_HOST_API ReferenceTarget : public ReferenceMaker {
 public:
  ReferenceTarget() { m_isTarget = true; }
  // Tells each remaining dependent HostTargetDeletedMessage (part 0), once, including any that link
  // this while being told, then removes their links.
  ~ReferenceTarget() override;

  // Sends message to every distinct dependent that is no undo record (records hear only of this
  // target's deletion), in first-link order, each once per call even through propagation. sender: the
  // sender the dependents see (null = this), kept when the message travels on. A dependent answering
  // HostResultContinue passes its own copy of part on to its dependents when propagate is set, before the
  // next dependent of this is told. Dependents may unlink or delete themselves meanwhile; one no longer
  // linked when its turn comes is skipped, and a target whose last link goes meanwhile is destroyed when
  // the call ends. The walk does not recurse, so any depth of dependents is reached.
  // A change message sent from a handler of a change message (the invalidation cascade) is delivered as
  // soon as that handler returns, before anything else, and answers HostResultContinue at once; any
  // other send from a handler is delivered before it returns, after the cascade sends that handler made
  // before it (so dependents hear a handler's sends in the order made). classFilter must be HostAnyClass.
  // Returns HostResultContinue, or HostResultStop when the send was refused as runaway: nested too deep
  // inside handlers, or a cascade re-send from a target whose sends keep coming back to it (a cycle).
  RefResult NotifyDependents(Interval changeInt, ChangePart part, MessageCode message,
                             uint32_t classFilter = HostAnyClass, BOOL propagate = TRUE,
                             ReferenceTarget* sender = nullptr);
  // Re-points to this every slot of every dependent of from that holds from (this and undo records
  // excepted). Each move is a ReplaceReference(i, this, delOld), recorded while holding.
  void TransferReferences(ReferenceTarget* from, BOOL delOld);
  // A copy of this object for remap, or null (the default: not clonable).
  virtual ReferenceTarget* Clone(RemapDir& remap);

  // Dependent entries (one per link), in creation order.
  int DependentCount() const { return m_dependents.Size(); }
  // Starts fetching the lines that adding or removing a link of this target writes, for a walk over
  // many targets that left the cache (a load linking every object it made).
  void PrefetchDependents() const {
    __builtin_prefetch(&m_dependents, 1);
    __builtin_prefetch(&m_told, 1);
  }
  ReferenceMaker* DependentAt(int i) const;
  // Number of links maker holds to this target.
  int DependentLinkCount(const ReferenceMaker* maker) const;

 private:
  friend class ReferenceMaker;
  friend class RefChangeRestore;
  struct NotifyContext;
  // Marks this target as inside a host operation: a DestroySelf due meanwhile waits until the
  // outermost operation ends, so no operation runs on a freed target.
  class BusyGuard {
   public:
    explicit BusyGuard(ReferenceTarget* target) : m_target(target) {
      if (m_target) ++m_target->m_hostBusy;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    ~BusyGuard() {
      if (m_target && --m_target->m_hostBusy == 0 && m_target->m_destroyPending)
        m_target->DestroyIfUnlinked();
    }

   private:
    ReferenceTarget* m_target;
  };
  // Ends a deferred destruction: DestroySelf unless the target was linked again meanwhile.
  void DestroyIfUnlinked();

  class NotifyWalk;
  bool IsLinkedBy(const ReferenceMaker* maker) const { return m_dependents.Contains(maker); }
  // The last dependent went: DestroySelf now, or when the current host operation on this ends.
  void LastLinkGone();

  // The dependents that are no undo records: those told of changes and handed over by
  // TransferReferences. Records link what they recorded only to keep it alive, so a long undo history
  // adds nothing to the cost of a notification.
  const LinkList<ReferenceMaker>& Told() const { return m_told != nullptr ? *m_told : m_dependents; }
  // Keep the told list in step with the dependents when maker links or unlinks this once.
  void AddDependent(ReferenceMaker* maker, bool record);
  void RemoveDependent(ReferenceMaker* maker, bool record);

  LinkList<ReferenceMaker> m_dependents;
  // The told dependents, kept apart only while undo records are among the dependents (and after that
  // while the list is long, so a target with many dependents does not copy them at every edit); null:
  // every dependent is told. Most targets never have a record among their dependents: this spares
  // them a second list.
  LinkList<ReferenceMaker>* m_told = nullptr;
  int m_recordLinks = 0;    // dependent entries of undo records
  int m_hostBusy = 0;       // host operations running on this target
  int m_sendsUnderWay = 0;  // frames of notification walks telling this target's dependents
  bool m_destroyPending = false;
  bool m_dying = false;
};

// The clone directory of one copy operation: maps originals to their clones, so an object shared by
// several copied makers is cloned once. Hashed: a copy of a whole model records every object it copies.
class KX_HOST_API RemapDir : public OvrexHeapOperators {
 public:
  RemapDir() = default;
  RemapDir(const RemapDir&) = delete;
  RemapDir& operator=(const RemapDir&) = delete;
  virtual ~RemapDir();

  // The recorded clone of from; otherwise from->Clone(*this), recorded. Null for null or unclonable.
  virtual ReferenceTarget* CloneOnce(ReferenceTarget* from);
  // Records that to is the clone of from (a later record for the same from replaces it).
  virtual void RecordClone(ReferenceTarget* from, ReferenceTarget* to);
  // The recorded clone of from, or null.
  virtual ReferenceTarget* FindClone(ReferenceTarget* from) const;
  // Deletes the directory (never the objects it maps).
  virtual void DestroySelf();
  // Makes room for count records, so recording that many moves nothing.
  void Reserve(size_t count) { m_clones.Reserve(count); }

 private:
  FlatHashMap<ReferenceTarget*, ReferenceTarget*> m_clones;
};

// A new, empty clone directory (null when the heap is exhausted); release it with DestroySelf.
KX_HOST_API RemapDir* NewRemapDir();
// An independent deep copy of target and what it references (a controller and its keys), or null.
KX_HOST_API ReferenceTarget* CloneRefHierarchy(ReferenceTarget* target);
