// Test support for the parameter classes: a fixture that resets the animate and set-key modes and the
// undo hold around each test and keeps a model (and any loose object) alive through a ReferenceHolder,
// plus small helpers to read controllers and compare matrices.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/KxModel.h"
#include "geom/TqGeMatrix3d.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/KeyFrameControllers.h"
#include "host/Matrix3.h"
#include "host/ReferenceHolder.h"

namespace paramstest {

class ParamsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModes();
    m_holder = new ReferenceHolder();
    m_model = new KxModel();
    m_holder->Add(m_model);
  }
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

  // target kept alive by the fixture (for objects made without a model, or loaded ones).
  template <class T>
  T* Held(T* target) {
    m_holder->Add(target);
    return target;
  }

  ReferenceHolder* m_holder = nullptr;
  KxModel* m_model = nullptr;
};

// A dependent that counts the change messages it receives from what it references.
class ChangeCounter : public ReferenceHolder {
 public:
  int Changes() const { return CountOf(HostChangeMessage); }
  int Layouts() const { return CountOf(HostSubAnimLayoutMessage); }
};

inline float FloatAt(Control* c, int t) {
  float v = 0;
  Interval valid = InfiniteTimeInterval;
  c->EvalValue(t, &v, valid, ValueMethodAbsolute);
  return v;
}

inline std::vector<int> KeyTimesOf(Control* c) {
  std::vector<int> times;
  auto* keyed = dynamic_cast<KeyFrameFloatControl*>(c);
  if (keyed != nullptr) {
    for (const auto& k : keyed->Track().Keys()) times.push_back(k.time);
    return times;
  }
  auto* matrix = dynamic_cast<KeyFrameMatrix3Control*>(c);
  if (matrix != nullptr) {
    for (const auto& k : matrix->Track().Keys()) times.push_back(k.time);
  }
  return times;
}

inline ::testing::AssertionResult SameInterval(const Interval& a, const Interval& b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "[" << a.Start() << ", " << a.End() << "] != [" << b.Start() << ", " << b.End() << "]";
}

inline ::testing::AssertionResult NearMatrix(const TqGeMatrix3d& a, const TqGeMatrix3d& b, double tol) {
  if (a.isEqualTo(b, tol)) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (int r = 0; r < 4; ++r) {
    failure << "\n";
    for (int c = 0; c < 4; ++c) failure << a(r, c) << " / " << b(r, c) << "  ";
  }
  return failure;
}

}  // namespace paramstest
