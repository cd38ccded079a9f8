// A deterministic randomised walk over the object model as a client drives it: a model held through a
// ReferenceHolder, parameters, transforms, rays and owner objects created, edited in and out of animate
// mode, deleted singly and in sets, replaced, with listeners coming and going, all inside holds that are
// accepted or cancelled, and undo and redo at random. After every step the model's list, its
// persistent-id index, its reference slots and links, the owner sets and a steady listener's view must
// agree, and the observed state must match the one recorded before or after each hold that undo, redo
// or cancel returns to. Live test objects are counted so that a flush of the hold, and the release of
// the model, free exactly what nothing keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KxConfigTestSupport.h"
#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxNotify.h"
#include "core/KxObjectIdSet.h"
#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeMatrix3d.h"
#include "host/AnimateMode.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SetXFormPacket.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace {

// Every counted subclass below raises this in its constructor and lowers it in its destructor. The
// count is shared by the whole process, so the seeds of the parameterised test run against the
// same number and each one has to bring it back to zero.
int& LiveTestObjects() {
  static int live = 0;
  return live;
}

// Counted subclasses: the counter says how many test objects are still allocated.
class StressReal : public KxReal {
 public:
  StressReal(KxModel* model, double value) : KxReal(model, L"Radius", value, 0) { ++LiveTestObjects(); }
  ~StressReal() override { --LiveTestObjects(); }
};

// Puts an object at x with half of x as its y, so MoveTo(9.0) means (9, 4.5, 0). The packet
// assigns the placement instead of adding to it, which is why EditTransform can expect to read
// back the x it asked for.
SetXFormPacket MoveTo(double x) {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(x, 0.5 * x, 0));
  return MakeAssignPacket(KxTransform::OvrexMat(m));
}

// Counts only the transforms the walk makes itself. The transform that a ray brings along is a
// plain KxTransform as far as the counter and AnyOwn are concerned.
class StressTransform : public KxTransform {
 public:
  StressTransform(KxModel* model, double x) : KxTransform(model, L"Transform", MoveTo(x)) {
    ++LiveTestObjects();
  }
  ~StressTransform() override { --LiveTestObjects(); }
};

class StressRay : public KxRay {
 public:
  // The base constructor also supplies the ray's own transform, which CreateRay looks up in the
  // list. Only the ray is counted here.
  StressRay(KxModel* model, double x)
      : KxRay(model, L"Axis", TqGeRay3d(TqGePoint3d(x, 0, 0), TqGeVector3d(0, 0, 1)), MoveTo(x),
              TqGeMatrix3d::kIdentity) {
    ++LiveTestObjects();
  }
  ~StressRay() override { --LiveTestObjects(); }
};

// A named object that references and owns parts, the way curves own their parameters.
class StressOwner : public KxNamedObject {
 public:
  explicit StressOwner(KxModel* model) : KxNamedObject(model, Kx::KxNamedObjectType) { ++LiveTestObjects(); }
  ~StressOwner() override { --LiveTestObjects(); }
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  // Counts empty slots too: a slot whose target has been cleared to null still occupies its index,
  // so readers of the slots have to expect null targets.
  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < static_cast<int>(m_slots.size()) ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  // Grows the vector on demand. With two slots, assigning index 2 resizes it to three, and any gap
  // below a higher index is filled with null. AddPart depends on this, since it assigns one past
  // the last slot.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    m_slots[static_cast<size_t>(i)] = target;
  }
  // References part in a new slot and becomes one of its owners.
  void AddPart(KxObject* part) {
    // The index is read before the slot exists, so it equals the old count and names the new slot.
    // The reference alone does not make an owner; the SetAutoCreated call after it does that, and
    // CreateOwner checks the result with IsOwnedBy.
    ReplaceReference(ReferenceSlotCount(), part->ObjectId(), TRUE);
    part->SetAutoCreated(this);
  }

 private:
  std::vector<ReferenceTarget*> m_slots;
};

// Registered first and never removed: its view of the membership must always be the model's list.
class ViewListener : public KxNotify {
 public:
  // A second add for an id already in the view, or a delete for one that is not there, raises
  // faults. The count is not reset, so CheckModel reports it after the step in which it happened.
  void KxObjectAdded(KxModel*, ReferenceTarget* id, Kx::Types) override {
    if (!view.insert(id).second) ++faults;
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget* id) override {
    if (view.erase(id) == 0) ++faults;
  }
  // Ids as heard from the model. Emptied list entries have no counterpart here, so CheckModel
  // compares this with the set of non-null entries and not with the list length.
  std::set<ReferenceTarget*> view;
  int faults = 0;
};

// Comes and goes; with selfRemoving set it unregisters itself from inside its next call.
class TransientListener : public KxNotify {
 public:
  void KxObjectAdded(KxModel* model, ReferenceTarget*, Kx::Types) override { Heard(model); }
  void KxObjectDeleted(KxModel* model, ReferenceTarget*) override { Heard(model); }
  void KxObjectReplaced(KxModel* model, ReferenceTarget*, ReferenceTarget*) override { Heard(model); }
  int calls = 0;
  // Calls heard while not registered with the model that made them.
  int strayCalls = 0;
  // Set for the third of the walk's member listeners and for about one in four heap listeners. It
  // makes the model's notification loop cope with its listener list shrinking during a call.
  bool selfRemoving = false;

 private:
  // The registration check has to come before the self-removal: afterwards the listener is
  // unregistered by its own doing and an ordinary call would be counted as stray. A call with a
  // null model also counts as stray.
  void Heard(KxModel* model) {
    ++calls;
    if (model == nullptr || !model->IsNotificationEnabled(this)) ++strayCalls;
    if (selfRemoving && model != nullptr) model->RemoveNotification(this);
  }
};

