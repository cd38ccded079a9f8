// Point offset points: the offset modes, chains (an edit of the root of a long chain reaching its tail,
// chains thousands deep evaluated, saved, loaded and deleted on a small stack), animated offsets,
// inputs that would close a loop, selectors out of range, the input's deletion with undo, transform
// sets and saved data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PointTestSupport.h"
#include "core/KxObjectIdSet.h"
#include "host/SceneFile.h"
#include "params/KxPointOffsetPoint.h"
#include "support/BoundedStack.h"

namespace {

using pointtest::NearPoint;

// Exercises points defined as another point plus three offsets, all starting from m_input at (1,
// 2, 3). Offset builds one on a given input, so passing the previous result as the next input
// makes a chain, and expected positions are the root's coordinates plus the sum of the offsets.
// Tests then edit, reroute, delete, save or undo some part of the chain and evaluate a point
// further down. Undoable wraps an edit so that theHold can restore and redo it.
class KxPointOffsetPointTest : public pointtest::PointFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the input point is created in its model.
    PointFixture::SetUp();
    m_input = new KxNonDependentPoint(m_model, TqGePoint3d(1, 2, 3));
  }
  // The offsets are set at time 0 and outside animate mode, so they start as constants.
  KxPointOffsetPoint* Offset(KxPoint* input, KxParameterPointType type, double x, double y, double z) {
    auto* p = new KxPointOffsetPoint(m_model, input, type);
    p->SetOffset(0, KxPointOffsetX, x);
    p->SetOffset(0, KxPointOffsetY, y);
    p->SetOffset(0, KxPointOffsetZ, z);
    return p;
  }

  KxNonDependentPoint* m_input = nullptr;
};

TEST_F(KxPointOffsetPointTest, OnlyTheXYZModeAddsTheOffsets) {
  struct Case {
    int mode;
    TqGePoint3d expected;
  };
  // Mode 0 is none of the three named modes and must behave like normal and tangent here, leaving
  // the input's position as it is.
  const Case cases[] = {
      {KxOffsetXYZ, {11, 22, 33}}, {KxOffsetNormal, {1, 2, 3}}, {KxOffsetTangent, {1, 2, 3}}, {0, {1, 2, 3}}};
  for (const Case& c : cases) {
    KxPointOffsetPoint* p = Offset(m_input, static_cast<KxParameterPointType>(c.mode), 10, 20, 30);
    EXPECT_TRUE(NearPoint(At(p, 0), c.expected)) << "mode " << c.mode;
    // The offset is still stored in the modes that do not add it, which is why the switch to
    // KxOffsetXYZ below moves the point at once to (11, 22, 33).
    EXPECT_EQ(p->GetOffset(0, KxPointOffsetZ), 30.0);
  }
  KxPointOffsetPoint* p = Offset(m_input, static_cast<KxParameterPointType>(0), 10, 20, 30);
  p->SetType(KxOffsetXYZ);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(11, 22, 33)));
}

TEST_F(KxPointOffsetPointTest, ChainsAddUpAndFollowTheirInput) {
  KxPointOffsetPoint* first = Offset(m_input, KxOffsetXYZ, 1, 0, 0);
  KxPointOffsetPoint* second = Offset(first, KxOffsetXYZ, 0, 0, -3);
  // x is 1 + 1, y stays 2 and z is 3 - 3. After the root moves to the origin, the same offsets
  // give (1, 0, -3).
  EXPECT_TRUE(NearPoint(At(second, 0), TqGePoint3d(2, 2, 0)));
  m_input->SetPoint(0, TqGePoint3d(0, 0, 0));
  EXPECT_TRUE(NearPoint(At(second, 0), TqGePoint3d(1, 0, -3)));
  // An input that cannot be built makes the point null.
  second->SetInputPoint(new pointtest::TestPoint(m_model, -1.0));
  EXPECT_EQ(At(second, 0), nullptr);
  second->SetInputPoint(nullptr);
  EXPECT_EQ(At(second, 0), nullptr);
}

TEST_F(KxPointOffsetPointTest, AnEditOfTheRootReachesEveryLevelOfALongChain) {
  // Deeper than any nesting limit of messages would let through.
  constexpr int kLevels = 2000;
  std::vector<KxPoint*> chain{m_input};
  for (int i = 0; i < kLevels; ++i) chain.push_back(Offset(chain.back(), KxOffsetXYZ, 1, 0, 0));
  // Evaluating the tail before the edit matters: the levels have already been built once, so the
  // edit has to make them build again. The index in chain equals the level, and each level adds 1
  // to x, giving 2001 at the tail.
  ASSERT_TRUE(NearPoint(At(chain.back(), 0), TqGePoint3d(1 + kLevels, 2, 3)));
  Undoable([&] { m_input->SetPoint(0, TqGePoint3d(5, 0, 0)); });
  // The first, middle and last levels are read, so a change that stops partway down shows where it
  // was lost. Level 1000, for example, must be at x = 1005.
  for (int level : {1, kLevels / 2, kLevels - 1, kLevels}) {
    SCOPED_TRACE(level);
    EXPECT_TRUE(NearPoint(At(chain[static_cast<size_t>(level)], 0), TqGePoint3d(5 + level, 0, 0)));
  }
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(NearPoint(At(chain.back(), 0), TqGePoint3d(1 + kLevels, 2, 3)));
}

