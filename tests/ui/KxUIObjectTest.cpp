// The facade protocol of the plain facades (indices out of range, undoable booleans, icons, bitmaps,
// class ids) and the resolution of picked parents through the model's id index.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "params/KxBounds.h"
#include "params/PointTestSupport.h"
#include "ui/FacadeTestSupport.h"
#include "ui/KxUICV.h"
#include "ui/KxUIExternalModel.h"
#include "ui/KxUIRay.h"
#include "ui/KxUIReal.h"
#include "ui/KxUITextureSurface.h"
#include "ui/KxUITransform.h"

namespace {

// Checks facades through their common base interface: what they report, how they treat indices
// they do not have, how their switches undo, which bitmaps they hand out, and how a pick becomes a
// parent. PlainFacades builds a table of six facades that two of the tests loop over; three are
// owned by m_owned, the others by the objects they were asked from. Edits run between
// theHold.Begin() and Accept() or Cancel(), so that the records they leave can be counted. Picks
// carry an object id, which a facade resolves against the model of its own object.
class KxUIObjectTest : public facadetest::FacadeFixture {
 protected:
  struct PlainFacade {
    const char* name;
    KxUIObject* facade;
    Kx::Types type;
    HostClassId classId;
    int icon;
  };

  // One of each plain facade; the texture-surface and external-model facades are shown on stand-in
  // objects (their model classes come later), the vertex facade on a vertex of a CV surface.
  std::vector<PlainFacade> PlainFacades() {
    KxCVSurface* surface = NewCVSurface();
    // These three are made directly rather than asked from an object, so m_owned must free them.
    // The table reads them back at fixed positions 0 to 2, so the order of these calls matters,
    // and a second call in one test would return the first three again.
    m_owned.emplace_back(new KxUICV(model->GetObject(surface->CVIdAt(0, 0))));
    m_owned.emplace_back(new KxUITextureSurface(NewPlainSurface()));
    m_owned.emplace_back(new KxUIExternalModel(NewReal()));
    return {
        {"vertex", m_owned[0].get(), Kx::KxUICVType, KxUICV::ClassID(), 0},
        {"parameter", NewReal()->UIObject(0), Kx::KxUIRealType, KxUIReal::ClassID(), 40},
        {"transform", NewTransform()->UIObject(0), Kx::KxUITransformType, KxUITransform::ClassID(), 41},
        {"ray", NewRay()->UIObject(0), Kx::KxUIRayType, KxUIRay::ClassID(), 42},
        {"texture surface", m_owned[1].get(), Kx::KxUITextureSurfaceType, KxUITextureSurface::ClassID(), 45},
        {"external model", m_owned[2].get(), Kx::KxUIExternalModelType, KxUIExternalModel::ClassID(), 0},
    };
  }

  std::vector<std::unique_ptr<KxUIObject>> m_owned;
};

TEST_F(KxUIObjectTest, PlainFacadesAnswerTheBaseProtocolAndReadNothingOutOfRange) {
  for (const PlainFacade& c : PlainFacades()) {
    KxUIObject* f = c.facade;
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->Type(), c.type) << c.name;
    EXPECT_EQ(f->IsKindOf(Kx::KxUIObjectType), 1) << c.name;
    EXPECT_EQ(KxUIObject::Cast(f), f) << c.name;
    // The second half of a class id is a fixed base plus the facade type. For the parameter
    // facade, type 10011, it is 0x1DEB05C2 + 0x271B = 0x1DEB2CDD.
    EXPECT_EQ(c.classId, HostClassId(0x91919191u, 0x1DEB05C2u + static_cast<uint32_t>(c.type))) << c.name;
    EXPECT_EQ(f->IconIndex(), c.icon) << c.name;
    EXPECT_EQ(f->NumBooleans(), 2) << c.name;
    EXPECT_EQ(f->NumReals(), 0) << c.name;
    EXPECT_EQ(f->NumSeedPoints(), 0) << c.name;
    EXPECT_EQ(f->NumStartPoints(), 0) << c.name;
    EXPECT_EQ(f->NumDependents(), 0) << c.name;

    KxObject* object = f->Object();
    // Both switches start at 1, so that a stray write of 0 in the loop below would show.
    object->SetVisible(1);
    object->SetRenderable(1);
    EXPECT_EQ(f->GetBoolean(0), 1) << c.name;
    EXPECT_EQ(f->GetBoolean(1), 1) << c.name;
    for (int index : {2, 3, -1, 1000}) {
      EXPECT_EQ(f->GetBoolean(index), 0) << c.name << " " << index;
      // Opens a hold for each index so that an undo record left by either setter can be counted;
      // Cancel then closes it before the next round.
      theHold.Begin();
      f->SetBoolean(index, 0);
      f->SetReal(index, 0, 7.0);
      EXPECT_EQ(theHold.OpenRecordCount(), 0) << c.name << " " << index << ": nothing written";
      theHold.Cancel();
      EXPECT_EQ(f->GetBoolean(0), 1) << c.name;
      EXPECT_EQ(f->GetBoolean(1), 1) << c.name;
    }
    EXPECT_EQ(f->GetReal(0, 0), 0.0) << c.name;
    // Filled with recognisable values, because a facade without reals must leave the caller's
    // bounds as they were; the point below is checked the same way.
    KxBounds bounds(KxBoundsClosed, 3, 4);
    f->GetBounds(0, 0, bounds);
    EXPECT_EQ(bounds.Kind(), KxBoundsClosed) << c.name;
    EXPECT_EQ(bounds.Low(), 3) << c.name;
    EXPECT_EQ(bounds.High(), 4) << c.name;
    EXPECT_EQ(f->IsKeyAtTime(0, 0), 0) << c.name;
    TqGePoint3d p(1, 2, 3);
    EXPECT_EQ(f->GetSeedPoint(0, 0, p), Kx::Failure) << c.name;
    EXPECT_EQ(f->GetStartPoint(0, 0, p), Kx::Failure) << c.name;
    EXPECT_EQ(p, TqGePoint3d(1, 2, 3)) << c.name;
    EXPECT_EQ(f->DependentPropertiesMask(0), 0) << c.name;
  }
}