// What can be observed of one object, and of the whole model.
struct ObjectState {
  unsigned long persistentId = 0;
  // Identity matters as well as content: undo must bring back the same object, and an equal copy
  // at another address counts as a difference.
  const void* pointer = nullptr;
  std::wstring name;
  // Kept in the order the object reports them, so the comparison also fails when undo restores the
  // right owners in another order.
  std::vector<const void*> owners;
  // Samples at each of kTimes: one number per time for a real, two (x and y) for a ray or
  // transform, none for an owner object. A real therefore has three values and a transform six.
  std::vector<double> values;
  // Values are compared bit for bit in effect, with no tolerance, since undo and redo are expected
  // to put back stored state and not to recompute it approximately.
  bool operator==(const ObjectState& o) const {
    return persistentId == o.persistentId && pointer == o.pointer && name == o.name && owners == o.owners &&
           values == o.values;
  }
};

// A snapshot taken by Observe. Emptied entries are left out of objects but still counted in
// listCount, so a list with one hole differs from a compacted list of the same objects.
struct ModelState {
  int listCount = 0;
  unsigned long nextId = 0;
  std::vector<ObjectState> objects;  // list order
  bool operator==(const ModelState& o) const {
    return listCount == o.listCount && nextId == o.nextId && objects == o.objects;
  }
  // The state of a hold's start or end, come back to by undo, cancel or redo. The next persistent id may
  // stay advanced (registration counts it before the model records its undo snapshot, and a cancelled
  // creation keeps it): an id given out once need not be given again.
  bool ReturnedTo(const ModelState& o) const {
    // If a hold started with next id 5 and created one object, a state with next id 6 still passes
    // after cancel, while 4 would not. The list length has no such leeway: the cancelled object's
    // entry must be gone again.
    return listCount == o.listCount && nextId >= o.nextId && objects == o.objects;
  }
};

// Edits fall on multiples of 25 up to 100, so these samples read both ends and the middle, while
// keys at 25 and 75 are not read directly.
constexpr int kTimes[] = {0, 50, 100};

// Used for failure messages only. It leaves out names, gives the number of owners instead of their
// identities and prints values at the stream's default precision, so two states that differ can
// print the same text.
std::string Describe(const ModelState& s) {
  std::ostringstream out;
  out << "list " << s.listCount << " next " << s.nextId << ":";
  for (const ObjectState& o : s.objects) {
    out << " [" << o.persistentId << " " << o.pointer << " owners " << o.owners.size();
    for (double v : o.values) out << " " << v;
    out << "]";
  }
  return out.str();
}

// Drives one model through random steps and keeps a shadow of the hold's history in m_undo and
// m_redo. Each step acts on the model, compares the observed state with the shadow where undo,
// redo or cancel is involved, and then runs CheckModel. All choices come from m_rng and pick
// objects by list order, not by address, so a seed replays the same walk. Adding or removing a
// Pick call anywhere changes every choice after it.
class StressWalk {
 public:
  explicit StressWalk(uint32_t seed) : m_rng(seed) {
    // The hold and the modes are global. Records left by an earlier test would make UndoDepth
    // start above zero and disagree with the empty m_undo at the first check.
    theHold.Flush();
    SetAnimateMode(false);
    SetSetKeyMode(false);
    m_model = new KxModel();
    m_holder.Add(m_model);
    // Registered before any object is created, so the empty view matches the empty list. Objects
    // that existed earlier would be missing from the view and CheckModel would report them.
    m_model->EnableNotification(&m_view);
    m_view.view.clear();
    m_transients[2].selfRemoving = true;
  }

  // The model is given the addresses of m_view and m_transients, so a copied or moved walk would
  // leave it pointing at the listeners of another object.
  StressWalk(const StressWalk&) = delete;
  StressWalk& operator=(const StressWalk&) = delete;
  // Leaves no hold open and nothing recorded, whether or not the walk finished.
  ~StressWalk() {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    // After Finish the slot has been released and m_model must not be touched. When a fault cut
    // the walk short the model is still held, and the listeners are unregistered before it is let
    // go.
    if (m_holder.Get(0) != nullptr) {
      m_model->RemoveNotification(&m_view);
      for (auto& t : m_transients) m_model->RemoveNotification(&t);
      for (auto& t : m_heapListeners) m_model->RemoveNotification(t.get());
      m_holder.Release(0);
    }
    theHold.Flush();
  }

  // One step: a hold of one to three edits, accepted or cancelled, or an undo, a redo or a flush.
  // Returns "" or what went wrong.
  std::string Step() {
    m_holder.ClearLog();
    // One draw decides the step. With something to redo, 10 in 100 steps undo, 30 redo and the
    // rest go on to a new hold, which would normally discard the redo entries. With nothing to
    // redo, the shares are 14 undo, 8 redo, 2 flush and 76 hold.
    const unsigned r = Pick(100);
    std::string fault;
    if (!m_redo.empty() && r < 40) {
      fault = r < 10 ? Undo() : RedoOne();
    } else if (r < 14) {
      fault = Undo();
    } else if (r < 22) {
      // Reached only with m_redo empty, because the first branch takes every r below 40 otherwise.
      // It therefore checks that a redo with nothing recorded is refused.
      fault = RedoOne();
    } else if (r < 24 || theHold.UndoDepth() > 24) {
      // A history deeper than 24 is flushed whatever the draw in this range, which bounds the
      // number of snapshots and of killed objects kept by the hold.
      fault = FlushAndCount();
    } else {
      fault = OneHold();
    }
    // The structural check is skipped after a fault, so the message returned is that of the first
    // thing that went wrong.
    if (fault.empty()) fault = CheckModel();
    return fault;
  }

  // Releases the model and empties the hold: every test object must be gone.
  std::string Finish() {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    m_model->RemoveNotification(&m_view);
    for (auto& t : m_transients) m_model->RemoveNotification(&t);
    for (auto& t : m_heapListeners) m_model->RemoveNotification(t.get());
    // Release comes before the flush and the count last. Undo records can still keep killed
    // objects alive, so counting before the flush would report objects that are merely recorded.
    m_holder.Release(0);
    theHold.Flush();
    if (LiveTestObjects() != 0)
      return "live test objects after release: " + std::to_string(LiveTestObjects());
    return "";
  }

