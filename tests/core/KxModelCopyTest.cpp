// Copies of models and of object sets, detaching and importing. A copy must be a copy: it describes
// the same model object by object (persistent ids renumbered from 1), refers only to its own objects
// and controllers, and no later edit of one side shows on the other. Light copies stand alone without
// links or undo; dependent copies bring their parents, non-dependent copies end up free; detaching
// and importing work on the copies, and an import under a change of frame moves every position by it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "core/WholeModelSupport.h"
#include "host/Hold.h"
#include "host/MasterPointControl.h"
#include "host/ReferenceHolder.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxTransformCurve.h"
#include "surfaces/KxMirrorSurface.h"
#include "surfaces/KxOffsetSurface.h"
#include "surfaces/KxTransformSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using wholemodel::Compacted;
using wholemodel::Describe;
using wholemodel::Lines;
using wholemodel::OwnershipFaults;
using wholemodel::Polygon;

constexpr double kTol = 1e-9;

// The source's description with every persistent id (an object's own, and the #id of what a slot,
// owner or served entry names) rewritten to its copy's, and without the empty entries a copy drops.
std::vector<std::string> Renumbered(const std::vector<std::string>& lines,
                                    const std::map<unsigned long, unsigned long>& ids) {
  auto rename = [&](const std::string& number) {
    auto it = ids.find(std::stoul(number));
    return it != ids.end() ? std::to_string(it->second) : "?" + number;
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<std::string> out;
  for (const std::string& line : Compacted(lines)) {
    std::string renamed;
    size_t i = 0;
    // An object's line starts with its own persistent id.
    const size_t first = line.find(' ');
    const bool object = first != std::string::npos && first > 0 && line.compare(first, 6, " type ") == 0;
    while (i < line.size()) {
      const bool number =
          (i == 0 && object) || (line[i] == '#' && i + 1 < line.size() && isDigit(line[i + 1]));
      if (!number) {
        renamed += line[i++];
        continue;
      }
      if (line[i] == '#') renamed += line[i++];
      size_t end = i;
      while (end < line.size() && isDigit(line[end])) ++end;
      renamed += rename(line.substr(i, end - i));
      i = end;
    }
    out.push_back(renamed);
  }
  return out;
}

// Five points along the curve at t (empty without a curve).
std::vector<TqGePoint3d> Samples(KxCurve* curve, int t) {
  std::vector<TqGePoint3d> out;
  Interval valid = InfiniteTimeInterval;
  ZqCurve* g = curve != nullptr ? curve->GetCurve(t, valid) : nullptr;
  if (g == nullptr) return out;
  double s = 0, e = 0;
  g->ParameterRange(s, e);
  for (int k = 0; k <= 4; ++k) {
    TqGePoint3d p;
    g->Evaluate(s + (e - s) * k / 4.0, p);
    out.push_back(p);
  }
  return out;
}

::testing::AssertionResult SamePoints(const std::vector<TqGePoint3d>& a, const std::vector<TqGePoint3d>& b,
                                      double tol = 1e-7) {
  if (a.empty() || a.size() != b.size())
    return ::testing::AssertionFailure() << "sample counts " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].distanceTo(b[i]) > tol)
      return ::testing::AssertionFailure() << "sample " << i << ": " << a[i].x << "," << a[i].y << ","
                                           << a[i].z << " vs " << b[i].x << "," << b[i].y << "," << b[i].z;
  }
  return ::testing::AssertionSuccess();
}

