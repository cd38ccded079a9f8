// Test support for external-model links: a client external object that holds another model (by a host
// reference, so the other model's changes reach the link) and a placement, saved with its placement;
// and a fixture with a host model and another model holding two CV curves, one free point and one
// wiggle surface.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "curves/CurveTestObjects.h"
#include "curves/DependentCurveTestSupport.h"
#include "curves/KxExternalCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/Matrix3.h"
#include "host/ReferenceHolder.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxExternalModel.h"
#include "params/KxNonDependentPoint.h"
#include "params/WnExternalObject.h"
#include "surfaces/KxExternalSurface.h"
#include "surfaces/KxWiggleSurface.h"

namespace externaltest {

// The client's object: slot 0 references the model it holds; the placement is its own data.
class TestExternal : public WnExternalObject {
 public:
  static constexpr HostClassId kClassId = HostClassId(0x7E57E0E0u, 0x7E57E0E1u);

  TestExternal() = default;
  TestExternal(KxModel* model, const Matrix3& placement) : m_placement(placement) {
    ReplaceReference(0, model);
  }

  KxModel* GetModel(int) override {
    m_validity = m_held;
    ++asked;
    return m_model;
  }
  Matrix3* GetMatrix(int) override { return &m_placement; }

  // Lets go of the model (the link's proxies then find nothing); its dependents are told.
  void DropModel() {
    DeleteReference(0);
    NotifyDependents(InfiniteTimeInterval, HostAllParts, HostChangeMessage);
  }
  // The validity the object answers after its model is asked for.
  void SetHeldValidity(const Interval& valid) { m_held = valid; }

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_model : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_model = dynamic_cast<KxModel*>(target);
  }
  HostClassId ClassID() override { return kClassId; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
  IOResult Save(ISave* isave) override {
    isave->StartChunk(1);
    const IOResult written = m_placement.Save(isave);
    isave->FinishChunk();
    return written;
  }
  IOResult Load(ILoad* iload) override {
    IOResult result = iload->EnterChunk();
    if (result != IOResultOk) return result;
    result = m_placement.Load(iload);
    const IOResult left = iload->LeaveChunk();
    return result != IOResultOk ? result : left;
  }

  static void Register() {
    ClassRegistry::Register(kClassId, kKxSuperClassId,
                            []() -> ReferenceTarget* { return new TestExternal(); });
  }

  int asked = 0;

 private:
  KxModel* m_model = nullptr;
  Matrix3 m_placement;
  Interval m_held = InfiniteTimeInterval;
};

inline TqGeMatrix3d Ge(const Matrix3& m) { return KxTransform::GeMat(m); }

// Largest distance between surface a moved by m and surface b over a grid of equal parameters.
inline double SurfaceGap(const ZqSurface* a, const ZqSurface* b, const TqGeMatrix3d& m) {
  if (a == nullptr || b == nullptr) return INFINITY;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  a->ParameterRange(u0, u1, v0, v1);
  double worst = 0.0;
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 6; ++j) {
      const double u = u0 + (u1 - u0) * i / 6.0;
      const double v = v0 + (v1 - v0) * j / 6.0;
      TqGePoint3d p, q;
      if (a->Evaluate(u, v, p) != ZqI::eOk || b->Evaluate(u, v, q) != ZqI::eOk) return INFINITY;
      p.transformBy(m);
      worst = std::max(worst, p.distanceTo(q));
    }
  }
  return worst;
}

class ExternalFixture : public ::testing::Test {
 protected:
  ExternalFixture() {
    theHold.Flush();
    TestExternal::Register();
    host = new KxModel();
    holder.Add(host);
    other = new KxModel();
    holder.Add(other);
    arch = new KxWholeCVCurve(other, curvetest::Arch());
    point = new KxNonDependentPoint(other, TqGePoint3d(1, 2, 3));
    circle = new KxWholeCVCurve(other, curvetest::UnitCircle());
    wiggle = new KxWiggleSurface(other, 10.0, 8.0, 1.5);
    external = new TestExternal(other, placement);
    holder.Add(external);
  }
  ~ExternalFixture() override {
    SetAnimateMode(false);
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    holder.DeleteAllRefsFromMe();
  }

  KxExternalModel* Link() { return new KxExternalModel(host, external); }
  // The link's proxies of class T, in proxy-set order.
  template <class T>
  static std::vector<T*> Proxies(KxExternalModel* link) {
    std::vector<T*> out;
    for (int i = 0; i < link->ProxySet().Count(); ++i) {
      if (auto* p = dynamic_cast<T*>(link->ProxySet().GetIdByIndex(i))) out.push_back(p);
    }
    return out;
  }
  // The proxy of source among the link's curve proxies (by persistent id); null when none.
  static KxWholeExternalCurve* ProxyOf(KxExternalModel* link, KxObject* source) {
    for (KxWholeExternalCurve* c : Proxies<KxWholeExternalCurve>(link)) {
      if (c->SourcePersistentId() == source->PersistentId()) return c;
    }
    return nullptr;
  }
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  static ZqSurface* SurfaceAt(KxSurface* surface, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return surface->GetSurface(t, valid);
  }
  bool Listed(KxModel* model, const ReferenceTarget* object) const {
    return model->ObjectListPosition(object) >= 0;
  }

  const Matrix3 placement = RotateZMatrix(0.7f) * TransMatrix(Point3(5, -2, 3));
  ReferenceHolder holder;
  KxModel* host = nullptr;
  KxModel* other = nullptr;
  KxWholeCVCurve* arch = nullptr;
  KxNonDependentPoint* point = nullptr;
  KxWholeCVCurve* circle = nullptr;
  KxWiggleSurface* wiggle = nullptr;
  TestExternal* external = nullptr;
};

}  // namespace externaltest