TEST_F(KxPointOffsetPointTest, DeepChainsEvaluateSaveLoadAndDeleteOnASmallStack) {
  // A recursion per level would need far more than this stack at this depth, in every build.
  constexpr int kLevels = 5000;
  // 262144 bytes over 5000 levels leave about 52 bytes for each, too little for a call frame per
  // level with its locals.
  constexpr size_t kStack = 1u << 18;
  KxPoint* tail = m_input;
  for (int i = 0; i < kLevels; ++i) tail = Offset(tail, KxOffsetXYZ, 1, 0, 0);
  const TqGePoint3d expected(1 + kLevels, 2, 3);
  ASSERT_TRUE(boundedstack::RunOnStack(kStack, [&] {
    EXPECT_TRUE(NearPoint(At(tail, 0), expected));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneFile::Save(m_model, bytes, {}, &error)) << error;
    ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
    ASSERT_NE(loaded, nullptr) << error;
    // The holder keeps the loaded model alive until the Release below, which runs inside this
    // lambda so that the deep chain is also deleted on the small stack.
    const int slot = m_holder->Add(loaded);
    auto* model = dynamic_cast<KxModel*>(loaded);
    ASSERT_NE(model, nullptr);
    KxPoint* loadedTail = nullptr;
    // Searching from the end finds the last offset point in the list, taken as the tail. Entries
    // of other classes cast to null and are passed over.
    for (int i = model->ObjectListCount() - 1; i >= 0 && loadedTail == nullptr; --i)
      loadedTail = KxPointOffsetPoint::Cast(dynamic_cast<KxObject*>(model->ObjectListEntry(i)));
    ASSERT_NE(loadedTail, nullptr);
    EXPECT_TRUE(NearPoint(At(loadedTail, 0), expected));
    m_holder->Release(slot);

    // The first level becomes a free point where it was; the tail stays.
    Undoable([&] { m_model->DeleteObject(m_input, nullptr); });
    EXPECT_TRUE(NearPoint(At(tail, 0), expected));
    ASSERT_TRUE(theHold.Restore());
    Undoable([&] { m_input->SetPoint(0, TqGePoint3d(0, 0, 0)); });
    EXPECT_TRUE(NearPoint(At(tail, 0), TqGePoint3d(kLevels, 0, 0)));
    // Dropping the undo records here makes their clean-up run on the small stack too.
    theHold.Flush();
  }));
}

TEST_F(KxPointOffsetPointTest, AnimatedOffsetsReadBackAtAndBetweenKeys) {
  KxPointOffsetPoint* p = Offset(m_input, KxOffsetXYZ, 0, 0, 0);
  SetAnimateMode(true);
  p->SetOffset(10, KxPointOffsetX, 10);
  p->SetOffset(20, KxPointOffsetY, 4);
  SetAnimateMode(false);
  // Each offset is keyed at 0 (its old value) and at its own key.
  EXPECT_TRUE(NearPoint(At(p, 10), TqGePoint3d(11, 4, 3), 1e-6));
  EXPECT_TRUE(NearPoint(At(p, 5), TqGePoint3d(6, 3, 3), 1e-6));
  EXPECT_TRUE(NearPoint(At(p, 20), TqGePoint3d(11, 6, 3), 1e-6));
  EXPECT_TRUE(NearPoint(At(p, 15), TqGePoint3d(11, 5, 3), 1e-6));
  Interval valid = InfiniteTimeInterval;
  p->GetPoint(15, valid);
  // At 15 the Y offset is still changing, so the interval returned must not reach back to 10.
  EXPECT_FALSE(valid.InInterval(10));
}

TEST_F(KxPointOffsetPointTest, InputsThatWouldCloseALoopAreRefused) {
  KxPointOffsetPoint* a = Offset(m_input, KxOffsetXYZ, 1, 0, 0);
  KxPointOffsetPoint* b = Offset(a, KxOffsetXYZ, 1, 0, 0);
  KxPointOffsetPoint* c = Offset(b, KxOffsetXYZ, 1, 0, 0);
  EXPECT_EQ(a->SetInputPoint(a), Kx::Failure);
  // c depends on a through b, so the refusal has to look beyond the direct input. A refused call
  // leaves the old input in place, and c still reads 1 + 3 = 4 in x.
  EXPECT_EQ(a->SetInputPoint(c), Kx::Failure);
  EXPECT_EQ(a->InputPoint(), m_input);
  EXPECT_TRUE(NearPoint(At(c, 0), TqGePoint3d(4, 2, 3)));
  EXPECT_EQ(c->SetInputPoint(m_input), Kx::Success);
  EXPECT_TRUE(NearPoint(At(c, 0), TqGePoint3d(2, 2, 3)));
}

