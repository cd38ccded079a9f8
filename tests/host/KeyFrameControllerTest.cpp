// Key-frame controllers: values and exact validity at, between and outside keys, the store rules under
// the animate and set-key modes, key search with wrap, world-unit rescaling, re-parenting, Matrix3
// packets and interpolation, cloning, and undo of key changes (each store recording only what it
// changed).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControlTestSupport.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"

namespace {

using controltest::ControlFixture;
using controltest::SameInterval;

// Drives float, Point3 and Matrix3 key-frame controllers through StoreValue and EvalValue and
// compares the values, validity intervals and key tracks that result. Whether a store makes a key
// or sets the constant depends on the animate and set-key modes and on the keys already present,
// so the order of mode calls and stores matters. Evaluation intersects the caller's interval with
// the controller's own validity. Stores made inside the shared hold leave undo records, which the
// later tests check through the hold and, for the change data itself, directly on a KeyTrack.
constexpr float kPi = 3.14159265358979f;

class KeyFrameControl : public ControlFixture {};

TEST_F(KeyFrameControl, FloatValuesAndValidityAtBetweenAndOutsideKeys) {
  Control* c = NewFloat();
  // Keys 10 and 20 hold the same value, so the segment between them is constant.
  KeyFloat(c, {{0, 1.0f}, {10, 3.0f}, {20, 3.0f}, {30, 5.0f}});
  struct Case {
    int t;
    float value;
    Interval valid;
  };
  // Between unequal keys a value is good for its own time only: 5 is half way from 1 to 3, so the
  // value is 2 and the validity [5, 5]. Times up to key 0 share its value, as do times from key 30
  // on, so those intervals run to the ends of the int range.
  const Case cases[] = {
      {-5, 1.0f, Interval(INT_MIN, 0)}, {0, 1.0f, Interval(INT_MIN, 0)},   {5, 2.0f, Interval(5, 5)},
      {10, 3.0f, Interval(10, 20)},     {15, 3.0f, Interval(10, 20)},      {20, 3.0f, Interval(10, 20)},
      {25, 4.0f, Interval(25, 25)},     {30, 5.0f, Interval(30, INT_MAX)}, {99, 5.0f, Interval(30, INT_MAX)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FloatAt(c, k.t), k.value) << "t " << k.t;
    EXPECT_TRUE(SameInterval(ValidityAt(c, k.t), k.valid)) << "t " << k.t;
  }
}

TEST_F(KeyFrameControl, EvalValueNarrowsTheCallersIntervalAndNeverWidensIt) {
  Control* c = NewFloat();
  KeyFloat(c, {{0, 1.0f}, {10, 3.0f}, {20, 3.0f}, {30, 5.0f}});
  float v = 0;
  // The interval is input and output at once: [12, 100] cut with the constant run [10, 20] leaves
  // [12, 20].
  Interval valid(12, 100);
  c->EvalValue(15, &v, valid, ValueMethodAbsolute);
  EXPECT_TRUE(SameInterval(valid, Interval(12, 20)));
  valid = Interval(14, 16);
  c->EvalValue(15, &v, valid, ValueMethodAbsolute);
  EXPECT_TRUE(SameInterval(valid, Interval(14, 16)));
  valid = Interval(40, 50);  // disjoint from [10, 20]
  c->EvalValue(15, &v, valid, ValueMethodAbsolute);
  EXPECT_TRUE(valid.Empty());
}

TEST_F(KeyFrameControl, EqualLeadingKeysExtendTheConstantRunBeforeThem) {
  Control* c = NewFloat();
  KeyFloat(c, {{0, 2.0f}, {10, 2.0f}, {20, 4.0f}});
  // Times before key 0 take its value 2, and key 10 holds 2 as well, so one run reaches from
  // INT_MIN to 10. After that the value climbs from 2 to 4, which gives 3 at time 15.
  EXPECT_TRUE(SameInterval(ValidityAt(c, -50), Interval(INT_MIN, 10)));
  EXPECT_TRUE(SameInterval(ValidityAt(c, 10), Interval(INT_MIN, 10)));
  EXPECT_TRUE(SameInterval(ValidityAt(c, 20), Interval(20, INT_MAX)));
  EXPECT_EQ(FloatAt(c, 15), 3.0f);
}

TEST_F(KeyFrameControl, NoKeyAndOneKeyAreConstantEverywhere) {
  Control* none = NewFloat();
  float v = 4.5f;
  none->StoreValue(7, &v, 1, ValueMethodAbsolute);  // not animating: the constant
  Control* one = NewFloat();
  KeyFloat(one, {{0, 8.0f}});
  // Both extremes of int are asked because a lone key spreads its value over all time, just as a
  // constant does.
  for (int t : {INT_MIN, -3, 0, 7, INT_MAX}) {
    EXPECT_EQ(FloatAt(none, t), 4.5f);
    EXPECT_EQ(FloatAt(one, t), 8.0f);
    EXPECT_TRUE(SameInterval(ValidityAt(none, t), InfiniteTimeInterval));
    EXPECT_TRUE(SameInterval(ValidityAt(one, t), InfiniteTimeInterval));
  }
  EXPECT_FALSE(none->IsAnimated());
  // One key already counts as animated, even though the value never varies.
  EXPECT_TRUE(one->IsAnimated());
}

TEST_F(KeyFrameControl, StoredValuesComeBackExactlyAtTheirKeys) {
  Control* f = NewFloat();
  KeyFloat(f, {{0, 0.1f}, {7, 1.0f / 3.0f}, {1000, -2.7e-5f}});
  // Compared exactly: at a key the stored float has to come back, not an interpolation result that
  // may have been rounded.
  EXPECT_EQ(FloatAt(f, 7), 1.0f / 3.0f);
  EXPECT_EQ(FloatAt(f, 1000), -2.7e-5f);

  Control* p = NewPoint3();
  AnimateOn();
  Point3 a(0.1, 0.2, 0.3), b(-1.0 / 3.0, 5.5, 1e7);
  p->StoreValue(0, &a, 1, ValueMethodAbsolute);
  p->StoreValue(9, &b, 1, ValueMethodAbsolute);
  Point3 out;
  Interval valid = InfiniteTimeInterval;
  p->EvalValue(9, &out, valid, ValueMethodAbsolute);
  EXPECT_EQ(out, b);
  // The call at 9 has narrowed valid to times from 9 on, so it becomes empty here; only the value
  // is looked at.
  p->EvalValue(3, &out, valid, ValueMethodAbsolute);
  // Time 3 is a third of the way from 0 to 9, hence the division by 3. The wide tolerance is for
  // z, about 3.3 million here, where neighbouring floats are 0.25 apart.
  EXPECT_TRUE(out.Equals(Point3(a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, a.z + (b.z - a.z) / 3), 1.0f));
}

TEST_F(KeyFrameControl, StoreOutsideAnimateModeSetsTheConstantOrReplacesOrInsertsAKey) {
  KeyFrameFloatControl* c = NewFloat();
  float v = 2.0f;
  // No mode is on and there is no key, so time 5 plays no part and the value becomes the constant.
  c->StoreValue(5, &v, 1, ValueMethodAbsolute);
  EXPECT_EQ(c->Track().KeyCount(), 0);
  EXPECT_EQ(c->Track().Constant(), 2.0f);

  KeyFloat(c, {{0, 1.0f}, {10, 3.0f}});
  // Once the track has keys, a store outside the modes writes a key and not the constant: 10 is
  // overwritten and 15 is added, which makes three.
  v = 9.0f;
  c->StoreValue(10, &v, 1, ValueMethodAbsolute);  // replaced
  v = 6.0f;
  c->StoreValue(15, &v, 1, ValueMethodAbsolute);  // inserted
  ASSERT_EQ(c->Track().KeyCount(), 3);
  EXPECT_EQ(FloatAt(c, 10), 9.0f);
  EXPECT_EQ(FloatAt(c, 15), 6.0f);
  EXPECT_TRUE(c->IsKeyAtTime(15, 0));
  EXPECT_FALSE(c->IsKeyAtTime(14, 0));
}

TEST_F(KeyFrameControl, FirstKeyAwayFromZeroKeepsThePreviousValueAtZero) {
  // The seeding pattern of a first keyed edit: the old value is given while set-key mode is suspended
  // (so it is the constant), then the new value is keyed at t.
  KeyFrameFloatControl* c = NewFloat();
  SetSetKeyMode(true);
  // Without the suspension the store at 0 would make a key there, and the track would no longer be
  // keyless when the new value arrives.
  SuspendSetKeyMode();
  float old = 2.0f;
  c->StoreValue(0, &old, 1, ValueMethodAbsolute);
  ResumeSetKeyMode();
  EXPECT_EQ(c->Track().KeyCount(), 0);
  float next = 8.0f;
  c->StoreValue(20, &next, 1, ValueMethodAbsolute);
  // The first key is away from 0, so the store makes two: the constant 2 at time 0 and 8 at time
  // 20. Half way between them, time 10 reads 5.
  ASSERT_EQ(c->Track().KeyCount(), 2);
  EXPECT_EQ(FloatAt(c, 0), 2.0f);
  EXPECT_EQ(FloatAt(c, 20), 8.0f);
  EXPECT_EQ(FloatAt(c, 10), 5.0f);

  // In animate mode a first key at 0 is just that key.
  SetSetKeyMode(false);
  KeyFrameFloatControl* d = NewFloat();
  KeyFloat(d, {{0, 4.0f}});
  EXPECT_EQ(d->Track().KeyCount(), 1);
}

TEST_F(KeyFrameControl, SuspendedAnimateModeStoresWithoutKeying) {
  KeyFrameFloatControl* c = NewFloat();
  AnimateOn();
  SuspendAnimate();
  float v = 3.0f;
  // Keying is suspended and no key exists, so this sets the constant and leaves nothing at time
  // 10.
  c->StoreValue(10, &v, 1, ValueMethodAbsolute);
  ResumeAnimate();
  EXPECT_FALSE(c->IsAnimated());
  v = 5.0f;
  c->StoreValue(10, &v, 1, ValueMethodAbsolute);
  EXPECT_TRUE(c->IsKeyAtTime(10, 0));
  EXPECT_EQ(FloatAt(c, 0), 3.0f);  // the constant kept at 0
}

TEST_F(KeyFrameControl, RelativeEvaluationAndStoreAddToTheGivenValue) {
  KeyFrameFloatControl* f = NewFloat();
  float v = 2.0f;
  f->StoreValue(0, &v, 1, ValueMethodAbsolute);
  v = 0.5f;
  // A relative store adds to the present value, 2 + 0.5 = 2.5. A relative evaluation adds the
  // controller's value to what the caller passes in, 10 + 2.5 = 12.5.
  f->StoreValue(0, &v, 1, ValueMethodRelative);
  EXPECT_EQ(f->Track().Constant(), 2.5f);
  float acc = 10.0f;
  Interval valid = InfiniteTimeInterval;
  f->EvalValue(3, &acc, valid, ValueMethodRelative);
  EXPECT_EQ(acc, 12.5f);

  KeyFramePoint3Control* p = NewPoint3();
  Point3 offset(1, 2, 3);
  p->StoreValue(0, &offset, 1, ValueMethodRelative);
  Point3 base(10, 10, 10);
  p->EvalValue(0, &base, valid, ValueMethodRelative);
  EXPECT_EQ(base, Point3(11, 12, 13));

  KeyFrameMatrix3Control* m = NewMatrix3();
  SetXFormPacket assign = MakeAssignPacket(RotateZMatrix(0.5f));
  m->StoreValue(0, &assign, 1, ValueMethodAbsolute);
  Matrix3 parent = TransMatrix(Point3(4, 0, 0));
  m->EvalValue(0, &parent, valid, ValueMethodRelative);
  // For matrices, relative means the controller's value on the left and the parent on the right.
  // With the factors swapped, the parent's offset (4, 0, 0) would be rotated too.
  EXPECT_EQ(parent, RotateZMatrix(0.5f) * TransMatrix(Point3(4, 0, 0)));
}

TEST_F(KeyFrameControl, SeekNextKeyFindsTheNextKeyAndWrapsToTheFirst) {
  Control* c = NewFloat();
  int t = 5;
  // With no keys the search fails and must leave t as it was.
  EXPECT_FALSE(c->SeekNextKey(t, 0));
  EXPECT_EQ(t, 5);
  KeyFloat(c, {{0, 1.0f}, {10, 2.0f}, {30, 3.0f}});
  struct Case {
    int from, next;
  };
  // The search looks strictly after the given time, so 10 leads to 30 and not to itself. From the
  // last key or beyond it wraps to the first.
  for (const Case& k : {Case{-5, 0}, Case{0, 10}, Case{10, 30}, Case{15, 30}, Case{30, 0}, Case{99, 0}}) {
    t = k.from;
    EXPECT_TRUE(c->SeekNextKey(t, 2));
    EXPECT_EQ(t, k.next) << "from " << k.from;
  }
  // A walk from 0 that stops when it is back at 0 visits every key once.
  int visits = 0;
  t = 0;
  // The expected path is 0, 10, 30 and back to 0, three visits. The limit on visits ends the loop
  // if the search never returns to 0.
  do {
    ++visits;
    ASSERT_TRUE(c->SeekNextKey(t, 2));
  } while (t != 0 && visits < 10);
  EXPECT_EQ(visits, 3);
}

TEST_F(KeyFrameControl, OnlyAKeyAtZeroMeansNoKeyAfterZero) {
  // The transform's animated test: next key after 0 must be above 0.
  Control* c = NewMatrix3();
  AnimateOn();
  SetXFormPacket p = MakeAssignPacket(TransMatrix(Point3(1, 2, 3)));
  c->StoreValue(0, &p, 1, ValueMethodAbsolute);
  int t = 0;
  // The wrap makes a lone key at 0 its own successor. The return value alone therefore cannot tell
  // whether a later key exists; the caller has to look at t.
  ASSERT_TRUE(c->SeekNextKey(t, 0x1E));
  EXPECT_EQ(t, 0);
  // The same packet is stored again, so it is the presence of a later key, not a different value,
  // that changes the answer.
  c->StoreValue(12, &p, 1, ValueMethodAbsolute);
  t = 0;
  ASSERT_TRUE(c->SeekNextKey(t, 0x1E));
  EXPECT_EQ(t, 12);
}

TEST_F(KeyFrameControl, RescaleWorldUnitsScalesEveryKeyAndTheConstantNegativeFactorsToo) {
  KeyFrameFloatControl* f = NewFloat();
  float c0 = 2.0f;
  f->StoreValue(0, &c0, 1, ValueMethodAbsolute);
  KeyFloat(f, {{5, 1.0f}, {10, -3.0f}});
  // Keying at 5 first seeded the constant 2 at time 0, so there are three keys to scale: 2, 1 and
  // -3 become -4, -2 and 6.
  f->RescaleWorldUnits(-2.0f);
  EXPECT_EQ(FloatAt(f, 0), -4.0f);  // the constant became the key at 0
  EXPECT_EQ(FloatAt(f, 5), -2.0f);
  EXPECT_EQ(FloatAt(f, 10), 6.0f);

  KeyFramePoint3Control* keyless = NewPoint3();
  Point3 p(1, -2, 3);
  keyless->StoreValue(0, &p, 1, ValueMethodAbsolute);
  keyless->RescaleWorldUnits(-1.0f);
  EXPECT_EQ(keyless->Track().Constant(), Point3(-1, 2, -3));

  KeyFrameMatrix3Control* m = NewMatrix3();
  const Matrix3 axes = RotateZMatrix(0.5f) * TransMatrix(Point3(4, 5, 6));
  SetXFormPacket assign = MakeAssignPacket(axes);
  m->StoreValue(0, &assign, 1, ValueMethodAbsolute);
  m->RescaleWorldUnits(-1.0f);
  Matrix3 out;
  Interval valid = InfiniteTimeInterval;
  m->EvalValue(0, &out, valid, ValueMethodAbsolute);
  // Only the translation is a length. The axis rows must stay exactly as they were, or a negative
  // factor would mirror the object as well as move it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out.GetRow(i), axes.GetRow(i)) << "axis " << i;
  EXPECT_EQ(out.GetTrans(), Point3(-4, -5, -6));
}

TEST_F(KeyFrameControl, ReparentValueKeepsEveryKeysPlacementUnderTheNewParent) {
  const Matrix3 oldParent = RotateZMatrix(kPi / 2) * TransMatrix(Point3(10, 0, 0));
  const Matrix3 newParent = RotateXMatrix(0.3f) * TransMatrix(Point3(0, -4, 2));

  KeyFramePoint3Control* p = NewPoint3();
  AnimateOn();
  Point3 a(1, 2, 3), b(-5, 0, 7);
  p->StoreValue(0, &a, 1, ValueMethodAbsolute);
  p->StoreValue(10, &b, 1, ValueMethodAbsolute);
  p->ReparentValue(0, oldParent, newParent, Matrix3());
  ASSERT_EQ(p->Track().KeyCount(), 2);
  // A point is placed by value * parent, so each key has to become value * oldParent *
  // inverse(newParent). Multiplying by the new parent again checks this without computing an
  // inverse in the test.
  EXPECT_TRUE((p->Track().KeyAt(0).value * newParent).Equals(a * oldParent, 1e-4f));
  EXPECT_TRUE((p->Track().KeyAt(1).value * newParent).Equals(b * oldParent, 1e-4f));

  KeyFrameMatrix3Control* m = NewMatrix3();
  const Matrix3 local = RotateYMatrix(0.7f) * TransMatrix(Point3(1, 1, 1));
  SetXFormPacket assign = MakeAssignPacket(local);
  // Animate mode is still on and m has no keys, so this makes a key at 5 and seeds another at 0.
  m->StoreValue(5, &assign, 1, ValueMethodAbsolute);
  m->ReparentValue(0, oldParent, newParent, oldParent * local);
  Matrix3 out;
  Interval valid = InfiniteTimeInterval;
  m->EvalValue(5, &out, valid, ValueMethodAbsolute);
  EXPECT_TRUE((out * newParent).Equals(local * oldParent, 1e-4f));

  // A singular new parent leaves the keys alone.
  const KeyTrack<Point3> before = p->Track();
  // A scale of 0 along x flattens space, so this parent has no inverse and no value under it could
  // reproduce the old placement.
  p->ReparentValue(0, oldParent, ScaleMatrix(Point3(0, 1, 1)), Matrix3());
  EXPECT_TRUE(p->Track() == before);
}

TEST_F(KeyFrameControl, Matrix3AssignPacketGivesBackItsAxisMatrixAndIdentityPacketChangesNothing) {
  KeyFrameMatrix3Control* m = NewMatrix3();
  AnimateOn();
  const Matrix3 m0 = RotateZMatrix(0.25f) * TransMatrix(Point3(1, 2, 3));
  const Matrix3 m1 = ScaleMatrix(Point3(2, 2, 2)) * RotateXMatrix(1.0f) * TransMatrix(Point3(-7, 0.5, 9));
  SetXFormPacket p0 = MakeAssignPacket(m0), p1 = MakeAssignPacket(m1);
  m->StoreValue(0, &p0, 1, ValueMethodAbsolute);
  m->StoreValue(30, &p1, 1, ValueMethodAbsolute);

  Matrix3 out;
  Interval valid = InfiniteTimeInterval;
  m->EvalValue(30, &out, valid, ValueMethodAbsolute);
  // Compared exactly, so a key's matrix must come back as stored, without the rounding of being
  // rebuilt from scale, rotation and translation.
  EXPECT_EQ(out, m1);
  // Relative evaluation from the identity, as transforms ask.
  Matrix3 rel;
  m->EvalValue(0, &rel, valid, ValueMethodRelative);
  EXPECT_EQ(rel, m0);

  const KeyTrack<Matrix3> before = m->Track();
  SetXFormPacket identity = MakeIdentityPacket();
  theHold.Begin();
  m->StoreValue(30, &identity, 1, ValueMethodAbsolute);
  // An identity packet keeps whatever value holds at its time. At 30 that rewrites the key with
  // its own value, which is no change; at 12 there is no key, so one is inserted with the
  // interpolated value.
  m->StoreValue(12, &identity, 1, ValueMethodRelative);
  EXPECT_EQ(theHold.OpenRecordCount(), 1);  // only the new key at 12 changed anything
  theHold.Accept();
  EXPECT_EQ(m->Track().KeyCount(), 3);
  Matrix3 at12;
  m->EvalValue(12, &at12, valid, ValueMethodAbsolute);
  // The copy in before has no key at 12, so its value there is the pure interpolation that the new
  // key should have captured.
  EXPECT_EQ(at12, before.Value(12));

  // Unknown commands are ignored.
  SetXFormPacket other = MakeAssignPacket(Matrix3());
  // Apart from its command this packet would assign the identity matrix, so if the store were
  // obeyed, time 30 would no longer read m1.
  other.command = 7;
  m->StoreValue(30, &other, 1, ValueMethodAbsolute);
  m->EvalValue(30, &out, valid, ValueMethodAbsolute);
  EXPECT_EQ(out, m1);
}

TEST_F(KeyFrameControl, Matrix3MovePacketTranslatesAndTurnsTheValueAtT) {
  KeyFrameMatrix3Control* m = NewMatrix3();
  SetXFormPacket start = MakeAssignPacket(TransMatrix(Point3(1, 0, 0)));
  m->StoreValue(0, &start, 1, ValueMethodAbsolute);
  SetXFormPacket move = MakeIdentityPacket();
  move.point = Point3(0, 0, 5);
  // A unit quaternion holds half the angle, so a turn of 90 degrees takes the sine and cosine of
  // 45 degrees, kPi / 4.
  move.quat = Quat(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));  // a quarter turn about z
  m->StoreValue(0, &move, 1, ValueMethodAbsolute);
  Matrix3 out;
  Interval valid = InfiniteTimeInterval;
  m->EvalValue(0, &out, valid, ValueMethodAbsolute);
  // The turn acts on the axes while the position is only shifted: (1, 0, 0) plus (0, 0, 5) is (1,
  // 0, 5). A turn about the origin would have swung the x offset onto the y axis.
  const Matrix3 expected = RotateZMatrix(kPi / 2) * TransMatrix(Point3(1, 0, 5));
  EXPECT_TRUE(out.Equals(expected, 1e-6f));
  EXPECT_TRUE(QuatToMatrix(move.quat).Equals(RotateZMatrix(kPi / 2), 1e-6f));
}