  const std::vector<std::string>& Trail() const { return m_trail; }

 private:
  // Gives 0 to n - 1, and 0 for n of 0 without drawing, which avoids a division by zero. The
  // standard fixes the output of mt19937 and the remainder adds nothing that depends on the
  // library, so the same seed gives the same numbers everywhere.
  unsigned Pick(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(m_rng() % n); }
  // Multiples of one eighth from -125 (0 / 8 - 125) to 125 (2000 / 8 - 125). These are exact in
  // float and in double, as is the half that MoveTo takes, so storing a value in either type loses
  // nothing and exact comparisons are fair.
  double Value() { return static_cast<double>(Pick(2001)) / 8.0 - 125.0; }
  // One of 0, 25, 50, 75 and 100.
  int Time() { return static_cast<int>(Pick(5)) * 25; }
  // Keeps the last 40 operations. Most callers note an operation before performing it, so the one
  // that fails is already at the end of the trail.
  void Note(const std::string& what) {
    m_trail.push_back(what);
    if (m_trail.size() > 40) m_trail.erase(m_trail.begin());
  }

  // --- Observation. ---

  ModelState Observe() {
    ModelState s;
    s.listCount = m_model->ObjectListCount();
    s.nextId = m_model->NextPersistentId();
    for (int i = 0; i < s.listCount; ++i) {
      // A deleted or moved object leaves a null entry. It is skipped here but has already been
      // counted in listCount.
      auto* obj = m_model->GetObject(m_model->ObjectListEntry(i));
      if (obj == nullptr) continue;
      ObjectState o;
      o.persistentId = obj->PersistentId();
      o.pointer = obj;
      o.name = obj->Name();
      for (int k = 0; k < obj->OwnerCount(); ++k) o.owners.push_back(obj->OwnerId(k));
      for (int t : kTimes) {
        // Starts from infinite again for each sample so that the validity narrowed by one read
        // does not carry over into the next.
        Interval valid = InfiniteTimeInterval;
        if (auto* real = dynamic_cast<KxReal*>(obj)) {
          o.values.push_back(real->GetReal(t, valid));
        } else if (auto* ray = dynamic_cast<KxRay*>(obj)) {
          // Reads the ray as placed by its transform, so a change to that transform shows in the
          // ray's values as well as in the transform's own entry.
          const TqGeRay3d placed = ray->GetRay(t, valid);
          o.values.push_back(placed.pointOnLine().x);
          o.values.push_back(placed.pointOnLine().y);
        } else if (auto* x = dynamic_cast<KxTransform*>(obj)) {
          const TqGeVector3d move = x->GetTransform(t, valid).translation();
          o.values.push_back(move.x);
          o.values.push_back(move.y);
        }
      }
      s.objects.push_back(o);
    }
    return s;
  }

  // The structural invariants of the model.
  std::string CheckModel() {
    // Returns the first broken rule, or "" when all hold. The first loop builds entries and byId,
    // and the later checks compare against them, so it has to finish first: an object may
    // reference one that stands later in the list.
    const int n = m_model->ObjectListCount();
    // Slot 0 belongs to the master control, so list entry i sits in slot i + 1 and a list of three
    // entries has four slots, emptied entries included.
    if (m_model->ReferenceSlotCount() != n + 1) return "slot count is not list length + 1";
    std::set<ReferenceTarget*> entries;
    std::map<unsigned long, KxObject*> byId;
    for (int i = 0; i < n; ++i) {
      ReferenceTarget* id = m_model->ObjectListEntry(i);
      if (m_model->ReferenceSlotTarget(i + 1) != id)
        return "slot " + std::to_string(i + 1) + " is not its entry";
      if (id == nullptr) continue;
      if (!entries.insert(id).second) return "object twice in the list at " + std::to_string(i);
      KxObject* obj = m_model->GetObject(id);
      if (obj == nullptr) return "list entry is not an object";
      if (obj->Model() != m_model) return "list entry of another model";
      const unsigned long pid = obj->PersistentId();
      // Ids start at 1 and the counter is the next one to give, so with a counter of 8 the valid
      // ids are 1 to 7.
      if (pid == 0 || pid >= m_model->NextPersistentId())
        return "persistent id out of range: " + std::to_string(pid);
      if (!byId.emplace(pid, obj).second) return "persistent id twice: " + std::to_string(pid);
      if (m_model->GetObject(pid) != obj) return "not found by its persistent id: " + std::to_string(pid);
      // One list entry means one link from the model. An extra link left behind by undo or
      // replacement would show here even though the list itself looks right.
      if (id->DependentLinkCount(m_model) != 1) return "model links an entry other than once";
      if (obj->IsAboutToBeDeleted()) return "entry still marked about to be deleted";
    }
    // The UL suffix selects the lookup by persistent id; a plain 0 could convert to the pointer
    // overload just as well.
    if (m_model->GetObject(0UL) != nullptr) return "persistent id 0 found";
    for (unsigned long pid = m_model->NextPersistentId(); pid < m_model->NextPersistentId() + 3; ++pid) {
      if (m_model->GetObject(pid) != nullptr) return "id not yet given found: " + std::to_string(pid);
    }
    // Probes six random ids among those already given. An id whose object has been deleted must
    // give null, which catches index entries that outlived their object; the loop over the list
    // cannot see those.
    for (int k = 0; k < 6 && m_model->NextPersistentId() > 1; ++k) {
      const unsigned long pid = 1 + Pick(static_cast<unsigned>(m_model->NextPersistentId() - 1));
      KxObject* found = m_model->GetObject(pid);
      auto expected = byId.find(pid);
      if (found != (expected == byId.end() ? nullptr : expected->second)) {
        return "lookup of " + std::to_string(pid) + " disagrees with the list";
      }
    }
    // Everything an entry references or is owned by is itself in the list.
    for (ReferenceTarget* id : entries) {
      auto* obj = m_model->GetObject(id);
      for (int i = 0; i < obj->ReferenceSlotCount(); ++i) {
        // Controllers are not entries of the model's list, so a controller slot would fail the
        // test below although nothing is wrong.
        if (obj->IsControllerRef(i)) continue;
        ReferenceTarget* target = obj->ReferenceSlotTarget(i);
        if (target != nullptr && entries.count(target) == 0)
          return "entry references an object gone from the list";
        // The slot and the link are two records of one reference. A slot whose target does not
        // know the dependent would not be told when that target goes.
        if (target != nullptr && target->DependentLinkCount(obj) == 0) return "slot without a link";
      }
      for (int k = 0; k < obj->OwnerCount(); ++k) {
        if (entries.count(obj->OwnerId(k)) == 0) return "owner gone from the list";
      }
    }
    if (m_view.faults != 0) return "the listener heard an add or delete twice";
    for (const auto& l : m_transients) {
      if (l.strayCalls != 0) return "a listener was called while not registered";
    }
    for (const auto& l : m_heapListeners) {
      if (l->strayCalls != 0) return "a listener was called while not registered";
    }
    // The animation tree offers only listed objects.
    if (Pick(4) == 0) {
      // Run in about one check in four. Index 0 is left out, and a null from any later index fails
      // too, because entries holds no null: the tree has to skip emptied entries.
      const int subs = m_model->SubAnimCount();
      for (int i = 1; i < subs; ++i) {
        if (entries.count(static_cast<ReferenceTarget*>(m_model->SubAnimAt(i))) == 0) {
          return "the animation tree offers an object gone from the list";
        }
      }
    }
    if (m_view.view != entries) {
      return "listener view " + std::to_string(m_view.view.size()) + " != list " +
             std::to_string(entries.size());
    }
    // Each shadow entry stands for one hold record. If the depths part, a later undo would be
    // compared with the wrong snapshot, so the mismatch is reported at once.
    if (m_undo.size() != static_cast<size_t>(theHold.UndoDepth()))
      return "undo depth differs from the shadow";
    if (m_redo.size() != static_cast<size_t>(theHold.RedoDepth()))
      return "redo depth differs from the shadow";
    return "";
  }