TEST_F(KxPointOffsetPointTest, SelectorsOutOfRangeSelectNothing) {
  KxPointOffsetPoint* p = Offset(m_input, KxOffsetXYZ, 1, 2, 3);
  // One past the Z selector; -1 below tries the other end. Setting through such a selector reports
  // success but changes nothing, so callers cannot detect it by the result.
  const auto bad = static_cast<KxPointOffsetPointOffsetParam>(3);
  EXPECT_EQ(p->SetOffset(0, bad, 5.0), Kx::Success);
  EXPECT_EQ(p->GetOffset(0, bad), 0.0);
  EXPECT_EQ(p->GetOffsetId(bad), nullptr);
  EXPECT_EQ(p->GetOffsetId(static_cast<KxPointOffsetPointOffsetParam>(-1)), nullptr);
  auto* y = KxReal::Cast(m_model->GetObject(p->GetOffsetId(KxPointOffsetY)));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(std::wstring(y->Name()), L"Y Offset");
  EXPECT_EQ(y->AutoCreated(), 1);
  EXPECT_EQ(y->WorldUnits(), 1);
}

TEST_F(KxPointOffsetPointTest, DeletingTheInputLeavesAFreePointAndUndoBringsItBack) {
  KxPointOffsetPoint* p = Offset(m_input, KxOffsetXYZ, 1, 1, 1);
  p->SetName(L"Offset");
  // The ids are taken before the deletion, because the free point that replaces p takes over its
  // persistent id and is found by it.
  const unsigned long pid = p->PersistentId();
  const unsigned long xPid = KxReal::Cast(m_model->GetObject(p->GetOffsetId(KxPointOffsetX)))->PersistentId();
  ASSERT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 3, 4)));
  Undoable([&] { m_model->DeleteObject(m_input, nullptr); });
  auto* free = KxNonDependentPoint::Cast(m_model->GetObject(pid));
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(NearPoint(At(free, 0), TqGePoint3d(2, 3, 4)));
  EXPECT_EQ(std::wstring(free->Name()), L"Offset");
  EXPECT_EQ(m_model->GetObject(xPid), nullptr);  // its offsets went with it

  ASSERT_TRUE(theHold.Restore());
  // Undo must bring back the original object itself, so that pointers to p stay good, along with
  // its offsets and its link to the input.
  EXPECT_EQ(m_model->GetObject(pid), p);
  EXPECT_NE(m_model->GetObject(xPid), nullptr);
  EXPECT_EQ(p->InputPoint(), m_input);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 3, 4)));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NE(KxNonDependentPoint::Cast(m_model->GetObject(pid)), nullptr);
}

TEST_F(KxPointOffsetPointTest, UndoOfModeAndInputChanges) {
  auto* other = new KxNonDependentPoint(m_model, TqGePoint3d(0, 0, 0));
  KxPointOffsetPoint* p = Offset(m_input, KxOffsetXYZ, 1, 0, 0);
  Undoable([&] { p->SetType(KxOffsetNormal); });
  Undoable([&] { p->SetInputPoint(other); });
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(0, 0, 0)));
  // The edits are separate undo steps, so they come back in reverse: first the input, then the
  // mode.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->InputPoint(), m_input);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->OffsetType(), KxOffsetXYZ);
  EXPECT_TRUE(NearPoint(At(p, 0), TqGePoint3d(2, 2, 3)));
}

TEST_F(KxPointOffsetPointTest, TransformSetHoldsTheInputAndItsOwnSet) {
  KxPointOffsetPoint* a = Offset(m_input, KxOffsetXYZ, 1, 0, 0);
  KxPointOffsetPoint* b = Offset(a, KxOffsetXYZ, 1, 0, 0);
  KxObjectIdSet set;
  EXPECT_EQ(b->IsTransformable(set), 1);
  EXPECT_EQ(b->ImplicitTransform(set), 1);
  ASSERT_EQ(b->AppendTransformAlsoIdSet(set), Kx::Success);
  // b contributes its input a, and a in turn contributes m_input. b itself is not in the set.
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.GetIdByIndex(0), a->ObjectId());
  EXPECT_EQ(set.GetIdByIndex(1), m_input->ObjectId());
}

TEST_F(KxPointOffsetPointTest, RoundTripKeepsModeOffsetsAndInput) {
  KxPointOffsetPoint* p = Offset(m_input, KxOffsetXYZ, 1, -2, 0.5);
  const unsigned long pid = p->PersistentId();
  std::string error;
  KxModel* loaded = SavedAndLoaded(&error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* back = KxPointOffsetPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OffsetType(), KxOffsetXYZ);
  ASSERT_NE(back->InputPoint(), nullptr);
  // The loaded input is a different object, so the two are matched by persistent id and not by
  // address.
  EXPECT_EQ(back->InputPoint()->PersistentId(), m_input->PersistentId());
  EXPECT_TRUE(NearPoint(At(back, 0), TqGePoint3d(2, 0, 3.5)));
}

}  // namespace
