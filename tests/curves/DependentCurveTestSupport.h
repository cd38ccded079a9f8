// Test support for the curves that copy another curve (transform, offset and mirror curves): a whole
// test curve that saves its shape, so that a dependent curve survives a scene round trip with its
// input; point sampling along kernel curves; matrices given as host placements; and scene round trips.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/KxClassIds.h"
#include "curves/CurveTestObjects.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/Matrix3.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxTransform.h"

namespace dependenttest {

// A curve of the test family whose shape is a kernel CV curve saved with it, under a class id of its
// own (registered for loading).
class StoredCurve : public curvetest::LineCurve {
 public:
  static constexpr HostClassId kClassId = HostClassId(0x7E570001u, 0x7E570002u);

  StoredCurve() : curvetest::LineCurve(nullptr, nullptr) {}
  StoredCurve(KxModel* model, const ZqCVCurve& shape)
      : curvetest::LineCurve(model, &shape), m_stored(shape) {}
  StoredCurve(const StoredCurve& other) = default;
  KxRuntimeTypeable* Copy() const override { return new StoredCurve(*this); }

  void SetStoredShape(const ZqCVCurve& shape) {
    m_stored = shape;
    SetShape(&m_stored);
  }

  HostClassId ClassID() override { return kClassId; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
  IOResult Save(ISave* isave) override {
    const IOResult result = curvetest::LineCurve::Save(isave);
    if (result != IOResultOk) return result;
    isave->StartChunk(0x7E57);
    const IOResult written = m_stored.Save(isave);
    isave->FinishChunk();
    return written;
  }
  IOResult Load(ILoad* iload) override {
    IOResult result = curvetest::LineCurve::Load(iload);
    if (result != IOResultOk) return result;
    if ((result = iload->EnterChunk()) != IOResultOk) return result;
    result = m_stored.Load(iload);
    const IOResult left = iload->LeaveChunk();
    if (result != IOResultOk) return result;
    SetShape(&m_stored);
    return left;
  }

  static void Register() {
    ClassRegistry::Register(kClassId, kKxSuperClassId,
                            []() -> ReferenceTarget* { return new StoredCurve(); });
  }

 private:
  ZqCVCurve m_stored;
};

// The placement of a host matrix, and its assign packet.
inline TqGeMatrix3d Ge(const Matrix3& m) { return KxTransform::GeMat(m); }
inline SetXFormPacket Assign(const Matrix3& m) { return MakeAssignPacket(m); }

inline TqGePoint3d Mapped(const TqGeMatrix3d& m, TqGePoint3d p) {
  p.transformBy(m);
  return p;
}

// The points at n + 1 evenly spaced parameters over the curve's range, with the parameters.
inline std::vector<TqGePoint3d> Samples(const ZqCurve* curve, int n,
                                        std::vector<double>* parameters = nullptr) {
  std::vector<TqGePoint3d> points;
  double a = 0.0, b = 0.0;
  if (curve == nullptr || curve->ParameterRange(a, b) != ZqI::eOk) return points;
  for (int i = 0; i <= n; ++i) {
    const double u = a + (b - a) * i / n;
    TqGePoint3d p;
    EXPECT_EQ(curve->Evaluate(u, p), ZqI::eOk) << u;
    points.push_back(p);
    if (parameters != nullptr) parameters->push_back(u);
  }
  return points;
}

// Largest distance between points of equal index (the lists must be as long).
inline double MaxDistance(const std::vector<TqGePoint3d>& a, const std::vector<TqGePoint3d>& b) {
  EXPECT_EQ(a.size(), b.size());
  double worst = 0.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, a[i].distanceTo(b[i]));
  return worst;
}

// Whether curve is map applied to input, point by point at equal parameters.
inline ::testing::AssertionResult MapsPointByPoint(const ZqCurve* input, const ZqCurve* curve,
                                                   const TqGeMatrix3d& map, double tol = 1e-9) {
  if (input == nullptr || curve == nullptr) return ::testing::AssertionFailure() << "no kernel curve";
  std::vector<TqGePoint3d> expected = Samples(input, 24);
  for (TqGePoint3d& p : expected) p.transformBy(map);
  const double d = MaxDistance(expected, Samples(curve, 24));
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "points differ by up to " << d;
}

// Saves root with everything it references and loads it back; null (with a test failure) when either
// step fails.
inline ReferenceTarget* SceneRoundTrip(ReferenceTarget* root) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
  ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
  EXPECT_NE(loaded, nullptr) << error;
  return loaded;
}

}  // namespace dependenttest
