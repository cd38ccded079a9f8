// Copies of models that hold what lies on surfaces: surface-space CV curves and their vertices, points
// at surface parameters and the fit-point curves through them, edge, offset, flow-line, projected and
// intersection curves (whole and trimmed), points where a curve pierces a surface, texture surfaces
// and NURBS-data surfaces. Every copy must show the same geometry, refer only to copies (vertices,
// points, inputs, trimmed surfaces and their generators), trim the copies and not the sources, save
// and load; an import under a change of frame moves and mirrors all of it as one rigid body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "core/WholeModelSupport.h"
#include "curves/KxNormalProjectCurve.h"
#include "curves/KxProjectedCurve.h"
#include "curves/KxSurfaceEdgeCurve.h"
#include "curves/KxSurfaceFitPointCurve.h"
#include "curves/KxSurfaceIntersectionCurve.h"
#include "curves/KxSurfaceOffsetCurve.h"
#include "curves/KxSurfaceParameterCurve.h"
#include "curves/KxTrimmed2dSurfaceCurve.h"
#include "curves/SurfaceCurveTestSupport.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "host/AnimateMode.h"
#include "host/Hold.h"
#include "kernel/ZqTextureSurface.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxCurveSurfaceIntersectionPoint.h"
#include "params/KxSurfaceParameterPoint.h"
#include "surfaces/KxNonDependentTextureSurface.h"
#include "surfaces/KxNurbsDataSurface.h"
#include "surfaces/KxProjectedTextureSurface.h"
#include "surfaces/KxTextureChannel.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using wholemodel::Named;
using wholemodel::Polygon;

constexpr double kTol = 1e-7;

KxObject* ObjectOf(ReferenceTarget* id) { return dynamic_cast<KxObject*>(id); }

ReferenceTarget* Mapped(const KxIdToIdMap& map, const void* source) {
  ReferenceTarget* to = nullptr;
  map.Map(static_cast<ReferenceTarget*>(const_cast<void*>(source)), to);
  return to;
}

std::vector<KxObject*> ListedIn(KxModel* m) {
  std::vector<KxObject*> out;
  for (int i = 0; i < m->ObjectListCount(); ++i) {
    if (KxObject* object = ObjectOf(m->ObjectListEntry(i))) out.push_back(object);
  }
  return out;
}

// The trimmed surface a trimming curve's own state names (null for objects that keep none).
KxSurface* TrimmedByState(KxObject* object) {
  if (auto* c = dynamic_cast<KxWhole2dSurfaceCurve*>(object)) return c->TrimmedSurface();
  if (auto* c = dynamic_cast<KxWholeSurfaceFitPointCurve*>(object)) return c->TrimmedSurface();
  if (auto* c = dynamic_cast<KxWholeSurfaceParameterCurve*>(object)) return c->TrimmedSurface();
  if (auto* c = dynamic_cast<KxWholeNormalProjectCurve*>(object)) return c->TrimmedSurface();
  if (auto* c = dynamic_cast<KxWholeProjectedCurve*>(object)) return c->TrimmedSurface();
  if (auto* c = dynamic_cast<KxWholeSurfaceIntersectionCurve*>(object)) return c->TrimmedSurface1();
  return nullptr;
}

// Every object or controller an object of m refers to: slots, vertex and point grids, the trimmed
// surface a trimming curve names, a trimmed surface's generator.
std::set<const void*> Referenced(KxModel* m) {
  std::set<const void*> out;
  for (KxObject* object : ListedIn(m)) {
    for (int s = 0; s < object->ReferenceSlotCount(); ++s) out.insert(object->ReferenceSlotTarget(s));
    if (auto* c = dynamic_cast<Kx2dSurfaceCurve*>(object)) {
      for (int k = 0; k < c->EditableCVCount(); ++k) out.insert(c->EditableCVId(k));
    }
    if (auto* c = dynamic_cast<KxSurfaceFitPointCurve*>(object)) {
      for (int k = 0; k < c->EditablePointCount(); ++k) out.insert(c->EditablePointId(k));
    }
    if (auto* s = dynamic_cast<KxCVSurface*>(object)) {
      for (int k = 0; k < s->EditableCVCount(); ++k) out.insert(s->EditableCVId(k));
    }
    if (KxSurface* trimmed = TrimmedByState(object)) out.insert(trimmed->ObjectId());
    if (auto* t = dynamic_cast<KxTrimmedSurface*>(object)) out.insert(t->TrimCurveGenerator());
  }
  out.erase(nullptr);
  return out;
}

