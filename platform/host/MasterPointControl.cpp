// The master point controller: its sub-controller slots, the undo records of list-length changes and
// of entries taken out, key queries over the sub-controllers, save, load, cloning and its class
// registration.
#include "host/MasterPointControl.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/ByteOrder.h"
#include "host/ChunkLevel.h"
#include "host/ClassRegistry.h"
#include "host/ControlRestore.h"
#include "host/Hold.h"
#include "host/Streams.h"

// Undo record of a change of the sub-controller list's length. Slot contents are the reference
// graph's records; this one only puts the length back (entries it removes are empty by then).
class MasterLengthRestore : public ControlRestore {
 public:
  MasterLengthRestore(MasterPointControl* master, int before, int after)
      : ControlRestore(master), m_before(before), m_after(after) {}
  void RollBack(int) override { Apply(m_before); }
  void RollForward() override { Apply(m_after); }
  WStr Describe() override { return WStr(L"Sub-controller count"); }

 private:
  void Apply(int count) {
    if (auto* master = static_cast<MasterPointControl*>(Controlled())) master->SetLength(count);
  }
  int m_before;
  int m_after;
};

// Undo record of one entry taken out of the middle of the list. The entry is empty when it goes (its
// sub-controller is released first, which the reference graph records), so undo puts an empty entry
// back at the index and redo takes it out again.
class MasterEraseRestore : public ControlRestore {
 public:
  MasterEraseRestore(MasterPointControl* master, int index) : ControlRestore(master), m_index(index) {}
  void RollBack(int) override {
    if (auto* master = static_cast<MasterPointControl*>(Controlled())) master->InsertEmptyEntry(m_index);
  }
  void RollForward() override {
    if (auto* master = static_cast<MasterPointControl*>(Controlled())) master->RemoveEntry(m_index);
  }
  WStr Describe() override { return WStr(L"Sub-controller removal"); }

 private:
  int m_index;
};

namespace {

ReferenceTarget* MakeMaster() { return new MasterPointControl(); }

// True when to can be reached from from through reference slots (from itself included). Iterative, so
// no depth of nesting can exhaust the stack; each object is visited once.
bool Reaches(ReferenceTarget* from, const ReferenceTarget* to) {
  std::vector<ReferenceTarget*> stack{from};
  std::unordered_set<const ReferenceTarget*> seen{from};
  while (!stack.empty()) {
    ReferenceTarget* at = stack.back();
    stack.pop_back();
    if (at == to) return true;
    for (int i = 0; i < at->ReferenceSlotCount(); ++i) {
      ReferenceTarget* next = at->ReferenceSlotTarget(i);
      if (next && seen.insert(next).second) stack.push_back(next);
    }
  }
  return false;
}

const bool kRegistered = [] {
  ClassRegistry::Register(kMasterPointControlClassId, kMasterPointControlSuperClass, &MakeMaster);
  return true;
}();

}  // namespace

void MasterPointControl::SetLength(int count) {
  count = std::max(count, 0);
  // Entries beyond are normally empty; release any that are not so no link is left behind.
  for (int i = m_subs.Count() - 1; i >= count; --i) {
    if (m_subs.At(i)) DeleteReference(i);
  }
  m_subs.Resize(count, nullptr);
}

void MasterPointControl::RemoveEntry(int i) {
  if (i < 0 || i >= m_subs.Count()) return;
  if (m_subs.At(i)) DeleteReference(i);
  m_subs.Erase(i);
}

void MasterPointControl::InsertEmptyEntry(int i) {
  if (i < 0 || i > m_subs.Count()) return;
  m_subs.Insert(i, nullptr);
}

void MasterPointControl::ResizeSubControllers(int count, BOOL) {
  count = std::max(count, 0);
  if (count > kMaxMasterSubControllers) return;
  const int before = m_subs.Count();
  if (count == before) return;
  theHold.NoteChange();
  for (int i = before - 1; i >= count; --i) {
    if (m_subs.At(i)) DeleteReference(i);
  }
  if (theHold.Holding()) {
    if (auto* record = new MasterLengthRestore(this, before, count)) theHold.Put(record);
  }
  m_subs.Resize(count, nullptr);
}

Control* MasterPointControl::SubControllerAt(int i) { return dynamic_cast<Control*>(ReferenceSlotTarget(i)); }

void MasterPointControl::PlaceSubController(int i, Control* controller) {
  if (i < 0 || i >= kMaxMasterSubControllers) return;
  const int before = m_subs.Count();
  if (i >= before) {
    // Lengthened here, not by the slot store: placing null changes no slot, yet the list grows.
    theHold.NoteChange();
    if (theHold.Holding()) {
      if (auto* record = new MasterLengthRestore(this, before, i + 1)) theHold.Put(record);
    }
    m_subs.Resize(i + 1, nullptr);
  }
  ReplaceReference(i, controller, TRUE);
}

