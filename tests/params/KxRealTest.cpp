// KxReal: the controller made on the first animated edit, reads at, between and outside keys with
// their validity, clamping on read, the invalidation cut-off, remapping of value and keys, unit
// rescaling, animation removal, copies and the animation tree.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>

#include "core/KxClassIds.h"
#include "host/RefChangeRestore.h"
#include "params/KxReal.h"
#include "params/ParamsTestSupport.h"
#include "ui/KxUIReal.h"

namespace {

using paramstest::ChangeCounter;
using paramstest::FloatAt;
using paramstest::KeyTimesOf;
using paramstest::SameInterval;

class KxRealTest : public paramstest::ParamsFixture {
 protected:
  KxReal* NewReal(double value, int worldUnits = 1) {
    return new KxReal(m_model, L"Offset", value, worldUnits);
  }
  // A real keyed at the given times and values in animate mode (the mode is switched off afterwards).
  KxReal* KeyedReal(double atZero, std::initializer_list<std::pair<int, double>> keys) {
    // atZero needs no entry in the list: the first edit at another time seeds a key at 0 from it.
    // KeyedReal(1.0, {{10, 3.0}}) thus has key 1 at 0 and key 3 at 10.
    KxReal* real = NewReal(atZero);
    SetAnimateMode(true);
    for (auto k : keys) real->SetReal(k.first, k.second);
    SetAnimateMode(false);
    return real;
  }
  // The interval starts infinite and is thrown away, so this suits checks of the value alone. The
  // call still counts as a read and re-arms the change message.
  static double Read(KxReal* real, int t) {
    Interval valid = InfiniteTimeInterval;
    return real->GetReal(t, valid);
  }
};

TEST_F(KxRealTest, ConstructorRegistersAutoCreatedWithItsValue) {
  KxReal* real = new KxReal(m_model, L"Radius", 2.5, 1, KxBounds(KxBoundsPositive, -1, 9));
  EXPECT_EQ(m_model->GetObject(real->PersistentId()), real);
  EXPECT_EQ(real->Model(), m_model);
  EXPECT_EQ(real->AutoCreated(), 1);
  EXPECT_STREQ(real->Name(), L"Radius");
  EXPECT_EQ(real->GetController(), nullptr);
  EXPECT_EQ(Read(real, 7), 2.5);
  EXPECT_EQ(real->GetBounds().Kind(), KxBoundsPositive);
  // Positive bounds do not take the low limit they are given: -1 was passed and 0 is kept.
  EXPECT_EQ(real->GetBounds().Low(), 0.0);

  KxReal loading;
  EXPECT_EQ(loading.StoredValue(), 0.0);
  EXPECT_EQ(loading.WorldUnits(), 1);
  EXPECT_EQ(loading.GetBounds(), KxBounds());
  // The single int argument is the world-units flag, not a starting value.
  EXPECT_EQ(KxReal(0).WorldUnits(), 0);
}

TEST_F(KxRealTest, FirstAnimatedEditAtANonZeroTimeMakesAControllerSeededAtZero) {
  struct Case {
    int t;
    bool animate;
    bool controller;
  } cases[] = {{0, false, false}, {0, true, false}, {10, false, false}, {10, true, true}, {-5, true, true}};
  // Both conditions are needed, animate mode on and a time other than 0. The cases missing one of
  // them overwrite the plain value instead.
  for (const Case& c : cases) {
    KxReal* real = NewReal(1.0);
    SetAnimateMode(c.animate);
    // The hold stays open across the edit because its records are counted before Accept closes it.
    theHold.Begin();
    EXPECT_EQ(real->SetReal(c.t, 4.0), Kx::Success);
    // The seed is made with the hold suspended; only putting the controller into its slot is recorded,
    // so undo can take the controller away again.
    int slotChanges = 0;
    for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
      if (dynamic_cast<const RefChangeRestore*>(theHold.OpenRecord(i)) != nullptr) ++slotChanges;
    }
    EXPECT_EQ(slotChanges, c.controller ? 1 : 0) << c.t;
    theHold.Accept();
    SetAnimateMode(false);
    ASSERT_EQ(real->GetController() != nullptr, c.controller) << "t " << c.t << " animate " << c.animate;
    if (c.controller) {
      // Key times come back in ascending order, so an edit at -5 gives {-5, 0} and one at 10 gives
      // {0, 10}.
      EXPECT_EQ(KeyTimesOf(real->GetController()), (std::vector<int>{std::min(0, c.t), std::max(0, c.t)}));
      EXPECT_EQ(Read(real, 0), 1.0);
      EXPECT_EQ(Read(real, c.t), 4.0);
      EXPECT_EQ(real->IsKeyAtTime(0), 1);
      EXPECT_EQ(real->IsKeyAtTime(c.t), 1);
    } else {
      // With no controller the edit replaced the constant, so the new value shows at time 0 and at
      // an unrelated time alike.
      EXPECT_EQ(Read(real, 0), 4.0);
      EXPECT_EQ(Read(real, 33), 4.0);
      EXPECT_EQ(real->IsKeyAtTime(c.t), 0);
    }
  }
}

