// The transform surface: the input mapped point by point for a table of matrices, following the input
// and an animated transform, the placement protocol, undo of its transform, and its references.
#include <gtest/gtest.h>

#include "core/KxObjectIdSet.h"
#include "host/Hold.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxTransformSurface.h"
#include "ui/KxUITransformSurface.h"

namespace {

using namespace dependentsurfacetest;

// Adds nothing to the shared fixture beyond a suite name of its own. The tests compare the copy's
// kernel surface with the input's, or read its corner point, after changing the input, the
// transform or the time.
class KxTransformSurfaceTest : public DependentSurfaceFixture {};

// Fills a matrix row by row, with the movement in the last column: a first row of {1, 0, 0, 4}
// moves x by 4. Entries left out would keep the values of the default matrix, which is the
// identity.
TqGeMatrix3d Rows(std::initializer_list<std::initializer_list<double>> rows) {
  TqGeMatrix3d m;
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double x : row) m(i, j++) = x;
    ++i;
  }
  return m;
}

TEST_F(KxTransformSurfaceTest, TheCopyIsItsInputMappedPointByPointForEveryKindOfMatrix) {
  KxCVSurface* input = NewCVSurface(*cvsurfacetest::Wavy());
  const double c = std::cos(0.7), s = std::sin(0.7);
  // Turning alone would not reveal a mapping that assumes rigid matrices, so scale, mirror and
  // shear are included. The mirror sends x to 4 - x, so 1 becomes 3.
  const struct {
    const char* name;
    TqGeMatrix3d m;
  } cases[] = {
      {"identity", TqGeMatrix3d()},
      {"turn and move", Rows({{c, -s, 0, 1}, {s, c, 0, -2}, {0, 0, 1, 3}, {0, 0, 0, 1}})},
      {"non-uniform scale", Rows({{2, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 3, 1}, {0, 0, 0, 1}})},
      {"mirror", Rows({{-1, 0, 0, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}})},
      {"shear", Rows({{1, 0.4, 0, 0}, {0, 1, 0.2, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}})},
  };
  for (const auto& k : cases) {
    auto* copy = new KxTransformSurface(model, input, Assign(k.m));
    ZqSurface* g = SurfaceAt(copy);
    ASSERT_NE(g, nullptr) << k.name;
    // Even under the identity the copy has a kernel surface of its own and does not hand out the
    // input's.
    EXPECT_NE(g, SurfaceAt(input)) << k.name;
    // The placement as the transform keeps it (host matrices hold single precision).
    Interval scratch = InfiniteTimeInterval;
    const TqGeMatrix3d kept = copy->GetTransform(0, scratch);
    EXPECT_TRUE(kept.isEqualTo(k.m, 1e-6)) << k.name;
    // Measured against the kept matrix, not k.m: rounding cos(0.7) to single precision can cost
    // about 3e-8, which would already exceed this tolerance.
    EXPECT_LE(MappedDistance(SurfaceAt(input), g, kept), 1e-9) << k.name;
  }
}

TEST_F(KxTransformSurfaceTest, MovingTheInputMovesTheCopyAndAKeyedTransformIsFollowedInEitherOrder) {
  auto shape = surfacetest::FlatPatch(2.0);
  KxCVSurface* input = NewCVSurface(*shape);
  TqGeMatrix3d up;
  up.setToTranslation(TqGeVector3d(0, 0, 5));
  auto* copy = new KxTransformSurface(model, input, Assign(up));
  EXPECT_NEAR(PointAt(SurfaceAt(copy), 0, 0).z, 5.0, 1e-12);
  TqGeMatrix3d side;
  side.setToTranslation(TqGeVector3d(1, 0, 0));
  // Moving the input by 1 in x shows up in the copy, while the copy's own transform must stay the
  // plain lift by 5 checked below.
  input->SetTransform(0, Assign(side));
  EXPECT_NEAR(PointAt(SurfaceAt(copy), 0, 0).x, 1.0, 1e-12);
  Interval scratch = InfiniteTimeInterval;
  EXPECT_TRUE(copy->GetTransform(0, scratch).isEqualTo(up, 1e-15));

  TqGeMatrix3d far;
  far.setToTranslation(TqGeVector3d(0, 0, 25));
  SetAnimateMode(true);
  // Keyed at time 100, so the height goes from 5 at time 0 to 25.
  copy->SetTransform(100, Assign(far));
  SetAnimateMode(false);
  // Running the times forwards and backwards catches a surface kept from an earlier time. Time 200
  // lies beyond the last key.
  for (const std::vector<int>& order : {std::vector<int>{0, 100, 200}, std::vector<int>{200, 100, 0}}) {
    for (int t : order) {
      Interval valid = InfiniteTimeInterval;
      ZqSurface* g = copy->GetSurface(t, valid);
      ASSERT_NE(g, nullptr);
      EXPECT_TRUE(valid.InInterval(t));
      Interval v2 = InfiniteTimeInterval;
      // The expected height is read from the transform at the same time, so the test does not
      // depend on how the controller moves between keys.
      EXPECT_NEAR(PointAt(g, 0, 0).z, copy->GetTransform(t, v2).translation().z, 1e-9) << t;
    }
  }
}

