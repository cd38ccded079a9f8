// Test support for the model's editing operations: a fixture with a model in an empty undo hold, makers
// of curves, points and surfaces, samples of shapes, and a record of the model's bookkeeping (list
// entries, persistent ids, owners, fused flags) that undo and redo must give back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdSet.h"
#include "core/WholeModelSupport.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/Reference.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqSurface.h"
#include "params/KxCV.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPoint.h"
#include "surfaces/KxSurface.h"

namespace editingtest {

using wholemodel::Polygon;

// The circle of radius r about the origin in the xy plane, as an exact closed rational curve.
inline ZqCVCurve Circle(double r) {
  const double w = std::sqrt(0.5);
  std::vector<ZqControlVertex> cvs = {{r, 0, 0, 1},  {r, r, 0, w},  {0, r, 0, 1},
                                      {-r, r, 0, w}, {-r, 0, 0, 1}, {-r, -r, 0, w},
                                      {0, -r, 0, 1}, {r, -r, 0, w}, {r, 0, 0, 1}};
  std::vector<double> knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// Points along a kernel curve at n + 1 evenly spaced parameters.
inline std::vector<TqGePoint3d> Samples(const ZqCurve* curve, int n = 16) {
  std::vector<TqGePoint3d> out;
  double s0 = 0, s1 = 0;
  if (curve == nullptr || curve->ParameterRange(s0, s1) != ZqI::eOk) return out;
  for (int k = 0; k <= n; ++k) {
    TqGePoint3d p;
    curve->Evaluate(s0 + (s1 - s0) * k / n, p);
    out.push_back(p);
  }
  return out;
}

inline std::vector<TqGePoint3d> Samples(const ZqSurface* surface, int n = 6) {
  std::vector<TqGePoint3d> out;
  double u0, u1, v0, v1;
  if (surface == nullptr) return out;
  surface->ParameterRange(u0, u1, v0, v1);
  for (int a = 0; a <= n; ++a) {
    for (int b = 0; b <= n; ++b) {
      TqGePoint3d p;
      surface->Evaluate(u0 + (u1 - u0) * a / n, v0 + (v1 - v0) * b / n, p);
      out.push_back(p);
    }
  }
  return out;
}

inline ::testing::AssertionResult SameSamples(const std::vector<TqGePoint3d>& a,
                                              const std::vector<TqGePoint3d>& b, double tol = 1e-9) {
  if (a.empty() || a.size() != b.size())
    return ::testing::AssertionFailure() << "sample counts differ or none";
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].distanceTo(b[k]) > tol)
      return ::testing::AssertionFailure() << "sample " << k << " off by " << a[k].distanceTo(b[k]);
  }
  return ::testing::AssertionSuccess();
}

class EditingFixture : public ::testing::Test {
 protected:
  EditingFixture() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ~EditingFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    holder.Release(0);
  }

  KxWholeCVCurve* Line(TqGePoint3d a, TqGePoint3d b, const wchar_t* name = L"Line") {
    return wholemodel::NewCurve(model, name, Polygon({a, b}));
  }
  KxWholeCVCurve* Curve(const std::vector<TqGePoint3d>& points, int degree, const wchar_t* name = L"Curve") {
    return wholemodel::NewCurve(model, name, Polygon(points, degree));
  }
  KxWholeFitPointCurve* FitCurve(const std::vector<TqGePoint3d>& positions) {
    TqArray<TqGePoint3d> own;
    for (const TqGePoint3d& p : positions) own.append(p);
    return new KxWholeFitPointCurve(model, own);
  }
  KxWholeFitPointCurve* FitCurveThrough(const std::vector<ReferenceTarget*>& points) {
    KxObjectIdArray ids;
    for (ReferenceTarget* p : points) ids.Set(ids.Count(), p);
    return new KxWholeFitPointCurve(model, ids);
  }
  KxNonDependentPoint* FreePoint(TqGePoint3d p) { return new KxNonDependentPoint(model, p); }

  static ZqCurve* CurveAt(KxCurve* c, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return c != nullptr ? c->GetCurve(t, valid) : nullptr;
  }
  static ZqSurface* SurfaceAt(KxSurface* s, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return s != nullptr ? s->GetSurface(t, valid) : nullptr;
  }
  static TqGePoint3d PointAt(KxPoint* p, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* q = p != nullptr ? p->GetPoint(t, valid) : nullptr;
    return q != nullptr ? *q : TqGePoint3d(NAN, NAN, NAN);
  }
  static TqGePoint3d CVAt(ReferenceTarget* id, int t = 0) {
    KxCV* cv = KxCV::Cast(dynamic_cast<KxObject*>(id));
    Interval valid = InfiniteTimeInterval;
    ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
    return v != nullptr ? v->Point() : TqGePoint3d(NAN, NAN, NAN);
  }
  static KxObject* Object(ReferenceTarget* id) { return dynamic_cast<KxObject*>(id); }
  bool Listed(ReferenceTarget* id) const { return model->ObjectListPosition(id) >= 0; }

  // The model's bookkeeping, one line per list entry: the id, class, persistent id, owners and fused
  // flag (every object seen is kept alive, so ids compare across undo).
  std::vector<std::string> Bookkeeping() {
    std::vector<std::string> lines;
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      ReferenceTarget* id = model->ObjectListEntry(i);
      KxObject* object = Object(id);
      if (object == nullptr) continue;
      if (holder.Find(id) < 0) holder.Add(id);
      std::ostringstream line;
      line << id << " type " << object->Type() << " pid " << object->PersistentId() << " owners";
      for (int k = 0; k < object->OwnerCount(); ++k) line << " " << object->OwnerId(k);
      line << " fused " << object->BitFlags().GetBit(KxBitFlags::kFused);
      lines.push_back(line.str());
    }
    return lines;
  }

  // Runs edit as one undo step, checks it, undoes it (bookkeeping as before), redoes it (as after) and
  // checks the ownership bookkeeping at every stage.
  template <class Edit, class Check>
  void UndoRedo(Edit edit, Check check) {
    ExpectOwnershipSound("before");
    const std::vector<std::string> before = Bookkeeping();
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
    check();
    ExpectOwnershipSound("after the edit");
    const std::vector<std::string> after = Bookkeeping();
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(Bookkeeping(), before) << "undo gives the model back";
    ExpectOwnershipSound("after undo");
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(Bookkeeping(), after) << "redo makes the edit again";
    ExpectOwnershipSound("after redo");
    check();
  }

  void ExpectOwnershipSound(const char* when) {
    const std::vector<std::string> faults = wholemodel::OwnershipFaults(model);
    EXPECT_TRUE(faults.empty()) << when << ":" << wholemodel::Lines(faults);
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

}  // namespace editingtest