TEST_F(KxRealTest, UndoOfTheFirstAnimatedEditGivesTheOldValueBackAtEveryTime) {
  KxReal* real = NewReal(1.0);
  SetAnimateMode(true);
  theHold.Begin();
  real->SetReal(10, 4.0);
  theHold.Accept();
  SetAnimateMode(false);
  ASSERT_TRUE(theHold.Restore());
  // Times on both sides of the keys are read, since a controller left behind with one key removed
  // could still look right at time 0.
  for (int t : {-10, 0, 5, 10, 20}) EXPECT_EQ(Read(real, t), 1.0) << t;
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Read(real, 10), 4.0);
  // Halfway between the seeded 1 at 0 and the 4 at 10, which shows that redo brought back both
  // keys.
  EXPECT_EQ(Read(real, 5), 2.5);
}

TEST_F(KxRealTest, ValuesAndValidityAtBetweenAndOutsideKeys) {
  // The keys are 1 at 0, 3 at 10 and 3 at 20. Between 0 and 10 the value moves, so a read holds
  // for its instant only; from 10 on it stays at 3, so the equal keys and the time after them
  // share one interval.
  KxReal* real = KeyedReal(1.0, {{10, 3.0}, {20, 3.0}});
  struct Case {
    int t;
    double value;
    Interval valid;
  } cases[] = {
      {-5, 1.0, Interval(INT_MIN, 0)},  {0, 1.0, Interval(INT_MIN, 0)},   {5, 2.0, Interval(5, 5)},
      {10, 3.0, Interval(10, INT_MAX)}, {15, 3.0, Interval(10, INT_MAX)}, {25, 3.0, Interval(10, INT_MAX)},
  };
  for (const Case& c : cases) {
    Interval valid = InfiniteTimeInterval;
    EXPECT_DOUBLE_EQ(real->GetReal(c.t, valid), c.value) << c.t;
    EXPECT_TRUE(SameInterval(valid, c.valid)) << c.t;
    EXPECT_TRUE(SameInterval(real->ValidityInterval(c.t), c.valid)) << c.t;
    // Without an argument the interval belongs to the time asked last, so this check has to follow
    // the calls for the same time.
    EXPECT_TRUE(SameInterval(real->ValidityInterval(), c.valid)) << c.t;
    // The caller's interval is narrowed, never widened.
    Interval narrow(-1, 12);
    real->GetReal(c.t, narrow);
    // At time 25 the value holds on [10, INT_MAX], which cuts the caller's [-1, 12] down to [10,
    // 12], even though 25 itself lies outside.
    EXPECT_TRUE(SameInterval(narrow, c.valid & Interval(-1, 12))) << c.t;
  }
  KxReal* still = NewReal(6.0);
  EXPECT_TRUE(SameInterval(still->ValidityInterval(3), InfiniteTimeInterval));
}