TEST_F(KxUIObjectTest, SettingABooleanIsOneEditWithItsUndoRecord) {
  for (int index : {0, 1}) {
    KxReal* real = NewReal();
    KxUIObject* f = real->UIObject(0);
    // Drops the records of earlier work, including the previous round, so that a depth of 1 means
    // the edit below and nothing else.
    theHold.Flush();
    theHold.Begin();
    f->SetBoolean(index, 0);
    theHold.Accept(L"switch");
    ASSERT_EQ(theHold.UndoDepth(), 1) << index;
    EXPECT_EQ(f->GetBoolean(index), 0) << index;
    EXPECT_EQ(index == 0 ? real->IsVisible() : real->IsRenderable(), 0) << index;
    EXPECT_EQ(f->GetBoolean(1 - index), 1) << index << ": the other switch stays";
    ASSERT_TRUE(theHold.Restore()) << index;
    EXPECT_EQ(f->GetBoolean(index), 1) << index;
    ASSERT_TRUE(theHold.Redo()) << index;
    EXPECT_EQ(f->GetBoolean(index), 0) << index;
  }
}

TEST_F(KxUIObjectTest, GetBitmapHandsOutTwoNewHandlesOnEveryCallThatTheCallerFrees) {
  for (const PlainFacade& c : PlainFacades()) {
    facadetest::BitmapPair first, second;
    ASSERT_EQ(c.facade->GetBitmap(first.image, first.mask), Kx::Success) << c.name;
    ASSERT_EQ(c.facade->GetBitmap(second.image, second.mask), Kx::Success) << c.name;
    // A set drops duplicates, so four entries prove that no handle is shared within a pair or
    // between the two calls, and each can be deleted once by its BitmapPair.
    const std::set<HBITMAP> handles = {first.image, first.mask, second.image, second.mask};
    EXPECT_EQ(handles.size(), 4u) << c.name;
    for (HBITMAP b : handles) {
      ASSERT_NE(b, nullptr) << c.name;
      EXPECT_EQ(b->Width(), 16) << c.name;
      EXPECT_EQ(b->Height(), 15) << c.name;
    }
    EXPECT_EQ(first.image->BitsPerPixel(), 4) << c.name;
    EXPECT_EQ(first.mask->BitsPerPixel(), 1) << c.name;
    // Grey background where the mask is transparent, something drawn where it is not.
    int drawn = 0;
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (first.mask->Color(x, y) == 0xFFFFFFu) {
          EXPECT_EQ(first.image->Color(x, y), 0xC0C0C0u) << c.name << " " << x << "," << y;
        } else {
          ++drawn;
        }
      }
    }
    // Counts the pixels the mask does not mark white; more than 10 of the 240 are required, so an
    // empty picture fails.
    EXPECT_GT(drawn, 10) << c.name;
  }
}

// A facade with one re-pickable parent, a curve, whose setter records what it was handed.
class OneDependentFacade : public KxUIObject {
 public:
  explicit OneDependentFacade(KxObject* object) : KxUIObject(object) {}
  OneDependentFacade* Copy() const override { return new OneDependentFacade(Object()); }
  int NumDependents() override { return 1; }
  int DependentPropertiesMask(int index) override { return index == 0 ? kKxPickCurve | kKxPickPosition : 0; }
  void SetDependent(int index, WnPickParams& pick) override {
    if (index != 0) return;
    // Yields null for an id that is not a curve of this facade's model. Returning then, before any
    // field is written, keeps the previous parent and parameter whole.
    KxCurve* curve = ResolvePickedCurve(pick);
    if (curve == nullptr) return;
    ++sets;
    parent = curve;
    parameter = pick.curveParameter;
  }

  int sets = 0;
  KxCurve* parent = nullptr;
  double parameter = 0.0;
};