class KxModelCopyTest : public ::testing::Test {
 protected:
  KxModelCopyTest() {
    theHold.Flush();
    model = Keep(new KxModel());
  }
  ~KxModelCopyTest() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    theHold.Flush();
    for (int i = holder.ReferenceSlotCount() - 1; i >= 0; --i) holder.Release(i);
  }

  KxModel* Keep(KxModel* m) {
    holder.Add(m);
    return m;
  }
  void Drop(KxModel* m) { holder.Release(holder.Find(m)); }
  // m saved and loaded again (kept), or null with a failure.
  KxModel* Reloaded(KxModel* m) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneFile::Save(m, bytes, {}, &error)) << error;
    auto* loaded = dynamic_cast<KxModel*>(SceneFile::Load(bytes, &error));
    EXPECT_NE(loaded, nullptr) << error;
    return loaded != nullptr ? Keep(loaded) : nullptr;
  }

  // Persistent id of every source object -> its copy's, from the map.
  static std::map<unsigned long, unsigned long> CopyIds(KxModel* source, const KxIdToIdMap& map) {
    std::map<unsigned long, unsigned long> ids;
    for (int i = 0; i < source->ObjectListCount(); ++i) {
      auto* object = dynamic_cast<KxObject*>(source->ObjectListEntry(i));
      ReferenceTarget* copy = nullptr;
      if (object == nullptr || map.Map(object->ObjectId(), copy) != Kx::Success) continue;
      if (auto* c = dynamic_cast<KxObject*>(copy)) ids[object->PersistentId()] = c->PersistentId();
    }
    return ids;
  }

  // Every controller and object any object of m refers to (slots, vertex grids, master control).
  static std::set<const void*> Referenced(KxModel* m) {
    std::set<const void*> out;
    for (int i = 0; i < m->ObjectListCount(); ++i) {
      auto* object = dynamic_cast<KxObject*>(m->ObjectListEntry(i));
      if (object == nullptr) continue;
      for (int s = 0; s < object->ReferenceSlotCount(); ++s) out.insert(object->ReferenceSlotTarget(s));
      if (auto* curve = dynamic_cast<KxWholeCVCurve*>(object)) {
        const Tab<ReferenceTarget*>& ids = curve->GetCVArray().Ids();
        for (int k = 0; k < ids.Count(); ++k) out.insert(ids[k]);
      }
    }
    if (KxMasterControl* master = m->MasterControl()) {
      out.insert(master->MasterController());
      for (int k = 0; k < master->ControlledCVs().Count(); ++k)
        out.insert(master->ControlledCVs().GetIdByIndex(k));
    }
    out.erase(nullptr);
    return out;
  }
  // Everything m owns: its listed objects and every controller they hold.
  static std::set<const void*> Owned(KxModel* m) {
    std::set<const void*> out;
    for (int i = 0; i < m->ObjectListCount(); ++i) {
      auto* object = dynamic_cast<KxObject*>(m->ObjectListEntry(i));
      if (object == nullptr) continue;
      out.insert(object);
      for (int s = 0; s < object->ReferenceSlotCount(); ++s) {
        if (object->IsControllerRef(s)) out.insert(object->ReferenceSlotTarget(s));
      }
    }
    if (KxMasterControl* master = m->MasterControl()) out.insert(master->MasterController());
    out.erase(nullptr);
    return out;
  }

  // copy describes model object by object, its owners and owned agree, and nothing of it refers to
  // an object or controller of model.
  void ExpectOwnCopy(KxModel* copy, const KxIdToIdMap& map) {
    EXPECT_EQ(Describe(copy), Renumbered(Describe(model), CopyIds(model, map)));
    EXPECT_EQ(OwnershipFaults(copy), std::vector<std::string>{});
    const std::set<const void*> sources = Owned(model);
    for (const void* target : Referenced(copy))
      EXPECT_EQ(sources.count(target), 0u) << "a copy refers to the source";
    EXPECT_NE(copy->MasterControl()->MasterController(), model->MasterControl()->MasterController());
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

// --- Deep copy ---------------------------------------------------------------------------------------

TEST_F(KxModelCopyTest, DeepCopyDescribesTheSameModelWithItsOwnObjects) {
  wholemodel::Populate(model, true);
  KxIdToIdMap map;
  KxModel* copy = Keep(model->DeepCopy(map));
  ASSERT_NE(copy, nullptr);

  // Persistent ids 1, 2, ... in list order, the deleted entry gone, the map giving each copy.
  int listed = 0;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    if (object == nullptr) continue;
    ReferenceTarget* mapped = nullptr;
    ASSERT_EQ(map.Map(object->ObjectId(), mapped), Kx::Success);
    EXPECT_EQ(mapped, copy->ObjectListEntry(listed));
    EXPECT_EQ(dynamic_cast<KxObject*>(mapped)->PersistentId(), static_cast<unsigned long>(listed + 1));
    // The copy finds it by id and by persistent id, at its place in the list; the source by
    // neither (ids of the source are not the copy's, and its persistent ids may differ).
    EXPECT_EQ(copy->GetObject(mapped), mapped);
    EXPECT_EQ(copy->GetObject(static_cast<unsigned long>(listed + 1)), mapped);
    EXPECT_EQ(copy->ObjectListPosition(mapped), listed);
    EXPECT_EQ(copy->GetObject(object->ObjectId()), nullptr);
    ++listed;
  }
  EXPECT_EQ(copy->ObjectListCount(), listed);
  EXPECT_EQ(copy->GetObject(static_cast<unsigned long>(listed + 1)), nullptr);

  ExpectOwnCopy(copy, map);

  // Points that trim keep trimming the copies of their trimmed curves.
  for (int i = 0; i < copy->ObjectListCount(); ++i) {
    if (auto* onCurve = dynamic_cast<KxCurveParameterPoint*>(copy->ObjectListEntry(i))) {
      if (onCurve->TrimType() == Kx::TrimNone) continue;
      ASSERT_NE(onCurve->TrimmedCurve(), nullptr);
      EXPECT_EQ(onCurve->TrimmedCurve()->Model(), copy);
    }
    if (auto* crossing = dynamic_cast<KxCurveCurveIntersectionPoint*>(copy->ObjectListEntry(i))) {
      ASSERT_NE(crossing->TrimmedCurve1(), nullptr);
      ASSERT_NE(crossing->TrimmedCurve2(), nullptr);
      EXPECT_EQ(crossing->TrimmedCurve1()->Model(), copy);
    }
  }

  // The copy saves, and its file loads to what it shows.
  KxModel* loaded = Reloaded(copy);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Describe(loaded), Describe(copy));
}

// CV curves listed ahead of every other kind (one of twenty vertices, one placed by a keyed
// transform, one with a keyed vertex) and more after them: the copy is the same model, refers only to
// its own objects, and its curves follow their own vertices only.
TEST_F(KxModelCopyTest, CurvesCopiedAheadOfEveryKindReferOnlyToCopies) {
  std::vector<TqGePoint3d> many;
  for (int i = 0; i < 20; ++i) many.emplace_back(i, (i % 3) * 0.5, 0);
  KxWholeCVCurve* lengthy = wholemodel::NewCurve(model, L"Lengthy", Polygon(many, 3));
  for (int i = 0; i < 3; ++i)
    wholemodel::NewCurve(model, L"Cubic", Polygon({{0, 1.0 * i, 0}, {1, i + 1.0, 0}, {3, 1.0 * i, 1}, {4, 0, 0}}, 3));
  KxWholeCVCurve* placed = wholemodel::NewCurve(model, L"Placed", Polygon({{0, 0, 5}, {2, 0, 5}}));
  KxWholeCVCurve* keyed = wholemodel::NewCurve(model, L"Keyed", Polygon({{0, 0, 7}, {2, 1, 7}, {4, 0, 7}}, 2));
  KxWholeCVCurve* after = wholemodel::NewCurve(model, L"After", Polygon({{0, 0, 9}, {2, 0, 9}}));
  SetAnimateMode(true);
  placed->SetTransform(10, wholemodel::Assign(KxTransform::GeMat(TransMatrix(Point3(0, 3, 0)))));
  dynamic_cast<KxCV*>(keyed->EditableCVId(1))->SetCV(10, ZqControlVertex(2, 4, 7, 1));
  SetAnimateMode(false);
  wholemodel::Populate(model);
  wholemodel::NewCurve(model, L"Last", Polygon({{0, -5, 0}, {3, -6, 0}, {5, -5, 0}}, 2));

  KxIdToIdMap map;
  KxModel* copy = Keep(model->DeepCopy(map));
  ASSERT_NE(copy, nullptr);
  ExpectOwnCopy(copy, map);

  for (KxWholeCVCurve* source : {lengthy, placed, keyed, after}) {
    ReferenceTarget* mapped = nullptr;
    ASSERT_EQ(map.Map(source->ObjectId(), mapped), Kx::Success);
    auto* curve = dynamic_cast<KxWholeCVCurve*>(mapped);
    ASSERT_NE(curve, nullptr);
    for (int t : {10, 0}) EXPECT_TRUE(SamePoints(Samples(curve, t), Samples(source, t))) << t;
    const std::vector<TqGePoint3d> sourceBefore = Samples(source, 0);
    auto* cv = dynamic_cast<KxCV*>(curve->EditableCVId(0));
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->Model(), copy);
    ASSERT_EQ(cv->SetCV(0, ZqControlVertex(1, -8, 3, 1)), Kx::Success);
    EXPECT_TRUE(SamePoints(Samples(source, 0), sourceBefore));
    EXPECT_FALSE(SamePoints(Samples(curve, 0), sourceBefore));
  }
}