TEST_F(KxRealTest, ReadsAreClampedWhileTheStoredValueStaysUnclamped) {
  KxReal* real = NewReal(1.5);
  real->GetBounds().SetBounds(KxBoundsClosed, 0, 1);
  EXPECT_EQ(Read(real, 0), 1.0);
  EXPECT_EQ(real->StoredValue(), 1.5);
  real->SetReal(0, -0.5);
  EXPECT_EQ(Read(real, 0), 0.0);
  real->GetBounds().SetBounds(KxBoundsPositive, 0, 0);
  // Positive bounds exclude zero, so a value below them reads as a tiny positive number rather
  // than as the limit 0.
  EXPECT_EQ(Read(real, 0), 1e-30);
  EXPECT_EQ(real->StoredValue(), -0.5);
  // Keyed values are clamped as they are read.
  KxReal* keyed = KeyedReal(0.0, {{10, 2.0}});
  keyed->GetBounds().SetBounds(KxBoundsClosed, 0, 1);
  EXPECT_EQ(Read(keyed, 10), 1.0);
  // Clamping follows interpolation: a fifth of the way from 0 to 2 is 0.4. Clamping the key to 1
  // first would have given 0.2. The expected value is a float because the controller interpolates
  // in floats.
  EXPECT_EQ(Read(keyed, 2), 0.4f);
}

TEST_F(KxRealTest, DependentsAreToldOnceUntilTheRealIsReadAgain) {
  KxReal* real = NewReal(1.0);
  ChangeCounter* counter = Held(new ChangeCounter());
  counter->Add(real);
  // This read arms the notification; without it the first edit below might find the real already
  // marked as changed and send nothing.
  Read(real, 0);
  counter->ClearLog();
  real->SetReal(0, 2.0);
  real->SetReal(0, 3.0);
  // Two edits, one message: nothing read the real between them, so its dependents already know
  // that what they hold is stale.
  EXPECT_EQ(counter->Changes(), 1);
  Read(real, 0);
  real->SetReal(0, 4.0);
  EXPECT_EQ(counter->Changes(), 2);
  // A display edit does not reach the real's own dependents.
  Read(real, 0);
  real->SetReal(0, 5.0, Kx::EditDisplay);
  EXPECT_EQ(counter->Changes(), 2);
  EXPECT_EQ(Read(real, 0), 5.0);
}

TEST_F(KxRealTest, MapRemapsValueBoundsAndEveryKey) {
  KxReal* plain = NewReal(0.5);
  plain->GetBounds().SetBounds(KxBoundsClosedOpen, 0, 1);
  // The map is linear from [0, 1] to [2, 4]: 0.5 becomes 2 + 0.5 * 2 = 3. The limits move along
  // and the half-open kind stays.
  plain->Map(0, 1, 2, 4);
  EXPECT_EQ(plain->StoredValue(), 3.0);
  EXPECT_EQ(plain->GetBounds(), KxBounds(KxBoundsClosedOpen, 2, 4));

  // Map runs with animate mode off and on, because rewriting keys must neither depend on the
  // caller's mode nor leave it changed.
  for (bool animate : {false, true}) {
    KxReal* keyed = KeyedReal(0.25, {{10, 0.75}, {30, 0.5}});
    SetAnimateMode(animate);
    keyed->Map(0, 1, 10, 20);
    EXPECT_EQ(Animating() != FALSE, animate);
    SetAnimateMode(false);
    EXPECT_EQ(KeyTimesOf(keyed->GetController()), (std::vector<int>{0, 10, 30}));
    EXPECT_FLOAT_EQ(static_cast<float>(Read(keyed, 0)), 12.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Read(keyed, 10)), 17.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Read(keyed, 30)), 15.0f);
    // No key stands at 20. It lies midway between 17.5 at 10 and 15 at 30, so 16.25 shows that
    // interpolation runs over the remapped keys.
    EXPECT_FLOAT_EQ(static_cast<float>(Read(keyed, 20)), 16.25f);
  }

  // Undo gives value, limits and keys back together.
  KxReal* undone = KeyedReal(0.25, {{10, 0.75}});
  theHold.Begin();
  undone->Map(0, 1, 10, 20);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(undone->GetBounds(), KxBounds());
  EXPECT_EQ(Read(undone, 0), 0.25);
  EXPECT_EQ(Read(undone, 10), 0.75);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Read(undone, 10), 17.5);
}

TEST_F(KxRealTest, MapOfAKeylessControllerRemapsItsConstantAndAddsNoKey) {
  KxReal* real = NewReal(0.5);
  Control* constant = NewDefaultFloatController();
  float half = 0.5f;
  constant->StoreValue(0, &half, 1, ValueMethodAbsolute);
  ASSERT_TRUE(real->InstallSubAnimController(constant, 0));
  // Set-key mode is on during the map to show that storing the remapped constant does not create a
  // key even then.
  SetSetKeyMode(true);
  real->Map(0, 1, 0, 10);
  SetSetKeyMode(false);
  EXPECT_TRUE(KeyTimesOf(constant).empty());
  // A keyless controller holds one constant, so the remapped 0.5 * 10 = 5 must appear at an
  // arbitrary time such as 77.
  EXPECT_EQ(FloatAt(constant, 77), 5.0f);
  EXPECT_EQ(Read(real, 3), 5.0);
}

