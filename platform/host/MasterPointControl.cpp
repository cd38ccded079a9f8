// The master point controller: its sub-controller slots, the undo record of list-length changes, key
// queries over the sub-controllers, save, load, cloning and its class registration.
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
  for (int i = static_cast<int>(m_subs.size()) - 1; i >= count; --i) {
    if (m_subs[static_cast<size_t>(i)]) DeleteReference(i);
  }
  m_subs.resize(static_cast<size_t>(count), nullptr);
}

void MasterPointControl::ResizeSubControllers(int count, BOOL) {
  count = std::max(count, 0);
  if (count > kMaxMasterSubControllers) return;
  const int before = static_cast<int>(m_subs.size());
  if (count == before) return;
  theHold.NoteChange();
  for (int i = before - 1; i >= count; --i) {
    if (m_subs[static_cast<size_t>(i)]) DeleteReference(i);
  }
  if (theHold.Holding()) {
    if (auto* record = new MasterLengthRestore(this, before, count)) theHold.Put(record);
  }
  m_subs.resize(static_cast<size_t>(count), nullptr);
}

Control* MasterPointControl::SubControllerAt(int i) { return dynamic_cast<Control*>(ReferenceSlotTarget(i)); }

void MasterPointControl::PlaceSubController(int i, Control* controller) {
  if (i < 0 || i >= kMaxMasterSubControllers) return;
  const int before = static_cast<int>(m_subs.size());
  if (i >= before) {
    // Lengthened here, not by the slot store: placing null changes no slot, yet the list grows.
    theHold.NoteChange();
    if (theHold.Holding()) {
      if (auto* record = new MasterLengthRestore(this, before, i + 1)) theHold.Put(record);
    }
    m_subs.resize(static_cast<size_t>(i) + 1, nullptr);
  }
  ReplaceReference(i, controller, TRUE);
}

BOOL MasterPointControl::IsAnimated() {
  for (int i = 0; i < SubControllerCount(); ++i) {
    Control* c = SubControllerAt(i);
    if (c && c->IsAnimated()) return TRUE;
  }
  return FALSE;
}

BOOL MasterPointControl::IsKeyAtTime(int t, unsigned flags) {
  for (int i = 0; i < SubControllerCount(); ++i) {
    Control* c = SubControllerAt(i);
    if (c && c->IsKeyAtTime(t, flags)) return TRUE;
  }
  return FALSE;
}

BOOL MasterPointControl::SeekNextKey(int& t, unsigned flags) {
  bool haveAfter = false;
  bool haveAny = false;
  int after = 0;
  int first = 0;
  for (int i = 0; i < SubControllerCount(); ++i) {
    Control* c = SubControllerAt(i);
    int next = t;
    if (!c || !c->SeekNextKey(next, flags)) continue;
    if (next > t) {
      after = haveAfter ? std::min(after, next) : next;
      haveAfter = true;
    } else {
      // A wrapped answer is that controller's first key.
      first = haveAny ? std::min(first, next) : next;
      haveAny = true;
    }
  }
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
  return i >= 0 && i < SubControllerCount() ? m_subs[static_cast<size_t>(i)] : nullptr;
}

void MasterPointControl::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0 || i >= kMaxMasterSubControllers) return;
  // A sub-controller that leads back here would make every key query recurse without end.
  if (target && Reaches(target, this)) return;
  if (i >= SubControllerCount()) m_subs.resize(static_cast<size_t>(i) + 1, nullptr);
  m_subs[static_cast<size_t>(i)] = target;
}

RefResult MasterPointControl::HandleReferenceMessage(Interval, ReferenceTarget* sender, ChangePart&,
                                                     MessageCode message) {
  if (message == HostTargetDeletedMessage) {
    std::replace(m_subs.begin(), m_subs.end(), sender, static_cast<ReferenceTarget*>(nullptr));
    return HostResultContinue;
  }
  return message == HostChangeMessage ? HostResultStop : HostResultContinue;
}

IOResult MasterPointControl::Save(ISave* isave) {
  isave->StartChunk(kMasterPointControlChunk);
  unsigned char bytes[4];
  PutI32LE(bytes, static_cast<int32_t>(m_subs.size()));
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
  if (length > SubControllerCount()) m_subs.resize(static_cast<size_t>(length), nullptr);
  return IOResultOk;
}

ReferenceTarget* MasterPointControl::Clone(RemapDir& remap) {
  auto* copy = new MasterPointControl();
  if (!copy) return nullptr;
  // Building a new object is no undoable change.
  theHold.Suspend();
  copy->m_subs.resize(m_subs.size(), nullptr);
  for (size_t i = 0; i < m_subs.size(); ++i) {
    if (!m_subs[i]) continue;
    if (ReferenceTarget* clone = remap.CloneOnce(m_subs[i]))
      copy->ReplaceReference(static_cast<int>(i), clone);
  }
  theHold.Resume();
  return copy;
}

WStr MasterPointControl::ClassName() { return WStr(L"Master Point"); }
