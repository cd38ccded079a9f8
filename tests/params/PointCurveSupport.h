// Test support for the points on curves: a small curve family built the way every real family is (an
// abstract family class, a whole class on KxWholeCurve, a trimmed class on KxTrimmedCurve) whose whole
// curve holds a kernel curve set by the test (an edit standing in for a moved control vertex) and saves
// it, so scenes with points on curves round trip; known kernel curves; and a fixture that registers the
// free-curve maker. The family's type codes are its own, numbers no real class has: a real class's Cast
// never takes these curves for its own (its static_cast would reach into a class they are not), and no
// real family's row of the family table applies to them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../curves/CurveTestObjects.h"
#include "PointTestSupport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCVCurve.h"

namespace pointtest {

constexpr HostClassId kSavedLineClass(0x7E57C0DEu, 0x203u);
constexpr HostClassId kSavedTrimmedLineClass(0x7E57C0DEu, 0x204u);
constexpr unsigned short kSavedLineChunk = 0x7E03;
constexpr Kx::Types kLineFamilyType = static_cast<Kx::Types>(1390);
constexpr Kx::Types kSavedLineType = static_cast<Kx::Types>(390);
constexpr Kx::Types kSavedTrimmedLineType = static_cast<Kx::Types>(2390);

// The straight segment from a to b on the parameter range [u0, u1].
inline ZqCVCurve Line(const TqGePoint3d& a, const TqGePoint3d& b, double u0 = 0.0, double u1 = 1.0) {
  const ZqControlVertex cvs[2] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}};
  const double knots[4] = {u0, u0, u1, u1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

class LineFamily : public KxCurve {
  KX_RUNTIME_TYPE(LineFamily, KxCurve, kLineFamilyType)

 public:
  LineFamily() = default;
  LineFamily(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  LineFamily(const LineFamily& other) : KxCurve(other) {}
  uint32_t SuperClassID() override { return kKxSuperClassId; }
};

class SavedTrimmedLine;

// A whole curve of a kernel curve held by the test (null: it cannot be built), saved with it.
class SavedLine : public KxWholeCurve<LineFamily, SavedTrimmedLine> {
  using Base = KxWholeCurve<LineFamily, SavedTrimmedLine>;
  KX_RUNTIME_TYPE(SavedLine, Base, kSavedLineType)

 public:
  SavedLine() = default;
  SavedLine(KxModel* model, const ZqCurve* shape) : Base(model, KxCurveRegistrationCode(kTypeCode)) {
    if (shape != nullptr) m_shape.reset(ZqCurve::Cast(shape->Copy()));
  }
  SavedLine(const SavedLine& other)
      : Base(other), m_shape(other.m_shape ? ZqCurve::Cast(other.m_shape->Copy()) : nullptr) {}
  KxRuntimeTypeable* Copy() const override { return new SavedLine(*this); }

  ZqCurve* ComputeCurve(int, Interval&) override {
    SetValidity(InfiniteTimeInterval);
    return m_shape != nullptr ? ZqCurve::Cast(m_shape->Copy()) : nullptr;
  }
  HostClassId ClassID() override { return kSavedLineClass; }
  // An edit of the kernel curve, outside undo (null: the curve can no longer be built).
  void SetShape(const ZqCurve* shape) {
    m_shape.reset(shape != nullptr ? ZqCurve::Cast(shape->Copy()) : nullptr);
    InvalidateForEdit(Kx::EditGeometry);
  }

  IOResult Save(ISave* isave) override {
    IOResult r = Base::Save(isave);
    if (r != IOResultOk) return r;
    isave->StartChunk(kSavedLineChunk);
    if (m_shape != nullptr) r = m_shape->Save(isave);
    isave->FinishChunk();
    return r;
  }
  IOResult Load(ILoad* iload) override {
    IOResult r = Base::Load(iload);
    if (r != IOResultOk) return r;
    r = iload->EnterChunk();
    if (r != IOResultOk) return r;
    std::unique_ptr<ZqObject> shape(ZqI::Factory(ZqKind::kCVCurve));
    if (shape != nullptr && iload->BytesLeftInChunk() > 0 && shape->Load(iload) == IOResultOk)
      m_shape.reset(ZqCurve::Cast(shape.release()));
    return iload->LeaveChunk();
  }

 private:
  std::unique_ptr<ZqCurve> m_shape;
};

class SavedTrimmedLine : public KxTrimmedCurve<LineFamily, SavedTrimmedLine> {
  using Base = KxTrimmedCurve<LineFamily, SavedTrimmedLine>;
  KX_RUNTIME_TYPE(SavedTrimmedLine, Base, kSavedTrimmedLineType)

 public:
  SavedTrimmedLine() = default;
  SavedTrimmedLine(KxModel* model, KxCurve* input) : Base(model, input) {}
  SavedTrimmedLine(const SavedTrimmedLine& other) : Base(other) {}
  HostClassId ClassID() override { return kSavedTrimmedLineClass; }
};

inline KxCurve* MakeFreeSavedLine(KxModel* model, const ZqCurve& shape) {
  return new SavedLine(model, &shape);
}

inline const bool kSavedLinesRegistered = [] {
  ClassRegistry::Register(kSavedLineClass, kKxSuperClassId, [] { return (ReferenceTarget*)new SavedLine(); });
  ClassRegistry::Register(kSavedTrimmedLineClass, kKxSuperClassId,
                          [] { return (ReferenceTarget*)new SavedTrimmedLine(); });
  return true;
}();

// The free-curve maker is process-wide: the fixture puts the saved line's in for the test and gives the
// one it found back afterwards (the library's own, which later tests in the process rely on).
class CurvePointFixture : public PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    m_foundMaker = KxCurve::GetFreeCurveMaker();
    KxCurve::SetFreeCurveMaker(&MakeFreeSavedLine);
  }
  void TearDown() override {
    PointFixture::TearDown();
    KxCurve::SetFreeCurveMaker(m_foundMaker);
  }

  SavedLine* NewLine(const ZqCurve& shape) { return new SavedLine(m_model, &shape); }
  static ZqCurve* KernelAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve != nullptr ? curve->GetCurve(t, valid) : nullptr;
  }
  static void RangeOf(KxCurve* curve, double& start, double& end, int t = 0) {
    start = end = NAN;
    if (ZqCurve* g = KernelAt(curve, t)) g->ParameterRange(start, end);
  }
  // Whether the model still holds the object of persistent id pid (ids are never given twice, so this
  // holds for objects already freed).
  bool Listed(unsigned long pid) const { return m_model->GetObject(pid) != nullptr; }

 private:
  KxCurve::FreeCurveMaker m_foundMaker = nullptr;
};

}  // namespace pointtest