void MasterPointControl::EraseSubController(int i) {
  if (i < 0 || i >= m_subs.Count()) return;
  theHold.NoteChange();
  if (m_subs.At(i)) DeleteReference(i);
  if (theHold.Holding()) {
    if (auto* record = new MasterEraseRestore(this, i)) theHold.Put(record);
  }
  m_subs.Erase(i);
}

BOOL MasterPointControl::IsAnimated() {
  bool animated = false;
  m_subs.ForEach([&](ReferenceTarget* sub) {
    auto* c = dynamic_cast<Control*>(sub);
    if (!animated && c && c->IsAnimated()) animated = true;
  });
  return animated ? TRUE : FALSE;
}

BOOL MasterPointControl::IsKeyAtTime(int t, unsigned flags) {
  bool key = false;
  m_subs.ForEach([&](ReferenceTarget* sub) {
    auto* c = dynamic_cast<Control*>(sub);
    if (!key && c && c->IsKeyAtTime(t, flags)) key = true;
  });
  return key ? TRUE : FALSE;
}

BOOL MasterPointControl::SeekNextKey(int& t, unsigned flags) {
  bool haveAfter = false;
  bool haveAny = false;
  int after = 0;
  int first = 0;
  m_subs.ForEach([&](ReferenceTarget* sub) {
    auto* c = dynamic_cast<Control*>(sub);
    int next = t;
    if (!c || !c->SeekNextKey(next, flags)) return;
    if (next > t) {
      after = haveAfter ? std::min(after, next) : next;
      haveAfter = true;
    } else {
      // A wrapped answer is that controller's first key.
      first = haveAny ? std::min(first, next) : next;
      haveAny = true;
    }
  });
  if (haveAfter) {
    t = after;
    return TRUE;
  }
  if (haveAny) {
    t = first;
    return TRUE;
  }
  return FALSE;
}

ReferenceTarget* MasterPointControl::ReferenceSlotTarget(int i) {
  return i >= 0 && i < SubControllerCount() ? m_subs.At(i) : nullptr;
}

void MasterPointControl::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0 || i >= kMaxMasterSubControllers) return;
  // A sub-controller that leads back here would make every key query recurse without end.
  if (target && Reaches(target, this)) return;
  if (i >= SubControllerCount()) m_subs.Resize(i + 1, nullptr);
  m_subs.At(i) = target;
}

RefResult MasterPointControl::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                     MessageCode message) {
  if (message == HostTargetDeletedMessage) {
    m_subs.ForEachMutable([&](ReferenceTarget*& sub) {
      if (sub == sender) sub = nullptr;
    });
    return HostResultContinue;
  }
  return message == HostChangeMessage ? HostResultStop : HostResultContinue;
}

IOResult MasterPointControl::Save(ISave* isave) {
  isave->StartChunk(kMasterPointControlChunk);
  unsigned char bytes[4];
  PutI32LE(bytes, static_cast<int32_t>(m_subs.Count()));
  unsigned long written = 4;
  const IOResult result = isave->WriteBytes(bytes, 4, &written);
  isave->FinishChunk();
  return result;
}

IOResult MasterPointControl::Load(ILoad* iload) {
  int32_t length = -1;
  const IOResult result = ForEachChunk(iload, [&](unsigned short id) {
    if (id != kMasterPointControlChunk) return true;
    unsigned char bytes[4];
    if (!ReadExactly(iload, bytes, sizeof bytes)) return false;
    const int32_t n = GetI32LE(bytes);
    if (n < 0 || n > kMaxMasterSubControllers) return false;
    length = n;
    return true;
  });
  if (result != IOResultOk || length < 0) return IOResultError;
  // Loading makes the list at least length long; restored references may lengthen it further.
  if (length > SubControllerCount()) m_subs.Resize(length, nullptr);
  return IOResultOk;
}

ReferenceTarget* MasterPointControl::Clone(RemapDir& remap) {
  auto* copy = new MasterPointControl();
  if (!copy) return nullptr;
  // Building a new object is no undoable change.
  theHold.Suspend();
  copy->m_subs.Resize(m_subs.Count(), nullptr);
  int i = 0;
  m_subs.ForEach([&](ReferenceTarget* sub) {
    if (sub) {
      if (ReferenceTarget* clone = remap.CloneOnce(sub)) copy->ReplaceReference(i, clone);
    }
    ++i;
  });
  theHold.Resume();
  return copy;
}

WStr MasterPointControl::ClassName() { return WStr(L"Master Point"); }