  // --- Choosing objects. ---

  template <class T>
  std::vector<T*> Entries() {
    // The cast gives null for an emptied entry as well as for another type, so both are left out,
    // and the result keeps list order.
    std::vector<T*> out;
    for (int i = 0; i < m_model->ObjectListCount(); ++i) {
      if (auto* o = dynamic_cast<T*>(m_model->ObjectListEntry(i))) out.push_back(o);
    }
    return out;
  }
  template <class T>
  T* Any() {
    // Null when the list has no such object, in which case nothing is drawn from the generator.
    // Callers treat null as an edit that does nothing.
    std::vector<T*> all = Entries<T>();
    return all.empty() ? nullptr : all[Pick(static_cast<unsigned>(all.size()))];
  }
  // One of the test's own objects (never the internal transform of a ray).
  KxObject* AnyOwn() {
    std::vector<KxObject*> all;
    for (int i = 0; i < m_model->ObjectListCount(); ++i) {
      ReferenceTarget* e = m_model->ObjectListEntry(i);
      if (dynamic_cast<StressReal*>(e) || dynamic_cast<StressTransform*>(e) || dynamic_cast<StressRay*>(e) ||
          dynamic_cast<StressOwner*>(e)) {
        all.push_back(m_model->GetObject(e));
      }
    }
    return all.empty() ? nullptr : all[Pick(static_cast<unsigned>(all.size()))];
  }
  // Compares addresses without following p, so it can be asked about an object that has been
  // deleted. Both sides become void pointers, so it works only while the ReferenceTarget part lies
  // at the object's own address.
  bool InList(const void* p) {
    for (int i = 0; i < m_model->ObjectListCount(); ++i) {
      if (m_model->ObjectListEntry(i) == p) return true;
    }
    return false;
  }
  int IndexOf(const void* p) {
    for (int i = 0; i < m_model->ObjectListCount(); ++i) {
      if (m_model->ObjectListEntry(i) == p) return i;
    }
    return -1;
  }

  // --- Holds, undo, redo. ---

  std::string OneHold() {
    // Taken before the hold opens, so it is the state that both cancel and a later undo have to
    // return to.
    const ModelState before = Observe();
    const int undoBefore = theHold.UndoDepth();
    theHold.Begin();
    std::string fault;
    const unsigned edits = 1 + Pick(3);
    for (unsigned i = 0; i < edits && fault.empty(); ++i) {
      // A nested hold only counts: its edits belong to the outer one, whatever it is closed with.
      const unsigned nested = Pick(8);
      if (nested == 0) theHold.Begin();
      // About one edit in six runs in set-key mode. It is switched off straight after the edit so
      // that the snapshots are not taken in that mode.
      SetSetKeyMode(Pick(6) == 0);
      fault = OneEdit();
      SetSetKeyMode(false);
      if (nested == 0) {
        if (Pick(2) == 0) {
          theHold.Accept(L"Nested");
        } else {
          theHold.Cancel();
        }
        if (theHold.BeginDepth() != 1) return "a nested hold closed the outer one";
      }
    }
    SetAnimateMode(false);
    // Returns with the hold still open; the destructor cancels whatever depth is left.
    if (!fault.empty()) return fault;
    if (Pick(4) == 0) {
      Note("cancel");
      // Neither shadow stack changes on a cancel, so the depth check in CheckModel also requires
      // that a cancelled hold leaves the undo and redo entries as they were.
      theHold.Cancel();
      const ModelState now = Observe();
      if (!now.ReturnedTo(before))
        return "cancel did not restore: " + Describe(now) + " vs " + Describe(before);
      return "";
    }
    const ModelState after = Observe();
    Note("accept");
    theHold.Accept(L"Stress");
    // Edits that found nothing to change may leave no record, so the shadow grows only when the
    // hold's own depth did. A recorded hold also ends the chance to redo what was undone before
    // it.
    if (theHold.UndoDepth() > undoBefore) {
      m_undo.push_back({before, after});
      m_redo.clear();
    }
    if (theHold.RedoDepth() == 0) m_redo.clear();
    return "";
  }

