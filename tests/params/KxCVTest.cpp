// The control-vertex base: names from the first owner, grid positions, rows and columns with their
// failures, invalidation of every owner, the animation-view answers, the factory, the post-load
// conversion (owners that did not come back, the older chunk) and deleted vertices that owners still
// list.
#include <gtest/gtest.h>

#include "CVTestSupport.h"
#include "core/KxCommonChunks.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "params/KxTransform.h"

namespace {

using cvtest::NearCV;
using cvtest::TestOwner;

class KxCVTest : public cvtest::CVFixture {
 protected:
  KxNonDependentCV* NewCV(double x) { return new KxNonDependentCV(m_model, ZqControlVertex(x, 0, 0, 1)); }

  // A 3 x 2 surface grid of new vertices; (i, j) at m_grid[i + 3 * j].
  TestOwner* MakeSurface(const wchar_t* name) {
    auto* surface = new TestOwner(m_model, name, Kx::KxCVSurfaceType, 3, 2);
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 3; ++i) {
        KxNonDependentCV* cv = NewCV(i + 10 * j);
        surface->Grid().Set(i, j, cv->ObjectId());
        cv->AddOwner(surface->ObjectId());
        m_grid.push_back(cv);
      }
    }
    return surface;
  }

  // Saves cv with the model as id 0 and owners as ids 1, 2, ...; loads it into a new vertex of the
  // model with the owners that come back given by table (id 0 the model). The new vertex is
  // registered before the fix-ups and post-load callbacks run, as in a scene load.
  template <class CV>
  CV* Reloaded(CV* cv, const std::vector<ReferenceTarget*>& owners, std::vector<ReferenceTarget*> table,
               std::vector<uint8_t>* bytesOut = nullptr) {
    ChunkWriter w;
    w.SetReferenceId(m_model, 0);
    for (size_t i = 0; i < owners.size(); ++i) w.SetReferenceId(owners[i], static_cast<int>(i) + 1);
    EXPECT_EQ(cv->Save(&w), IOResultOk);
    std::vector<uint8_t> bytes = w.TakeBytes();
    if (bytesOut != nullptr) *bytesOut = bytes;
    return LoadedFrom<CV>(bytes, std::move(table), [](CV*) {});
  }

  template <class CV, class BeforeFixups>
  CV* LoadedFrom(const std::vector<uint8_t>& bytes, std::vector<ReferenceTarget*> table,
                 BeforeFixups before) {
    ChunkReader r(bytes);
    r.SetReferenceTable(std::move(table));
    auto* loaded = new CV();
    EXPECT_EQ(loaded->Load(&r), IOResultOk);
    m_model->AddObject(loaded, loaded->Type());
    m_loadedPid = loaded->PersistentId();
    before(loaded);
    EXPECT_TRUE(r.RunPointerFixups());
    EXPECT_TRUE(r.RunPostLoadCallbacks());
    // Null when the conversion deleted it.
    return dynamic_cast<CV*>(m_model->GetObject(m_loadedPid));
  }

  std::vector<KxNonDependentCV*> m_grid;
  unsigned long m_loadedPid = 0;
};

