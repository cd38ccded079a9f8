// Light control vertices: living in the owner's frame, the owner of one that only its own owner can
// take away, keyed edits, unit rescaling, and save and load of the owner.
#include <gtest/gtest.h>

#include "CVTestSupport.h"

namespace {

using cvtest::NearCV;
using cvtest::TestOwner;
using cvtest::Translation;

class KxNonDependentCVLiteTest : public cvtest::CVFixture {
 protected:
  TestOwner* NewOwner(const wchar_t* name) {
    return new TestOwner(m_model, name, Kx::KxWholeCVCurveType, 1, 1);
  }
};

TEST_F(KxNonDependentCVLiteTest, FollowsItsOwnersPlacement) {
  TestOwner* owner = NewOwner(L"Curve1");
  owner->SetPlacement(Translation(10, 0, 0));
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(11, 0, 0, 1));
  owner->Grid().Set(0, 0, lite->ObjectId());
  EXPECT_EQ(lite->StoredCV().x, 1.0);
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(11, 0, 0, 1)));
  owner->SetPlacement(Translation(20, 0, 0));
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(21, 0, 0, 1)));
  EXPECT_EQ(lite->CVName(), WStr(L"Curve1(1)"));
  // Re-parenting leaves the position in the owner's frame.
  lite->RebaseParentFrame(Translation(1, 0, 0), Translation(2, 0, 0));
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(21, 0, 0, 1)));
}

// One owner at most, and it answers for every owner index: a caller that asks for owner i of a light
// vertex is given its owner, not null.
TEST_F(KxNonDependentCVLiteTest, AnswersItsOneOwnerForEveryIndex) {
  TestOwner* owner = new TestOwner(m_model, L"Curve1", Kx::KxWholeCVCurveType, 3, 1);
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(1, 0, 0, 1));
  lite->AddOwner(owner->ObjectId());
  owner->Grid().Set(2, 0, lite->ObjectId());
  ASSERT_EQ(lite->OwnerCount(), 1);
  for (int i : {0, 1, 2, 7, -1}) {
    EXPECT_EQ(lite->OwnerId(i), owner->ObjectId()) << i;
    int u = 9, v = 9;
    ASSERT_EQ(lite->GetPosition(i, u, v), Kx::Success) << i;
    EXPECT_EQ(u, 2) << i;
    EXPECT_EQ(v, -1) << i;
  }
  auto* loose = new KxNonDependentCVLite(m_model, ZqControlVertex(0, 0, 0, 1));
  for (int i : {0, 1, -1}) EXPECT_EQ(loose->OwnerId(i), nullptr) << i;
  int u = 9, v = 9;
  EXPECT_EQ(loose->GetPosition(0, u, v), Kx::Failure);
}

TEST_F(KxNonDependentCVLiteTest, KeepsItsFirstOwnerUntilThatOwnerLetsGo) {
  TestOwner* a = NewOwner(L"A");
  TestOwner* b = NewOwner(L"B");
  a->SetPlacement(Translation(0, 5, 0));
  auto* lite = new KxNonDependentCVLite(m_model, ZqControlVertex(1, 2, 3, 0.0001));
  EXPECT_EQ(lite->OwnerCount(), 0);
  EXPECT_EQ(lite->CVName(), WStr(L"Unowned CV"));
  EXPECT_EQ(lite->StoredCV().w, kKxMinCVWeight);
  lite->AddOwner(a->ObjectId());
  lite->AddOwner(b->ObjectId());
  EXPECT_EQ(lite->OwnerId(0), a->ObjectId());
  EXPECT_EQ(lite->OwnerId(1), a->ObjectId());
  EXPECT_EQ(lite->IsOwnedBy(b->ObjectId()), 0);

  // Another object's id does not detach the vertex, so it does not jump out of a's frame.
  lite->RemoveOwner(b->ObjectId());
  EXPECT_EQ(lite->OwnerId(0), a->ObjectId());
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(1, 7, 3, kKxMinCVWeight)));
  // Nor does a deletion that b asks for.
  EXPECT_EQ(m_model->DeleteObject(0, lite, b, 1), Kx::Success);
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().Contains(lite->ObjectId()), 1);

  lite->RemoveOwner(a->ObjectId());
  EXPECT_EQ(lite->OwnerCount(), 0);
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(1, 2, 3, kKxMinCVWeight)));
}

TEST_F(KxNonDependentCVLiteTest, KeyedEditsAndRescaleInTheOwnersFrame) {
  TestOwner* owner = NewOwner(L"Curve1");
  owner->SetPlacement(Translation(10, 0, 0));
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(10, 0, 0, 1));
  SetAnimateMode(true);
  lite->SetCV(20, ZqControlVertex(14, 2, 0, 1));
  SetAnimateMode(false);
  ASSERT_NE(lite->PointController(), nullptr);
  const int index = m_model->MasterControl()->ControlledCVs().Lookup(lite->ObjectId());
  EXPECT_EQ(Master(m_model)->SubControllerAt(index), lite->PointController());
  EXPECT_TRUE(NearCV(At(lite, 10), ZqControlVertex(12, 1, 0, 1)));
  EXPECT_EQ(lite->IsWeightKeyAtTime(20), 0);

  lite->RescaleWorldUnits(2);
  // Local (4, 2, 0) at 20 becomes (8, 4, 0); the owner's placement is its own to rescale.
  EXPECT_TRUE(NearCV(At(lite, 20), ZqControlVertex(18, 4, 0, 1)));
  ASSERT_EQ(lite->RemoveAnimation(20), Kx::Success);
  EXPECT_EQ(lite->PointController(), nullptr);
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(18, 4, 0, 1)));
}

TEST_F(KxNonDependentCVLiteTest, UndoOfOwnerRemovalPutsTheOwnerBack) {
  TestOwner* owner = NewOwner(L"Curve1");
  owner->SetPlacement(Translation(0, 0, 3));
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(0, 0, 3, 1));
  Undoable([&] { lite->RemoveOwner(owner->ObjectId()); });
  EXPECT_EQ(lite->OwnerCount(), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(lite->OwnerId(0), owner->ObjectId());
  EXPECT_TRUE(NearCV(At(lite, 0), ZqControlVertex(0, 0, 3, 1)));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(lite->OwnerCount(), 0);
}

TEST_F(KxNonDependentCVLiteTest, SaveAndLoadRestoreTheOwner) {
  TestOwner* owner = NewOwner(L"Curve1");
  auto* lite = new KxNonDependentCVLite(m_model, owner, ZqControlVertex(1, 2, 3, 0.5));
  owner->Grid().Set(0, 0, lite->ObjectId());
  SetAnimateMode(true);
  lite->SetCV(10, ZqControlVertex(2, 2, 3, 0.5));
  SetAnimateMode(false);
  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  auto lites = ObjectsOf<KxNonDependentCVLite>(loaded);
  ASSERT_EQ(lites.size(), 1u);
  auto owners = ObjectsOf<TestOwner>(loaded);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(lites[0]->OwnerId(0), owners[0]->ObjectId());
  EXPECT_EQ(lites[0]->CVName(), WStr(L"Curve1(1)"));
  EXPECT_TRUE(NearCV(At(lites[0], 5), ZqControlVertex(1.5, 2, 3, 0.5)));
}

}  // namespace