TEST_F(KxTransformSurfaceTest, SetTransformUndoesAndRedoes) {
  auto* copy = new KxTransformSurface(model, NewCVSurface(*surfacetest::FlatPatch()), MakeIdentityPacket());
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(0, 3, 0));
  // Clears earlier undo records, so the Restore below concerns the SetTransform step alone.
  theHold.Flush();
  Undoable([&] { EXPECT_EQ(copy->SetTransform(0, Assign(m)), Kx::Success); });
  EXPECT_NEAR(PointAt(SurfaceAt(copy), 0, 0).y, 3.0, 1e-12);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_NEAR(PointAt(SurfaceAt(copy), 0, 0).y, 0.0, 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NEAR(PointAt(SurfaceAt(copy), 0, 0).y, 3.0, 1e-12);
}

TEST_F(KxTransformSurfaceTest, PlacementProtocolReferencesAndFacade) {
  KxCVSurface* input = NewCVSurface(*surfacetest::FlatPatch());
  auto* copy = new KxTransformSurface(model, input, MakeIdentityPacket());
  KxObjectIdSet alone, both;
  both.Add(input->ObjectId());
  EXPECT_EQ(copy->IsTransformable(alone), 1);
  EXPECT_EQ(copy->ImplicitTransform(alone), 0);
  // The copy already follows its input. When the input is in the moved set, the copy moves along
  // implicitly, and moving it directly too would apply the movement twice.
  EXPECT_EQ(copy->ImplicitTransform(both), 1);
  // The copy asks for no further objects to be moved with it, so the set stays empty.
  EXPECT_EQ(copy->AppendTransformAlsoIdSet(alone), Kx::Success);
  EXPECT_EQ(alone.Count(), 0);

  // An import rebases the copy's own frame.
  TqGeMatrix3d oldParent, newParent;
  newParent.setToTranslation(TqGeVector3d(10, 0, 0));
  copy->RebaseParentFrame(oldParent, newParent);
  Interval scratch = InfiniteTimeInterval;
  auto* transform = As<KxTransform>(copy->GetTransformId());
  ASSERT_NE(transform, nullptr);
  // With zero tolerance: after the rebase the copy must report the very matrix its transform
  // object holds.
  EXPECT_TRUE(copy->GetTransform(0, scratch).isEqualTo(transform->GetTransform(0, scratch), 0.0));

  EXPECT_EQ(copy->ReferenceSlotCount(), 3);
  EXPECT_EQ(copy->ReferenceSlotTarget(1), input->ObjectId());
  EXPECT_EQ(copy->ReferenceSlotTarget(2), copy->GetTransformId());
  // Slot 3 is one past the last of the three slots, and asking for it gives null.
  EXPECT_EQ(copy->ReferenceSlotTarget(3), nullptr);
  EXPECT_EQ(std::wstring(transform->Name()), L"Transform");
  EXPECT_EQ(transform->AutoCreated(), 1);
  ASSERT_NE(KxUITransformSurface::Cast(copy->UIObject(0)), nullptr);
  EXPECT_EQ(KxUITransformSurface::Cast(copy->UIObject(0))->TransformSurface(), copy);
  EXPECT_EQ(copy->ClassID(), HostClassId(0x91919191u, 0x1DEB0757u));
}

TEST_F(KxTransformSurfaceTest, NoInputOrNoTransformGivesNoSurface) {
  auto* copy = new KxTransformSurface(model, nullptr, MakeIdentityPacket());
  EXPECT_EQ(SurfaceAt(copy), nullptr);
  // The default constructor leaves the object without input or transform, as it stands before a
  // load fills it. Asking for its surface then must give null.
  auto* loading = new KxTransformSurface();
  holder.Add(loading);
  EXPECT_EQ(SurfaceAt(loading), nullptr);
}

}  // namespace