// Keys in a map, with a key search that either stops after the last key or stalls on it, as a
// controller may whose search does not wrap around.
class NonWrappingControl : public Control {
 public:
  explicit NonWrappingControl(bool stall) : m_stall(stall) {}
  uint32_t SuperClassID() override { return kFloatControlSuperClass; }
  std::map<int, float> keys;
  void EvalValue(int t, void* value, Interval& valid, ValueMethod) override {
    // Steps to the key at or after t and, past the end, holds the last one. The map must not be
    // empty here, since rbegin would then have nothing to refer to.
    auto it = keys.lower_bound(t);
    *static_cast<float*>(value) = it != keys.end() ? it->second : keys.rbegin()->second;
    valid &= Interval(t, t);
  }
  void StoreValue(int t, void* value, int, ValueMethod) override { keys[t] = *static_cast<float*>(value); }
  BOOL IsKeyAtTime(int t, unsigned) override { return keys.count(t) ? TRUE : FALSE; }
  BOOL SeekNextKey(int& t, unsigned) override {
    auto it = keys.upper_bound(t);
    if (it == keys.end()) {
      // Stopping returns FALSE with t untouched. Stalling returns TRUE with t set to the last key
      // again, so a walk that trusts the return value alone would never end.
      if (!m_stall) return FALSE;
      t = keys.rbegin()->first;
      return TRUE;
    }
    t = it->first;
    return TRUE;
  }

 private:
  bool m_stall;
};

TEST_F(KxRealTest, MapEndsItsKeyWalkWhenTheSearchDoesNotWrap) {
  for (bool stall : {false, true}) {
    KxReal* real = NewReal(0.0);
    auto* control = new NonWrappingControl(stall);
    // One key lies before time 0, so a walk starting at 0 would miss it.
    control->keys = {{-4, 0.0f}, {5, 0.5f}, {9, 1.0f}};
    ASSERT_TRUE(real->InstallSubAnimController(control, 0));
    real->Map(0, 1, 0, 100);
    // Each key must be mapped exactly once: 0.5 becomes 50, and a second pass over the same key
    // would make it 5000.
    EXPECT_EQ(control->keys, (std::map<int, float>{{-4, 0.0f}, {5, 50.0f}, {9, 100.0f}})) << stall;
  }
}

// Takes values but reports none: EvalValue leaves what it is given.
class SilentControl : public Control {
 public:
  uint32_t SuperClassID() override { return kFloatControlSuperClass; }
  std::map<int, float> stored;
  void EvalValue(int, void*, Interval&, ValueMethod) override {}
  void StoreValue(int t, void* value, int, ValueMethod) override { stored[t] = *static_cast<float*>(value); }
};

TEST_F(KxRealTest, MapOfAControllerThatReportsNothingMapsTheValueOnce) {
  KxReal* real = NewReal(0.25);
  auto* control = new SilentControl();
  ASSERT_TRUE(real->InstallSubAnimController(control, 0));
  real->Map(0, 1, 10, 20);
  // EvalValue leaves its buffer alone, so whatever the caller put there passes for the
  // controller's value. Mapping 0.25 gives 12.5; feeding that result through the map again would
  // give 135.
  EXPECT_EQ(real->StoredValue(), 12.5);
  EXPECT_EQ(control->stored, (std::map<int, float>{{0, 12.5f}}));
}

TEST_F(KxRealTest, MapRemapsKeysAtTheExtremeTimes) {
  // The keys sit on the smallest and largest int, so a key walk cannot start one step before the
  // first or go one step past the last without overflowing.
  KxReal* real = KeyedReal(0.5, {{INT_MIN, 0.0}, {INT_MAX, 1.0}});
  ASSERT_EQ(KeyTimesOf(real->GetController()), (std::vector<int>{INT_MIN, 0, INT_MAX}));
  real->Map(0, 1, 10, 20);
  EXPECT_EQ(KeyTimesOf(real->GetController()), (std::vector<int>{INT_MIN, 0, INT_MAX}));
  EXPECT_EQ(Read(real, INT_MIN), 10.0);
  EXPECT_EQ(Read(real, 0), 15.0);
  EXPECT_EQ(Read(real, INT_MAX), 20.0);
}