// Everything m owns: its listed objects and the controllers they hold.
std::set<const void*> Owned(KxModel* m) {
  std::set<const void*> out;
  for (KxObject* object : ListedIn(m)) {
    out.insert(object);
    for (int s = 0; s < object->ReferenceSlotCount(); ++s) {
      if (object->IsControllerRef(s)) out.insert(object->ReferenceSlotTarget(s));
    }
  }
  out.erase(nullptr);
  return out;
}

// The geometry an object shows at t, as numbers: a curve's points at five parameters, a point's place,
// a surface's points on a 3 x 3 grid of its box and its mesh's area, a texture surface's map at four
// places (read on the surface that uses it).
std::vector<double> Shape(KxObject* object, int t = 0) {
  std::vector<double> out;
  Interval valid = InfiniteTimeInterval;
  auto add = [&out](const TqGePoint3d& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
  if (KxCurve* curve = KxCurve::Cast(object)) {
    ZqCurve* g = curve->GetCurve(t, valid);
    if (g == nullptr) return {NAN};
    for (const TqGePoint3d& p : derivedtest::Samples(g, 4)) add(p);
  } else if (auto* point = dynamic_cast<KxPoint*>(object)) {
    TqGePoint3d* p = point->GetPoint(t, valid);
    if (p == nullptr) return {NAN};
    add(*p);
  } else if (KxSurface* surface = KxSurface::Cast(object)) {
    ZqSurface* s = surface->GetSurface(t, valid);
    if (s == nullptr) return {NAN};
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->ParameterRange(u0, u1, v0, v1);
    for (int i = 0; i <= 2; ++i)
      for (int j = 0; j <= 2; ++j) {
        TqGePoint3d p;
        s->Evaluate(u0 + (u1 - u0) * i / 2, v0 + (v1 - v0) * j / 2, p);
        add(p);
      }
    out.push_back(trimtest::ViewArea(surface, t));
    out.push_back(surface->FlipNormal());
  }
  return out;
}

// The places of Shape without the area and flag: what a change of frame moves.
std::vector<TqGePoint3d> Places(KxObject* object, int t = 0) {
  const std::vector<double> numbers = Shape(object, t);
  std::vector<TqGePoint3d> out;
  for (size_t i = 0; i + 2 < numbers.size(); i += 3)
    out.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2]);
  return out;
}

::testing::AssertionResult SameShape(const std::vector<double>& a, const std::vector<double>& b,
                                     double tol = kTol) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " numbers and " << b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(std::fabs(a[i] - b[i]) <= tol * std::max(1.0, std::fabs(a[i]))))
      return ::testing::AssertionFailure() << "number " << i << ": " << a[i] << " vs " << b[i];
  }
  return ::testing::AssertionSuccess();
}

// The map of a texture surface at four places, read for the surface that uses it.
std::vector<double> MapOf(KxSurface* user, int channel, int t = 0) {
  auto* texture = dynamic_cast<KxTextureSurface*>(user->TextureSurface(channel));
  if (texture == nullptr) return {NAN};
  Interval valid = InfiniteTimeInterval;
  const ZqTextureSurface* map =
      ZqTextureSurface::Cast(texture->GetTextureSurface(t, user->GetSurface(t, valid), valid));
  if (map == nullptr) return {NAN};
  std::vector<double> out;
  for (const auto& uv : {std::pair<double, double>{0.2, 0.3}, {0.5, 0.5}, {0.8, 0.1}, {0.9, 0.9}}) {
    double s = NAN, tt = NAN;
    map->Map(uv.first, uv.second, s, tt);
    out.insert(out.end(), {s, tt});
  }
  return out;
}

