// The facade factories: which facade class each model class answers for each code, caching (the same
// facade on every request, freed with its object or when replaced), and what a trimmed surface's copy of
// its base surface's facade shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "ui/FacadeTestSupport.h"
#include "ui/KxUICVSurface.h"
#include "ui/KxUICurve.h"
#include "ui/KxUIRay.h"
#include "ui/KxUIReal.h"
#include "ui/KxUISurface.h"
#include "ui/KxUISurfaceTextures.h"
#include "ui/KxUITransform.h"

namespace {

// Builds model objects of several classes, asks them for facades through UIObject with different
// codes, and checks which facade comes back, who owns it and which object it reads and writes. A
// facade obtained by UIObject stays cached with the object that was asked, whereas one from Copy
// belongs to the test. Replacing a main facade frees the old one, so it must be requested again.
// Tests that delete an object call theHold.Flush() before judging what was freed.
class KxUIFactoryTest : public facadetest::FacadeFixture {};

// The order matters: FactoryCase::expected and the bits of sameAsMain refer to these codes by
// position, so a code added or moved here means changing the rows of the table and the loop bound
// of 5.
constexpr int kCodes[] = {0, 42, 420, 0x19025, 7};

struct Made {
  KxNamedObject* object;
  // The object the main facade shows (a trimmed surface shows its base's).
  KxObject* shown;
};

struct FactoryCase {
  const char* name;
  std::function<Made()> make;
  // The facade type per code of kCodes; 0 for null.
  int expected[5];
  // The codes (bits by position in kCodes) that answer the facade of code 0.
  int sameAsMain;
};

TEST_F(KxUIFactoryTest, EachModelClassAnswersItsFacadeClassPerCodeAndTheSameFacadeAgain) {
  const auto same = [](KxNamedObject* o) { return Made{o, o}; };
  const FactoryCase cases[] = {
      {"parameter", [&] { return same(NewReal()); }, {10011, 10011, 10011, 10011, 10011}, 0x1F},
      {"transform", [&] { return same(NewTransform()); }, {10012, 10012, 10012, 10012, 10012}, 0x1F},
      {"ray", [&] { return same(NewRay()); }, {10013, 10013, 10013, 10013, 10013}, 0x1F},
      {"curve", [&] { return same(NewCurve()); }, {11300, 11300, 11300, 11300, 11300}, 0x1F},
      {"plain surface", [&] { return same(NewPlainSurface()); }, {10400, 0, 10422, 0, 0}, 0x1},
      {"CV surface", [&] { return same(NewCVSurface()); }, {10403, 0, 10422, 0, 0}, 0x1},
      {"U-loft", [&] { return same(new KxULoftSurface(model)); }, {10413, 10413, 10422, 0, 0}, 0x3},
      {"trimmed CV surface",
       [&] {
         KxCVSurface* base = NewCVSurface();
         return Made{new KxTrimmedSurface(model, base, nullptr), base};
       },
       {10403, 10403, 10422, 0, 0},
       0x3},
      {"trimmed U-loft",
       [&] {
         auto* base = new KxULoftSurface(model);
         return Made{new KxTrimmedSurface(model, base, nullptr), base};
       },
       {10413, 10413, 10422, 0, 0},
       0x3},
      {"multi-trimmed CV surface",
       [&] {
         KxCVSurface* base = NewCVSurface();
         return Made{new KxMultiTrimmedSurface(model, base), base};
       },
       {10403, 0, 10422, 10420, 0},
       0x1},
      {"multi-trimmed U-loft",
       [&] {
         // Code 42 answers the same type as the main facade here, 10413, yet the mask 0x1 demands
         // a separate facade object; the trimmed U-loft with 0x3 shares one for both codes.
         auto* base = new KxULoftSurface(model);
         return Made{new KxMultiTrimmedSurface(model, base), base};
       },
       {10413, 10413, 10422, 10420, 0},
       0x1},
  };
  for (const FactoryCase& c : cases) {
    const Made made = c.make();
    KxNamedObject* object = made.object;
    KxUIObject* main = object->UIObject(0);
    for (int k = 0; k < 5; ++k) {
      const std::string what = std::string(c.name) + " code " + std::to_string(kCodes[k]);
      KxUIObject* facade = object->UIObject(kCodes[k]);
      if (c.expected[k] == 0) {
        EXPECT_EQ(facade, nullptr) << what;
        continue;
      }
      ASSERT_NE(facade, nullptr) << what;
      EXPECT_EQ(facade->Type(), static_cast<Kx::Types>(c.expected[k])) << what;
      EXPECT_EQ(object->UIObject(kCodes[k]), facade) << what << ": a second request";
      // Shifts the bit for this code down to position 0. With 0x3 and k = 1 the result is 1, so
      // code 42 must answer the main facade; with k = 2 it is 0, so code 420 must answer another
      // one.
      EXPECT_EQ(facade == main, ((c.sameAsMain >> k) & 1) != 0) << what << ": the main facade or not";
    }
    EXPECT_EQ(main->Object(), made.shown) << c.name;
    // Cast gives null for facades of other kinds, which skips them. For a trimmed case Object() is
    // the base while DisplaySurface() is the trimmed surface that was asked.
    if (auto* surfaceFacade = KxUISurface::Cast(main)) {
      EXPECT_EQ(surfaceFacade->DisplaySurface(), object) << c.name;
    }
  }
}

TEST_F(KxUIFactoryTest, TrimmedSurfacesWithoutABaseAnswerNullAndCacheNothing) {
  KxTrimmedSurface trimmed;
  KxMultiTrimmedSurface multi;
  for (KxSurface* s : std::initializer_list<KxSurface*>{&trimmed, &multi}) {
    EXPECT_EQ(s->UIObject(0), nullptr);
    EXPECT_EQ(s->UIObject(42), nullptr);
    // The qualified call bypasses virtual dispatch and asks KxNamedObject directly, so a facade
    // left behind by the two requests above would show up.
    EXPECT_EQ(s->KxNamedObject::UIObject(0), nullptr) << "nothing cached";
  }
}

TEST_F(KxUIFactoryTest, TheTextureFacadeIsKeptApartFromTheMainFacade) {
  KxCVSurface* surface = NewCVSurface();
  KxUIObject* textures = surface->UIObject(kKxSurfaceTexturesFacade);
  KxUIObject* main = surface->UIObject(0);
  ASSERT_NE(KxUISurfaceTextures::Cast(textures), nullptr);
  ASSERT_NE(KxUICVSurface::Cast(main), nullptr);
  EXPECT_NE(textures, main);
  // Replacing the main facade leaves the texture facade where it was.
  surface->SetUIObject(nullptr);
  EXPECT_EQ(surface->UIObject(kKxSurfaceTexturesFacade), textures);
  // The old main pointer must not be used any more, since SetUIObject frees what it replaces; this
  // request has to make a new facade.
  EXPECT_NE(KxUICVSurface::Cast(surface->UIObject(0)), nullptr);
}

// A parameter facade that counts its deletions.
class CountedRealFacade : public KxUIReal {
 public:
  CountedRealFacade(KxReal* real, int* deaths) : KxUIReal(real), m_deaths(deaths) {}
  ~CountedRealFacade() override { ++*m_deaths; }

