// The undo hold: RestoreObj, the interface of one undo record, and Hold, which collects the records of
// an open hold and keeps the accepted holds on an undo stack and the undone ones on a redo stack.
// theHold is the one hold of the process.
//
// Holding() is true only while a hold is open, not suspended and not replaying records. Records put
// outside a hold are closed and deleted at once. The hold owns every record put on it and deletes it
// when it discards it; records are deleted in reverse creation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/HeapOperators.h"
#include "host/HostExport.h"
#include "host/HostTypes.h"
#include "host/WStr.h"

// One undo record. Put on theHold, it belongs to the hold, which deletes it.
class KX_HOST_API RestoreObj : public OvrexHeapOperators {
 public:
  RestoreObj() = default;
  RestoreObj(const RestoreObj&) = delete;
  RestoreObj& operator=(const RestoreObj&) = delete;
  virtual ~RestoreObj();
  // Undo. undoing is non-zero when the user undoes, 0 when the hold is cancelled.
  virtual void RollBack(int undoing) = 0;
  // Redo.
  virtual void RollForward() = 0;
  // Size reported to the host; default 1.
  virtual int RecordSize();
  // The hold that owns the record closes (accepted or cancelled), or a hold nested in it begins:
  // records put before that are closed then, so objects record afresh in the inner hold. Called once
  // per record; default nothing.
  virtual void HoldClosed();
  // A description; default "---".
  virtual WStr Describe();
  // An extension hook; default -1.
  virtual intptr_t ExtensionCall(int code, intptr_t a, intptr_t b, intptr_t c);
};

class KX_HOST_API Hold {
 public:
  Hold() = default;
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  // Discards whatever is left (open records included), newest first.
  ~Hold();

  // TRUE while a hold is open, not suspended and no records are being replayed or discarded.
  BOOL Holding() const { return m_beginDepth > 0 && m_suspendDepth == 0 && m_replaying == 0; }
  // Takes record over: kept in the open hold while Holding(), otherwise closed and deleted at once.
  void Put(RestoreObj* record);
  // Suspend and Resume nest; while suspended nothing is recorded.
  void Suspend();
  void Resume();
  bool IsSuspended() const { return m_suspendDepth > 0; }
  // True while records are rolled back, rolled forward or discarded.
  bool Replaying() const { return m_replaying > 0; }

  // Opens a hold. Holds nest: a Begin inside an open hold marks where the inner hold starts (and
  // closes the records put so far, see RestoreObj::HoldClosed).
  void Begin();
  // Closes the hold: HoldClosed on each record in order, the records become one undo entry (name kept
  // for display) and the redo stack is discarded. A hold without records adds no entry. An inner
  // Accept only ends the inner hold: its records stay in the enclosing one.
  void Accept(const wchar_t* name = nullptr);
  // Closes the hold undoing it: RollBack(0) in reverse order, then HoldClosed and deletion. An inner
  // Cancel does this to the records put since its own Begin, so what it cancelled stays cancelled
  // whatever the enclosing hold does; the enclosing hold stays open.
  void Cancel();
  // Number of Begin calls not yet matched.
  int BeginDepth() const { return m_beginDepth; }

  // Undoes the last entry (RollBack(1) in reverse order) and moves it to the redo stack. False when
  // there is none or a hold is open.
  bool Restore();
  // Redoes the last undone entry (RollForward in order). False when there is none or a hold is open.
  bool Redo();
  // Discards both stacks (the open hold stays).
  void Flush();
  // Called before the scene changes. A change made while no hold is open, nothing is suspended and no
  // undo, redo or load is replaying discards the redo stack: redoing would overwrite it.
  void NoteChange() {
    // Asked on every reference change: inline, the common case (nothing to discard) costs no call.
    if (m_beginDepth == 0 && m_suspendDepth == 0 && m_replaying == 0 && !m_redo.empty()) DiscardRedo();
  }

  int OpenRecordCount() const { return static_cast<int>(m_open.size()); }
  // Record i of the open hold, or null.
  const RestoreObj* OpenRecord(int i) const;
  int UndoDepth() const { return static_cast<int>(m_undo.size()); }
  int RedoDepth() const { return static_cast<int>(m_redo.size()); }
  // Name given to Accept for undo entry i (0 = oldest); empty when none.
  WStr UndoName(int i) const;

 private:
  struct Entry {
    WStr name;
    std::vector<RestoreObj*> records;  // creation order
  };
  class ReplayGuard;

  void DeleteRecords(std::vector<RestoreObj*>& records);
  void DiscardRedo();
  // HoldClosed on the open records not yet closed.
  void CloseOpenRecords();

  std::vector<RestoreObj*> m_open;
  size_t m_closedCount = 0;     // m_open[0, m_closedCount) have had HoldClosed (an inner hold began)
  std::vector<size_t> m_marks;  // m_open's size at each inner Begin still open, innermost last
  std::vector<Entry> m_undo;    // oldest first
  std::vector<Entry> m_redo;    // last undone at the back
  int m_beginDepth = 0;
  int m_suspendDepth = 0;
  int m_replaying = 0;
};

// The hold of the process.
extern KX_HOST_API Hold theHold;