class KxModelCopySurfaceTest : public derivedtest::DerivedCurveFixture {
 protected:
  KxModelCopySurfaceTest() {
    KxCurve::SetFreeCurveMaker(&KxWholeCVCurve::MakeFreeCurve);
    patch = NewCVSurface(*surfacetest::CurvedPatch(), L"Patch");
    floor = NewCVSurface(*derivedtest::Floor(10.0), L"Floor");
    pad = NewCVSurface(*derivedtest::Quad({0, 0, -3}, {10, 0, -3}, {0, 10, -3}, {10, 10, -3}), L"Pad");
    wall = NewCVSurface(*derivedtest::Quad({4, 0, -5}, {4, 10, -5}, {4, 0, 5}, {4, 10, 5}), L"Wall");

    // On the patch: an open surface-space curve, a loop that trims the patch, and the curves beside
    // and along it.
    uv = new KxWhole2dSurfaceCurve(model, surfacecurvetest::OpenUV(*SurfaceAt(patch)).get(), patch);
    uv->SetName(L"UV");
    loop = new KxWhole2dSurfaceCurve(model, surfacecurvetest::LoopUV(*SurfaceAt(patch), 0.2).get(), patch);
    loop->SetName(L"Loop");
    beside = new KxWholeSurfaceOffsetCurve(model, uv, 0.8);
    beside->SetName(L"Beside");
    edge = new KxWholeSurfaceEdgeCurve(model, Kx::SurfDirectionU, patch, 0.0, TqGePoint2d(0.5, 0.02));
    edge->SetName(L"Edge");
    flow = new KxWholeSurfaceParameterCurve(model, Kx::SurfDirectionU, patch, 0.7);
    flow->SetName(L"Flow");
    for (const auto& at : {std::pair<double, double>{0.2, 0.3}, {0.5, 0.6}, {0.8, 0.4}}) {
      auto* p = new KxSurfaceParameterPoint(model, patch, at.first, at.second,
                                            static_cast<KxParameterPointType>(0), 1, 0);
      fitIds.Add(p->ObjectId());
    }
    fit = new KxWholeSurfaceFitPointCurve(model, patch, fitIds);
    fit->SetName(L"Fit");

    // Above and across the floor: a line projected down its normals and along a vector, the floor
    // meeting the wall, a line piercing the floor.
    above = wholemodel::NewCurve(model, L"Above", Polygon({{1, 2, 3}, {8, 6, 3}}));
    normal = new KxWholeNormalProjectCurve(model, above, floor, TqGePoint2d(0.5, 0.5));
    normal->SetName(L"Normal");
    along = new KxWholeProjectedCurve(model, above, floor, TqGeRay3d(TqGePoint3d(0, 0, 0), {0.3, 0, -1}));
    along->SetName(L"Along");
    meet = new KxWholeSurfaceIntersectionCurve(model, floor, wall, TqGePoint2d(0.4, 0.5));
    meet->SetName(L"Meet");
    spear = wholemodel::NewCurve(model, L"Spear", Polygon({{3, 3, 4}, {3.5, 4, -4}}));
    pierce = new KxCurveSurfaceIntersectionPoint(model, spear, floor, 0.5);
    pierce->SetName(L"Pierce");

    // A fit-point loop on the pad trims it; the loop on the patch trims the patch.
    TqArray<TqGePoint2d> ring;
    for (int k = 0; k < 6; ++k)
      ring.append(
          TqGePoint2d(0.5 + 0.3 * std::cos(k * 1.0471975512), 0.5 + 0.3 * std::sin(k * 1.0471975512)));
    padLoop = new KxWholeSurfaceFitPointCurve(model, pad, ring, 0);
    padLoop->SetName(L"PadLoop");
    padLoop->SetClosed(1);

    // Textures: the patch projects the floor's map, the floor has a map of its own.
    patch->CreateDependentTextureSurface(0, floor);
    patch->SetUseTextureSurface(1, 0);
    userMap = KxNonDependentTextureSurface::Cast(floor->GetTextureChannel(0)->CreateTextureSurface(floor));
    floor->SetUseTextureSurface(1, 0);
    userMap->Rebuild(0, 3, 3);
    userMap->SetControlPoint(0, 1, 1, TqGePoint2d(0.6, 0.35));

    data = new KxNurbsDataSurface(model, *surfacetest::CurvedPatch());
    data->SetName(L"Data");
    data->SetTransform(0, wholemodel::Assign(KxTransform::GeMat(TransMatrix(Point3(0, 0, 6)))));

    // Trims last: the surfaces first, then a point trimming each kind of curve.
    EXPECT_EQ(loop->TrimSurface(Kx::TrimKeep), Kx::Success);
    EXPECT_EQ(padLoop->TrimSurface(Kx::TrimKeepOther), Kx::Success);
    EXPECT_EQ(pierce->TrimCurve(Kx::TrimKeep), Kx::Success);
    for (const wchar_t* name : {L"UV", L"Edge", L"Flow", L"Normal", L"Along", L"Meet", L"Fit", L"Beside"}) {
      auto* cut = new KxCurveParameterPoint(model, KxCurve::Cast(Named(model, name)), 0.7,
                                            static_cast<KxParameterPointType>(0), 0);
      EXPECT_EQ(cut->TrimCurve(Kx::TrimKeep), Kx::Success) << wholemodel::Narrow(name);
    }
  }