 private:
  int* m_deaths;
};

TEST_F(KxUIFactoryTest, ACachedFacadeIsFreedWhenReplacedAndWithItsObject) {
  int deaths = 0;
  KxReal* real = NewReal();
  real->SetUIObject(new CountedRealFacade(real, &deaths));
  real->SetUIObject(new CountedRealFacade(real, &deaths));
  EXPECT_EQ(deaths, 1) << "the replaced facade is freed";
  EXPECT_EQ(KxUIReal::Cast(real->UIObject(0))->Real(), real);
  ASSERT_EQ(model->DeleteObject(real, nullptr), Kx::Success);
  // Deleting an object through the model can leave it alive for undo, so the count is read after
  // the flush has dropped those records.
  theHold.Flush();
  EXPECT_EQ(deaths, 2) << "the object's facade is freed with it";

  // The texture facade lives in a field of the surface: the sanitizers' leak check sees it freed.
  KxCVSurface* surface = NewCVSurface();
  ASSERT_NE(surface->UIObject(kKxSurfaceTexturesFacade), nullptr);
  ASSERT_NE(surface->UIObject(0), nullptr);
  ASSERT_EQ(model->DeleteObject(surface, nullptr), Kx::Success);
  theHold.Flush();
}

TEST_F(KxUIFactoryTest, ACopyIsTheSameClassOnTheSameObjectAndLeavesTheCachedFacadeAlone) {
  KxRay* ray = NewRay();
  KxUIObject* cached = ray->UIObject(0);
  std::unique_ptr<KxUIObject> copy(cached->Copy());
  ASSERT_NE(KxUIRay::Cast(copy.get()), nullptr);
  EXPECT_NE(copy.get(), cached);
  EXPECT_EQ(copy->Object(), ray);
  EXPECT_EQ(KxUIRay::Cast(copy.get())->Ray(), ray);
  // Freed before the checks below, which would fail or read freed memory if the copy shared or
  // displaced the cached facade.
  copy.reset();
  EXPECT_EQ(ray->UIObject(0), cached);
  EXPECT_EQ(cached->GetBoolean(0), ray->IsVisible());

  // Every facade class on main copies with its fields.
  KxCVSurface* surface = NewCVSurface();
  surfacetest::TestSurface* display = NewPlainSurface();
  auto* main = KxUICVSurface::Cast(surface->UIObject(0));
  ASSERT_NE(main, nullptr);
  // Points the facade at a different display surface, so that the copy shows it took over this
  // field rather than setting it from the object.
  main->SetDisplaySurface(display);
  std::unique_ptr<KxUIObject> cvCopy(main->Copy());
  ASSERT_NE(KxUICVSurface::Cast(cvCopy.get()), nullptr);
  EXPECT_EQ(KxUICVSurface::Cast(cvCopy.get())->CVSurface(), surface);
  EXPECT_EQ(KxUICVSurface::Cast(cvCopy.get())->DisplaySurface(), display);
  main->SetDisplaySurface(surface);
  const std::vector<KxUIObject*> others = {NewPlainSurface()->UIObject(0), NewCurve()->UIObject(0),
                                           surface->UIObject(kKxSurfaceTexturesFacade),
                                           NewReal()->UIObject(0), NewTransform()->UIObject(0)};
  for (KxUIObject* facade : others) {
    std::unique_ptr<KxUIObject> c(facade->Copy());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Type(), facade->Type());
    EXPECT_EQ(c->Object(), facade->Object());
  }
}

