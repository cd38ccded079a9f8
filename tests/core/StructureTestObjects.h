// Test-only objects for the model's structural operations (deletion, replacement, trims) and the
// listener records. One shared sequence log receives, in the order they happen, what test objects do
// (owner changes, PrepareForDelete, Kill, Invalidate, EvaluateControllers), the library messages they
// receive, what the recording listeners hear and what a watcher of the model receives (layout and
// change messages). Entries keep object ids and are rendered with the labels given to the objects,
// so objects can be logged while their base constructors still run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/KxListenerRestores.h"
#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxNotify.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/Streams.h"
#include "surfaces/KxSurface.h"

namespace seqtest {

struct Entry {
  std::string format;  // '%' marks where the next id's label goes
  std::vector<const void*> ids;
};

inline std::vector<Entry>& Log() {
  static std::vector<Entry> log;
  return log;
}
inline std::map<const void*, std::string>& Labels() {
  static std::map<const void*, std::string> labels;
  return labels;
}
inline std::set<const void*>& Live() {
  static std::set<const void*> live;
  return live;
}
inline bool IsAlive(const void* p) { return Live().count(p) != 0; }

inline std::string LabelOf(const void* id) {
  if (id == nullptr) return "null";
  auto found = Labels().find(id);
  return found != Labels().end() ? found->second : "?";
}

inline void Record(const std::string& format, std::vector<const void*> ids = {}) {
  Log().push_back(Entry{format, std::move(ids)});
}

inline std::string Render(const Entry& entry) {
  std::string out;
  size_t next = 0;
  for (char c : entry.format) {
    if (c == '%' && next < entry.ids.size()) {
      out += LabelOf(entry.ids[next++]);
    } else {
      out += c;
    }
  }
  return out;
}

// The log rendered; with a filter, only the entries starting with one of its prefixes.
inline std::vector<std::string> Rendered(const std::vector<std::string>& prefixes = {}) {
  std::vector<std::string> out;
  for (const Entry& entry : Log()) {
    std::string text = Render(entry);
    bool keep = prefixes.empty();
    for (const std::string& p : prefixes) keep = keep || text.compare(0, p.size(), p) == 0;
    if (keep) out.push_back(text);
  }
  return out;
}

inline const char* MessageName(MessageCode message) {
  switch (message) {
    case KxMsgBeingDeleted:
      return "BeingDeleted";
    case KxMsgTrimReplaced:
      return "TrimReplaced";
    case KxMsgUnTrimReplaced:
      return "UnTrimReplaced";
    case KxMsgObjectReplaced:
      return "ObjectReplaced";
    case KxMsgObjectKilled:
      return "ObjectKilled";
    default:
      return nullptr;
  }
}

// A model object on Base (a named object or a surface) with free object slots, an optional extra kind
// code, a test value in its undo snapshot, and the sequence log.
template <class Base>
class Seq : public Base {
 public:
  Seq(KxModel* model, const std::string& label, Kx::Types passedType = Kx::KxNamedObjectType,
      Kx::Types extraKind = Kx::Types(0))
      : Base(model, passedType), m_extraKind(extraKind) {
    Labels()[static_cast<ReferenceTarget*>(this)] = label;
    Live().insert(this);
  }
  ~Seq() override { Live().erase(this); }

  KxRuntimeTypeable* Copy() const override { return nullptr; }
  Box3* GenerateBoundingBox(int) { return nullptr; }
  // The surface build (a surface base's only pure operation); hides nothing on other bases.
  ZqSurface* ComputeSurface(int, Interval&) { return nullptr; }
  Kx::Types Type() const override { return m_extraKind != 0 ? m_extraKind : Base::Type(); }
  int IsKindOf(Kx::Types c) const override {
    return (m_extraKind != 0 && c == m_extraKind) || Base::IsKindOf(c) ? 1 : 0;
  }

  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < static_cast<int>(m_slots.size()) ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    m_slots[static_cast<size_t>(i)] = target;
  }
  int AddParent(ReferenceTarget* parent) {
    const int slot = ReferenceSlotCount();
    this->ReplaceReference(slot, parent, TRUE);
    return slot;
  }
  // Makes part an auto-created part of this object: referenced and owned by it.
  void AddPart(KxObject* part) {
    AddParent(part->ObjectId());
    part->SetAutoCreated(this);
  }