  // Every listed source object has a listed copy showing the same geometry at t.
  void ExpectSameGeometry(KxModel* source, const KxIdToIdMap& map, KxModel* into, int t = 0) {
    for (KxObject* object : ListedIn(source)) {
      KxObject* copy = ObjectOf(Mapped(map, object));
      ASSERT_NE(copy, nullptr) << wholemodel::Narrow(object->Name()) << " not copied";
      EXPECT_EQ(copy->Model(), into);
      EXPECT_GE(into->ObjectListPosition(copy), 0);
      EXPECT_EQ(copy->Type(), object->Type());
      EXPECT_TRUE(SameShape(Shape(copy, t), Shape(object, t)))
          << wholemodel::Narrow(object->Name()) << " type " << object->Type();
    }
  }
  // Nothing in into refers to anything source owns (into another model: everything referred to is
  // listed in into).
  static void ExpectOnlyCopies(KxModel* source, KxModel* into) {
    const std::set<const void*> sources = Owned(source);
    const std::set<const void*> own = Owned(into);
    for (const void* target : Referenced(into)) {
      EXPECT_EQ(sources.count(target), 0u) << "a copy refers to the source";
      if (dynamic_cast<const KxObject*>(static_cast<const ReferenceTarget*>(target)) != nullptr) {
        EXPECT_EQ(own.count(target), 1u) << "a copy refers to an object its model does not list";
      }
    }
  }
  // The copies trim the copies: every copied trimmed surface is cut by the copy of its generator, whose
  // own state names it; the copied curve trims name the copies of the trimmed curves.
  void ExpectTrimsOnCopies(KxModel* source, const KxIdToIdMap& map) {
    int surfaces = 0, curves = 0;
    for (KxObject* object : ListedIn(source)) {
      if (auto* trimmed = dynamic_cast<KxTrimmedSurface*>(object)) {
        auto* copy = dynamic_cast<KxTrimmedSurface*>(ObjectOf(Mapped(map, trimmed)));
        if (copy == nullptr) continue;
        ++surfaces;
        KxObject* generator = copy->TrimCurveGenerator();
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator, ObjectOf(Mapped(map, trimmed->TrimCurveGenerator())));
        EXPECT_EQ(TrimmedByState(generator), copy) << "the copied generator names another trimmed surface";
        EXPECT_EQ(copy->BaseSurface(), KxSurface::Cast(ObjectOf(Mapped(map, trimmed->BaseSurface()))));
      }
      if (auto* point = dynamic_cast<KxCurveParameterPoint*>(object)) {
        auto* copy = dynamic_cast<KxCurveParameterPoint*>(ObjectOf(Mapped(map, point)));
        if (copy == nullptr || point->TrimType() == Kx::TrimNone) continue;
        ++curves;
        ASSERT_NE(copy->TrimmedCurve(), nullptr);
        EXPECT_EQ(copy->TrimmedCurve(), ObjectOf(Mapped(map, point->TrimmedCurve())));
      }
      if (auto* point = dynamic_cast<KxCurveSurfaceIntersectionPoint*>(object)) {
        auto* copy = dynamic_cast<KxCurveSurfaceIntersectionPoint*>(ObjectOf(Mapped(map, point)));
        if (copy == nullptr || point->TrimType() == Kx::TrimNone) continue;
        ++curves;
        ASSERT_NE(copy->TrimmedCurve(), nullptr) << "a copied piercing point trims nothing";
        EXPECT_EQ(copy->TrimmedCurve(), ObjectOf(Mapped(map, point->TrimmedCurve())));
      }
    }
    EXPECT_GT(surfaces + curves, 0);
  }
  // The model saved and loaded shows the same geometry, object by object in list order.
  static void ExpectSavesAndLoads(KxModel* m, ReferenceHolder& holder) {
    KxModel* loaded = sceneroundtrip::SavedAndLoaded(m, holder);
    ASSERT_NE(loaded, nullptr);
    const std::vector<KxObject*> a = ListedIn(m), b = ListedIn(loaded);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->Type(), b[i]->Type());
      EXPECT_TRUE(SameShape(Shape(b[i]), Shape(a[i]), 1e-6)) << wholemodel::Narrow(a[i]->Name());
    }
  }
  KxObjectIdSet Only(std::initializer_list<KxObject*> objects) {
    KxObjectIdSet set;
    for (KxObject* object : objects) set.Add(object->ObjectId());
    return set;
  }
  static int Live(KxModel* m) { return static_cast<int>(ListedIn(m).size()); }

  KxCVSurface* patch = nullptr;
  KxCVSurface* floor = nullptr;
  KxCVSurface* pad = nullptr;
  KxCVSurface* wall = nullptr;
  KxWhole2dSurfaceCurve* uv = nullptr;
  KxWhole2dSurfaceCurve* loop = nullptr;
  KxWholeSurfaceOffsetCurve* beside = nullptr;
  KxWholeSurfaceEdgeCurve* edge = nullptr;
  KxWholeSurfaceParameterCurve* flow = nullptr;
  KxObjectIdArray fitIds;
  KxWholeSurfaceFitPointCurve* fit = nullptr;
  KxWholeCVCurve* above = nullptr;
  KxWholeNormalProjectCurve* normal = nullptr;
  KxWholeProjectedCurve* along = nullptr;
  KxWholeSurfaceIntersectionCurve* meet = nullptr;
  KxWholeCVCurve* spear = nullptr;
  KxCurveSurfaceIntersectionPoint* pierce = nullptr;
  KxWholeSurfaceFitPointCurve* padLoop = nullptr;
  KxNonDependentTextureSurface* userMap = nullptr;
  KxNurbsDataSurface* data = nullptr;
};

