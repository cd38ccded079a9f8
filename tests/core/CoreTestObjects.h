// Test-only model objects for the core tests: a named object with free object slots, an optional extra
// kind code, a configurable top-level answer and validity, and a log of handler calls; a control
// vertex stand-in on the non-referenced branch; a surface stand-in with a counted bounding box; a
// listener that records what it hears. A live set shows exactly when objects are freed. Also a
// fixture that holds a model through a ReferenceHolder, as a client does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxNonReferencedObject.h"
#include "core/KxNotify.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "surfaces/KxSurface.h"

namespace coretest {

inline std::set<const void*>& Live() {
  static std::set<const void*> live;
  return live;
}
inline bool IsAlive(const void* p) { return Live().count(p) != 0; }

inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A named object with object slots of its own. extraKind adds one more code that IsKindOf answers
// and that Type() reports (0: none), so model loops over kinds can be exercised without the real
// classes.
class TestNamed : public KxNamedObject {
 public:
  TestNamed() { Live().insert(this); }
  TestNamed(KxModel* model, Kx::Types passedType = Kx::KxNamedObjectType, Kx::Types extraKind = Kx::Types(0))
      : KxNamedObject(model, passedType), m_extraKind(extraKind) {
    Live().insert(this);
  }
  TestNamed(KxModel* model, const wchar_t* name) : KxNamedObject(model, Kx::KxNamedObjectType, name) {
    Live().insert(this);
  }
  TestNamed(const TestNamed& other) : KxNamedObject(other), m_extraKind(other.m_extraKind) {
    Live().insert(this);
  }
  ~TestNamed() override {
    Live().erase(this);
    Events().push_back("destroyed " + label);
  }

  KxRuntimeTypeable* Copy() const override { return new TestNamed(*this); }
  Kx::Types Type() const override { return m_extraKind != 0 ? m_extraKind : KxNamedObject::Type(); }
  int IsKindOf(Kx::Types c) const override {
    return (m_extraKind != 0 && c == m_extraKind) || KxNamedObject::IsKindOf(c) ? 1 : 0;
  }

  // Object slots.
  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < static_cast<int>(m_slots.size()) ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    m_slots[static_cast<size_t>(i)] = target;
  }
  BOOL IsControllerRef(int i) override { return controllerSlots.count(i) != 0; }
  BOOL IsSharedControllerRef(int i) override { return sharedSlots.count(i) != 0; }
  // References parent in a new slot; returns the slot.
  int AddParent(ReferenceTarget* parent) {
    const int slot = ReferenceSlotCount();
    ReplaceReference(slot, parent, TRUE);
    return slot;
  }

  int IsTopLevel() override { return topLevel; }
  Interval ValidityInterval(int) override { return ownValidity; }
  using KxNamedObject::ValidityInterval;
  void MakeValid(const Interval& v = InfiniteTimeInterval) { SetValidity(v); }

  void EvaluateControllers(int t) override { Events().push_back(label + " evaluate " + std::to_string(t)); }
  void RescaleWorldUnits(float) override { Events().push_back(label + " rescale"); }
  void PrepareForDelete(int) override {}
  void DependentBeingDeleted(int t, ReferenceTarget* object) override {
    handled.push_back("BeingDeleted " + std::to_string(t) + (object != nullptr ? " object" : " null"));
  }
  void ObjectReplaced(int t, ReferenceTarget*, ReferenceTarget*) override {
    handled.push_back("ObjectReplaced " + std::to_string(t));
  }
  void UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget*) override {
    handled.push_back(std::string("UnTrimReplaced") + (sender != nullptr ? " sender" : " null"));
  }
  void UnTrimRequested(void*) override { handled.push_back("UnTrimRequested"); }
  void RelayPointNotify(void* payload) override {
    handled.push_back("RelayPoint");
    lastPayload = payload;
  }
  void CollectConnectedCurves(KxObjectIdSet& set) override {
    handled.push_back("CollectCurves");
    lastPayload = &set;
  }
  void CollectConnectedSurfaces(KxObjectIdSet& set) override {
    handled.push_back("CollectSurfaces");
    lastPayload = &set;
  }
  void CollectTextureUsers(KxObjectIdSet& set) override {
    handled.push_back("CollectTextures");
    lastPayload = &set;
  }
  void SurfaceDisplayChanged() override { handled.push_back("SurfaceDisplayChanged"); }
  void DisplayChanged() override { handled.push_back("DisplayChanged"); }

  std::string label;
  int topLevel = 0;
  Interval ownValidity = EmptyTimeInterval;
  std::set<int> controllerSlots;
  std::set<int> sharedSlots;
  std::vector<std::string> handled;
  void* lastPayload = nullptr;

 private:
  std::vector<ReferenceTarget*> m_slots;
  Kx::Types m_extraKind = Kx::Types(0);
};