TEST_F(KxModelCopyTest, NoEditOfOneSideShowsOnTheOther) {
  wholemodel::Populate(model);
  KxIdToIdMap map;
  KxModel* copy = Keep(model->DeepCopy(map));
  const std::vector<std::string> copyBefore = Describe(copy);

  // Key, move and delete in the source: parameters, vertices (the master control's too), transforms,
  // trims and corner curves.
  theHold.Begin();
  SetAnimateMode(true);
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    if (auto* real = dynamic_cast<KxReal*>(object)) real->SetReal(30, 7.0);
    if (auto* cv = dynamic_cast<KxCV*>(object)) cv->SetCV(30, ZqControlVertex(9, 9, 9, 1));
    if (auto* point = dynamic_cast<KxNonDependentPoint*>(object)) point->SetPoint(0, TqGePoint3d(-1, -1, -1));
  }
  SetAnimateMode(false);
  for (const wchar_t* name : {L"Left", L"Across", L"Arch"}) {
    if (KxObject* gone = wholemodel::Named(model, name)) model->DeleteObject(gone, nullptr);
  }
  theHold.Accept(L"edits");
  EXPECT_EQ(Describe(copy), copyBefore);
  EXPECT_EQ(OwnershipFaults(copy), std::vector<std::string>{});

  // And the other way round: undoing the source and editing the copy leave each other alone.
  ASSERT_TRUE(theHold.Restore());
  const std::vector<std::string> sourceBefore = Describe(model);
  SetAnimateMode(true);
  for (int i = 0; i < copy->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(copy->ObjectListEntry(i));
    if (auto* real = dynamic_cast<KxReal*>(object)) real->SetReal(5, -3.0);
    if (auto* cv = dynamic_cast<KxCV*>(object)) cv->SetCV(5, ZqControlVertex(-9, 1, 2, 1));
  }
  SetAnimateMode(false);
  if (KxObject* gone = wholemodel::Named(copy, L"Up")) copy->DeleteObject(gone, nullptr);
  EXPECT_EQ(Describe(model), sourceBefore);
}

// A copied curve starts on its source's kernel curve; moving a vertex of either side, again and again
// (the later moves are made in place), must never show on the other. Each case names the side edited
// first and whether the source's curve was built before the copy.
TEST_F(KxModelCopyTest, CopiedCurvesKeepTheirShapeThroughRepeatedVertexMovesOfEitherSide) {
  struct Case {
    bool sourceFirst;
    bool builtBefore;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << "source first " << c.sourceFirst << ", built " << c.builtBefore);
    KxModel* source = Keep(new KxModel());
    KxWholeCVCurve* curve =
        wholemodel::NewCurve(source, L"Arch", Polygon({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, 3));
    if (c.builtBefore) {
      ASSERT_EQ(Samples(curve, 0).size(), 5u);
    }
    KxIdToIdMap map;
    KxModel* copy = Keep(source->DeepCopy(map));
    auto* copied = dynamic_cast<KxWholeCVCurve*>(wholemodel::Named(copy, L"Arch"));
    ASSERT_NE(copied, nullptr);
    const std::vector<TqGePoint3d> shape = Samples(curve, 0);
    ASSERT_TRUE(SamePoints(Samples(copied, 0), shape));

    KxWholeCVCurve* first = c.sourceFirst ? curve : copied;
    KxWholeCVCurve* second = c.sourceFirst ? copied : curve;
    for (int move = 1; move <= 3; ++move) {
      dynamic_cast<KxCV*>(first->EditableCVId(1))->SetCV(0, ZqControlVertex(1, 2 + move, 0, 1));
      EXPECT_GT(Samples(first, 0)[2].distanceTo(shape[2]), 0.1) << "move " << move;
      EXPECT_TRUE(SamePoints(Samples(second, 0), shape)) << "move " << move;
    }
    // The side left alone moves on its own, and the moved side keeps its last shape.
    const std::vector<TqGePoint3d> moved = Samples(first, 0);
    for (int move = 1; move <= 2; ++move) {
      dynamic_cast<KxCV*>(second->EditableCVId(2))->SetCV(0, ZqControlVertex(3, -move, 1, 1));
      EXPECT_GT(Samples(second, 0)[2].distanceTo(shape[2]), 0.1) << "move " << move;
      EXPECT_TRUE(SamePoints(Samples(first, 0), moved)) << "move " << move;
    }
  }
}

// --- Light copy --------------------------------------------------------------------------------------