  // The edit pattern: undo record, change, invalidation.
  void SetValue(int v) {
    this->HoldForUndo(0, 0);
    value = v;
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  IOResult SaveState(ISave* isave, BOOL callBase) override {
    if (callBase) Base::SaveState(isave, callBase);
    unsigned long written = 0;
    return isave->WriteBytes(&value, sizeof(value), &written);
  }
  IOResult LoadState(ILoad* iload, BOOL callBase) override {
    if (callBase) Base::LoadState(iload, callBase);
    unsigned long read = 0;
    return iload->ReadBytes(&value, sizeof(value), &read);
  }

  void AddOwner(ReferenceTarget* owner) override {
    Record("%.AddOwner %", {Self(), owner});
    Base::AddOwner(owner);
  }
  void RemoveOwner(ReferenceTarget* owner) override {
    Record("%.RemoveOwner %", {Self(), owner});
    Base::RemoveOwner(owner);
  }
  void PrepareForDelete(int t) override { Record("%.PrepareForDelete " + std::to_string(t), {Self()}); }
  void Kill() override {
    Record("%.Kill", {Self()});
    Base::Kill();
  }
  void Invalidate(int stopIfInvalid) override {
    Record("%.Invalidate " + std::to_string(stopIfInvalid), {Self()});
    Base::Invalidate(stopIfInvalid);
  }
  void EvaluateControllers(int t) override { Record("%.Evaluate " + std::to_string(t), {Self()}); }
  // A dependent that does not re-point on a trim removal keeps referring to the removed object.
  void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) override {
    if (repointOnTrim) Base::ReplaceRefs(old, successor);
  }
  void DependentBeingDeleted(int t, ReferenceTarget* object) override {
    if (onBeingDeleted) onBeingDeleted(t, object);
  }

  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override {
    if (const char* name = MessageName(message)) {
      const std::string head = "%<-" + std::string(name);
      if (message == KxMsgBeingDeleted) {
        auto* p = reinterpret_cast<KxBeingDeletedPayload*>(part);
        Record(head + " " + std::to_string(p->t) + " %", {Self(), p->object});
      } else if (message == KxMsgObjectReplaced) {
        auto* p = reinterpret_cast<KxObjectReplacedPayload*>(part);
        Record(head + " " + std::to_string(p->t) + " % %", {Self(), p->old, p->successor});
      } else if (message == KxMsgTrimReplaced) {
        auto* p = reinterpret_cast<KxTrimReplacedPayload*>(part);
        Record(head + " % %", {Self(), p->trimmed, p->replacement});
      } else if (message == KxMsgUnTrimReplaced) {
        auto* p = reinterpret_cast<KxUnTrimReplacedPayload*>(part);
        Record(head + " % %", {Self(), p->sender, p->successor});
      } else {
        Record(head + " %", {Self(), reinterpret_cast<ReferenceTarget*>(part)});
      }
    }
    return Base::HandleReferenceMessage(changeInt, sender, part, message);
  }

  int value = 0;
  bool repointOnTrim = true;
  std::function<void(int, ReferenceTarget*)> onBeingDeleted;

 private:
  const void* Self() { return static_cast<ReferenceTarget*>(this); }

  std::vector<ReferenceTarget*> m_slots;
  Kx::Types m_extraKind = Kx::Types(0);
};

using SeqNamed = Seq<KxNamedObject>;
using SeqSurface = Seq<KxSurface>;

// Logs every membership call as "<label>.<call> ids", and notes whether each call made while a hold
// is open came right after its own undo record.
class SeqListener final : public KxNotify {
 public:
  explicit SeqListener(std::string label) : m_label(std::move(label)) {}

  void KxObjectAdded(KxModel*, ReferenceTarget* id, Kx::Types type) override {
    Heard("Added % " + std::to_string(type), {id});
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget* id) override { Heard("Deleted %", {id}); }
  void KxObjectReplaced(KxModel*, ReferenceTarget* old, ReferenceTarget* successor) override {
    Heard("Replaced % %", {old, successor});
  }
  void KxObjectTrimReplaced(KxModel*, ReferenceTarget* trimmed, ReferenceTarget* whole) override {
    Heard("TrimReplaced % %", {trimmed, whole});
  }
  void KxObjectUnTrimReplaced(KxModel*, ReferenceTarget* whole, ReferenceTarget* trimmed) override {
    Heard("UnTrimReplaced % %", {whole, trimmed});
  }
  void KxObjectSelected(ReferenceTarget* id) override { Heard("Selected %", {id}); }
  void KxUpdateUI() override { Heard("UpdateUI", {}); }
  int KxObjectIsSelected(ReferenceTarget*) override {
    ++asked;
    return selectedAnswer;
  }

  int calls = 0;
  int callsWithoutOwnRecord = 0;
  int asked = 0;
  int selectedAnswer = 0;
  std::function<void()> onCall;

 private:
  void Heard(const std::string& what, std::vector<const void*> ids) {
    ++calls;
    if (theHold.Holding()) {
      const int n = theHold.OpenRecordCount();
      auto* last = n > 0 ? dynamic_cast<const KxNotifyRestore*>(theHold.OpenRecord(n - 1)) : nullptr;
      if (last == nullptr || last->Listener() != this) ++callsWithoutOwnRecord;
    }
    Record(m_label + "." + what, std::move(ids));
    if (onCall) onCall();
  }

  std::string m_label;
};

// A client-side dependent of the model that logs the layout and change messages the model sends.
class SeqWatcher : public ReferenceHolder {
 public:
  RefResult HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender, ChangePart& part,
                                   MessageCode message) override {
    if (message == HostSubAnimLayoutMessage) Record("model<-Layout");
    if (message == HostChangeMessage) Record("model<-Change " + std::to_string(part));
    return ReferenceHolder::HandleReferenceMessage(changeInt, sender, part, message);
  }
};

// A model held by a client and watched; one listener "L" registered; the log emptied.
class StructureFixture : public ::testing::Test {
 protected:
  StructureFixture() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    watcher.Add(model);
    model->EnableNotification(&listener);
    Log().clear();
    Labels().clear();
  }
  ~StructureFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    model->RemoveNotification(&listener);
    watcher.Release(0);
    holder.Release(0);
    Log().clear();
  }

  int ListIndexOf(const ReferenceTarget* id) const {
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      if (model->ObjectListEntry(i) == id) return i;
    }
    return -1;
  }

  ReferenceHolder holder;
  SeqWatcher watcher;
  SeqListener listener{"L"};
  KxModel* model = nullptr;
};

}  // namespace seqtest