TEST_F(KeyFrameControl, Matrix3InterpolatesTranslationScaleLinearlyAndRotationBySlerp) {
  KeyFrameMatrix3Control* m = NewMatrix3();
  AnimateOn();
  SetXFormPacket a = MakeAssignPacket(Matrix3());
  SetXFormPacket b = MakeAssignPacket(ScaleMatrix(Point3(3, 3, 3)) * RotateZMatrix(kPi / 2) *
                                      TransMatrix(Point3(10, 0, -4)));
  m->StoreValue(0, &a, 1, ValueMethodAbsolute);
  m->StoreValue(10, &b, 1, ValueMethodAbsolute);
  Matrix3 mid;
  Interval valid = InfiniteTimeInterval;
  m->EvalValue(5, &mid, valid, ValueMethodAbsolute);
  EXPECT_TRUE(SameInterval(valid, Interval(5, 5)));
  // Half way, the scale goes from 1 to 3 through 2, the angle from 0 to 90 degrees through 45, and
  // the translation reaches (5, 0, -2). Averaging the matrices entry by entry would give shorter
  // axes than this.
  const Matrix3 expected =
      ScaleMatrix(Point3(2, 2, 2)) * RotateZMatrix(kPi / 4) * TransMatrix(Point3(5, 0, -2));
  EXPECT_TRUE(mid.Equals(expected, 1e-5f));

  // Uniform mirrors interpolate through their negative scale.
  KeyFrameMatrix3Control* mirror = NewMatrix3();
  // Scaling all three axes by a negative number mirrors space, which no rotation can express, so
  // the sign has to stay with the scale. Midway between -1 and -3 is then -2.
  SetXFormPacket ma = MakeAssignPacket(ScaleMatrix(Point3(-1, -1, -1)));
  SetXFormPacket mb = MakeAssignPacket(ScaleMatrix(Point3(-3, -3, -3)));
  mirror->StoreValue(0, &ma, 1, ValueMethodAbsolute);
  mirror->StoreValue(10, &mb, 1, ValueMethodAbsolute);
  mirror->EvalValue(5, &mid, valid, ValueMethodAbsolute);
  EXPECT_TRUE(mid.Equals(ScaleMatrix(Point3(-2, -2, -2)), 1e-5f));
}