TEST_F(KxModelCopyTest, ShoalCopyStandsAloneWithoutLinksUndoOrControllers) {
  wholemodel::Populate(model);
  const std::vector<std::string> sourceBefore = Describe(model);
  KxIdToIdMap map;
  theHold.Begin();
  const int records = theHold.OpenRecordCount();
  KxModel* copy = model->ShoalCopy(map);
  EXPECT_EQ(theHold.OpenRecordCount(), records) << "a light copy records undo";
  theHold.Suspend();
  Keep(copy);
  theHold.Resume();
  EXPECT_EQ(model->IsShallowCopy(), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NextPersistentId(), 1u);
  EXPECT_EQ(copy->MasterControl()->ControlledCVs().Count(), 0);

  int copies = 0;
  for (int i = 0; i < copy->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(copy->ObjectListEntry(i));
    ASSERT_NE(object, nullptr);
    ++copies;
    EXPECT_EQ(copy->LinkCountTo(object), 0) << "the light copy's list holds a link";
    EXPECT_EQ(object->Model(), copy);
    if (auto* real = dynamic_cast<KxReal*>(object)) {
      EXPECT_EQ(real->GetController(), nullptr);
    }
    if (auto* transform = dynamic_cast<KxTransform*>(object)) {
      EXPECT_EQ(transform->GetController(), nullptr);
    }
    if (auto* cv = dynamic_cast<KxCV*>(object)) {
      EXPECT_EQ(cv->PointController(), nullptr);
    }
    if (auto* point = dynamic_cast<KxNonDependentPoint*>(object)) {
      EXPECT_EQ(point->PointController(), nullptr);
    }
    // Never held: an edit of a light copy records nothing.
    if (auto* real = dynamic_cast<KxReal*>(object)) real->SetReal(0, 3.0);
  }
  EXPECT_EQ(theHold.OpenRecordCount(), records);
  theHold.Accept(L"light copy");
  int sourceObjects = 0;
  for (int i = 0; i < model->ObjectListCount(); ++i) sourceObjects += model->ObjectListEntry(i) != nullptr;
  EXPECT_EQ(copies, sourceObjects);

  // The light copy's curves show the source's shapes where nothing is animated.
  KxCurve* across = KxCurve::Cast(wholemodel::Named(copy, L"Hook"));
  EXPECT_TRUE(SamePoints(Samples(across, 0), Samples(KxCurve::Cast(wholemodel::Named(model, L"Hook")), 0)));

  Drop(copy);
  EXPECT_EQ(Describe(model), sourceBefore);
}

// --- Dependent and non-dependent copies --------------------------------------------------------------

class KxSetCopyTest : public KxModelCopyTest {
 protected:
  KxSetCopyTest() {
    left = wholemodel::NewCurve(model, L"Left", Polygon({{-2, 10, 0}, {10, 10, 0}}));
    up = wholemodel::NewCurve(model, L"Up", Polygon({{0, 8, 0}, {0, 20, 0}}));
    fillet = new KxWholeFilletCurve(model, left, 0.9, up, 0.9, 0.5);
    fillet->SetName(L"Fillet");
    SetAnimateMode(true);
    fillet->SetRadius(10, 1.0);
    SetAnimateMode(false);
  }
  static int Count(KxModel* m, Kx::Types kind) {
    int n = 0;
    for (int i = 0; i < m->ObjectListCount(); ++i) {
      auto* object = dynamic_cast<KxObject*>(m->ObjectListEntry(i));
      n += object != nullptr && object->IsKindOf(kind);
    }
    return n;
  }
  static int Live(KxModel* m) {
    int n = 0;
    for (int i = 0; i < m->ObjectListCount(); ++i) n += m->ObjectListEntry(i) != nullptr;
    return n;
  }
  KxObjectIdSet Only(KxObject* object) {
    KxObjectIdSet set;
    set.Add(object->ObjectId());
    return set;
  }

  KxWholeCVCurve* left = nullptr;
  KxWholeCVCurve* up = nullptr;
  KxWholeFilletCurve* fillet = nullptr;
};

TEST_F(KxSetCopyTest, DependentCopyBringsItsInputsAndStaysLive) {
  for (KxModel* target : {static_cast<KxModel*>(nullptr), Keep(new KxModel())}) {
    KxModel* into = target != nullptr ? target : model;
    const int before = Live(into);
    KxIdToIdMap map;
    KxObjectIdSet copied, made;
    theHold.Begin();
    ASSERT_EQ(model->MakeDependentCopy(Only(fillet), map, copied, made, target), Kx::Success);
    theHold.Accept(L"copy");
    EXPECT_EQ(copied.Count(), made.Count());
    EXPECT_TRUE(copied.Contains(left->ObjectId()) && copied.Contains(up->ObjectId()));
    ReferenceTarget* mapped = nullptr;
    ASSERT_EQ(map.Map(fillet->ObjectId(), mapped), Kx::Success);
    auto* copy = dynamic_cast<KxWholeFilletCurve*>(mapped);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Model(), into);
    EXPECT_EQ(Live(into), before + made.Count());
    for (int t : {0, 10, 5}) EXPECT_TRUE(SamePoints(Samples(copy, t), Samples(fillet, t))) << "t " << t;
    // The copy's inputs are copies: moving the source's input leaves it where it was.
    ReferenceTarget* leftCopy = nullptr;
    map.Map(left->ObjectId(), leftCopy);
    EXPECT_EQ(copy->ReferenceSlotTarget(0), leftCopy);
    const std::vector<TqGePoint3d> shape = Samples(copy, 0);
    dynamic_cast<KxCV*>(left->EditableCVId(0))->SetCV(0, ZqControlVertex(-2, 12, 0, 1));
    EXPECT_TRUE(SamePoints(Samples(copy, 0), shape));
    dynamic_cast<KxCV*>(left->EditableCVId(0))->SetCV(0, ZqControlVertex(-2, 10, 0, 1));
    // Editing the copy's input moves the copy only.
    const std::vector<TqGePoint3d> original = Samples(fillet, 0);
    auto* copiedLeft = dynamic_cast<KxWholeCVCurve*>(leftCopy);
    dynamic_cast<KxCV*>(copiedLeft->EditableCVId(0))->SetCV(0, ZqControlVertex(-2, 11, 0, 1));
    EXPECT_TRUE(SamePoints(Samples(fillet, 0), original));
    EXPECT_FALSE(SamePoints(Samples(copy, 0), shape, 1e-6));

    // Undo of the copy takes every copy away again and leaves the source as it was.
    ASSERT_TRUE(theHold.Restore());  // the edit of the copy's vertex was outside a hold: the copy goes
    EXPECT_EQ(Live(into), before);
    EXPECT_TRUE(SamePoints(Samples(fillet, 0), original));
  }
}