TEST_F(KxUIObjectTest, APickResolvesOnlyToAnObjectOfTheFacadesModelOfTheWantedKind) {
  KxCurve* curve = NewCurve();
  KxCurve* deleted = NewCurve();
  holder.Add(deleted);  // kept alive once the model lets it go
  ASSERT_EQ(model->DeleteObject(deleted, nullptr), Kx::Success);
  auto* other = new KxModel();
  holder.Add(other);
  KxCurve* foreign = curvetest::MakeFreeLine(other, m_segment);
  KxCVSurface* surface = NewCVSurface();
  auto* point = new pointtest::TestPoint(model, 2.0);
  // Its address serves as an id that was never an object; resolving must look the pointer up
  // rather than follow it.
  int notAnObject = 0;

  OneDependentFacade facade(NewCVSurface());
  EXPECT_EQ(facade.DependentPropertiesMask(0), 0x101);
  WnPickParams pick;
  pick.object = curve->ObjectId();
  pick.curveParameter = 0.25;
  facade.SetDependent(0, pick);
  EXPECT_EQ(facade.sets, 1);
  EXPECT_EQ(facade.parent, curve);
  EXPECT_EQ(facade.parameter, 0.25);

  struct Ignored {
    const char* what;
    ReferenceTarget* id;
  };
  const Ignored ignored[] = {
      {"null", nullptr},
      {"deleted object", deleted->ObjectId()},
      {"another model's object", foreign->ObjectId()},
      {"a surface", surface->ObjectId()},
      {"a point", point->ObjectId()},
      {"not an object at all", reinterpret_cast<ReferenceTarget*>(&notAnObject)},
  };
  for (const Ignored& c : ignored) {
    WnPickParams wrong;
    wrong.object = c.id;
    // Differs from the 0.25 already stored, so a rejected pick that still wrote its parameter
    // would be noticed.
    wrong.curveParameter = 0.75;
    facade.SetDependent(0, wrong);
    EXPECT_EQ(facade.sets, 1) << c.what;
    EXPECT_EQ(facade.parent, curve) << c.what;
    EXPECT_EQ(facade.parameter, 0.25) << c.what;
  }
  facade.SetDependent(1, pick);
  EXPECT_EQ(facade.sets, 1) << "an index the facade does not have";

  // The kind routines cast what the model holds.
  WnPickParams p;
  p.object = surface->ObjectId();
  EXPECT_EQ(facade.ResolvePickedObject(p), surface);
  EXPECT_EQ(facade.ResolvePickedSurface(p), surface);
  EXPECT_EQ(facade.ResolvePickedCurve(p), nullptr);
  EXPECT_EQ(facade.ResolvePickedPoint(p), nullptr);
  p.object = point->ObjectId();
  EXPECT_EQ(facade.ResolvePickedPoint(p), point);
  EXPECT_EQ(facade.ResolvePickedSurface(p), nullptr);
  p.object = foreign->ObjectId();
  EXPECT_EQ(facade.ResolvePickedObject(p), nullptr);
  // The same id that gave null a moment ago now resolves, because this facade's object lives in
  // the other model.
  OneDependentFacade foreignFacade(foreign);
  EXPECT_EQ(foreignFacade.ResolvePickedCurve(p), foreign) << "resolved in its own model";
}

TEST_F(KxUIObjectTest, ThePickRecordHoldsAPointerSizedIdAndReadsBackEveryField) {
  // A narrower field would cut off part of a pointer where pointers are wider than int.
  static_assert(sizeof(WnPickParams::object) == sizeof(void*), "the id holds a pointer");
  KxCurve* curve = NewCurve();
  WnPickParams pick;
  pick.object = curve->ObjectId();
  // Gives the 20 bytes the values 1 to 20, so a copy that stops short would miss the 20 expected
  // at index 19.
  for (int i = 0; i < 20; ++i) pick.client[i] = static_cast<uint8_t>(i + 1);
  pick.curveParameter = 3.5;
  pick.curveEnd = ZqCurveEndId(ZqCurveEndId::kEnd);
  pick.surfaceParameter = TqGePoint2d(0.125, 0.875);
  pick.surfaceEdge = ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVHigh);
  // Reads go through a copy so that the test covers copying the record as well as setting its
  // fields.
  const WnPickParams copy = pick;
  EXPECT_EQ(copy.object, curve->ObjectId());
  EXPECT_EQ(copy.client[19], 20);
  EXPECT_EQ(copy.curveParameter, 3.5);
  EXPECT_TRUE(copy.curveEnd.IsEnd());
  EXPECT_EQ(copy.surfaceParameter, TqGePoint2d(0.125, 0.875));
  EXPECT_EQ(copy.surfaceEdge.Edge(), ZqSurfaceEdgeId::kVHigh);
  OneDependentFacade facade(curve);
  EXPECT_EQ(facade.ResolvePickedCurve(copy), curve);
}

}  // namespace