TEST_F(KxModelCopySurfaceTest, TheFixtureHoldsEveryKind) {
  std::set<int> types;
  for (KxObject* object : ListedIn(model)) types.insert(object->Type());
  for (int type : {Kx::Kx2dCVType, Kx::KxSurfaceParameterPointType, Kx::KxCurveSurfaceIntersectionPointType,
                   Kx::KxProjectedTextureSurfaceType, Kx::KxNonDependentTextureSurfaceType,
                   Kx::KxNurbsDataSurfaceType, Kx::KxTrimmedSurfaceType})
    EXPECT_EQ(types.count(type), 1u) << type;
  // Each of the eight trimming points cuts a curve of its own.
  std::set<KxCurve*> trimmedCurves;
  for (KxObject* object : ListedIn(model)) {
    auto* cut = dynamic_cast<KxCurveParameterPoint*>(object);
    if (cut != nullptr && cut->TrimType() != Kx::TrimNone) trimmedCurves.insert(cut->TrimmedCurve());
  }
  trimmedCurves.erase(nullptr);
  EXPECT_EQ(trimmedCurves.size(), 8u);
  for (KxObject* object : ListedIn(model)) {
    const std::vector<double> shape = Shape(object);
    EXPECT_FALSE(!shape.empty() && std::isnan(shape[0]))
        << wholemodel::Narrow(object->Name()) << " has no geometry";
  }
  EXPECT_FALSE(std::isnan(MapOf(patch, 0)[0]));
  EXPECT_FALSE(std::isnan(MapOf(floor, 0)[0]));
  ExpectSound();
}