TEST_F(KxCVTest, NamesFollowTheFirstOwnerAndTheGridPlace) {
  KxNonDependentCV* loose = NewCV(0);
  std::vector<KxCV*> curveCVs = {NewCV(0), NewCV(1), NewCV(2)};
  MakeCurve(L"Curve1", curveCVs);
  TestOwner* surface = MakeSurface(L"Surf");
  KxNonDependentCV* stray = NewCV(9);
  stray->AddOwner(surface->ObjectId());
  auto* other = new TestOwner(m_model, L"Other", Kx::KxGeometryType, 1, 1);
  KxNonDependentCV* foreign = NewCV(8);
  foreign->AddOwner(other->ObjectId());

  struct Case {
    KxCV* cv;
    const wchar_t* name;
  };
  const Case cases[] = {
      {loose, L"Unowned CV"},     {curveCVs[2], L"Curve1(3)"}, {m_grid[1 + 3 * 1], L"Surf(2, 2)"},
      {m_grid[2], L"Surf(3, 1)"}, {stray, L"Unowned CV"},      {foreign, L"Unowned CV"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cv->CVName().str(), std::wstring(c.name));

  // Names do not share one buffer.
  const wchar_t* first = curveCVs[0]->Name();
  curveCVs[1]->Name();
  EXPECT_EQ(std::wstring(first), L"Curve1(1)");
}

TEST_F(KxCVTest, PositionsRowsAndColumnsInTheOwnersGrids) {
  std::vector<KxCV*> curveCVs = {NewCV(0), NewCV(1), NewCV(2)};
  TestOwner* curve = MakeCurve(L"Curve1", curveCVs);
  TestOwner* surface = MakeSurface(L"Surf");
  // The surface's vertex (1, 0) takes the curve's second place.
  KxNonDependentCV* shared = m_grid[1];
  shared->AddOwner(curve->ObjectId());
  curve->Grid().Set(1, 0, shared->ObjectId());

  int u = 7, v = 7;
  ASSERT_EQ(shared->GetPosition(0, u, v), Kx::Success);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(shared->GetPosition(1, u, v), Kx::Success);
  EXPECT_EQ(u, 1);
  EXPECT_EQ(v, -1);

  KxObjectIdSet row;
  ASSERT_EQ(shared->GetCVRow(row), Kx::Success);
  ASSERT_EQ(row.Count(), 2);
  EXPECT_EQ(row.GetIdByIndex(0), shared->ObjectId());
  EXPECT_EQ(row.GetIdByIndex(1), m_grid[1 + 3]->ObjectId());
  KxObjectIdSet column;
  ASSERT_EQ(shared->GetCVColumn(column), Kx::Success);
  ASSERT_EQ(column.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(column.GetIdByIndex(i), m_grid[i]->ObjectId());

  // The vertex the curve dropped from its grid (it still lists the curve) is told apart from one whose
  // owner is of another kind: success with (-1, -1). Its row and column, which do not exist, fail.
  KxCV* dropped = curveCVs[1];
  KxObjectIdSet out;
  u = 7;
  v = 7;
  EXPECT_EQ(dropped->GetPosition(0, u, v), Kx::Success);
  EXPECT_EQ(u, -1);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(dropped->GetCVRow(out), Kx::Failure);
  EXPECT_EQ(dropped->GetCVColumn(out), Kx::Success);  // a curve adds no column
  EXPECT_EQ(out.Count(), 0);
  KxNonDependentCV* stray = NewCV(9);
  stray->AddOwner(surface->ObjectId());
  u = 7;
  v = 7;
  EXPECT_EQ(stray->GetPosition(0, u, v), Kx::Success);
  EXPECT_EQ(u, -1);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(stray->GetCVRow(out), Kx::Failure);
  EXPECT_EQ(stray->GetCVColumn(out), Kx::Failure);
  EXPECT_EQ(out.Count(), 0);
  EXPECT_EQ(dropped->CVName(), WStr(L"Unowned CV"));

  // Owner indices out of range.
  for (int i : {-1, 2, 100}) EXPECT_EQ(shared->GetPosition(i, u, v), Kx::Failure) << i;
  EXPECT_EQ(shared->OwnerId(-1), nullptr);
  EXPECT_EQ(shared->OwnerId(2), nullptr);
  // An owner of another kind.
  auto* other = new TestOwner(m_model, L"Other", Kx::KxGeometryType, 1, 1);
  KxNonDependentCV* foreign = NewCV(5);
  foreign->AddOwner(other->ObjectId());
  EXPECT_EQ(foreign->GetPosition(0, u, v), Kx::Failure);
  EXPECT_EQ(foreign->GetCVRow(out), Kx::Failure);
  EXPECT_EQ(foreign->GetCVColumn(out), Kx::Failure);
  // No owners: nothing to add, success.
  KxNonDependentCV* loose = NewCV(6);
  EXPECT_EQ(loose->GetCVRow(out), Kx::Success);
  EXPECT_EQ(loose->GetCVColumn(out), Kx::Success);
}

TEST_F(KxCVTest, GeometryChangesReachEveryOwnerAndFusingOnlyTheDisplay) {
  KxNonDependentCV* cv = NewCV(0);
  TestOwner* a = MakeCurve(L"A", {cv});
  TestOwner* b = MakeCurve(L"B", {cv});
  a->Rebuilt();
  b->Rebuilt();
  const int a0 = a->Invalidations();
  const int b0 = b->Invalidations();
  cv->SetFused(1);
  EXPECT_EQ(a->Invalidations(), a0);
  EXPECT_EQ(b->Invalidations(), b0);
  cv->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(cvtest::Translation(1, 0, 0))));
  EXPECT_GT(a->Invalidations(), a0);
  EXPECT_GT(b->Invalidations(), b0);
}