TEST_F(KxSetCopyTest, NonDependentCopyIsFreeGeometryWithoutTheParents) {
  KxModel* target = Keep(new KxModel());
  const std::vector<TqGePoint3d> at10 = Samples(fillet, 10);
  KxIdToIdMap map;
  theHold.Begin();
  ASSERT_EQ(model->MakeNonDependentCopy(10, Only(fillet), map, target), Kx::Success);
  theHold.Accept(L"free copy");
  // One curve: a free curve of the fillet's shape at 10, no copies of its inputs or its radius.
  EXPECT_EQ(Count(target, Kx::KxCurveType), 1);
  EXPECT_EQ(Count(target, Kx::KxRealType), 0);
  KxCurve* free = nullptr;
  for (int i = 0; i < target->ObjectListCount(); ++i) {
    if (KxCurve* c = KxCurve::Cast(dynamic_cast<KxObject*>(target->ObjectListEntry(i)))) free = c;
  }
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->Type(), Kx::KxWholeCVCurveType);
  EXPECT_TRUE(SamePoints(Samples(free, 0), at10, 1e-6));
  EXPECT_TRUE(SamePoints(Samples(free, 20), at10, 1e-6));
  EXPECT_EQ(OwnershipFaults(target), std::vector<std::string>{});
  EXPECT_EQ(Live(model), 3 + 1 + 2 * 2 + 2);  // curves, radius, vertices, transforms: unchanged
  EXPECT_TRUE(SamePoints(Samples(fillet, 10), at10));

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Live(target), 0);
  EXPECT_TRUE(SamePoints(Samples(fillet, 10), at10));
}

TEST_F(KxSetCopyTest, DetachMovesTheSetIntoAWorkingModel) {
  struct Case {
    bool dependent;
    int deleteOriginals;
  };
  for (const Case c : {Case{true, 0}, Case{true, 1}, Case{false, 0}, Case{false, 1}}) {
    SCOPED_TRACE(std::string(c.dependent ? "tethral" : "plain") + " delete " +
                 std::to_string(c.deleteOriginals));
    KxObjectIdSet set = Only(up);
    const std::vector<std::string> before = Describe(model);
    theHold.Begin();
    KxModel* detached = Keep(c.dependent ? model->TethralDetach(0, set, c.deleteOriginals)
                                         : model->Detach(0, set, c.deleteOriginals));
    theHold.Accept(L"detach");
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetTess(KxApproxSurfView) != nullptr, model->GetTess(KxApproxSurfView) != nullptr);
    auto* moved = dynamic_cast<KxWholeCVCurve*>(wholemodel::Named(detached, L"Up"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Count(detached, Kx::KxCurveType), 1);
    EXPECT_EQ(detached->MasterControl()->ControlledCVs().Count(), 2);
    // The detached curve works in its model: its vertices move it.
    dynamic_cast<KxCV*>(moved->EditableCVId(1))->SetCV(0, ZqControlVertex(3, 20, 0, 1));
    EXPECT_NEAR(Samples(moved, 0).back().x, 3.0, kTol);
    if (c.deleteOriginals == 0) {
      EXPECT_EQ(Describe(model), before);
    } else {
      EXPECT_EQ(model->ObjectListPosition(up), -1);
      // The fillet lost an input and became free geometry of its shape.
      ASSERT_TRUE(theHold.Restore());
      EXPECT_EQ(Describe(model), before);
    }
    Drop(detached);
  }
}

// --- Import ------------------------------------------------------------------------------------------

class KxImportTest : public KxModelCopyTest {
 protected:
  KxImportTest() {
    source = Keep(new KxModel());
    curve = wholemodel::NewCurve(source, L"Arch", Polygon({{4, 0, 0}, {5, 2, 0}, {7, 2, 1}, {8, 0, 0}}, 3));
    curve->SetTransform(0, wholemodel::Assign(KxTransform::GeMat(TransMatrix(Point3(0, 0, 1)))));
    point = new KxNonDependentPoint(source, TqGePoint3d(1, 2, 3));
    point->SetName(L"Point");
    vertex = new KxNonDependentCV(source, ZqControlVertex(-1, 4, 2, 1));
    surface = new KxCVSurface(source, *cvsurfacetest::Wavy());
    surface->SetName(L"Surface");
    offset = new KxOffsetSurface(source, surface, 0.5);
    offset->SetName(L"Offset");
  }
  static TqGePoint3d PointOf(KxModel* m, const wchar_t* name) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* p = dynamic_cast<KxPoint*>(wholemodel::Named(m, name))->GetPoint(0, valid);
    return p != nullptr ? *p : TqGePoint3d(1e9, 1e9, 1e9);
  }
  static TqGePoint3d VertexOf(ReferenceTarget* id) {
    Interval valid = InfiniteTimeInterval;
    ZqControlVertex* v = dynamic_cast<KxCV*>(id)->GetCV(0, valid);
    return v != nullptr ? TqGePoint3d(v->x, v->y, v->z) : TqGePoint3d(1e9, 1e9, 1e9);
  }
  static KxSurface* SurfaceNamed(KxModel* m, const wchar_t* name) {
    return KxSurface::Cast(wholemodel::Named(m, name));
  }

  KxModel* source = nullptr;
  KxWholeCVCurve* curve = nullptr;
  KxNonDependentPoint* point = nullptr;
  KxNonDependentCV* vertex = nullptr;
  KxCVSurface* surface = nullptr;
  KxOffsetSurface* offset = nullptr;
};