  std::string Undo() {
    if (m_undo.empty()) {
      Note("undo (none)");
      // With nothing recorded, Restore must report failure; success here would mean the hold has
      // an entry that the shadow lacks.
      return theHold.Restore() ? "undo succeeded with nothing to undo" : "";
    }
    Note("undo");
    if (!theHold.Restore()) return "undo failed";
    // Copied before the pop destroys it. The whole pair moves to m_redo, so the same two snapshots
    // serve as the target of undo (first) and of redo (second) however often the walk goes back
    // and forth.
    auto entry = m_undo.back();
    m_undo.pop_back();
    m_redo.push_back(entry);
    const ModelState now = Observe();
    if (!now.ReturnedTo(entry.first))
      return "undo did not restore: " + Describe(now) + " vs " + Describe(entry.first);
    return "";
  }

  std::string RedoOne() {
    if (m_redo.empty()) {
      Note("redo (none)");
      return theHold.Redo() ? "redo succeeded with nothing to redo" : "";
    }
    Note("redo");
    if (!theHold.Redo()) return "redo failed";
    auto entry = m_redo.back();
    m_redo.pop_back();
    m_undo.push_back(entry);
    const ModelState now = Observe();
    // Redo must arrive at the state seen just before the hold was accepted, with the same objects
    // at the same addresses.
    if (!now.ReturnedTo(entry.second))
      return "redo did not restore: " + Describe(now) + " vs " + Describe(entry.second);
    return "";
  }

  // Emptying the hold frees every killed object: the counted objects are then exactly those listed.
  std::string FlushAndCount() {
    Note("flush");
    theHold.Flush();
    // The snapshots go with the records they describe; kept, they would fail the depth comparison
    // of the check that follows.
    m_undo.clear();
    m_redo.clear();
    int listed = 0;
    for (int i = 0; i < m_model->ObjectListCount(); ++i) {
      ReferenceTarget* e = m_model->ObjectListEntry(i);
      // Adds 1 at most per entry, and 0 for an emptied entry or a ray's own transform, which the
      // live counter does not include either. More live than listed means something still holds an
      // object that was deleted.
      listed += dynamic_cast<StressReal*>(e) || dynamic_cast<StressTransform*>(e) ||
                dynamic_cast<StressRay*>(e) || dynamic_cast<StressOwner*>(e);
    }
    if (listed != LiveTestObjects()) {
      return "after a flush " + std::to_string(LiveTestObjects()) + " test objects live, " +
             std::to_string(listed) + " listed";
    }
    return "";
  }

  // --- Edits inside the open hold. ---

  std::string OneEdit() {
    // The bounds are cumulative shares of 100. With more than 40 objects the four creating
    // branches are passed over and their draws fall to EditReal: r of 5 in a list of 41 edits a
    // real, which lifts that edit from 20 to 44 in 100. Replace can still add an entry.
    const unsigned r = Pick(100);
    const bool crowded = Entries<KxObject>().size() > 40;
    if (r < 10 && !crowded) return CreateReal();
    if (r < 14 && !crowded) return CreateTransform();
    if (r < 18 && !crowded) return CreateRay();
    if (r < 24 && !crowded) return CreateOwner();
    if (r < 44) return EditReal();
    if (r < 50) return EditTransform();
    if (r < 54) return EditRay();
    if (r < 66) return DeleteOne();
    if (r < 72) return DeleteSet();
    if (r < 82) return Replace();
    if (r < 92) return Listeners();
    if (r < 96) return RemoveAnimation();
    Note("evaluate controllers");
    m_model->EvaluateControllers(Time());
    return "";
  }

  // Callers read the expected id before constructing the object, since construction advances the
  // counter.
  std::string CheckCreated(KxObject* obj, unsigned long expectedId) {
    if (obj->PersistentId() != expectedId) return "new object did not get the next persistent id";
    if (m_model->GetObject(expectedId) != obj) return "new object not found by its persistent id";
    if (!InList(obj)) return "new object not in the list";
    return "";
  }

  std::string CreateReal() {
    const double v = Value();
    const unsigned long next = m_model->NextPersistentId();
    Note("create real");
    auto* real = new StressReal(m_model, v);
    Interval valid = InfiniteTimeInterval;
    if (real->GetReal(Time(), valid) != v) return "new real lost its value";
    std::string fault = CheckCreated(real, next);
    if (fault.empty() && Pick(2) == 0) {
      // Gives 25, 50 or 75, not 0, so the new key cannot fall on time 0, where the old value is
      // read back below.
      const int t = 25 + 25 * static_cast<int>(Pick(3));
      const double w = Value();
      Note("animate the new real t=" + std::to_string(t));
      SetAnimateMode(true);
      real->SetReal(t, w);
      SetAnimateMode(false);
      if (real->GetController() == nullptr) return "first animated edit made no controller";
      valid = InfiniteTimeInterval;
      // The first animated edit makes the controller, which must start from the value the real
      // had. Were it seeded with nothing or with w, time 0 would no longer read v.
      if (real->GetReal(0, valid) != v) return "the controller's seed is not the old value";
    }
    return fault;
  }

  std::string CreateTransform() {
    const unsigned long next = m_model->NextPersistentId();
    Note("create transform");
    return CheckCreated(new StressTransform(m_model, Value()), next);
  }

  std::string CreateRay() {
    const unsigned long next = m_model->NextPersistentId();
    Note("create ray");
    auto* ray = new StressRay(m_model, Value());
    if (ray->GetTransformId() == nullptr || !InList(ray->GetTransformId()))
      return "ray without its transform";
    // The ray itself must have the first id taken, so the transform made along with it gets a
    // later one.
    return CheckCreated(ray, next);
  }