// A control-vertex stand-in: the non-referenced branch, kind 110 (and Type() 111).
class TestCV : public KxNonReferencedObject {
 public:
  TestCV(KxModel* model, Kx::Types passedType) : KxNonReferencedObject(model, passedType) {
    Live().insert(this);
  }
  TestCV(const TestCV& other) : KxNonReferencedObject(other) { Live().insert(this); }
  ~TestCV() override { Live().erase(this); }
  KxRuntimeTypeable* Copy() const override { return new TestCV(*this); }
  Kx::Types Type() const override { return Kx::KxNonDependentCVType; }
  int IsKindOf(Kx::Types c) const override {
    return c == Kx::KxCVType || c == Kx::KxNonDependentCVType || KxNonReferencedObject::IsKindOf(c) ? 1 : 0;
  }
};

// A surface stand-in whose bounding box counts its generations and whose validity the test sets.
class TestSurface : public KxSurface {
 public:
  explicit TestSurface(KxModel* model) : KxSurface(model, Kx::KxSurfaceType) { Live().insert(this); }
  TestSurface(const TestSurface& other) : KxSurface(other) { Live().insert(this); }
  ~TestSurface() override { Live().erase(this); }
  KxRuntimeTypeable* Copy() const override { return new TestSurface(*this); }
  ZqSurface* ComputeSurface(int, Interval&) override { return nullptr; }
  Box3* GenerateBoundingBox(int t) override {
    ++generated;
    SetValidity(rebuildValidity);
    return new Box3(Point3(0, 0, 0), Point3(static_cast<float>(t), 1, 1));
  }
  void RescaleWorldUnits(float) override { Events().push_back(label + " rescale"); }

  std::string label;
  int generated = 0;
  Interval rebuildValidity = InfiniteTimeInterval;
};

// Records every listener call as text.
class RecordingListener : public KxNotify {
 public:
  void KxObjectAdded(KxModel*, ReferenceTarget* id, Kx::Types type) override {
    calls.push_back("Added " + std::to_string(type));
    ids.push_back(id);
    if (onAdded) onAdded(id);
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget* id) override {
    calls.push_back("Deleted");
    ids.push_back(id);
  }
  void KxObjectSelected(ReferenceTarget* id) override {
    calls.push_back("Selected");
    ids.push_back(id);
  }
  void KxUpdateUI() override { calls.push_back("UpdateUI"); }
  int KxObjectIsSelected(ReferenceTarget*) override { return selectedAnswer; }

  std::vector<std::string> calls;
  std::vector<ReferenceTarget*> ids;
  int selectedAnswer = 0;
  std::function<void(ReferenceTarget*)> onAdded;
};

// A model held by a client-side holder; the holder also logs what the model tells its dependents.
class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
    holder.ClearLog();
  }
  ~ModelFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    holder.Release(0);
  }

  // Messages of one code and part the model sent to its dependents.
  int ModelSent(MessageCode message, ChangePart part) const {
    int n = 0;
    for (const auto& m : holder.Log()) n += m.message == message && m.part == part && m.sender == model;
    return n;
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

}  // namespace coretest
