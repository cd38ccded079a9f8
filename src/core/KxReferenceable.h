// KxReferenceable: the host reference target under every model object and the model. It adds to the
// host's reference machinery the flag word and the busy count with deferred deletion, Kill (taking an
// object out of the dependency graph), the dispatch of host change messages and of the library's own
// reference messages to virtual handlers, the common tail of every edit (InvalidateForEdit), reference
// replacement with the structure announcement, the senders of the library's messages, reference
// re-pointing after copies, the undo-hold entry points, and the object's place in the host's animation
// tree and graph view. The library's message codes and payloads are declared here as well.
//
// An object id is the object itself: ObjectId() is this object as a ReferenceTarget*.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxBitFlags.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Interval.h"
#include "host/Reference.h"
#include "host/WStr.h"

class ISave;
class ILoad;
class KxModel;
class KxObjectIdSet;
class KxIdToIdMap;

// The library's own reference messages. Their ChangePart carries a payload address (or the one
// pointer that is the payload); the handler reads it back.
constexpr MessageCode KxMsgBeingDeleted = HostUserMessageBase + 0x97;
constexpr MessageCode KxMsgRelayPoint = HostUserMessageBase + 0x98;
constexpr MessageCode KxMsgUnTrimReplaced = HostUserMessageBase + 0x99;
constexpr MessageCode KxMsgTrimReplaced = HostUserMessageBase + 0x9A;
constexpr MessageCode KxMsgUnTrimRequest = HostUserMessageBase + 0x9B;
constexpr MessageCode KxMsgCollectConnectedCurves = HostUserMessageBase + 0x9C;
constexpr MessageCode KxMsgCollectConnectedSurfaces = HostUserMessageBase + 0x9D;
constexpr MessageCode KxMsgObjectReplaced = HostUserMessageBase + 0x9E;
constexpr MessageCode KxMsgObjectKilled = HostUserMessageBase + 0x9F;
constexpr MessageCode KxMsgCollectTextureUsers = HostUserMessageBase + 0xA0;
constexpr MessageCode KxMsgSurfaceDisplayChanged = HostUserMessageBase + 0xA1;

// Payload of KxMsgBeingDeleted.
struct KX_API KxBeingDeletedPayload {
  int t;
  ReferenceTarget* object;
};
// Payload of KxMsgUnTrimReplaced.
struct KX_API KxUnTrimReplacedPayload {
  ReferenceTarget* sender;
  ReferenceTarget* successor;
};
// Payload of KxMsgTrimReplaced.
struct KX_API KxTrimReplacedPayload {
  ReferenceTarget* trimmed;
  ReferenceTarget* replacement;
};
// Payload of KxMsgObjectReplaced.
struct KX_API KxObjectReplacedPayload {
  int t;
  ReferenceTarget* old;
  ReferenceTarget* successor;
};

// Host flag bits the library uses: a KxDefaultRestore of the object is in the open hold; the object's
// references were re-pointed after a copy.
constexpr uint32_t kKxHeldInHoldHostFlag = 0x1000u;
constexpr uint32_t kKxRemappedHostFlag = 0x40000u;

class KX_API KxReferenceable : public ReferenceTarget {
 public:
  // Flag word and busy count 0. The model argument is not used here (KxObject keeps the model).
  KxReferenceable();
  explicit KxReferenceable(KxModel* model);
  ~KxReferenceable() override;

  // This object as an id.
  ReferenceTarget* ObjectId() { return this; }

  // The flag word (bits in KxBitFlags::Bit).
  KxBitFlags& BitFlags() { return m_flags; }
  const KxBitFlags& BitFlags() const { return m_flags; }
  int BusyCount() const { return m_busy; }

  // --- Virtual protocol, in slot order. ---