TEST_F(KxImportTest, ImportUnderAChangeOfFrameLandsEveryPositionByTheMatrix) {
  const TqGeMatrix3d from = KxTransform::GeMat(RotateZMatrix(0.4f) * TransMatrix(Point3(1, -2, 0.5)));
  const TqGeMatrix3d to = KxTransform::GeMat(RotateXMatrix(-0.7f) * TransMatrix(Point3(3, 1, -1)));
  // A position p of the source stands, in this model, at to^-1 * from * p: the same place in the world.
  const TqGeMatrix3d change = to.inverse() * from;
  auto moved = [&](TqGePoint3d p) { return p.transformBy(change); };
  std::vector<TqGePoint3d> expected = Samples(curve, 0);
  for (TqGePoint3d& p : expected) p = moved(p);

  KxIdToIdMap map;
  theHold.Begin();
  ASSERT_EQ(model->Import(source, from, to, 1, map), Kx::Success);
  theHold.Accept(L"import");
  // Placements are kept by the host's single-precision matrix controllers.
  constexpr double kFloat = 1e-5;
  EXPECT_TRUE(SamePoints(Samples(KxCurve::Cast(wholemodel::Named(model, L"Arch")), 0), expected, kFloat));
  EXPECT_LT(PointOf(model, L"Point").distanceTo(moved(TqGePoint3d(1, 2, 3))), kFloat);
  ReferenceTarget* movedVertex = nullptr;
  map.Map(vertex->ObjectId(), movedVertex);
  ASSERT_NE(movedVertex, nullptr);
  EXPECT_LT(VertexOf(movedVertex).distanceTo(moved(TqGePoint3d(-1, 4, 2))), kFloat);
  // A rotation and a move keep the orientation: no flips.
  EXPECT_EQ(SurfaceNamed(model, L"Surface")->FlipNormal(), 0);
  // The source is untouched.
  EXPECT_LT(PointOf(source, L"Point").distanceTo(TqGePoint3d(1, 2, 3)), kTol);

  // A second import gives objects of their own.
  KxIdToIdMap again;
  ASSERT_EQ(model->Import(source, again), Kx::Success);
  ReferenceTarget* first = nullptr;
  ReferenceTarget* second = nullptr;
  map.Map(point->ObjectId(), first);
  again.Map(point->ObjectId(), second);
  ASSERT_TRUE(first != nullptr && second != nullptr && first != second);
  Interval valid = InfiniteTimeInterval;
  EXPECT_LT(dynamic_cast<KxPoint*>(second)->GetPoint(0, valid)->distanceTo(TqGePoint3d(1, 2, 3)), kTol);
  dynamic_cast<KxNonDependentPoint*>(second)->SetPoint(0, TqGePoint3d(0, 0, 0));
  EXPECT_LT(dynamic_cast<KxPoint*>(first)->GetPoint(0, valid)->distanceTo(moved(TqGePoint3d(1, 2, 3))),
            kFloat);

  // Undo of the import takes its copies away.
  const int withBoth = model->ObjectListCount();
  EXPECT_GT(withBoth, 0);
  ASSERT_TRUE(theHold.Restore());
  int live = 0;
  for (int i = 0; i < model->ObjectListCount(); ++i) live += model->ObjectListEntry(i) != nullptr;
  EXPECT_EQ(live, 0);
}

