// World units through KxModel::RescaleWorldUnits: every world position of the model scales by exactly
// the factor, whatever the object that places it does with the call. Owners here stand in for the
// kinds of the system: one that scales its own point and hands the call on to its transform (a free
// vertex or point), one that only hands it on and whose geometry lives in a placed child (a CV curve),
// the ray, and an animated transform.
#include <gtest/gtest.h>

#include <vector>

#include "core/KxNamedObject.h"
#include "geom/TqGePoint3d.h"
#include "params/KxRay.h"
#include "params/KxTransform.h"
#include "params/ParamsTestSupport.h"

namespace {

using paramstest::NearMatrix;

TqGeMatrix3d Placement(double angle, double tx, double ty, double tz) {
  return KxTransform::GeMat(RotateZMatrix(static_cast<float>(angle)) * TransMatrix(Point3(tx, ty, tz)));
}

SetXFormPacket Assign(const TqGeMatrix3d& m) { return MakeAssignPacket(KxTransform::OvrexMat(m)); }

// An object with its own transform (slot 0), a point in the transform's frame and optionally a placed
// parent whose placement it lies in.
class Placed : public KxNamedObject {
 public:
  Placed(KxModel* model, Kx::Types kind, const TqGeMatrix3d& placement, bool scalesOwnPoint)
      : KxNamedObject(model, kind), m_kind(kind), m_scalesOwnPoint(scalesOwnPoint) {
    ReplaceReferenceAndNotify(0, new KxTransform(model, L"Transform", Assign(placement)));
  }

  KxRuntimeTypeable* Copy() const override { return nullptr; }
  Kx::Types Type() const override { return m_kind; }
  int IsKindOf(Kx::Types c) const override { return c == m_kind || KxNamedObject::IsKindOf(c) ? 1 : 0; }
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_transform : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_transform = dynamic_cast<KxTransform*>(target);
  }

  // As the owners' own rescaling reads: the point kept in the transform's frame (when this owner
  // keeps one), then the transform.
  void RescaleWorldUnits(float f) override {
    if (m_scalesOwnPoint) local = TqGePoint3d(local.x * f, local.y * f, local.z * f);
    Invalidate(1);
    if (m_transform != nullptr) m_transform->RescaleWorldUnits(f);
  }

  TqGeMatrix3d Frame(int t) {
    Interval valid = InfiniteTimeInterval;
    TqGeMatrix3d own = m_transform->GetTransform(t, valid);
    return parent != nullptr ? parent->Frame(t) * own : own;
  }
  TqGePoint3d World(int t) {
    TqGePoint3d p = local;
    return p.transformBy(Frame(t));
  }
  KxTransform* Transform() const { return m_transform; }

  TqGePoint3d local;
  Placed* parent = nullptr;

 private:
  Kx::Types m_kind;
  bool m_scalesOwnPoint;
  KxTransform* m_transform = nullptr;
};

class KxWorldUnitsTest : public paramstest::ParamsFixture {
 protected:
  static TqGePoint3d Scaled(const TqGePoint3d& p, double f) { return TqGePoint3d(p.x * f, p.y * f, p.z * f); }
};

TEST_F(KxWorldUnitsTest, EveryWorldPositionScalesOnceWhateverTheOwnerDoes) {
  // A free point: scales its own position and hands the call on.
  auto* point = new Placed(m_model, Kx::KxPointType, Placement(0.3, 10, -2, 5), true);
  point->local = TqGePoint3d(1, 2, 3);
  // A curve that only hands the call on; its vertex scales itself and lies in the curve's frame.
  auto* curve = new Placed(m_model, Kx::KxCurveType, Placement(-0.7, 4, 4, 0), false);
  auto* vertex = new Placed(m_model, Kx::KxNonDependentCVType, Placement(0.2, 1, 0, -1), true);
  vertex->local = TqGePoint3d(-2, 0.5, 1);
  vertex->parent = curve;
  // The ray: its base point lies in its transform's frame.
  auto* ray = new KxRay(m_model, L"Axis", TqGeRay3d(TqGePoint3d(1, 1, 0), TqGeVector3d(0, 0, 1)),
                        Assign(Placement(1.1, 3, -6, 2)), TqGeMatrix3d());

  auto rayWorld = [&] {
    Interval valid = InfiniteTimeInterval;
    return ray->GetRay(0, valid);
  };
  const TqGePoint3d pointBefore = point->World(0);
  const TqGePoint3d vertexBefore = vertex->World(0);
  const TqGeRay3d rayBefore = rayWorld();

  m_model->RescaleWorldUnits(2.0f);
  EXPECT_NEAR(point->World(0).distanceTo(Scaled(pointBefore, 2)), 0.0, 1e-5);
  EXPECT_NEAR(vertex->World(0).distanceTo(Scaled(vertexBefore, 2)), 0.0, 1e-5);
  const TqGeRay3d rayAfter = rayWorld();
  EXPECT_NEAR(rayAfter.pointOnLine().distanceTo(Scaled(rayBefore.pointOnLine(), 2)), 0.0, 1e-5);
  EXPECT_NEAR((rayAfter.direction() - rayBefore.direction()).length(), 0.0, 1e-6);
  // Rotations are kept: only distances change.
  TqGeMatrix3d axes = point->Transform()->StoredMatrix();
  axes.setTranslation(TqGeVector3d());
  TqGeMatrix3d axesBefore = Placement(0.3, 0, 0, 0);
  EXPECT_TRUE(NearMatrix(axes, axesBefore, 1e-5));

  // A transform reached outside a model rescale is rescaled each time it is asked.
  const TqGeVector3d translation = point->Transform()->StoredMatrix().translation();
  point->Transform()->RescaleWorldUnits(0.5f);
  point->Transform()->RescaleWorldUnits(0.5f);
  EXPECT_NEAR((point->Transform()->StoredMatrix().translation() - translation * 0.25).length(), 0.0, 1e-5);
}

TEST_F(KxWorldUnitsTest, AnimatedPlacementScalesAtEveryTime) {
  auto* point = new Placed(m_model, Kx::KxPointType, Placement(0.0, 1, 2, 3), true);
  point->local = TqGePoint3d(0.5, 0, -1);
  SetAnimateMode(true);
  point->Transform()->SetTransform(10, Assign(Placement(0.8, -5, 7, 1)));
  point->Transform()->SetTransform(20, Assign(Placement(-0.4, 2, 0, 9)));
  SetAnimateMode(false);
  const std::vector<int> times = {0, 5, 10, 15, 20, 30};
  std::vector<TqGePoint3d> before;
  for (int t : times) before.push_back(point->World(t));

  m_model->RescaleWorldUnits(3.0f);
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_NEAR(point->World(times[i]).distanceTo(Scaled(before[i], 3)), 0.0, 1e-4) << times[i];
  }
}

}  // namespace
