// Test-only curves for the curve tests: a small curve family built the way every real family is (an
// abstract family class, a whole class on KxWholeCurve, a trimmed class on KxTrimmedCurve) whose whole
// curve holds a kernel curve set by the test, counts its rebuilds and may follow a parent curve; a
// trim-point generator that cuts its input at a parameter it holds; a free-curve maker; known kernel
// curves; and a fixture holding a model as a client does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxNotify.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimSuccessor.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVCurve.h"

namespace curvetest {

// The unit circle in the xy plane (closed, rational quadratic on [0, 1]).
inline ZqCVCurve UnitCircle() {
  const double w = 0.70710678118654752;
  const ZqControlVertex cvs[9] = {{1, 0, 0, 1},   {1, 1, 0, w},  {0, 1, 0, 1},  {-1, 1, 0, w}, {-1, 0, 0, 1},
                                  {-1, -1, 0, w}, {0, -1, 0, 1}, {1, -1, 0, w}, {1, 0, 0, 1}};
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs, 12, knots, false);
}

// The segment from (0, 0, 0) to (length, 0, 0) on [0, 1].
inline ZqCVCurve Segment(double length = 10.0) {
  const ZqControlVertex cvs[2] = {{0, 0, 0, 1}, {length, 0, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

// The segment from a to b on [0, 1].
inline ZqCVCurve Line(const TqGePoint3d& a, const TqGePoint3d& b) {
  const ZqControlVertex cvs[2] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

// The circle of radius r about centre in a plane parallel to xy, starting at centre + (r, 0, 0).
inline ZqCVCurve Circle(const TqGePoint3d& centre, double r) {
  const double w = 0.70710678118654752;
  const double x = centre.x, y = centre.y, z = centre.z;
  const ZqControlVertex cvs[9] = {{x + r, y, z, 1},     {x + r, y + r, z, w}, {x, y + r, z, 1},
                                  {x - r, y + r, z, w}, {x - r, y, z, 1},     {x - r, y - r, z, w},
                                  {x, y - r, z, 1},     {x + r, y - r, z, w}, {x + r, y, z, 1}};
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs, 12, knots, false);
}

// An open cubic whose control polygon reaches y = 2 while the curve stays below it.
inline ZqCVCurve Arch() {
  const ZqControlVertex cvs[4] = {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 1, 1}, {4, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

// The family class: no data of its own, one family operation.
template <Kx::Types F>
class TestFamily : public KxCurve {
  KX_RUNTIME_TYPE(TestFamily, KxCurve, F)

 public:
  TestFamily() = default;
  TestFamily(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  TestFamily(const TestFamily& other) : KxCurve(other) {}
  // The family operation: the whole curve answers its tag, the trimmed curve its input's.
  virtual int ShapeTag() = 0;
};

template <Kx::Types F, Kx::Types W, Kx::Types T>
class TestTrimmed;

// The whole class: a kernel curve held by the test (null: cannot be built), an optional parent curve
// (reference 0) whose validity it takes, error points on request and a rebuild count.
template <Kx::Types F, Kx::Types W, Kx::Types T>
class TestWhole : public KxWholeCurve<TestFamily<F>, TestTrimmed<F, W, T>> {
  using Base = KxWholeCurve<TestFamily<F>, TestTrimmed<F, W, T>>;
  KX_RUNTIME_TYPE(TestWhole, Base, W)

 public:
  TestWhole() = default;
  TestWhole(KxModel* model, const ZqCurve* shape) : Base(model, KxCurveRegistrationCode(W)) {
    if (shape != nullptr) m_shape.reset(ZqCurve::Cast(shape->Copy()));
  }
  TestWhole(const TestWhole& other)
      : Base(other), m_shape(other.m_shape ? ZqCurve::Cast(other.m_shape->Copy()) : nullptr) {}

  KxRuntimeTypeable* Copy() const override { return new TestWhole(*this); }
  int ShapeTag() override { return tag; }

  ZqCurve* ComputeCurve(int t, Interval& valid) override {
    ++rebuilds;
    Interval own = rebuildValidity;
    if (m_parent != nullptr) m_parent->GetCurve(t, own);
    this->SetValidity(own);
    valid &= own;
    if (m_shape == nullptr) return nullptr;
    return ZqCurve::Cast(m_shape->Copy());
  }
  TqArray<TqGePoint3d>* ComputeErrorPoints(int) override {
    if (!hasErrorPoints) return nullptr;
    auto* points = new TqArray<TqGePoint3d>();
    for (const TqGePoint3d& p : errorPoints) points->append(p);
    return points;
  }

  // Edit of the kernel curve, outside undo (null: the curve can no longer be built).
  void SetShape(const ZqCurve* shape) {
    m_shape.reset(shape != nullptr ? ZqCurve::Cast(shape->Copy()) : nullptr);
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  // The input setter: refuses a parent that depends on this curve.
  Kx::Status SetParent(KxCurve* parent) {
    if (parent != nullptr && this->WouldDependOnItself(parent->ObjectId())) return Kx::Failure;
    this->HoldForUndo(0, 0);
    this->ReplaceReferenceAndNotify(0, parent != nullptr ? parent->ObjectId() : nullptr);
    this->InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  KxCurve* Parent() const { return m_parent; }

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i == 0 && m_parent != nullptr ? m_parent->ObjectId() : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_parent = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  }

  int rebuilds = 0;
  int tag = 7;
  Interval rebuildValidity = InfiniteTimeInterval;
  bool hasErrorPoints = false;
  std::vector<TqGePoint3d> errorPoints;

 private:
  std::unique_ptr<ZqCurve> m_shape;
  KxCurve* m_parent = nullptr;
};

template <Kx::Types F, Kx::Types W, Kx::Types T>
class TestTrimmed : public KxTrimmedCurve<TestFamily<F>, TestTrimmed<F, W, T>> {
  using Base = KxTrimmedCurve<TestFamily<F>, TestTrimmed<F, W, T>>;
  KX_RUNTIME_TYPE(TestTrimmed, Base, T)

 public:
  TestTrimmed() = default;
  TestTrimmed(KxModel* model, KxCurve* input) : Base(model, input) {}
  TestTrimmed(const TestTrimmed& other) : Base(other) {}
  int ShapeTag() override { return this->Input() != nullptr ? this->Input()->ShapeTag() : -1; }
};

// The test families' type codes are their own, numbers no real class has (the point tests' family
// has 1390, 390 and 2390): a real class's Cast never takes these curves for its own, no code that
// singles out a real kind (the external-model link's proxies) mistakes them for it, and no real
// family's row of the family table applies to them, so each class registers under its own code.
constexpr Kx::Types kLineFamilyType = static_cast<Kx::Types>(1391);
constexpr Kx::Types kLineCurveType = static_cast<Kx::Types>(391);
constexpr Kx::Types kTrimmedLineType = static_cast<Kx::Types>(2391);
constexpr Kx::Types kArcFamilyType = static_cast<Kx::Types>(1392);
constexpr Kx::Types kArcCurveType = static_cast<Kx::Types>(392);
constexpr Kx::Types kTrimmedArcType = static_cast<Kx::Types>(2392);

// A family of lines, and a second one for tests that need two families.
using LineFamily = TestFamily<kLineFamilyType>;
using LineCurve = TestWhole<kLineFamilyType, kLineCurveType, kTrimmedLineType>;
using TrimmedLine = TestTrimmed<kLineFamilyType, kLineCurveType, kTrimmedLineType>;
using ArcCurve = TestWhole<kArcFamilyType, kArcCurveType, kTrimmedArcType>;
using TrimmedArc = TestTrimmed<kArcFamilyType, kArcCurveType, kTrimmedArcType>;

// A trim-point generator on an input curve (reference 0): it cuts at a kernel parameter it holds,
// keeping the part before it (TrimKeep) or after it (TrimKeepOther); with declines set it answers a
// point without a side.
class TestGenerator : public KxNamedObject {
 public:
  TestGenerator(KxModel* model, KxCurve* input, double parameter)
      : KxNamedObject(model, Kx::KxNamedObjectType), m_parameter(parameter) {
    ReplaceReferenceAndNotify(0, input != nullptr ? input->ObjectId() : nullptr);
  }
  TestGenerator(const TestGenerator& other)
      : KxNamedObject(other), m_input(other.m_input), m_parameter(other.m_parameter), m_type(other.m_type) {}
  KxRuntimeTypeable* Copy() const override { return new TestGenerator(*this); }

  ZqCurveTrimPoint CurveTrimPoint(int, ReferenceTarget* curve, Interval&) override {
    ++asked;
    // Valid once asked, as a real generator is once it has evaluated: its next change is passed on.
    SetValidity(InfiniteTimeInterval);
    KxCurve* trimmed = m_successor.Get(*this);
    if (trimmed == nullptr || trimmed->BaseCurve() == nullptr || curve != trimmed->BaseCurve()->ObjectId()) {
      return ZqCurveTrimPoint();
    }
    if (declines) return ZqCurveTrimPoint(m_parameter, ZqCurveTrimPoint::kUnset);
    return ZqCurveTrimPoint(m_parameter, KxTrimSuccessor::SideFor(ZqCurveTrimPoint::kKeepBefore, m_type));
  }
  Kx::Status TrimCurve(Kx::TrimType type) {
    if (type == m_type) return Kx::Success;
    HoldForUndo(0, 0);
    m_successor.Retrim(*this, m_input, m_type, type);
    m_type = type;
    InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  void SetParameter(double parameter) {
    HoldForUndo(0, 0);
    m_parameter = parameter;
    InvalidateForEdit(Kx::EditGeometry);
  }
  KxCurve* Trimmed() { return m_successor.Get(*this); }
  Kx::TrimType TrimType() const { return m_type; }

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i == 0 && m_input != nullptr ? m_input->ObjectId() : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  }
  IOResult SaveState(ISave* isave, BOOL callBase) override {
    IOResult result = KxNamedObject::SaveState(isave, callBase);
    if (result == IOResultOk) result = KxWriteRaw(isave, m_parameter);
    if (result == IOResultOk) result = KxWriteInt32(isave, m_type);
    if (result == IOResultOk) result = KxWriteInt32(isave, static_cast<int32_t>(m_successor.PersistentId()));
    return result;
  }
  IOResult LoadState(ILoad* iload, BOOL callBase) override {
    IOResult result = KxNamedObject::LoadState(iload, callBase);
    int32_t type = 0, successor = 0;
    if (result == IOResultOk) result = KxReadRaw(iload, m_parameter);
    if (result == IOResultOk) result = KxReadInt32(iload, type);
    if (result == IOResultOk) result = KxReadInt32(iload, successor);
    m_type = static_cast<Kx::TrimType>(type);
    m_successor.SetPersistentId(static_cast<uint32_t>(successor));
    return result;
  }

  int asked = 0;
  bool declines = false;

 private:
  KxCurve* m_input = nullptr;
  double m_parameter = 0.0;
  Kx::TrimType m_type = Kx::TrimNone;
  KxTrimSuccessor m_successor;
};

// A free-curve maker standing in for the free CV curve class: a whole test curve of the shape.
inline KxCurve* MakeFreeLine(KxModel* model, const ZqCurve& shape) {
  auto* curve = new LineCurve(model, &shape);
  curve->tag = 99;
  return curve;
}

// Records the structural listener calls.
class TrimListener : public KxNotify {
 public:
  void KxObjectAdded(KxModel*, ReferenceTarget*, Kx::Types type) override {
    calls.push_back("Added " + std::to_string(type));
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget*) override { calls.push_back("Deleted"); }
  void KxObjectReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) override {
    calls.push_back("Replaced");
  }
  void KxObjectTrimReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) override {
    calls.push_back("TrimReplaced");
  }
  void KxObjectUnTrimReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) override {
    calls.push_back("UnTrimReplaced");
  }
  std::vector<std::string> calls;
};

// A model held through a ReferenceHolder; the undo hold is reset around every test, and the free-curve
// maker is taken away for the test and given back afterwards.
class CurveFixture : public ::testing::Test {
 protected:
  CurveFixture() {
    theHold.Flush();
    KxCurve::SetFreeCurveMaker(nullptr);
    model = new KxModel();
    holder.Add(model);
  }
  ~CurveFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    KxCurve::SetFreeCurveMaker(m_registeredMaker);
    holder.Release(0);
  }

  // Whether the model's list holds object.
  bool Listed(const ReferenceTarget* object) const {
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      if (model->ObjectListEntry(i) == object) return true;
    }
    return false;
  }
  static double Start(ZqCurve* c) {
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    return a;
  }
  static double End(ZqCurve* c) {
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    return b;
  }
  // The kernel curve at t with an infinite interval.
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;

 private:
  // Read before the constructor body takes the maker away.
  const KxCurve::FreeCurveMaker m_registeredMaker = KxCurve::GetFreeCurveMaker();
};

}  // namespace curvetest
