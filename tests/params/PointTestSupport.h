// Test support for the points: a small owner that stands in for a fit-point curve (an n x 1 point grid)
// or a fit-point surface, a dependent point kind driven by one parameter whose build can be made to
// fail, and a fixture with helpers to read points back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CVTestSupport.h"
#include "core/KxClassIds.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectId2dArray.h"
#include "geom/TqGePoint3d.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/SceneFile.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPoint.h"
#include "params/KxReal.h"

namespace pointtest {

constexpr HostClassId kTestPointOwnerClass(0x7E57C0DEu, 0x202u);
constexpr unsigned short kTestPointOwnerChunk = 0x7E02;

// A fit-point curve (kind 302), fit-point surface (404) or any other kind in miniature: a point grid
// whose points list it as owner.
class TestPointOwner : public KxNamedObject, public KxPointGridOwner {
 public:
  TestPointOwner() = default;
  TestPointOwner(KxModel* model, Kx::Types kind, int size1, int size2)
      : KxNamedObject(model, kind, L"Owner"), m_kind(kind), m_grid(size1, size2) {}

  Kx::Types Type() const override { return m_kind; }
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  const KxObjectId2dArray& GetPointArray() const override { return m_grid; }
  KxObjectId2dArray& Grid() { return m_grid; }

  // Puts point at (i, j) and lists this owner in the point's owners.
  void Place(KxPoint* point, int i, int j) {
    m_grid.Set(i, j, point->ObjectId());
    if (!point->IsOwnedBy(ObjectId())) point->AddOwner(ObjectId());
  }

  HostClassId ClassID() override { return kTestPointOwnerClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }

  // Saves its kind and grid.
  IOResult Save(ISave* isave) override {
    const IOResult r = KxNamedObject::Save(isave);
    return r != IOResultOk ? r : cvtest::SaveKindAndGrid(isave, kTestPointOwnerChunk, m_kind, m_grid);
  }
  IOResult Load(ILoad* iload) override {
    const IOResult r = KxNamedObject::Load(iload);
    return r != IOResultOk ? r : cvtest::LoadKindAndGrid(iload, m_kind, m_grid);
  }

 private:
  Kx::Types m_kind = Kx::KxWholeFitPointCurveType;
  KxObjectId2dArray m_grid{0, 1};
};

// A dependent point at (x, 0, 0), x read from the parameter in slot 0; a negative x cannot be built.
// Its error point is (-1, -1, -1). Counts its builds.
class TestPoint : public KxPoint {
 public:
  TestPoint(KxModel* model, double x) : KxPoint(model, Kx::KxPointType) {
    ReplaceReferenceAndNotify(0, new KxReal(model, L"X", x, 1));
  }

  TqGePoint3d* ComputePoint(int t, Interval& valid) override {
    ++m_builds;
    Interval validity = InfiniteTimeInterval;
    const double x = m_x != nullptr ? m_x->GetReal(t, validity) : -1.0;
    valid &= validity;
    if (x < 0.0) return nullptr;
    return new TqGePoint3d(x, 0, 0);
  }
  TqGePoint3d* ComputeErrorPoint(int, Interval& valid) override {
    valid.SetInstant(0);
    return new TqGePoint3d(-1, -1, -1);
  }

  KxReal* X() const { return m_x; }
  int Builds() const { return m_builds; }

  KxRuntimeTypeable* Copy() const override { return nullptr; }
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_x : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_x = dynamic_cast<KxReal*>(target);
  }

 private:
  KxReal* m_x = nullptr;
  int m_builds = 0;
};

inline const bool kPointOwnerRegistered = [] {
  ClassRegistry::Register(kTestPointOwnerClass, kKxSuperClassId,
                          [] { return (ReferenceTarget*)new TestPointOwner(); });
  return true;
}();

inline ::testing::AssertionResult NearPoint(const TqGePoint3d* p, const TqGePoint3d& expected,
                                            double tol = 1e-9) {
  if (p == nullptr) return ::testing::AssertionFailure() << "no point";
  if (std::abs(p->x - expected.x) <= tol && std::abs(p->y - expected.y) <= tol &&
      std::abs(p->z - expected.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << p->x << ", " << p->y << ", " << p->z << ") != ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult NearPoint(const TqGePoint3d& p, const TqGePoint3d& expected,
                                            double tol = 1e-9) {
  return NearPoint(&p, expected, tol);
}

class PointFixture : public cvtest::CVFixture {
 protected:
  static TqGePoint3d* At(KxPoint* point, int t) {
    Interval valid = InfiniteTimeInterval;
    return point->GetPoint(t, valid);
  }
  // A chunk of the given id holding body.
  static std::vector<uint8_t> Chunk(unsigned short id, const std::vector<uint8_t>& body) {
    ChunkWriter w;
    w.StartChunk(id);
    w.WriteBytes(body.data(), static_cast<unsigned long>(body.size()), nullptr);
    w.FinishChunk();
    return w.TakeBytes();
  }
  // Loads one hand-made point of class id with slots empty reference slots: the point base's chunks
  // (unfused), then tail. The loaded object, or null with error set.
  static ReferenceTarget* LoadPointBody(HostClassId id, int slots, const std::vector<uint8_t>& tail,
                                        std::string* error) {
    ChunkWriter body;
    KxNonDependentPoint donor;
    EXPECT_EQ(donor.KxPoint::Save(&body), IOResultOk);
    body.WriteBytes(tail.data(), static_cast<unsigned long>(tail.size()), nullptr);
    SceneFile::RawObject object;
    object.classId = id;
    object.body = body.TakeBytes();
    object.slots.assign(static_cast<size_t>(slots), -1);
    return SceneFile::Load(SceneFile::Compose({object}), error);
  }
};

}  // namespace pointtest