  // An owner with one or two new reals, sometimes sharing an existing real with its other owners.
  std::string CreateOwner() {
    // Chosen before the new parts exist, so it is a real from earlier in the walk, possibly one
    // that other owners hold. This is what gives DeleteOne parts with several owners.
    auto* shared = Pick(3) == 0 ? Any<StressReal>() : nullptr;
    Note("create owner");
    auto* owner = new StressOwner(m_model);
    const unsigned parts = 1 + Pick(2);
    for (unsigned i = 0; i < parts; ++i) {
      auto* part = new StressReal(m_model, Value());
      owner->AddPart(part);
    }
    if (shared != nullptr) owner->AddPart(shared);
    for (int i = 0; i < owner->ReferenceSlotCount(); ++i) {
      auto* part = m_model->GetObject(owner->ReferenceSlotTarget(i));
      if (part == nullptr || !part->IsOwnedBy(owner)) return "part not owned by its owner";
    }
    return "";
  }

  std::string EditReal() {
    auto* real = Any<KxReal>();
    if (real == nullptr) return "";
    const bool animate = Pick(2) == 0;
    int t = Time();
    const double v = Value();
    Note(std::string("edit real") + (animate ? " animated" : "") + " t=" + std::to_string(t) + " id " +
         std::to_string(real->PersistentId()));
    SetAnimateMode(animate);
    real->SetReal(t, v);
    SetAnimateMode(false);
    Interval valid = InfiniteTimeInterval;
    const double read = real->GetReal(t, valid);
    // The tolerance grows with the value: for 100 it is 1e-5 * 101, about 0.001. It allows for an
    // animated value that has passed through a controller.
    if (std::fabs(read - v) > 1e-5 * (1 + std::fabs(v))) {
      return "real reads " + std::to_string(read) + " after being set to " + std::to_string(v);
    }
    // Without a controller there is one stored value, so every time must read exactly what was
    // set. A real that already has a controller may vary even after an edit outside animate mode.
    if (!animate && real->GetController() == nullptr) {
      for (int at : kTimes) {
        valid = InfiniteTimeInterval;
        if (real->GetReal(at, valid) != v) return "a fixed real varies over time";
      }
    }
    return "";
  }

  std::string EditTransform() {
    auto* x = Any<StressTransform>();
    if (x == nullptr) return "";
    const bool animate = Pick(2) == 0;
    const int t = Time();
    const double v = Value();
    Note(std::string("edit transform") + (animate ? " animated" : "") + " t=" + std::to_string(t));
    SetAnimateMode(animate);
    x->SetTransform(t, MoveTo(v));
    SetAnimateMode(false);
    Interval valid = InfiniteTimeInterval;
    const double read = x->GetTransform(t, valid).translation().x;
    if (std::fabs(read - v) > 1e-4 * (1 + std::fabs(v))) return "transform not where it was put";
    return "";
  }

  // Makes no check of its own; a wrong placement shows only if undo, redo or cancel fails to
  // return to an observed state.
  std::string EditRay() {
    auto* ray = Any<StressRay>();
    if (ray == nullptr) return "";
    const bool animate = Pick(2) == 0;
    const int t = Time();
    Note(std::string("edit ray") + (animate ? " animated" : "") + " t=" + std::to_string(t));
    SetAnimateMode(animate);
    ray->SetTransform(t, MoveTo(Value()));
    SetAnimateMode(false);
    return "";
  }

  // The value (or placement) at t becomes fixed at every time.
  std::string RemoveAnimation() {
    const int t = Time();
    Interval valid = InfiniteTimeInterval;
    if (Pick(2) == 0) {
      auto* real = Any<KxReal>();
      if (real == nullptr) return "";
      // Read before the removal, because this is the value that has to stay. A real that had no
      // controller takes the same path and must simply keep its value.
      const double at = real->GetReal(t, valid);
      Note("remove real animation t=" + std::to_string(t) + " id " + std::to_string(real->PersistentId()));
      real->RemoveAnimation(t);
      if (real->GetController() != nullptr) return "real keeps its controller";
      for (int when : kTimes) {
        valid = InfiniteTimeInterval;
        if (real->GetReal(when, valid) != at) return "real without animation varies over time";
      }
      return "";
    }
    auto* x = Any<StressTransform>();
    if (x == nullptr) return "";
    const double at = x->GetTransform(t, valid).translation().x;
    Note("remove transform animation t=" + std::to_string(t));
    x->RemoveAnimation(t);
    for (int when : kTimes) {
      valid = InfiniteTimeInterval;
      if (std::fabs(x->GetTransform(when, valid).translation().x - at) > 1e-4 * (1 + std::fabs(at))) {
        return "transform without animation moves over time";
      }
    }
    return "";
  }