  // Takes the object out of the graph: dependents drop their references to it, it drops its own object
  // references; it is freed once nothing references it and it is not busy.
  virtual void Kill();
  // Re-points every slot through map (object slots) or its clone directory (controller slots); notify
  // 1 makes real references with the layout announcement, 0 stores raw. Returns 1.
  virtual int RemapReferences(KxIdToIdMap& map, BOOL notify);
  // Undo snapshot of the object's raw state; callBase also writes the bases' state. Default: nothing.
  virtual IOResult SaveState(ISave* isave, BOOL callBase);
  virtual IOResult LoadState(ILoad* iload, BOOL callBase);
  // Slot i holds a host controller (rather than a model object); shared between objects.
  virtual BOOL IsControllerRef(int i);
  virtual BOOL IsSharedControllerRef(int i);
  // Animation-tree name of controller slot i; default "Unknown".
  virtual WStr ControllerSubAnimName(int i);
  // Whether this object appears as a child in the animation tree and in the graph view.
  virtual BOOL ShowAsSubAnim();
  virtual BOOL ShowInAnimGraph();
  // Children of the graph view: default the reference slots, child i the object in slot i when shown.
  virtual int AnimGraphChildCount();
  virtual ReferenceTarget* AnimGraphChildAt(int i);
  // Run by the model just before it kills the object.
  virtual void PrepareForDelete(int t);
  // Lets go of the ownership of the object's parts before it is replaced.
  virtual void ReleaseOwnership(int t, ReferenceTarget* replacement);
  // Handlers of display changes and of the library's messages; default nothing.
  virtual void DisplayChanged();
  virtual void SurfaceDisplayChanged();
  virtual void DependentBeingDeleted(int t, ReferenceTarget* object);
  virtual void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor);
  virtual void UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor);
  // Re-points every slot holding old to successor, each with the layout announcement.
  virtual void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor);
  virtual void UnTrimRequested(void* payload);
  virtual void RelayPointNotify(void* payload);
  virtual void CollectConnectedCurves(KxObjectIdSet& set);
  virtual void CollectConnectedSurfaces(KxObjectIdSet& set);
  virtual void CollectTextureUsers(KxObjectIdSet& set);
  // Tells the dependents of a geometry change (default; the argument is read by named objects).
  virtual void Invalidate(int stopIfInvalid);
  // Tells the dependents of a display-only change (default).
  virtual void InvalidateDisplay();
  // Records the object's undo snapshot in the open hold (at most one per hold unless force is set).
  virtual void HoldForUndo(int hint, BOOL force) = 0;

  // --- Non-virtual operations. ---

  // Host ReplaceReference(i, target, TRUE), then the layout announcement to the dependents. Returns 1.
  int ReplaceReferenceAndNotify(int i, ReferenceTarget* target);
  // Host DeleteReference(i), then the layout announcement. Returns 1.
  int DeleteReferenceAndNotify(int i);
  // 1 when an object reference (controllers skipped) is target or refers to it, at any depth.
  int RefersTo(ReferenceTarget* target);
  // Kind 0: Invalidate(1); kind 1: InvalidateDisplay(); anything else nothing. The tail of every edit.
  void InvalidateForEdit(Kx::EditTypes kind);

  // Senders of the library's messages to this object's dependents.
  void NotifyBeingDeleted(int t, ReferenceTarget* object);
  void NotifySurfaceDisplayChanged();
  void NotifyUnTrimReplaced(ReferenceTarget* successor);
  void NotifyTrimReplaced(ReferenceTarget* replacement);
  void NotifyRelayPoint(void* payload);
  void NotifyCollectConnectedCurves(KxObjectIdSet& set);
  void NotifyCollectConnectedSurfaces(KxObjectIdSet& set);
  void NotifyCollectTextureUsers(KxObjectIdSet& set);

  // Deletes (without a layout announcement) every object reference equal to object, its snapshot
  // recorded first so that undo rebuilds it; this object is invalidated when one went (its input
  // changed, and nothing built from the old input may stay cached).
  void DropReferencesTo(ReferenceTarget* object);
  // Deletes every non-null object reference; controller references stay.
  void DeleteObjectReferences();
  // old announces its replacement by this, this takes over every reference to old, old is killed.
  // Returns 1.
  int TakeOverFrom(int t, KxReferenceable* old);

  // Puts a record holding this object alive on the open hold (not for never-held objects).
  void Hold();
  // Puts one KxDefaultRestore of this object per hold; force first clears the once-per-hold mark.
  void HoldDefaultRestore(KxModel* model, int hint, BOOL force);

  // Busy count + 1 / - 1 (not below 0); the release that brings it to 0 frees an object whose deletion
  // is pending, or a killed object nothing references.
  void AddBusy();
  void ReleaseBusy();
  // Marks the object never-held: no undo records, freed at once by Kill.
  void SetNeverHold();

  // --- Host operations. ---

  // The last reference went: delete now, or when the busy count returns to 0.
  void DestroySelf() override;
  int SubAnimCount() override;
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;
  BOOL InstallSubAnimController(Animatable* controller, int childIndex) override;
  SvGraphNodeReference SvTraverseAnimGraph(IGraphObjectManager* manager, Animatable* owner, int id,
                                           unsigned long flags) override;
  // Change messages: part 1 DisplayChanged, else Invalidate(1); library messages their handlers; both
  // answer HostResultStop. Everything else HostResultContinue.
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override;

 protected:
  // Runs the handler of one library message (code in [KxMsgBeingDeleted, KxMsgSurfaceDisplayChanged]).
  void DispatchLibraryMessage(ChangePart part, MessageCode message);

 private:
  // Deletes the object when it is not busy, nothing references it, and either its deletion is pending
  // or it was killed.
  bool DeleteIfUnused();
  // Puts a KxHoldInMemoryRestore of this object when the hold is open.
  void PutHoldInMemoryRecord();
  void NotifyLayout();

  KxBitFlags m_flags;
  int32_t m_busy = 0;
  // Kill ran: once nothing references the object it is garbage, whether or not the host asked.
  bool m_killed = false;
};