TEST_F(KeyFrameControl, CloneIsIndependentOfItsSource) {
  KeyFrameFloatControl* f = NewFloat();
  KeyFloat(f, {{0, 1.0f}, {10, 2.0f}});
  auto* copy = Held(dynamic_cast<KeyFrameFloatControl*>(CloneRefHierarchy(f)));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, f);
  EXPECT_TRUE(copy->Track() == f->Track());
  EXPECT_EQ(copy->ClassID(), f->ClassID());
  // Changes key 10 and adds key 20 in the source only. A copy sharing the track would read 7 at
  // time 10 and count three keys.
  KeyFloat(f, {{10, 7.0f}, {20, 9.0f}});
  EXPECT_EQ(FloatAt(copy, 10), 2.0f);
  EXPECT_EQ(copy->Track().KeyCount(), 2);

  KeyFrameMatrix3Control* m = NewMatrix3();
  SetXFormPacket p = MakeAssignPacket(TransMatrix(Point3(3, 2, 1)));
  m->StoreValue(0, &p, 1, ValueMethodAbsolute);
  auto* mcopy = Held(dynamic_cast<KeyFrameMatrix3Control*>(CloneRefHierarchy(m)));
  ASSERT_NE(mcopy, nullptr);
  EXPECT_TRUE(mcopy->Track() == m->Track());
  // A point controller that was never stored to can be cloned as well; the cast gives null if the
  // clone has another type.
  auto* pcopy = Held(dynamic_cast<KeyFramePoint3Control*>(CloneRefHierarchy(NewPoint3())));
  EXPECT_NE(pcopy, nullptr);
}