  std::string DeleteOne() {
    // One time in five the pick covers the whole list, including the transform inside a ray;
    // otherwise it is one of the walk's own objects.
    KxObject* obj = Pick(5) == 0 ? Any<KxObject>() : AnyOwn();
    if (obj == nullptr) return "";
    const unsigned long pid = obj->PersistentId();
    // The parts only this object owns go with it; parts with other owners stay, without it.
    std::vector<KxObject*> soleParts, sharedParts;
    // Sorted before the deletion, while the owner counts still describe who owns what. Afterwards
    // the two groups have different expectations.
    for (int i = 0; i < obj->ReferenceSlotCount(); ++i) {
      if (obj->IsControllerRef(i)) continue;
      KxObject* part = m_model->GetObject(obj->ReferenceSlotTarget(i));
      if (part == nullptr || !dynamic_cast<StressReal*>(part)) continue;
      (part->OwnerCount() == 1 && part->IsOwnedBy(obj) ? soleParts : sharedParts).push_back(part);
    }
    KxObject* requester = nullptr;
    if (obj->OwnerCount() > 0 && Pick(2) == 0) requester = m_model->GetObject(obj->OwnerId(0));
    // A deletion asked for by an owner only withdraws that owner while others remain. With owners
    // A and B and a request from A, the object stays and is owned by B; with A alone it is
    // deleted. Without a requester it goes whatever its owners.
    const bool stays = requester != nullptr && obj->OwnerCount() > 1;
    Note(std::string("delete") + (requester ? " by owner" : "") + " id=" + std::to_string(pid));
    if (m_model->DeleteObject(0, obj, requester, 1) != Kx::Success) return "delete failed";
    if (stays) {
      if (m_model->GetObject(pid) != obj) return "object with other owners was deleted";
      if (obj->IsOwnedBy(requester)) return "requester still owns the object";
      return "";
    }
    if (m_model->GetObject(pid) != nullptr || InList(obj)) return "deleted object still in the model";
    for (KxObject* p : soleParts) {
      if (InList(p)) return "a part only the deleted object owned survived";
    }
    for (KxObject* p : sharedParts) {
      if (!InList(p)) continue;  // it may also have been a sole part of a cascade
      if (p->IsOwnedBy(obj)) return "a surviving part is still owned by the deleted object";
    }
    return "";
  }

  std::string DeleteSet() {
    KxObjectIdSet set;
    std::vector<KxObject*> members;
    const unsigned count = 2 + Pick(2);
    for (unsigned i = 0; i < count; ++i) {
      KxObject* obj = AnyOwn();
      // The same object may be drawn twice, so a set meant for two or three can end up with one.
      // Members may also own each other, so one may be reached both directly and through its
      // owner.
      if (obj != nullptr && !set.Contains(obj->ObjectId())) {
        set.Add(obj->ObjectId());
        members.push_back(obj);
      }
    }
    if (members.empty()) return "";
    Note("delete set of " + std::to_string(members.size()));
    if (m_model->DeleteObject(0, set) != Kx::Success) return "set deletion failed";
    for (KxObject* obj : members) {
      if (InList(obj)) return "a member of a deleted set survived";
    }
    return "";
  }

  std::string Replace() {
    KxObject* old = nullptr;
    KxObject* successor = nullptr;
    const unsigned kind = Pick(4);
    if (kind == 0) {
      old = Any<StressReal>();
      // Made after the old object was chosen, so the two differ, and appended as an entry of its
      // own. It exists only if there was something to replace.
      if (old != nullptr) successor = new StressReal(m_model, Value());
    } else if (kind == 1) {
      old = Any<StressTransform>();
      if (old != nullptr) successor = new StressTransform(m_model, Value());
    } else if (kind == 2) {
      old = Any<StressRay>();
      if (old != nullptr) successor = new StressRay(m_model, Value());
    } else {
      old = Any<StressOwner>();
      if (old != nullptr) successor = new StressOwner(m_model);
    }
    if (old == nullptr) return "";
    const unsigned long oldId = old->PersistentId();
    const std::wstring oldName = old->Name();
    const int oldIndex = IndexOf(old);
    const int newIndex = IndexOf(successor);
    // Names, positions and owners are copied out first, since the replacement takes them from the
    // old object.
    std::vector<ReferenceTarget*> owners;
    for (int k = 0; k < old->OwnerCount(); ++k) owners.push_back(old->OwnerId(k));
    Note("replace id=" + std::to_string(oldId));
    if (m_model->ReplaceObject(0, old, successor) != Kx::Success) return "replacement failed";
    if (m_model->GetObject(oldId) != successor) return "successor not found under the old id";
    if (successor->PersistentId() != oldId) return "successor did not take the old id";
    if (IndexOf(successor) != oldIndex) return "successor not in the old position";
    // The successor moves and is not listed twice. If the old object was at 2 and the successor at
    // 9, entry 2 now holds the successor and entry 9 is null; the list does not shrink, so other
    // positions stay valid.
    if (m_model->ObjectListEntry(newIndex) != nullptr) return "successor's own entry not emptied";
    if (InList(old)) return "replaced object still in the list";
    if (oldName != successor->Name()) return "successor did not take the name";
    for (ReferenceTarget* o : owners) {
      if (!successor->IsOwnedBy(o)) return "successor did not take an owner";
    }
    return "";
  }

  std::string Listeners() {
    if (Pick(3) == 0) {
      // A listener of the client's heap: registered, or unregistered and freed at once, while the
      // hold may still carry records naming it.
      if (!m_heapListeners.empty() && Pick(2) == 0) {
        const size_t i = Pick(static_cast<unsigned>(m_heapListeners.size()));
        Note("remove and free a listener");
        m_model->RemoveNotification(m_heapListeners[i].get());
        // Checked here because the listener is about to be freed, and CheckModel can only look at
        // those still in the vector.
        if (m_heapListeners[i]->strayCalls != 0) return "a listener was called while not registered";
        m_heapListeners.erase(m_heapListeners.begin() + static_cast<long>(i));
      } else if (m_heapListeners.size() < 4) {
        Note("add a listener of the heap");
        m_heapListeners.push_back(std::make_unique<TransientListener>());
        m_heapListeners.back()->selfRemoving = Pick(4) == 0;
        m_model->EnableNotification(m_heapListeners.back().get());
      }
      return "";
    }
    TransientListener& l = m_transients[Pick(3)];
    if (m_model->IsNotificationEnabled(&l) && Pick(2) == 0) {
      Note("remove listener");
      m_model->RemoveNotification(&l);
      if (m_model->IsNotificationEnabled(&l)) return "listener still registered";
    } else {
      Note("add listener");
      const int before = m_model->ListenerCount();
      const bool was = m_model->IsNotificationEnabled(&l) != 0;
      // Called twice on purpose: registering is expected to be idempotent, so the count rises by
      // one for a new listener and by none for one already registered.
      m_model->EnableNotification(&l);
      m_model->EnableNotification(&l);
      if (!m_model->IsNotificationEnabled(&l)) return "listener not registered";
      if (m_model->ListenerCount() != before + (was ? 0 : 1)) return "listener registered twice";
    }
    return "";
  }