TEST_F(KxCVTest, AnimationViewAnswersAndTheFactory) {
  KxNonDependentCV* cv = NewCV(0);
  EXPECT_EQ(cv->ShowAsSubAnim(), FALSE);
  EXPECT_EQ(cv->ShowInAnimGraph(), FALSE);
  cv->CreateControllers();
  EXPECT_EQ(cv->ShowAsSubAnim(), TRUE);
  EXPECT_EQ(cv->ControllerSubAnimName(0), WStr(L"Point"));
  EXPECT_EQ(cv->ControllerSubAnimName(1), WStr(L"Weight"));
  EXPECT_EQ(cv->ControllerSubAnimName(2), WStr(L" "));
  EXPECT_EQ(cv->AutoCreated(), 1);
  EXPECT_EQ(cv->MakeNonDependent(0), cv->ObjectId());
  EXPECT_EQ(cv->Dimension(), 3);
  EXPECT_EQ(cv->ClassID(), HostClassId(0x91919191u, 0x1DEB05C2u + 111u));

  KxRuntimeTypeable* free = Kx::Factory(Kx::KxNonDependentCVType);
  KxRuntimeTypeable* lite = Kx::Factory(Kx::KxNonDependentCVLiteType);
  ASSERT_NE(KxNonDependentCV::Cast(free), nullptr);
  ASSERT_NE(KxNonDependentCVLite::Cast(lite), nullptr);
  EXPECT_EQ(lite->IsKindOf(Kx::KxCVType), 1);
  EXPECT_EQ(Kx::Factory(Kx::Kx2dCVType), nullptr);
  Held(KxNonDependentCV::Cast(free));
  Held(KxNonDependentCVLite::Cast(lite));
}

TEST_F(KxCVTest, AVertexDeletedWhileAnOwnerListsItIsNeverReached) {
  std::vector<KxCV*> cvs = {NewCV(0), NewCV(1), NewCV(2)};
  TestOwner* curve = MakeCurve(L"Curve1", cvs);
  cvs[0]->CreateControllers();
  cvs[2]->CreateControllers();
  // An owner that cannot lose a vertex keeps it from the model's deletion.
  EXPECT_EQ(m_model->DeleteObject(cvs[1], nullptr), Kx::Failure);
  EXPECT_GE(m_model->ObjectListPosition(cvs[1]->ObjectId()), 0);
  EXPECT_EQ(cvs[1]->OwnerId(0), curve->ObjectId());
  // Let go by the owner's ownership alone, the vertex goes while the curve's grid still holds the id
  // (an owner whose grid and owner sets disagree): nothing in the library follows the id.
  ASSERT_EQ(m_model->DeleteObject(cvs[1], curve), Kx::Success);
  KxMasterControl* control = m_model->MasterControl();
  for (int i = 0; i < 4; ++i) {
    control->SubAnimAt(i);
    control->SubAnimName(i);
  }
  control->RebuildSubControllers();
  EXPECT_EQ(control->ControlledCVs().Count(), 2);
  EXPECT_EQ(Master(m_model)->SubControllerAt(1), cvs[2]->PointController());
  KxObjectIdSet row;
  EXPECT_EQ(cvs[2]->GetCVRow(row), Kx::Success);
  EXPECT_EQ(cvs[2]->CVName(), WStr(L"Curve1(3)"));
  cvs[0]->SetCV(0, ZqControlVertex(5, 5, 5, 1));
  EXPECT_GT(curve->Invalidations(), 0);
}