TEST_F(KxImportTest, MirrorsFlipSurfacesByTheDeterminant) {
  struct Case {
    const char* name;
    TqGeMatrix3d to;
    int flipped;
  };
  TqGeMatrix3d mirrorX, mirrorXY, swapXY;
  mirrorX(0, 0) = -1;
  mirrorXY(0, 0) = -1;
  mirrorXY(1, 1) = -1;
  swapXY(0, 0) = swapXY(1, 1) = 0;
  swapXY(0, 1) = swapXY(1, 0) = 1;
  for (const Case& c : {Case{"mirror in x", mirrorX, 1}, Case{"mirror in x and y", mirrorXY, 0},
                        Case{"swap of x and y", swapXY, 1}}) {
    SCOPED_TRACE(c.name);
    KxModel* into = Keep(new KxModel());
    KxIdToIdMap map;
    ASSERT_EQ(into->Import(source, TqGeMatrix3d(), c.to, 1, map), Kx::Success);
    EXPECT_EQ(SurfaceNamed(into, L"Surface")->FlipNormal(), c.flipped);
    EXPECT_EQ(SurfaceNamed(into, L"Offset")->FlipNormal(), c.flipped);
    auto* copied = dynamic_cast<KxOffsetSurface*>(SurfaceNamed(into, L"Offset"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NEAR(copied->GetOffset(0), c.flipped ? -0.5 : 0.5, kTol);
    // The flags and offset of the source stay.
    EXPECT_EQ(surface->FlipNormal(), 0);
    EXPECT_NEAR(offset->GetOffset(0), 0.5, kTol);
  }
  // Without transform nothing moves or flips.
  KxModel* plain = Keep(new KxModel());
  KxIdToIdMap map;
  ASSERT_EQ(plain->Import(source, TqGeMatrix3d(), mirrorX, 0, map), Kx::Success);
  EXPECT_EQ(SurfaceNamed(plain, L"Surface")->FlipNormal(), 0);
  EXPECT_LT(PointOf(plain, L"Point").distanceTo(TqGePoint3d(1, 2, 3)), kTol);
}

TEST_F(KxImportTest, ImportIntoItselfCopiesOnce) {
  const int before = source->ObjectListCount();
  KxIdToIdMap map;
  ASSERT_EQ(source->Import(source, map), Kx::Success);
  EXPECT_EQ(source->ObjectListCount(), 2 * before);
  ReferenceTarget* copy = nullptr;
  ASSERT_EQ(map.Map(curve->ObjectId(), copy), Kx::Success);
  EXPECT_NE(copy, curve->ObjectId());
  EXPECT_TRUE(SamePoints(Samples(KxCurve::Cast(dynamic_cast<KxObject*>(copy)), 0), Samples(curve, 0)));
  EXPECT_EQ(OwnershipFaults(source), std::vector<std::string>{});
}

TEST_F(KxImportTest, PlacedAndMirroredCopiesMoveOnceWithTheirInputs) {
  // Copies placed by a transform of their own (keyed at 10) and mirror images across a placed plane,
  // of a curve and of a surface.
  const SetXFormPacket turn =
      wholemodel::Assign(KxTransform::GeMat(RotateZMatrix(0.5f) * TransMatrix(Point3(2, 1, 0))));
  auto* moved = new KxWholeTransformCurve(source, curve, turn);
  moved->SetName(L"Moved");
  auto* movedSurface = new KxTransformSurface(source, surface, turn);
  movedSurface->SetName(L"MovedSurface");
  SetAnimateMode(true);
  const SetXFormPacket later =
      wholemodel::Assign(KxTransform::GeMat(RotateXMatrix(0.3f) * TransMatrix(Point3(-1, 0, 2))));
  moved->SetTransform(10, later);
  movedSurface->SetTransform(10, later);
  SetAnimateMode(false);
  const SetXFormPacket plane =
      wholemodel::Assign(KxTransform::GeMat(RotateYMatrix(0.4f) * TransMatrix(Point3(1, 0, 0.5))));
  auto* mirrored = new KxWholeMirrorCurve(source, curve, plane, KxMirrorX, 0.5);
  mirrored->SetName(L"Mirrored");
  auto* mirroredSurface = new KxMirrorSurface(source, surface, plane, KxMirrorZ, 0.25);
  mirroredSurface->SetName(L"MirroredSurface");

  auto grid = [](KxSurface* s, int t) {
    std::vector<TqGePoint3d> out;
    Interval valid = InfiniteTimeInterval;
    ZqSurface* g = s != nullptr ? s->GetSurface(t, valid) : nullptr;
    if (g == nullptr) return out;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    g->ParameterRange(u0, u1, v0, v1);
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; j <= 3; ++j) {
        TqGePoint3d p;
        g->Evaluate(u0 + (u1 - u0) * i / 3, v0 + (v1 - v0) * j / 3, p);
        out.push_back(p);
      }
    return out;
  };
  TqGeMatrix3d mirrorY;
  mirrorY(1, 1) = -1;
  struct Case {
    const char* name;
    TqGeMatrix3d from, to;
  };
  const Case cases[] = {
      {"turned and moved", KxTransform::GeMat(RotateZMatrix(0.4f) * TransMatrix(Point3(1, -2, 0.5))),
       KxTransform::GeMat(RotateXMatrix(-0.7f) * TransMatrix(Point3(3, 1, -1)))},
      {"mirrored", TqGeMatrix3d(), mirrorY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every position of the source lands at to^-1 * from * p: the same place in the world.
    const TqGeMatrix3d change = c.to.inverse() * c.from;
    KxModel* into = Keep(new KxModel());
    KxIdToIdMap map;
    ASSERT_EQ(into->Import(source, c.from, c.to, 1, map), Kx::Success);
    constexpr double kFloat = 1e-4;  // placements are kept in single precision
    // At the keys: between them the controller interpolates the re-expressed keys, which need not be
    // the re-expressed interpolation of the old ones when the frames turn.
    for (int t : {10, 0}) {
      SCOPED_TRACE(t);
      for (const wchar_t* name : {L"Arch", L"Moved", L"Mirrored"}) {
        std::vector<TqGePoint3d> expected = Samples(KxCurve::Cast(wholemodel::Named(source, name)), t);
        for (TqGePoint3d& p : expected) p.transformBy(change);
        EXPECT_TRUE(SamePoints(Samples(KxCurve::Cast(wholemodel::Named(into, name)), t), expected, kFloat))
            << wholemodel::Narrow(name);
      }
      for (const wchar_t* name : {L"Surface", L"Offset", L"MovedSurface", L"MirroredSurface"}) {
        std::vector<TqGePoint3d> expected = grid(SurfaceNamed(source, name), t);
        for (TqGePoint3d& p : expected) p.transformBy(change);
        EXPECT_TRUE(SamePoints(grid(SurfaceNamed(into, name), t), expected, kFloat)) << wholemodel::Narrow(name);
      }
    }
  }
}

// --- Surfaces and the master control -----------------------------------------------------------------

TEST_F(KxImportTest, DependentCopyOfATrimmedSurfaceKeepsItsBaseAsItsHiddenInput) {
  auto* cut = new trimtest::UVTrimCurve(source, surface, trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0);
  ASSERT_EQ(cut->TrimSurface(Kx::TrimKeep), Kx::Success);
  auto* trimmed = dynamic_cast<KxTrimmedSurface*>(cut->TrimmedSurface());
  ASSERT_NE(trimmed, nullptr);
  ReferenceTarget* trimmedId = trimmed->ObjectId();
  KxIdToIdMap map;
  KxObjectIdSet set;
  set.Add(trimmedId);
  KxModel* into = Keep(new KxModel());
  ASSERT_EQ(source->MakeDependentCopy(set, map, into), Kx::Success);
  ReferenceTarget* trimmedCopy = nullptr;
  ReferenceTarget* baseCopy = nullptr;
  map.Map(trimmedId, trimmedCopy);
  map.Map(surface->ObjectId(), baseCopy);
  ASSERT_NE(dynamic_cast<KxTrimmedSurface*>(trimmedCopy), nullptr);
  ASSERT_NE(KxSurface::Cast(dynamic_cast<KxObject*>(baseCopy)), nullptr);
  EXPECT_EQ(dynamic_cast<KxTrimmedSurface*>(trimmedCopy)->WholeSurface(),
            KxSurface::Cast(dynamic_cast<KxObject*>(baseCopy)));
  EXPECT_EQ(dynamic_cast<KxTrimmedSurface*>(trimmedCopy)->HasBeenTrimmed(), 0);
  EXPECT_EQ(KxSurface::Cast(dynamic_cast<KxObject*>(baseCopy))->HasBeenTrimmed(), 1);

  // A base copied on its own is top level.
  KxIdToIdMap alone;
  KxObjectIdSet baseOnly;
  baseOnly.Add(surface->ObjectId());
  ASSERT_EQ(source->MakeDependentCopy(baseOnly, alone, into), Kx::Success);
  ReferenceTarget* loneBase = nullptr;
  alone.Map(surface->ObjectId(), loneBase);
  EXPECT_EQ(KxSurface::Cast(dynamic_cast<KxObject*>(loneBase))->HasBeenTrimmed(), 0);
}

TEST_F(KxModelCopyTest, ACopiedMasterControlDrivesTheCopiedVerticesWithItsOwnController) {
  auto* a = new KxNonDependentCV(model, ZqControlVertex(1, 0, 0, 1));
  auto* b = new KxNonDependentCV(model, ZqControlVertex(2, 0, 0, 1));
  SetAnimateMode(true);
  a->SetCV(10, ZqControlVertex(1, 5, 0, 1));
  b->SetCV(10, ZqControlVertex(2, 5, 0, 1));
  SetAnimateMode(false);
  KxIdToIdMap map;
  KxModel* copy = Keep(model->DeepCopy(map));
  KxMasterControl* source = model->MasterControl();
  auto* control = static_cast<KxMasterControl*>(KxObject::Cast(source->Copy()));
  ASSERT_NE(control, nullptr);
  control->SetModel(copy);
  copy->ReplaceReference(0, control, TRUE);  // the copy's control is this one now
  ASSERT_EQ(control->RemapReferences(map, 1), 1);
  ASSERT_NE(control->MasterController(), nullptr);
  EXPECT_NE(control->MasterController(), source->MasterController());
  ASSERT_EQ(control->ControlledCVs().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* cv = dynamic_cast<KxCV*>(control->ControlledCVs().GetIdByIndex(i));
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->Model(), copy);
    EXPECT_EQ(control->MasterController()->SubControllerAt(i), cv->PointController());
    EXPECT_NE(cv->PointController(), a->PointController());
    EXPECT_NE(cv->PointController(), b->PointController());
  }
}

// The length of the master's sub-controller list: one place a served vertex, no more.
int SubControllerCount(KxModel* m) {
  auto* master = dynamic_cast<MasterPointControl*>(m->MasterControl()->MasterController());
  return master != nullptr ? master->SubControllerCount() : -1;
}

// Each served vertex's sub-controller is its own point controller, in a list as long as the served
// set: in a copy that made room for the source's vertices and then served more than that, in a load
// of that copy, and in copies into a model that serves vertices already.
TEST_F(KxModelCopyTest, ServedVerticesKeepTheirControllersPastTheCopysRoomAndThroughALoad) {
  auto serves = [](KxModel* m, int count) {
    KxMasterControl* control = m->MasterControl();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->ControlledCVs().Count(), count);
    ASSERT_NE(control->MasterController(), nullptr);
    EXPECT_EQ(SubControllerCount(m), count);
    int animated = 0;
    for (int i = 0; i < count; ++i) {
      auto* cv = dynamic_cast<KxCV*>(control->ControlledCVs().GetIdByIndex(i));
      ASSERT_NE(cv, nullptr) << i;
      EXPECT_EQ(cv->Model(), m);
      EXPECT_EQ(control->MasterController()->SubControllerAt(i), cv->PointController()) << i;
      animated += cv->PointController() != nullptr;
    }
    EXPECT_GT(animated, 0);
  };
  // count free vertices in m, every step-th from the first animated (a point controller each).
  auto addVertices = [](KxModel* m, int count, int step, double y) {
    std::vector<KxNonDependentCV*> made;
    for (int i = 0; i < count; ++i) made.push_back(new KxNonDependentCV(m, ZqControlVertex(i, y, 0, 1)));
    SetAnimateMode(true);
    for (int i = 0; i < count; i += step) made[static_cast<size_t>(i)]->SetCV(10, ZqControlVertex(i, y + 5, 0, 1));
    SetAnimateMode(false);
  };
  addVertices(model, 5, 2, 0);
  KxIdToIdMap map;
  KxModel* copy = Keep(model->DeepCopy(map));
  ASSERT_NE(copy, nullptr);
  serves(copy, 5);
  addVertices(copy, 7, 3, 1);
  serves(copy, 12);
  serves(model, 5);

  KxModel* loaded = Reloaded(copy);
  ASSERT_NE(loaded, nullptr);
  serves(loaded, 12);

  // Copies ending in a vertex without a controller, into a model that serves vertices already: a
  // whole copy, an import undone and redone, a dependent copy.
  addVertices(copy, 2, 5, 3);
  serves(copy, 14);
  KxIdToIdMap again;
  serves(Keep(copy->DeepCopy(again)), 14);
  KxModel* into = Keep(new KxModel());
  addVertices(into, 3, 2, 2);
  serves(into, 3);
  KxIdToIdMap imported;
  theHold.Begin();
  ASSERT_EQ(into->Import(copy, imported), Kx::Success);
  theHold.Accept(L"import");
  serves(into, 17);
  ASSERT_TRUE(theHold.Restore());
  serves(into, 3);
  theHold.Redo();
  serves(into, 17);
  KxObjectIdSet last;
  for (int i = 10; i < 14; ++i) last.Add(copy->MasterControl()->ControlledCVs().GetIdByIndex(i));
  KxIdToIdMap dependent;
  ASSERT_EQ(copy->MakeDependentCopy(last, dependent, into), Kx::Success);
  serves(into, 21);
}

}  // namespace