TEST_F(KxRealTest, MapOfARangeTooNarrowForFloatsGivesFiniteKeys) {
  // 0.5 and 0.5 + 1e-9 are the same float: the keys must not be divided by zero.
  KxReal* real = KeyedReal(0.5, {{10, 0.5}});
  // In doubles the range is 1e-9 wide and so not empty. Keys at its lower end have to land on the
  // new lower end, 0.
  real->Map(0.5, 0.5 + 1e-9, 0, 1);
  for (int t : {0, 10}) {
    const double v = Read(real, t);
    EXPECT_TRUE(std::isfinite(v)) << t;
    EXPECT_EQ(v, 0.0) << t;
  }
}

TEST_F(KxRealTest, MapOfAnEmptyRangeKeepsValueAndKeysAndSetsTheLimits) {
  KxReal* keyed = KeyedReal(0.25, {{10, 0.75}});
  // A range of zero width gives no scale to map by: (0.25 - 0.5) / 0 is not finite. Value and keys
  // are left alone while the new limits are still taken.
  keyed->Map(0.5, 0.5, 2, 4);
  EXPECT_EQ(keyed->GetBounds(), KxBounds(KxBoundsNone, 2, 4));
  EXPECT_EQ(Read(keyed, 0), 0.25);
  EXPECT_EQ(Read(keyed, 10), 0.75);
  EXPECT_FALSE(std::isnan(keyed->StoredValue()));
}

TEST_F(KxRealTest, ExtremeTimesAndNonFiniteValuesStayWellDefined) {
  KxReal* real = KeyedReal(1.0, {{INT_MAX, 3.0}, {INT_MIN, -1.0}});
  EXPECT_EQ(Read(real, INT_MAX), 3.0);
  EXPECT_EQ(Read(real, INT_MIN), -1.0);
  // With 1 at 0 and 3 at INT_MAX, the middle of the range reads about 2; the tolerance covers the
  // halved odd number and rounding.
  EXPECT_NEAR(Read(real, INT_MAX / 2), 2.0, 1e-6);
  EXPECT_TRUE(SameInterval(real->ValidityInterval(INT_MAX), Interval(INT_MAX, INT_MAX)));
  EXPECT_EQ(real->IsKeyAtTime(INT_MIN), 1);

  // Values a file could not hold again are never stored: a NaN given to the constructor starts the real
  // at 0, and the setter refuses non-finite values and values past the float range (animation keeps
  // floats) without a change, an undo record or a key.
  KxReal* odd = NewReal(std::nan(""));
  EXPECT_EQ(odd->StoredValue(), 0.0);
  // Closed bounds are set so that an infinite value could have been clamped to 1; the setter must
  // refuse it instead.
  odd->GetBounds().SetBounds(KxBoundsClosed, 0, 1);
  for (double bad : {HUGE_VAL, -HUGE_VAL, std::nan(""), 1e39, -1e300}) {
    EXPECT_EQ(odd->SetReal(0, bad), Kx::Failure) << bad;
    EXPECT_EQ(odd->StoredValue(), 0.0) << bad;
  }
  // A NaN limit makes the map meaningless, and the stored value must come through unchanged.
  odd->Map(0, std::nan(""), 0, 1);
  EXPECT_EQ(odd->StoredValue(), 0.0);
  SetAnimateMode(true);
  // Mode and time would normally make a controller here, so the value has to be refused before one
  // is installed.
  EXPECT_EQ(odd->SetReal(5, -HUGE_VAL), Kx::Failure);
  SetAnimateMode(false);
  EXPECT_EQ(odd->GetController(), nullptr);
  EXPECT_EQ(Read(odd, 5), 0.0);
  // The largest finite float is about 3.4e38, so 3.0e38 is accepted where 1e39 above was not.
  EXPECT_EQ(odd->SetReal(0, 3.0e38), Kx::Success);
}