TEST_F(KxCVTest, OwnersThatDidNotComeBackAreDroppedAndAVertexWithoutAnyIsDeleted) {
  KxNonDependentCV* cv = NewCV(3);
  TestOwner* a = MakeCurve(L"A", {cv});
  TestOwner* b = MakeCurve(L"B", {cv});
  cv->SetFused(1);
  const std::vector<ReferenceTarget*> owners = {a, b};

  KxNonDependentCV* kept = Reloaded(cv, owners, {m_model, a, nullptr});
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->OwnerCount(), 1);
  EXPECT_EQ(kept->OwnerId(0), a->ObjectId());
  EXPECT_EQ(kept->IsFused(), 1);
  EXPECT_TRUE(NearCV(At(kept, 0), ZqControlVertex(3, 0, 0, 1)));

  KxNonDependentCV* gone = Reloaded(cv, owners, {m_model, nullptr, nullptr});
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().Count(), 2);

  // A vertex saved without owners is the client's own: it stays.
  KxNonDependentCV* loose = NewCV(4);
  EXPECT_NE(Reloaded(loose, {}, {m_model}), nullptr);
}

TEST_F(KxCVTest, OlderFilesWorkOutTheFusedFlagFromTheOwners) {
  auto* curve = new TestOwner(m_model, L"C", Kx::KxWholeCVCurveType, 2, 1);
  for (int uses : {1, 2}) {
    ChunkWriter w;
    w.SetReferenceId(m_model, 0);
    w.SetReferenceId(curve, 1);
    w.StartChunk(kKxObjectChunk);
    for (int32_t v : {1, 1, 1, 0, 50}) w.WriteInt32(v);
    w.FinishChunk();
    w.StartChunk(kKxBranchChunk);
    w.FinishChunk();
    w.StartChunk(kKxCVOlderChunk);
    w.FinishChunk();
    w.StartChunk(kKxFreeCVChunk);
    w.StartChunk(kKxFreeCVValueChunk);
    for (double d : {1.0, 2.0, 3.0, 1.0}) w.WriteDouble(d);
    w.FinishChunk();
    KxObjectIdSet owners;
    owners.Add(curve);
    owners.Save(&w);
    w.FinishChunk();
    const std::vector<uint8_t> bytes = w.TakeBytes();
    auto* loaded = LoadedFrom<KxNonDependentCV>(bytes, {m_model, curve}, [&](KxNonDependentCV* cv) {
      curve->Grid().Clear();
      for (int k = 0; k < uses; ++k) curve->Grid().Set(k, 0, cv->ObjectId());
    });
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->IsFused(), uses > 1 ? 1 : 0) << uses;
    EXPECT_EQ(loaded->StoredCV(), ZqControlVertex(1, 2, 3, 1));
  }
}

TEST_F(KxCVTest, LightVertexWhoseOwnerDidNotComeBackIsDeleted) {
  TestOwner* owner = MakeCurve(L"A", {});
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(1, 2, 3, 1));
  KxNonDependentCVLite* back = Reloaded(lite, {owner}, {m_model, owner});
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OwnerId(0), owner->ObjectId());
  EXPECT_EQ(Reloaded(lite, {owner}, {m_model, nullptr}), nullptr);
  auto* unowned = new KxNonDependentCVLite(m_model, ZqControlVertex(1, 2, 3, 1));
  EXPECT_NE(Reloaded(unowned, {}, {m_model}), nullptr);
}

}  // namespace
