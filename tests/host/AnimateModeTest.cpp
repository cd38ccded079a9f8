// The animate and set-key switches: the suspend stack, set-key suspension nesting and AreWeKeying.
#include <gtest/gtest.h>

#include "host/AnimateMode.h"

namespace {

class AnimateModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnimateMode(false);
    SetSetKeyMode(false);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(AnimateModeTest, SuspendAnimateRestoresThePreviousModeOnResume) {
  AnimateOn();
  SuspendAnimate();
  EXPECT_FALSE(Animating());
  AnimateOff();  // the usual pairing: suspend, then switch off explicitly
  ResumeAnimate();
  EXPECT_TRUE(Animating());

  // Nested: each resume restores what its own suspend saw.
  AnimateOff();
  SuspendAnimate();
  AnimateOn();
  SuspendAnimate();
  EXPECT_FALSE(Animating());
  ResumeAnimate();
  EXPECT_TRUE(Animating());
  ResumeAnimate();
  EXPECT_FALSE(Animating());

  // An unmatched resume changes nothing.
  AnimateOn();
  ResumeAnimate();
  EXPECT_TRUE(Animating());
}

TEST_F(AnimateModeTest, AreWeKeyingFollowsAnimateModeAwayFromZeroAndActiveSetKeyMode) {
  struct Case {
    bool animate, setKey;
    int suspensions;
    int t;
    BOOL keying;
  };
  const Case cases[] = {
      {false, false, 0, 5, FALSE}, {true, false, 0, 5, TRUE}, {true, false, 0, 0, FALSE},
      {false, true, 0, 0, TRUE},   {false, true, 0, 9, TRUE}, {false, true, 1, 9, FALSE},
      {false, true, 2, 9, FALSE},  {true, true, 1, 9, TRUE},  {true, true, 1, 0, FALSE},
  };
  for (const Case& c : cases) {
    SetAnimateMode(c.animate);
    SetSetKeyMode(c.setKey);
    for (int i = 0; i < c.suspensions; ++i) SuspendSetKeyMode();
    EXPECT_EQ(AreWeKeying(c.t), c.keying) << "animate " << c.animate << " setKey " << c.setKey
                                          << " suspended " << c.suspensions << " t " << c.t;
    EXPECT_EQ(ControllersKeying(), (c.animate || (c.setKey && c.suspensions == 0)) ? TRUE : FALSE);
    for (int i = 0; i < c.suspensions; ++i) ResumeSetKeyMode();
  }
}

TEST_F(AnimateModeTest, SetKeySuspensionNestsAndUnmatchedResumeIsHarmless) {
  SetSetKeyMode(true);
  SuspendSetKeyMode();
  SuspendSetKeyMode();
  ResumeSetKeyMode();
  EXPECT_FALSE(SetKeyModeActive());
  ResumeSetKeyMode();
  EXPECT_TRUE(SetKeyModeActive());
  ResumeSetKeyMode();  // unmatched: must not leave a negative count behind
  SuspendSetKeyMode();
  EXPECT_FALSE(SetKeyModeActive());
  ResumeSetKeyMode();
  EXPECT_TRUE(SetKeyModeActive());
}

}  // namespace