TEST_F(KeyFrameControl, UndoAndRedoOfStoresInsideAHold) {
  KeyFrameFloatControl* c = NewFloat();
  KeyFloat(c, {{0, 1.0f}});
  const KeyTrack<float> before = c->Track();
  // Setting up the first key may already have notified the holder, so the log is emptied to let
  // the counts below start from zero.
  m_holder->ClearLog();

  theHold.Begin();
  AnimateOn();
  float v = 5.0f;
  c->StoreValue(10, &v, 1, ValueMethodAbsolute);
  v = 7.0f;
  c->StoreValue(20, &v, 1, ValueMethodAbsolute);
  c->StoreValue(20, &v, 1, ValueMethodAbsolute);  // no change, no record
  EXPECT_EQ(theHold.OpenRecordCount(), 2);
  theHold.Accept();
  const KeyTrack<float> after = c->Track();
  // Two stores changed the track and each sent one message; the repeated store at 20 sent none.
  EXPECT_EQ(m_holder->CountOf(HostChangeMessage), 2);

  // Undo rolls back both records and each notifies again, which takes the count from 2 to 4.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(c->Track() == before);
  EXPECT_EQ(m_holder->CountOf(HostChangeMessage), 4);  // dependents hear the undo
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(c->Track() == after);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(c->Track() == before);

  // A cancelled hold puts the keys back too; a suspended hold records nothing.
  theHold.Begin();
  c->RescaleWorldUnits(3.0f);
  theHold.Suspend();
  c->StoreValue(40, &v, 1, ValueMethodAbsolute);
  theHold.Resume();
  // The one record belongs to the rescale, made before the hold was suspended.
  EXPECT_EQ(theHold.OpenRecordCount(), 1);
  theHold.Cancel();
  // Cancel rolls the rescale back, from 3 to 1 at time 0. The store at 40 left no record for it to
  // work on.
  EXPECT_EQ(FloatAt(c, 0), 1.0f);
}