TEST_F(KxModelCopySurfaceTest, DeepCopyShowsTheSameGeometryWithItsOwnObjects) {
  // A keyed point of the user map: the copy animates alike, with a controller of its own.
  SetAnimateMode(true);
  userMap->SetControlPoint(10, 2, 1, TqGePoint2d(0.9, 0.6));
  SetAnimateMode(false);
  ASSERT_EQ(userMap->IsControlPointAnimated(2, 1), 1);
  KxIdToIdMap map;
  KxModel* copy = model->DeepCopy(map);
  ASSERT_NE(copy, nullptr);
  holder.Add(copy);
  ExpectSameGeometry(model, map, copy);
  ExpectOnlyCopies(model, copy);
  ExpectTrimsOnCopies(model, map);
  EXPECT_EQ(wholemodel::OwnershipFaults(copy), std::vector<std::string>{});
  KxSurface* patchCopy = KxSurface::Cast(ObjectOf(Mapped(map, patch)));
  KxSurface* floorCopy = KxSurface::Cast(ObjectOf(Mapped(map, floor)));
  EXPECT_TRUE(SameShape(MapOf(patchCopy, 0), MapOf(patch, 0)));
  for (int t : {10, 0, 5}) EXPECT_TRUE(SameShape(MapOf(floorCopy, 0, t), MapOf(floor, 0, t))) << "t " << t;
  auto* mapCopy = KxNonDependentTextureSurface::Cast(floorCopy->TextureSurface(0));
  ASSERT_NE(mapCopy, nullptr);
  EXPECT_EQ(mapCopy->IsControlPointAnimated(2, 1), 1);
  auto* projected = KxProjectedTextureSurface::Cast(patchCopy->TextureSurface(0));
  ASSERT_NE(projected, nullptr);
  EXPECT_EQ(projected->InputSurface(), floorCopy);

  // Edits of the source leave the copy as it was: a surface vertex, a surface-space vertex, a point at
  // surface parameters, the offset, the user map.
  std::vector<std::vector<double>> before;
  for (KxObject* object : ListedIn(copy)) before.push_back(Shape(object));
  const std::vector<double> floorMap = MapOf(floorCopy, 0);
  KxCV::Cast(ObjectOf(floor->EditableCVId(0)))->SetCV(0, ZqControlVertex(0, 0, 2, 1));
  KxCV::Cast(ObjectOf(patch->EditableCVId(5)))->SetCV(0, ZqControlVertex(3, 3, 6, 1));
  KxCV::Cast(ObjectOf(uv->EditableCVId(2)))->SetCV(0, ZqControlVertex(0.45, 0.2, 0, 1));
  KxSurfaceParameterPoint::Cast(ObjectOf(fitIds.Get(1)))->SetNormalizedParameter(0, 0, 0.65);
  beside->SetOffset(0, 0.5);
  userMap->SetControlPoint(0, 1, 1, TqGePoint2d(0.3, 0.3));
  const std::vector<KxObject*> copies = ListedIn(copy);
  for (size_t i = 0; i < copies.size(); ++i)
    EXPECT_TRUE(SameShape(Shape(copies[i]), before[i])) << wholemodel::Narrow(copies[i]->Name());
  EXPECT_TRUE(SameShape(MapOf(floorCopy, 0), floorMap));

  // And trimming the copy's loop the other way changes the copy's trimmed patch only.
  auto* loopCopy = dynamic_cast<KxWhole2dSurfaceCurve*>(ObjectOf(Mapped(map, loop)));
  ASSERT_NE(loopCopy, nullptr);
  KxSurface* cutSource = loop->TrimmedSurface();
  const double sourceArea = trimtest::ViewArea(cutSource);
  const double copyArea = trimtest::ViewArea(loopCopy->TrimmedSurface());
  EXPECT_EQ(loopCopy->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  EXPECT_NEAR(trimtest::ViewArea(cutSource), sourceArea, 1e-9);
  EXPECT_GT(trimtest::ViewArea(loopCopy->TrimmedSurface()), copyArea);
  EXPECT_EQ(loopCopy->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(loop->TrimmedSurface(), cutSource);
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeep);

  ExpectSavesAndLoads(copy, holder);
}

TEST_F(KxModelCopySurfaceTest, ShoalCopyShowsTheSameGeometryAndStandsAlone) {
  KxIdToIdMap map;
  theHold.Begin();
  const int records = theHold.OpenRecordCount();
  KxModel* copy = model->ShoalCopy(map);
  EXPECT_EQ(theHold.OpenRecordCount(), records);
  theHold.Accept(L"light copy");
  ASSERT_NE(copy, nullptr);
  holder.Add(copy);
  ExpectSameGeometry(model, map, copy);
  ExpectOnlyCopies(model, copy);
  ExpectTrimsOnCopies(model, map);
  KxSurface* patchCopy = KxSurface::Cast(ObjectOf(Mapped(map, patch)));
  EXPECT_TRUE(SameShape(MapOf(patchCopy, 0), MapOf(patch, 0)));
  // Going leaves the source whole.
  std::vector<std::vector<double>> before;
  for (KxObject* object : ListedIn(model)) before.push_back(Shape(object));
  holder.Release(holder.Find(copy));
  const std::vector<KxObject*> sources = ListedIn(model);
  ASSERT_EQ(sources.size(), before.size());
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_TRUE(SameShape(Shape(sources[i]), before[i]));
  ExpectSound();
}

TEST_F(KxModelCopySurfaceTest, DependentCopiesBringTheirSurfacesAndTrimTheCopies) {
  // Each case copies one object with everything it depends on, into this model and into another.
  const std::vector<KxObject*> picks = {loop, padLoop, beside, fit, meet, pierce, normal, data};
  for (KxObject* pick : picks) {
    for (bool elsewhere : {false, true}) {
      SCOPED_TRACE(wholemodel::Narrow(pick->Name()) + (elsewhere ? " elsewhere" : " here"));
      KxModel* target = elsewhere ? new KxModel() : nullptr;
      if (target != nullptr) holder.Add(target);
      KxModel* into = target != nullptr ? target : model;
      const int before = Live(into);
      KxIdToIdMap map;
      KxObjectIdSet copied, made;
      theHold.Begin();
      ASSERT_EQ(model->MakeDependentCopy(Only({pick}), map, copied, made, target), Kx::Success);
      theHold.Accept(L"copy");
      EXPECT_EQ(copied.Count(), made.Count());
      EXPECT_EQ(Live(into), before + made.Count());
      for (int i = 0; i < copied.Count(); ++i) {
        KxObject* source = ObjectOf(copied.GetIdByIndex(i));
        KxObject* copy = ObjectOf(Mapped(map, source));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(made.Contains(copy->ObjectId()));
        EXPECT_TRUE(SameShape(Shape(copy), Shape(source))) << wholemodel::Narrow(source->Name());
        // A copy refers to copies of what it refers to: every source object it names was copied.
        for (int s = 0; s < copy->ReferenceSlotCount(); ++s) {
          ReferenceTarget* r = copy->ReferenceSlotTarget(s);
          if (ObjectOf(r) != nullptr) {
            EXPECT_TRUE(made.Contains(r)) << "slot " << s << " names a source";
          }
        }
        if (KxSurface* trimmed = TrimmedByState(copy)) {
          EXPECT_TRUE(made.Contains(trimmed->ObjectId()));
        }
      }
      if (elsewhere) ExpectOnlyCopies(model, into);
      EXPECT_EQ(wholemodel::OwnershipFaults(into), std::vector<std::string>{});
      // A copied trimming curve trims the copied surface; the source's trim is left alone.
      if (KxSurface* sourceTrimmed = TrimmedByState(pick)) {
        KxObject* copy = ObjectOf(Mapped(map, pick));
        ASSERT_NE(TrimmedByState(copy), nullptr);
        EXPECT_NE(TrimmedByState(copy), sourceTrimmed);
        EXPECT_EQ(dynamic_cast<KxTrimmedSurface*>(TrimmedByState(copy))->TrimCurveGenerator(), copy);
        EXPECT_EQ(dynamic_cast<KxTrimmedSurface*>(sourceTrimmed)->TrimCurveGenerator(), pick);
      }
      ExpectSound();
      // Undo takes every copy away again.
      ASSERT_TRUE(theHold.Restore());
      EXPECT_EQ(Live(into), before);
      ExpectSound();
    }
  }
}

TEST_F(KxModelCopySurfaceTest, NonDependentCopiesAreFreeGeometryOfTheSameShape) {
  const std::vector<KxObject*> picks = {uv, beside, edge, flow, fit, normal, along, meet, pierce, data};
  for (KxObject* pick : picks) {
    SCOPED_TRACE(wholemodel::Narrow(pick->Name()));
    KxModel* target = new KxModel();
    holder.Add(target);
    const std::vector<double> shape = Shape(pick);
    KxIdToIdMap map;
    theHold.Begin();
    ASSERT_EQ(model->MakeNonDependentCopy(0, Only({pick}), map, target), Kx::Success);
    theHold.Accept(L"free copy");
    // One object of the same shape stands for the pick; nothing it depended on came along unless it
    // belongs to it (vertices, points, transforms).
    KxObject* free = nullptr;
    for (KxObject* object : ListedIn(target)) {
      const bool geometry = KxCurve::Cast(object) != nullptr || KxSurface::Cast(object) != nullptr ||
                            (dynamic_cast<KxPoint*>(object) != nullptr && object->AutoCreated() == 0);
      if (!geometry) continue;
      EXPECT_EQ(free, nullptr) << "a second free object, type " << object->Type();
      free = object;
    }
    ASSERT_NE(free, nullptr) << wholemodel::Lines(wholemodel::Describe(target, {0}));
    EXPECT_TRUE(SameShape(Shape(free), shape, 1e-6)) << "type " << free->Type();
    ExpectOnlyCopies(model, target);
    EXPECT_EQ(wholemodel::OwnershipFaults(target), std::vector<std::string>{});
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(Live(target), 0);
  }
  ExpectSound();
}

TEST_F(KxModelCopySurfaceTest, ImportWithoutAFrameChangeCopiesEverythingInPlace) {
  KxModel* into = new KxModel();
  holder.Add(into);
  KxIdToIdMap map;
  theHold.Begin();
  ASSERT_EQ(into->Import(model, map), Kx::Success);
  theHold.Accept(L"import");
  ExpectSameGeometry(model, map, into);
  ExpectOnlyCopies(model, into);
  ExpectTrimsOnCopies(model, map);
  EXPECT_EQ(wholemodel::OwnershipFaults(into), std::vector<std::string>{});
  ExpectSavesAndLoads(into, holder);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Live(into), 0);
}

