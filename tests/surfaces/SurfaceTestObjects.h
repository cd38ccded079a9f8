// Test-only surfaces for the surface tests: a surface kind whose build copies a kernel surface set by
// the test (null: it cannot be built), counts its builds, may follow a parent surface (its first own
// reference) and may vary with time in steps of a period, failing in odd periods; known kernel
// surfaces with their exact geometry; and a fixture holding a model as a client does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxLibraryEntry.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/Streams.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxTextureChannelSet.h"

namespace surfacetest {

// A bicubic Bezier patch over [0, 1]^2 on a 4 x 4 grid of step size, lifted in z by the given heights
// (row-major, i along U): non-planar unless every height is 0.
inline std::unique_ptr<ZqSurface> BicubicPatch(double size, const double (&z)[16]) {
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(size * i / 3.0, size * j / 3.0, z[i * 4 + j]);
    ptrs.push_back(rows[i].data());
  }
  const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k, k, 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// A curved bicubic patch of size 10.
inline std::unique_ptr<ZqSurface> CurvedPatch() {
  const double z[16] = {0, 1, 1, 0, 1, 3, 2, 1, 0, 2, 3, 1, -1, 0, 1, 0};
  return BicubicPatch(10.0, z);
}

// The flat square [0, size]^2 in z = 0.
inline std::unique_ptr<ZqSurface> FlatPatch(double size = 10.0) {
  const double z[16] = {};
  return BicubicPatch(size, z);
}

// A test-only class id (no library class uses the pair).
constexpr HostClassId kTestSurfaceClassId(0x7E57A0A0u, 0x5EEF0401u);

// The test kind (type code 400 plus its own run-time type as a plain surface).
class TestSurface : public KxSurface {
 public:
  TestSurface() = default;
  TestSurface(KxModel* model, const ZqSurface* shape) : KxSurface(model, Kx::KxSurfaceType) {
    SetShape(shape);
  }
  TestSurface(const TestSurface& other) : KxSurface(other) {
    if (other.m_shape) m_shape.reset(ZqSurface::Cast(other.m_shape->Copy()));
  }
  KxRuntimeTypeable* Copy() const override { return new TestSurface(*this); }

  // The build: the parent first (its validity narrows ours), then in time-varying mode the period of t
  // ([period k, period k + period - 1]; odd periods fail, even ones give the shape moved by k along z).
  ZqSurface* ComputeSurface(int t, Interval& valid) override {
    ++builds;
    if (checkLock) lockHeldDuringBuild = LockHeldByThisThreadOnly();
    Interval own = validity;
    bool ok = m_shape != nullptr;
    int shiftBy = 0;
    if (m_parent != nullptr) ok = m_parent->GetSurface(t, own) != nullptr && ok;
    if (period > 0) {
      const int k = static_cast<int>(std::floor(static_cast<double>(t) / period));
      own &= Interval(k * period, k * period + period - 1);
      if (k % 2 != 0) ok = false;
      shiftBy = k;
    }
    valid &= own;
    if (!ok) return nullptr;
    auto* copy = ZqSurface::Cast(m_shape->Copy());
    if (shiftBy != 0) {
      TqGeMatrix3d m;
      m.setToTranslation(TqGeVector3d(0, 0, shiftBy));
      copy->Transform(m);
    }
    return copy;
  }
  int GetCornerPoints(int, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override {
    if (corners.empty()) return 0;
    p1 = corners[0];
    p2 = corners[1];
    p3 = corners[2];
    p4 = corners[3];
    return 1;
  }

  // Edit of the kernel surface, outside undo (null: the surface can no longer be built).
  void SetShape(const ZqSurface* shape) {
    m_shape.reset(shape != nullptr ? ZqSurface::Cast(shape->Copy()) : nullptr);
    InvalidateForEdit(Kx::EditGeometry);
  }
  void SetParent(KxSurface* parent) {
    ReplaceReferenceAndNotify(KxSurface::ReferenceSlotCount(),
                              parent != nullptr ? parent->ObjectId() : nullptr);
    InvalidateForEdit(Kx::EditGeometry);
  }
  KxSurface* Parent() const { return m_parent; }

  int ReferenceSlotCount() override { return KxSurface::ReferenceSlotCount() + 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    const int b = KxSurface::ReferenceSlotCount();
    if (i < b) return KxSurface::ReferenceSlotTarget(i);
    return i == b && m_parent != nullptr ? m_parent->ObjectId() : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    const int b = KxSurface::ReferenceSlotCount();
    if (i < b) return KxSurface::AssignReferenceSlot(i, target);
    if (i == b) m_parent = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  }
  // For the display-change message test.
  void SurfaceDisplayChanged() override { ++displayMessages; }

  HostClassId ClassID() override { return kTestSurfaceClassId; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }

  int builds = 0;
  int displayMessages = 0;
  int period = 0;
  Interval validity = InfiniteTimeInterval;
  bool checkLock = false;
  bool lockHeldDuringBuild = false;
  std::vector<TqGePoint3d> corners;

 private:
  // The process-wide lock is held by this thread: another thread cannot take it.
  static bool LockHeldByThisThreadOnly() {
    std::atomic<bool> taken{false};
    std::thread other([&] {
      if (KxProcessLock().try_lock()) {
        taken = true;
        KxProcessLock().unlock();
      }
    });
    other.join();
    return !taken;
  }

  std::unique_ptr<ZqSurface> m_shape;
  KxSurface* m_parent = nullptr;
};

inline ReferenceTarget* MakeLoadingTestSurface() { return new TestSurface(); }

struct TestSurfaceRegistration {
  TestSurfaceRegistration() {
    ClassRegistry::Register(kTestSurfaceClassId, kKxSuperClassId, &MakeLoadingTestSurface);
  }
};
inline const TestSurfaceRegistration g_testSurfaceRegistration;

// A model held through a ReferenceHolder; the undo hold is reset around every test.
class SurfaceFixture : public ::testing::Test {
 protected:
  SurfaceFixture() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ~SurfaceFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    holder.Release(0);
  }

  static ZqSurface* SurfaceAt(KxSurface* surface, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return surface->GetSurface(t, valid);
  }
  TestSurface* NewSurface(const ZqSurface* shape) { return new TestSurface(model, shape); }
  // Runs edit inside one undo step.
  template <class Edit>
  static void Undoable(Edit edit) {
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

}  // namespace surfacetest