TEST_F(KxRealTest, RescaleWorldUnitsScalesOnlyLengths) {
  KxReal* length = KeyedReal(1.0, {{10, 3.0}});
  // The 0 clears the world-units flag, which marks this real as something other than a length, so
  // rescaling must pass it by.
  KxReal* tile = NewReal(1.5, 0);
  length->RescaleWorldUnits(2.0f);
  tile->RescaleWorldUnits(2.0f);
  EXPECT_EQ(Read(length, 0), 2.0);
  EXPECT_EQ(Read(length, 10), 6.0);
  EXPECT_EQ(Read(tile, 0), 1.5);
  // An offset put on the other side.
  KxReal* offset = NewReal(0.75);
  offset->RescaleWorldUnits(-1.0f);
  EXPECT_EQ(Read(offset, 0), -0.75);
}

TEST_F(KxRealTest, RemoveAnimationFixesTheValueAtTheTimeGiven) {
  KxReal* real = KeyedReal(1.0, {{10, 3.0}});
  ChangeCounter* counter = Held(new ChangeCounter());
  counter->Add(real);
  Read(real, 0);
  counter->ClearLog();
  // At time 5 the value is halfway from 1 to 3, so 2 becomes the constant. Dependents get one
  // layout message for the lost controller and one change message.
  EXPECT_EQ(real->RemoveAnimation(5), Kx::Success);
  EXPECT_EQ(real->GetController(), nullptr);
  EXPECT_EQ(counter->Layouts(), 1);
  EXPECT_EQ(counter->Changes(), 1);
  EXPECT_EQ(Read(real, 0), 2.0);
  EXPECT_EQ(Read(real, 10), 2.0);
  EXPECT_EQ(real->IsKeyAtTime(10), 0);
  // Removing animation that is already gone counts as success, so callers need not check for a
  // controller first.
  EXPECT_EQ(real->RemoveAnimation(5), Kx::Success);
}

TEST_F(KxRealTest, CopyTakesValueBoundsFlagAndTheControllerPointer) {
  KxReal* real = KeyedReal(1.0, {{10, 3.0}});
  // Bounds other than the default are set so that a copy which forgot them would fail the
  // comparison below.
  real->GetBounds().SetBounds(KxBoundsOpen, -1, 8);
  KxReal* copy = KxReal::Cast(real->Copy());
  ASSERT_NE(copy, nullptr);
  Held(copy);
  EXPECT_EQ(copy->StoredValue(), real->StoredValue());
  EXPECT_EQ(copy->GetBounds(), real->GetBounds());
  EXPECT_EQ(copy->WorldUnits(), 1);
  EXPECT_STREQ(copy->Name(), L"Offset");
  // Both reals point at the same controller, so editing its keys through one would show in the
  // other until the pointer is replaced.
  EXPECT_EQ(copy->GetController(), real->GetController());
  EXPECT_EQ(copy->LinkCount(), 0);  // raw: the model's copy operations re-point or clone it
}

TEST_F(KxRealTest, AnimationTreeShowsTheControllerUnderTheRealsName) {
  KxReal* real = KeyedReal(1.0, {{10, 3.0}});
  EXPECT_EQ(real->SubAnimCount(), 1);
  EXPECT_EQ(real->SubAnimAt(0), real->GetController());
  EXPECT_EQ(real->SubAnimName(0), WStr(L"Offset"));
  // An index past the single controller slot gets a blank name instead of the real's.
  EXPECT_EQ(real->ControllerSubAnimName(1), WStr(L" "));
  EXPECT_TRUE(real->IsControllerRef(0));
  EXPECT_TRUE(real->HideOwnTreeLevel());
  EXPECT_FALSE(real->ShowInAnimGraph());
  EXPECT_EQ(real->ClassID(), HostClassId(0x91919191u, 0x1DEB05CDu));
  EXPECT_EQ(real->SuperClassID(), 16u);
  EXPECT_EQ(real->Type(), Kx::KxRealType);
  EXPECT_TRUE(real->IsKindOf(Kx::KxNamedObjectType));
  KxUIObject* facade = real->UIObject(0);
  ASSERT_NE(KxUIReal::Cast(facade), nullptr);
  EXPECT_EQ(KxUIReal::Cast(facade)->Real(), real);
  // The argument makes no difference to which facade is returned: the real hands out the same
  // object on repeated calls.
  EXPECT_EQ(real->UIObject(42), facade);
}

}  // namespace