  std::mt19937 m_rng;
  ViewListener m_view;
  TransientListener m_transients[3];
  std::vector<std::unique_ptr<TransientListener>> m_heapListeners;
  // Declared after the listeners and so destroyed before them. Slot 0 is what keeps the model
  // alive.
  ReferenceHolder m_holder;
  // Not owned through this pointer; it is no longer valid once slot 0 has been released.
  KxModel* m_model = nullptr;
  std::vector<std::pair<ModelState, ModelState>> m_undo;  // (before, after) of each accepted hold
  // The back is the next entry to redo, as the back of m_undo is the next to undo.
  std::vector<std::pair<ModelState, ModelState>> m_redo;
  std::vector<std::string> m_trail;
};

// Steps per seed: enough for every operation to meet every other one, and fast under the sanitizers.
constexpr int kSteps = 700;

class KxModelStressTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KxModelStressTest, RandomEditsKeepTheModelConsistentAndFreeWhatGoes) {
  // A leak from an earlier seed would otherwise be blamed on this one.
  const int live = LiveTestObjects();
  ASSERT_EQ(live, 0);
  {
    StressWalk walk(GetParam());
    for (int step = 0; step < kSteps; ++step) {
      const std::string fault = walk.Step();
      if (!fault.empty()) {
        std::string trail;
        for (const std::string& s : walk.Trail()) trail += "\n  " + s;
        // FAIL returns from the test, and the walk's destructor then closes the hold and releases
        // the model, so the next seed still starts from an empty hold.
        FAIL() << "seed " << GetParam() << " step " << step << ": " << fault << "\nlast operations:" << trail;
      }
    }
    EXPECT_EQ(walk.Finish(), "");
  }
  EXPECT_EQ(LiveTestObjects(), 0);
}

// Cases the walk found, each reduced to its smallest form.
class KxModelStressCaseTest : public ::testing::Test {
 protected:
  // The same clean start as the walk's, since these cases use the global hold and modes too.
  KxModelStressCaseTest() {
    theHold.Flush();
    SetAnimateMode(false);
    model = new KxModel();
    holder.Add(model);
  }
  ~KxModelStressCaseTest() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    holder.Release(0);
    theHold.Flush();
  }
  static double At(KxReal* real, int t) {
    Interval valid = InfiniteTimeInterval;
    return real->GetReal(t, valid);
  }
  static double XAt(KxTransform* x, int t) {
    Interval valid = InfiniteTimeInterval;
    return x->GetTransform(t, valid).translation().x;
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

// A fixed edit and then the first animated edit in one hold: the controller made by the second is
// seeded with the first's value, so undo must take the controller away, not only the stored value.
// Were the controller put into its slot with the hold suspended, undo would keep it, and the real would
// read the first edit's value (3) at every time instead of 1.
TEST_F(KxModelStressCaseTest, UndoOfAnEditAndTheFirstAnimatedEditInOneHoldRestoresTheValue) {
  // Created before the hold begins, so undo leaves the object in place and the pointer can be used
  // after Restore and Redo.
  auto* real = new StressReal(model, 1.0);
  theHold.Begin();
  real->SetReal(0, 3.0);
  SetAnimateMode(true);
  real->SetReal(25, 5.0);
  SetAnimateMode(false);
  theHold.Accept(L"Edit");
  ASSERT_NE(real->GetController(), nullptr);
  EXPECT_EQ(At(real, 0), 3.0);
  EXPECT_EQ(At(real, 25), 5.0);

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(real->GetController(), nullptr);
  // Reads the value from before both edits at each time. A result of 3 would mean the controller
  // or the first edit had survived.
  for (int t : {0, 25, 50}) EXPECT_EQ(At(real, t), 1.0) << t;

  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(real->GetController(), nullptr);
  EXPECT_EQ(At(real, 0), 3.0);
  EXPECT_EQ(At(real, 25), 5.0);
}

// A transform whose animation was removed earlier in the hold gets its new controller the same way;
// there undo does give the old controller and placement back.
TEST_F(KxModelStressCaseTest, UndoOfRemovedAnimationAndANewPlacementInOneHoldRestoresTheAnimation) {
  auto* x = new StressTransform(model, 1.0);
  SetAnimateMode(true);
  theHold.Begin();
  x->SetTransform(100, MoveTo(9.0));
  theHold.Accept(L"Key");
  SetAnimateMode(false);
  // Kept to compare identity after undo: the same controller must come back, so the hold has to
  // keep it alive while it is out of its slot.
  Control* keyed = x->GetController();
  ASSERT_NE(keyed, nullptr);
  // Read instead of computed, so the test does not depend on how the controller interpolates
  // between 1 and 9.
  const double middle = XAt(x, 50);

  theHold.Begin();
  x->RemoveAnimation(50);
  // Animate mode is off by now, so this places the transform at 4 for all times, replacing the
  // position at time 50 that the removal had fixed.
  x->SetTransform(0, MoveTo(4.0));
  theHold.Accept(L"Fix");
  EXPECT_EQ(XAt(x, 100), XAt(x, 0));

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(x->GetController(), keyed);
  EXPECT_NEAR(XAt(x, 0), 1.0, 1e-5);
  EXPECT_NEAR(XAt(x, 50), middle, 1e-5);
  EXPECT_NEAR(XAt(x, 100), 9.0, 1e-5);

  ASSERT_TRUE(theHold.Redo());
  EXPECT_NEAR(XAt(x, 0), 4.0, 1e-5);
  EXPECT_NEAR(XAt(x, 100), 4.0, 1e-5);
}

// Each seed is a test of its own, and a failure names the seed and step, which is enough to replay
// it.
INSTANTIATE_TEST_SUITE_P(Seeds, KxModelStressTest, ::testing::Values(1u, 42u, 2024u, 90210u));

}  // namespace