TEST_F(KxModelCopySurfaceTest, AnImportUnderAChangeOfFrameMovesEverythingAsOneBody) {
  TqGeMatrix3d mirrorX;
  mirrorX(0, 0) = -1;
  struct Case {
    const char* name;
    TqGeMatrix3d from, to;
    bool mirrors;
  };
  const Case cases[] = {
      {"turned and moved", KxTransform::GeMat(RotateZMatrix(0.4f) * TransMatrix(Point3(1, -2, 0.5))),
       KxTransform::GeMat(RotateXMatrix(-0.7f) * TransMatrix(Point3(3, 1, -1))), false},
      {"mirrored in x", TqGeMatrix3d(), mirrorX, true},
      {"mirrored in y after a turn", KxTransform::GeMat(RotateZMatrix(0.3f)),
       KxTransform::GeMat(ScaleMatrix(Point3(1, -1, 1))), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TqGeMatrix3d change = c.to.inverse() * c.from;
    KxModel* into = new KxModel();
    holder.Add(into);
    KxIdToIdMap map;
    ASSERT_EQ(into->Import(model, c.from, c.to, 1, map), Kx::Success);
    // Every curve, point and surface of the source stands where the change puts it: in particular the
    // offset curve beside the surface-space curve keeps to the side it had, mirrored with the rest.
    constexpr double kFloat = 2e-4;  // placements are kept in single precision
    for (KxObject* object : ListedIn(model)) {
      KxObject* copy = ObjectOf(Mapped(map, object));
      ASSERT_NE(copy, nullptr);
      std::vector<TqGePoint3d> expected = Places(object);
      for (TqGePoint3d& p : expected) p.transformBy(change);
      // Also where two surfaces meet, which the kernel runs along the cross product of their normals:
      // a mirror must not turn it round, or what stands at a parameter on it would move.
      const std::vector<TqGePoint3d> got = Places(copy);
      ASSERT_EQ(got.size(), expected.size()) << wholemodel::Narrow(object->Name());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(got[i].distanceTo(expected[i]), kFloat)
            << wholemodel::Narrow(object->Name()) << " type " << object->Type() << " place " << i;
      // A rigid change keeps the kept areas; a mirror turns the surfaces' sides round.
      if (KxSurface* surface = KxSurface::Cast(object)) {
        EXPECT_NEAR(trimtest::ViewArea(KxSurface::Cast(copy)), trimtest::ViewArea(surface),
                    1e-3 * std::max(1.0, trimtest::ViewArea(surface)))
            << wholemodel::Narrow(object->Name());
        EXPECT_EQ(KxSurface::Cast(copy)->FlipNormal(),
                  c.mirrors ? 1 - surface->FlipNormal() : surface->FlipNormal());
      }
    }
    // The offset itself: the distance stays, its side is the mirror image of the source's.
    auto* besideCopy = dynamic_cast<KxSurfaceOffsetCurve*>(ObjectOf(Mapped(map, beside)));
    ASSERT_NE(besideCopy, nullptr);
    EXPECT_NEAR(std::fabs(besideCopy->GetOffset(0)), 0.8, 1e-9);
    // Textures are read in the surfaces' parameters, which do not move.
    EXPECT_TRUE(SameShape(MapOf(KxSurface::Cast(ObjectOf(Mapped(map, patch))), 0), MapOf(patch, 0), 1e-5));
    EXPECT_TRUE(SameShape(MapOf(KxSurface::Cast(ObjectOf(Mapped(map, floor))), 0), MapOf(floor, 0), 1e-9));
    EXPECT_EQ(wholemodel::OwnershipFaults(into), std::vector<std::string>{});
  }
}

}  // namespace