// One store to try: the keys are laid down over a constant of 1, then v is stored at t with or
// without keying.
struct StoreChangeCase {
  const char* name;
  std::vector<Key<float>> keys;  // before the store; constant 1
  int t;
  float v;
  bool keying;
  int changedKeys;  // keys the change names
};

// A store answers what it changed, and that alone takes the track back and forth: the undo record of
// a keyed edit is as small on a long track as on a short one.
TEST(KeyTrackChange, RevertAndReapplyWalkBetweenTheTracksBeforeAndAfterAStore) {
  // Keying a keyless track at 5 names two keys, because the constant 1 is seeded at 0 beside the
  // new one; keying at 0 needs no seed. A track that has keys gains one even when not keying.
  const StoreChangeCase cases[] = {
      {"keyless, not keying: the constant", {}, 5, 2.0f, false, 0},
      {"keyless, the same constant: nothing", {}, 5, 1.0f, false, 0},
      {"keyless, keying away from 0: a seed at 0 and the key", {}, 5, 2.0f, true, 2},
      {"keyless, keying at 0: one key", {}, 0, 2.0f, true, 1},
      {"a key replaced", {{0, 1.0f}, {10, 3.0f}}, 10, 4.0f, true, 1},
      {"a key given its own value: nothing", {{0, 1.0f}, {10, 3.0f}}, 10, 3.0f, true, 0},
      {"a key inserted between two", {{0, 1.0f}, {10, 3.0f}}, 4, 9.0f, true, 1},
      {"a key inserted while not keying", {{0, 1.0f}, {10, 3.0f}}, 20, 9.0f, false, 1},
  };
  for (const StoreChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTrack<float> track(1.0f);
    // Each list starts at time 0 on purpose: a first key anywhere else would seed an extra one at
    // 0.
    for (const Key<float>& k : c.keys) track.Store(k.time, k.value, true);
    const KeyTrack<float> before = track;
    const KeyTrackChange<float> change = track.Store(c.t, c.v, c.keying);
    const KeyTrack<float> after = track;
    EXPECT_EQ(change.keyCount, c.changedKeys);
    // A change that names no key is not necessarily empty. The first case moves the constant from
    // 1 to 2 with a key count of 0, while the second, storing 1 over 1, changes nothing.
    EXPECT_EQ(change.Empty(), before == after);
    EXPECT_EQ(after.Value(c.t), c.v);
    // Revert starts from the track as the store left it and Reapply from the track before the
    // store, so the two alternate. The second Revert shows that a change can be used more than
    // once.
    track.Revert(change);
    EXPECT_TRUE(track == before);
    track.Reapply(change);
    EXPECT_TRUE(track == after);
    track.Revert(change);
    EXPECT_TRUE(track == before);
  }
}

TEST_F(KeyFrameControl, AnUndoRecordKeepsItsControllerAlive) {
  // The controller's only holder lets go while an undo entry still refers to it.
  KeyFrameFloatControl* c = NewFloat();
  theHold.Begin();
  float v = 2.0f;
  c->StoreValue(0, &v, 1, ValueMethodAbsolute);
  theHold.Accept();
  // The undo record links the controller too, so it survives losing its holder. Without that link,
  // the calls on c below would use a deleted object.
  m_holder->Release(m_holder->Find(c));
  EXPECT_EQ(c->DependentCount(), 1);  // the record
  ASSERT_TRUE(theHold.Restore());
  // Undo goes back to 0, the constant the new float controller had before the store.
  EXPECT_EQ(c->Track().Constant(), 0.0f);
  // From here on c must not be touched.
  theHold.Flush();  // frees the controller with its last record (sanitizers watch this)
}

}  // namespace