TEST_F(KxUIFactoryTest, ATrimmedCopyOfACVSurfaceFacadeShowsTheTrimmedSurfacesDisplayFlags) {
  KxCVSurface* base = NewCVSurface();
  EXPECT_EQ(base->UIObject(0)->IconIndex(), 25);
  auto* trimmed = new KxTrimmedSurface(model, base, nullptr);
  // The cast succeeds although the object asked is a trimmed surface, because its main facade is a
  // copy of the base's and keeps that class.
  auto* facade = KxUICVSurface::Cast(trimmed->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->IconIndex(), kKxTrimmedSurfaceIcon);

  // Gives the two surfaces opposite flags so that each read tells which one answered: 0 at index 1
  // can come only from the trimmed surface, 0 at index 0 only from the base.
  base->SetRenderable(1);
  trimmed->SetRenderable(0);
  base->SetVisible(0);
  trimmed->SetVisible(1);
  EXPECT_EQ(facade->GetBoolean(1), 0) << "renderable of the trimmed surface";
  EXPECT_EQ(facade->GetBoolean(0), 0) << "visible of the base";
  // Writes split the same way: indices 1 and 2 reach the trimmed surface, index 0 reaches the
  // base, whose own flip flag must stay 0.
  facade->SetBoolean(1, 1);
  facade->SetBoolean(2, 1);
  facade->SetBoolean(0, 1);
  EXPECT_EQ(trimmed->IsRenderable(), 1);
  EXPECT_EQ(trimmed->FlipNormal(), 1);
  EXPECT_EQ(base->FlipNormal(), 0);
  EXPECT_EQ(base->IsVisible(), 1);
  EXPECT_EQ(facade->GetBoolean(2), 1);
  EXPECT_EQ(facade->GetBoolean(4), 0);
  // The base's own facade still shows the base.
  EXPECT_EQ(base->UIObject(0)->IconIndex(), 25);
  EXPECT_EQ(base->UIObject(0)->GetBoolean(2), 0);
}

}  // namespace
