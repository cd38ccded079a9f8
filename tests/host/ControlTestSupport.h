// Test support for the controller tests: a fixture that resets the global modes and the hold around
// each test and holds the controllers it makes through a ReferenceHolder, so undo records that link a
// controller never free one the test still uses.
#pragma once

#include <gtest/gtest.h>

#include <climits>

#include "host/AnimateMode.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/KeyFrameControllers.h"
#include "host/ReferenceHolder.h"

namespace controltest {

class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetModes(); }
  void TearDown() override {
    ResetModes();
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    m_holder->DeleteAllRefsFromMe();
    m_holder->DestroySelf();
  }
  static void ResetModes() {
    SetAnimateMode(false);
    SetSetKeyMode(false);
  }

  // c, held by the fixture's holder.
  template <class C>
  C* Held(C* c) {
    m_holder->Add(c);
    return c;
  }
  KeyFrameFloatControl* NewFloat() {
    return Held(static_cast<KeyFrameFloatControl*>(NewDefaultFloatController()));
  }
  KeyFramePoint3Control* NewPoint3() {
    return Held(static_cast<KeyFramePoint3Control*>(NewDefaultPoint3Controller()));
  }
  KeyFrameMatrix3Control* NewMatrix3() {
    return Held(static_cast<KeyFrameMatrix3Control*>(NewDefaultMatrix3Controller()));
  }

  // Keys values at times in animate mode (the mode is restored afterwards).
  static void KeyFloat(Control* c, std::initializer_list<std::pair<int, float>> keys) {
    const BOOL was = Animating();
    AnimateOn();
    for (auto k : keys) {
      float v = k.second;
      c->StoreValue(k.first, &v, 1, ValueMethodAbsolute);
    }
    SetAnimateMode(was != FALSE);
  }
  static float FloatAt(Control* c, int t) {
    float v = 0;
    Interval valid = InfiniteTimeInterval;
    c->EvalValue(t, &v, valid, ValueMethodAbsolute);
    return v;
  }
  static Interval ValidityAt(Control* c, int t) {
    float v = 0;
    Interval valid = InfiniteTimeInterval;
    c->EvalValue(t, &v, valid, ValueMethodAbsolute);
    return valid;
  }

  ReferenceHolder* m_holder = new ReferenceHolder();
};

inline ::testing::AssertionResult SameInterval(const Interval& a, const Interval& b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "[" << a.Start() << ", " << a.End() << "] != [" << b.Start() << ", " << b.End() << "]";
}

}  // namespace controltest
