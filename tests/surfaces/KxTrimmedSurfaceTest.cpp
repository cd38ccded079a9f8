// The trimmed surface in the model: view-mesh areas of cut unit squares (lines, keep-other, chained cuts,
// circles), mesh faces on the kept side of the exact cut on a curved surface, chains (links, roots,
// owners, untrims in either order), the error display of a trim that cannot be built, the model's
// announcements in order, undo and redo of trims and untrims, what deleting or replacing a generator or
// the whole surface does, facades, and the handler that keeps a surface whose generator is untrimmed.
// Every step that changes the model is checked for ownership faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/WholeModelSupport.h"
#include "surfaces/TrimSurfaceTestSupport.h"
#include "ui/KxUICVSurface.h"

namespace {

using trimtest::kPi;
using trimtest::TrimFixture;
using trimtest::UVTrimCurve;
using trimtest::ViewArea;

// Trims are made through a generator curve and stack by base surface: a trim owns the surface it
// stands on, that surface's HasBeenTrimmed flag turns 1, and the outermost trim has no owner. The
// tests change this stack by trimming, untrimming, deleting or replacing, then read back the
// links, flags, owner lists and view-mesh areas. On a unit square an area equals the kept
// fraction, so the expected numbers follow from the line positions. Undo tests run the edit inside
// Undoable and step through it with theHold.Restore and theHold.Redo.
class KxTrimmedSurfaceTest : public TrimFixture {
 protected:
  // Comparing with an empty list, instead of testing a count, makes a failing check print the
  // faults themselves.
  void ExpectSound() { EXPECT_EQ(wholemodel::OwnershipFaults(model), std::vector<std::string>{}); }
  // The announcements about the objects the test named.
  static std::vector<std::string> Named(const std::vector<std::string>& log) {
    // A line holding '?' is dropped as one about an object without an entry in listener.names. A
    // name given in a test must therefore not contain '?', or its lines would vanish from the
    // comparison.
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.find('?') == std::string::npos) out.push_back(line);
    return out;
  }
  int LiveCount() const {
    int n = 0;
    // Entries of the model's list can be null, so ObjectListCount alone would not tell how many
    // objects live.
    for (int i = 0; i < model->ObjectListCount(); ++i) n += model->ObjectListEntry(i) != nullptr ? 1 : 0;
    return n;
  }
  // The list order is kept and the tests compare whole vectors, so the position of an owner is
  // checked along with its presence.
  std::vector<ReferenceTarget*> Owners(KxObject* o) {
    std::vector<ReferenceTarget*> out;
    for (int i = 0; i < o->OwnerCount(); ++i) out.push_back(o->OwnerId(i));
    return out;
  }
};

TEST_F(KxTrimmedSurfaceTest, CutUnitSquaresKeepTheirAreas) {
  struct Case {
    const char* what;
    trimtest::Shape shape;
    double a, b, c, d;
    Kx::TrimType type;
    double area;
    double tolerance;
  };
  // The circle has radius 0.25, so it covers pi * 0.25 * 0.25 = pi / 16, about 0.196 of the unit
  // square. The mesh replaces the arc by chords, which is why the circle cases get a tolerance
  // relative to the area and the straight cuts an absolute 1e-6.
  const double circle = kPi / 16.0;
  const Case cases[] = {
      {"line u = 0.3 up keeps its left", trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0, Kx::TrimKeep, 0.3, 1e-6},
      {"keep-other the right", trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0, Kx::TrimKeepOther, 0.7, 1e-6},
      {"circle keeps its inside", trimtest::Shape::Circle, 0.5, 0.5, 0.25, 0, Kx::TrimKeep, circle,
       1e-3 * circle},
      {"keep-other its outside", trimtest::Shape::Circle, 0.5, 0.5, 0.25, 0, Kx::TrimKeepOther, 1 - circle,
       1e-3 * (1 - circle)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxCVSurface* s = UnitSquare();
    auto* g = new UVTrimCurve(model, s, c.shape, c.a, c.b, c.c, c.d);
    KxTrimmedSurface* t = Trim(g, c.type);
    ASSERT_NE(t, nullptr);
    trimtest::SetFineView(t);
    EXPECT_NEAR(ViewArea(t), c.area, c.tolerance);
    // A type change rebuilds the same trimmed surface with the other side.
    const Kx::TrimType other = c.type == Kx::TrimKeep ? Kx::TrimKeepOther : Kx::TrimKeep;
    ASSERT_EQ(g->TrimSurface(other), Kx::Success);
    EXPECT_EQ(g->TrimmedSurface(), t);
    // The two sides together make up the unit square: the line at 0.3 gives 0.3 first and 1.0 -
    // 0.3 = 0.7 after the change of type.
    EXPECT_NEAR(ViewArea(t), 1.0 - c.area, c.tolerance);
    ExpectSound();
  }
}

TEST_F(KxTrimmedSurfaceTest, ASecondCutKeepsTheProductOfTheKeptFractions) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t1 = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  // Run in +u, the line v = 0.6 keeps what lies above it.
  UVTrimCurve* g2 = Line(s, 0.0, 0.6, 1.0, 0.6);
  KxTrimmedSurface* t2 = Trim(g2);
  ASSERT_NE(t2, nullptr);
  // The area is asked of t1, not of the newer t2: a new trim goes in under the older one, so t1
  // carries both cuts. It keeps 0.3 in u and 1 - 0.6 = 0.4 in v, which is 0.12, whereas t2 has
  // only its own cut.
  EXPECT_NEAR(ViewArea(t1), 0.3 * 0.4, 1e-6);
  ASSERT_EQ(g2->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  // The second cut now keeps what lies below v = 0.6, so t1 shows 0.3 * 0.6 = 0.18. The older trim
  // follows a change made in the link beneath it.
  EXPECT_NEAR(ViewArea(t1), 0.3 * 0.6, 1e-6);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, NoFaceOfACurvedTrimLiesInTheTrimmedAwayRegion) {
  // x and y of the patch are 10 u and 10 v exactly; z bends.
  KxCVSurface* s = NewWhole(*surfacetest::CurvedPatch());
  // The circle spans u from 0.15 to 0.75 and v from 0.25 to 0.85, so it lies wholly inside the
  // patch and no border of the surface takes part in the cut.
  const double cu = 0.45, cv = 0.55, r = 0.3;
  UVTrimCurve* circle = Circle(s, cu, cv, r);
  KxTrimmedSurface* t = Trim(circle);
  ASSERT_NE(t, nullptr);
  for (Kx::TrimType type : {Kx::TrimKeep, Kx::TrimKeepOther}) {
    ASSERT_EQ(circle->TrimSurface(type), Kx::Success);
    const auto faces = trimtest::Faces(t->GetMesh(0, KxMeshView));
    // An empty mesh would leave worst at -1.0 and pass the check below, so a minimum number of
    // faces is required first.
    ASSERT_GT(faces.size(), 20u);
    double worst = -1.0;
    for (const auto& f : faces) {
      // Dividing by 10 takes the face back to (u, v), and the value is its signed distance from
      // the circle. A face at x = 8.5, y = 5.5 has u = 0.85, v = 0.55 and gives 0.4 - 0.3 = 0.1,
      // which is outside. For keep-other the sign is turned, so a positive value means the trimmed
      // away region in both passes.
      const double outside = std::hypot(f.x / 10.0 - cu, f.y / 10.0 - cv) - r;
      worst = std::max(worst, type == Kx::TrimKeep ? outside : -outside);
    }
    EXPECT_LT(worst, 2e-3) << "type " << type;
  }
}

TEST_F(KxTrimmedSurfaceTest, ChainsPutTheNewestTrimUnderTheOlderOnes) {
  for (bool untrimNewestFirst : {true, false}) {
    SCOPED_TRACE(untrimNewestFirst ? "newest untrimmed first" : "oldest untrimmed first");
    KxCVSurface* s = UnitSquare();
    UVTrimCurve* g1 = Line(s, 0.3, 0.0, 0.3, 1.0);
    UVTrimCurve* g2 = Line(s, 0.0, 0.6, 1.0, 0.6);
    KxTrimmedSurface* t1 = Trim(g1);
    KxTrimmedSurface* t2 = Trim(g2);
    ASSERT_TRUE(t1 && t2);
    // S <- T2 <- T1: the oldest link is what the model sees.
    EXPECT_EQ(t1->BaseSurface(), t2);
    EXPECT_EQ(t2->BaseSurface(), s);
    // BaseSurface goes one link down, while WholeSurface goes to the root of the chain: from t1 it
    // passes t2 and ends at s.
    EXPECT_EQ(t1->WholeSurface(), s);
    EXPECT_EQ(t2->WholeSurface(), s);
    EXPECT_EQ(t1->OwnerCount(), 0);
    // Each hidden link is owned by exactly the trim directly above it. S therefore lists T2 and
    // not T1, although T1 depends on S through T2.
    EXPECT_EQ(Owners(t2), std::vector<ReferenceTarget*>{t1});
    EXPECT_EQ(Owners(s), std::vector<ReferenceTarget*>{t2});
    EXPECT_EQ(s->HasBeenTrimmed(), 1);
    EXPECT_EQ(t2->HasBeenTrimmed(), 1);
    EXPECT_EQ(t1->IsTopLevel(), 1);
    EXPECT_EQ(std::wstring(t1->Name()), L"S");
    ExpectSound();

    if (untrimNewestFirst) {
      ASSERT_EQ(g2->TrimSurface(Kx::TrimNone), Kx::Success);
      EXPECT_EQ(Listed(t2), 0);
      // Taking the middle link out joins its neighbours: T1 now stands on S directly, and S
      // changes owner from T2 to T1 without being shown in between.
      EXPECT_EQ(t1->BaseSurface(), s);
      EXPECT_EQ(s->HasBeenTrimmed(), 1) << "T1 still stands on S";
      EXPECT_EQ(Owners(s), std::vector<ReferenceTarget*>{t1});
      EXPECT_NEAR(ViewArea(t1), 0.3, 1e-6);
      ExpectSound();
      ASSERT_EQ(g1->TrimSurface(Kx::TrimNone), Kx::Success);
    } else {
      ASSERT_EQ(g1->TrimSurface(Kx::TrimNone), Kx::Success);
      EXPECT_EQ(Listed(t1), 0);
      // Here the outermost link goes, so T2 becomes what the model shows: it loses both its flag
      // and its owner. S stays hidden under it, and only the cut at v = 0.6 is left, with area
      // 0.4.
      EXPECT_EQ(t2->HasBeenTrimmed(), 0);
      EXPECT_EQ(t2->OwnerCount(), 0);
      EXPECT_NEAR(ViewArea(t2), 0.4, 1e-6);
      ExpectSound();
      ASSERT_EQ(g2->TrimSurface(Kx::TrimNone), Kx::Success);
    }
    EXPECT_EQ(Listed(t1) + Listed(t2), 0);
    EXPECT_EQ(s->HasBeenTrimmed(), 0);
    EXPECT_EQ(s->OwnerCount(), 0);
    EXPECT_NEAR(ViewArea(s), 1.0, 1e-6);
    ExpectSound();
  }
}

TEST_F(KxTrimmedSurfaceTest, ATrimThatCannotBeBuiltShowsItsWholeSurface) {
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  KxTrimmedSurface* t = Trim(g);
  ASSERT_NE(SurfaceAt(t), nullptr);
  g->answersNull = true;
  // answersNull is a plain field, so setting it tells nobody. Invalidate has to follow, or the
  // trimmed surface could go on answering with the cut it already built.
  g->Invalidate(0);
  EXPECT_EQ(SurfaceAt(t), nullptr);
  // The error display covers the uncut square, so its area is 1.0 and not the 0.3 of the trim that
  // failed.
  EXPECT_NEAR(trimtest::Area(t->GetErrorMesh(0)), 1.0, 1e-6);
  PolyShape* outline = t->GetErrorIsoLinePolyShape(0);
  ASSERT_NE(outline, nullptr);
  EXPECT_GT(outline->NumLines(), 0);
  // The hidden whole surface itself shows no error display.
  EXPECT_EQ(s->GetErrorMesh(0), nullptr);
  g->answersNull = false;
  g->Invalidate(0);
  EXPECT_NEAR(ViewArea(t), 0.3, 1e-6);
}

TEST_F(KxTrimmedSurfaceTest, ListenersHearTrimsInOrder) {
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  listener.names = {{s, "S"}, {g, "G"}};
  listener.Clear();
  KxTrimmedSurface* t = Trim(g);
  ASSERT_NE(t, nullptr);
  // T can be named only after Trim has returned, when its announcements are already recorded. The
  // log must therefore look names up when it is read, not when an event arrives.
  listener.names.push_back({t, "T"});
  EXPECT_EQ(Named(listener.Log()), (std::vector<std::string>{"Added T 414", "UnTrimReplaced S T"}));
  listener.Clear();
  ASSERT_EQ(g->TrimSurface(Kx::TrimNone), Kx::Success);
  // The replacement is announced before the deletion, so a listener can move from T to S while T
  // still exists. Trimming has the matching order: T is added before it is named as the
  // replacement of S.
  EXPECT_EQ(Named(listener.Log()), (std::vector<std::string>{"TrimReplaced T S", "Deleted T"}));
  // The trimmed surface's own texture channels went with it.
  KxObjectIdSet sets(0, 19);
  model->AppendIdSetByKindOf(Kx::KxTextureChannelSetType, sets);
  // The set that remains belongs to S; a count of 2 would mean that T's own set stayed behind in
  // the model.
  EXPECT_EQ(sets.Count(), 1);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, UndoAndRedoOfTrimAndUntrimRestoreTheModel) {
  KxCVSurface* s = UnitSquare();
  // An owner that holds S keeps it: it does not come to own the trimmed surface.
  auto* owner = new surfacetest::TestSurface(model, nullptr);
  owner->SetParent(s);
  s->AddOwner(owner);
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  const int count = LiveCount();
  struct State {
    int listed, sTrimmed, sOwners;
    ReferenceTarget* sOwner;
    double area;
  };
  // The generator is asked for its trimmed surface at each call, so one lambda serves both states:
  // the area is that of T while the trim stands (0.3) and that of S otherwise (1.0). sOwner stays
  // null unless S has more than one owner, which is the case only while T stands beside the other
  // owner.
  const auto state = [&]() {
    KxSurface* t = g->TrimmedSurface();
    return State{LiveCount(), s->HasBeenTrimmed(), s->OwnerCount(),
                 s->OwnerCount() > 1 ? s->OwnerId(0) : nullptr, ViewArea(t != nullptr ? t : s)};
  };
  const auto expect = [&](const State& a, const State& b) {
    EXPECT_EQ(a.listed, b.listed);
    EXPECT_EQ(a.sTrimmed, b.sTrimmed);
    EXPECT_EQ(a.sOwners, b.sOwners);
    EXPECT_EQ(a.sOwner, b.sOwner);
    EXPECT_NEAR(a.area, b.area, 1e-6);
  };
  const State before = state();
  Undoable([&] { Trim(g); });
  KxSurface* t = g->TrimmedSurface();
  ASSERT_NE(t, nullptr);
  const State trimmed = state();
  // The trim takes the first place in the owner list, ahead of the owner that was there before.
  // Undo of the untrim further down must bring back this same order.
  EXPECT_EQ(Owners(s), (std::vector<ReferenceTarget*>{t, owner}));
  EXPECT_EQ(t->OwnerCount(), 0);
  EXPECT_NEAR(trimmed.area, 0.3, 1e-6);
  ExpectSound();

  ASSERT_TRUE(theHold.Restore());
  expect(state(), before);
  EXPECT_EQ(LiveCount(), count);
  EXPECT_EQ(g->TrimType(), Kx::TrimNone);
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  expect(state(), trimmed);
  // Redo brings back the same object instead of making a new trim, so the pointer t taken before
  // the undo is good again.
  EXPECT_EQ(g->TrimmedSurface(), t);
  EXPECT_EQ(std::wstring(t->Name()), L"S");
  ExpectSound();

  Undoable([&] { ASSERT_EQ(g->TrimSurface(Kx::TrimNone), Kx::Success); });
  expect(state(), before);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  expect(state(), trimmed);
  EXPECT_EQ(Listed(t), 1);
  EXPECT_EQ(Owners(s), (std::vector<ReferenceTarget*>{t, owner}));
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  expect(state(), before);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, DeletingTheGeneratorUntrims) {
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  KxTrimmedSurface* t = Trim(g);
  Undoable([&] { model->DeleteObject(g, nullptr); });
  EXPECT_EQ(Listed(t), 0);
  EXPECT_EQ(Listed(s), 1);
  EXPECT_EQ(s->HasBeenTrimmed(), 0);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Listed(t), 1);
  EXPECT_EQ(Listed(g), 1);
  EXPECT_EQ(s->HasBeenTrimmed(), 1);
  EXPECT_NEAR(ViewArea(t), 0.3, 1e-6);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, DeletingTheTrimmedSurfaceTakesTheHiddenWholeSurfaceUnlessKept) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "another owner keeps S" : "S only owned by T");
    KxCVSurface* s = UnitSquare();
    KxTrimmedSurface* t = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
    // The keeper exists in both passes but is linked to S only when kept is true. In the other
    // pass T is the sole owner of S, and S goes when T is deleted.
    auto* keeper = new surfacetest::TestSurface(model, nullptr);
    if (kept) {
      keeper->SetParent(s);
      s->AddOwner(keeper);
    }
    Undoable([&] { model->DeleteObject(t, nullptr); });
    EXPECT_EQ(Listed(t), 0);
    EXPECT_EQ(Listed(s), kept ? 1 : 0);
    if (kept) {
      EXPECT_EQ(s->HasBeenTrimmed(), 0) << "what outlives its trim is shown";
    }
    ExpectSound();
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(Listed(t), 1);
    EXPECT_EQ(Listed(s), 1);
    EXPECT_EQ(s->HasBeenTrimmed(), 1);
    EXPECT_NEAR(ViewArea(t), 0.3, 1e-6);
    ExpectSound();
  }
}

TEST_F(KxTrimmedSurfaceTest, DeletingTheOutermostLinkTakesTheWholeChainAndUndoBringsItBack) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t1 = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  KxTrimmedSurface* t2 = Trim(Line(s, 0.0, 0.6, 1.0, 0.6));
  const int before = LiveCount();
  Undoable([&] { model->DeleteObject(t1, nullptr); });
  EXPECT_EQ(Listed(t1) + Listed(t2) + Listed(s), 0);
  // Only a drop is asked for here, because objects belonging to the three surfaces may leave with
  // them. After the undo the count must match exactly.
  EXPECT_LT(LiveCount(), before);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Listed(t1) + Listed(t2) + Listed(s), 3);
  EXPECT_EQ(LiveCount(), before);
  EXPECT_EQ(t1->BaseSurface(), t2);
  EXPECT_EQ(t2->HasBeenTrimmed(), 1);
  EXPECT_EQ(s->HasBeenTrimmed(), 1);
  EXPECT_NEAR(ViewArea(t1), 0.12, 1e-6);
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Listed(t1) + Listed(t2) + Listed(s), 0);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, DeletingTheWholeSurfaceDeletesTheTrim) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  model->DeleteObject(s, nullptr);
  EXPECT_EQ(Listed(t), 0);
  EXPECT_EQ(Listed(s), 0);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, AReplacedGeneratorKeepsTheTrimOnlyWhenItsSuccessorTrimsSurfaces) {
  for (bool trimsSurfaces : {true, false}) {
    SCOPED_TRACE(trimsSurfaces ? "a 2d surface curve" : "a plain curve");
    KxCVSurface* s = UnitSquare();
    UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
    KxTrimmedSurface* t = Trim(g);
    UVTrimCurve* next = Line(s, 0.6, 0.0, 0.6, 1.0);
    // The claim has to be set before ReplaceObject, which decides by it whether the trim can go on
    // with the new generator.
    next->claims2dSurfaceCurve = trimsSurfaces;
    ASSERT_EQ(model->ReplaceObject(0, g, next), Kx::Success);
    EXPECT_EQ(Listed(t), trimsSurfaces ? 1 : 0);
    if (trimsSurfaces) {
      EXPECT_EQ(t->TrimCurveGenerator(), next);
      // next has no trim type of its own yet: it answers none, which keeps the left side.
      EXPECT_NEAR(ViewArea(t), 0.6, 1e-6);
    } else {
      EXPECT_EQ(s->HasBeenTrimmed(), 0);
    }
    ExpectSound();
  }
}

TEST_F(KxTrimmedSurfaceTest, AReplacedWholeSurfaceKeepsTheChainOnTheReplacement) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t1 = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  KxTrimmedSurface* t2 = Trim(Line(s, 0.0, 0.6, 1.0, 0.6));
  KxCVSurface* replacement = NewWhole(*surfacetest::FlatPatch(1.0), L"R");
  ASSERT_EQ(model->ReplaceObject(0, s, replacement), Kx::Success);
  EXPECT_EQ(t2->BaseSurface(), replacement);
  // Only T2 stands directly on S, so only its base link changes. T1 reaches the replacement
  // through T2.
  EXPECT_EQ(t1->WholeSurface(), replacement);
  EXPECT_EQ(replacement->HasBeenTrimmed(), 1);
  EXPECT_EQ(replacement->IsTopLevel(), 0);
  EXPECT_EQ(Owners(replacement), std::vector<ReferenceTarget*>{t2});
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, MakingATrimmedSurfaceFreeFreesItsRootUnderTheChain) {
  auto shape = surfacetest::FlatPatch(1.0);
  auto* dependent = new surfacetest::TestSurface(model, shape.get());
  dependent->SetName(L"D");
  KxTrimmedSurface* t = Trim(Line(dependent, 0.3, 0.0, 0.3, 1.0));
  KxObjectIdSet moved(0, 19);
  t->AppendTransformAlsoIdSet(moved);
  // Lookup gives a position, so 0 means that the root is the first entry of the set; a missing
  // object gives -1.
  EXPECT_EQ(moved.Lookup(dependent), 0);
  ReferenceTarget* made = t->MakeNonDependent(0);
  auto* free = KxCVSurface::Cast(model->GetObject(made));
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(t->BaseSurface(), free);
  EXPECT_EQ(free->HasBeenTrimmed(), 1);
  EXPECT_EQ(Listed(dependent), 0);
  EXPECT_NEAR(ViewArea(t), 0.3, 1e-6);
  // A free root stays what it is.
  EXPECT_EQ(t->MakeNonDependent(0), free);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, AnUntrimmedGeneratorHandsTheTrimToTheCurveItCut) {
  // The trimmed-curve removal tells the dependents of the trimmed curve (here standing in for it: the
  // generator) that the curve it cut takes its place, then kills it.
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  KxTrimmedSurface* t = Trim(g);
  // g stands for a trimmed curve on cut: cut is its hidden input, owned by it.
  UVTrimCurve* cut = Line(s, 0.5, 0.0, 0.5, 1.0);
  // The owner entry makes cut the hidden input of g. TrimReplaceCurve then passes g's dependents
  // to cut and removes g, while the surface trim has to outlive that removal.
  cut->AddOwner(g);
  ASSERT_EQ(model->TrimReplaceCurve(g, cut), Kx::Success);
  EXPECT_EQ(Listed(g), 0);
  EXPECT_EQ(Listed(t), 1) << "the surface stays";
  EXPECT_EQ(Listed(s), 1);
  EXPECT_EQ(t->TrimCurveGenerator(), cut);
  // The cut now follows the line u = 0.5 and keeps its left half; 0.3 would mean that the trim
  // still used g.
  EXPECT_NEAR(ViewArea(t), 0.5, 1e-6);
  ExpectSound();
}

TEST_F(KxTrimmedSurfaceTest, TheFacadeIsACopyOfTheWholeSurfacesAndSurvivesEdits) {
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  KxTrimmedSurface* t = Trim(g);
  EXPECT_EQ(t->UIObject(42), nullptr) << "the CV surface has no facade of kind 42";
  auto* facade = KxUICVSurface::Cast(t->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_NE(facade, s->UIObject(0));
  EXPECT_EQ(facade->Surface(), s);
  EXPECT_EQ(facade->DisplaySurface(), t);
  // Once a facade exists it also answers for kind 42, where the same call gave null at the start
  // of the test. The order of the calls is therefore part of what is checked.
  EXPECT_EQ(t->UIObject(42), facade);
  // Edits and rebuilds keep it.
  t->SetShowNormals(1);
  g->TrimSurface(Kx::TrimKeepOther);
  EXPECT_NEAR(ViewArea(t), 0.7, 1e-6);
  EXPECT_EQ(t->UIObject(0), facade);
  // A chain growing under it keeps the root it shows.
  Trim(Line(s, 0.0, 0.6, 1.0, 0.6));
  EXPECT_EQ(t->UIObject(0), facade);
  EXPECT_NE(t->UIObject(kKxSurfaceTexturesFacade), nullptr);
  EXPECT_EQ(t->UIObject(7), nullptr);
}

TEST_F(KxTrimmedSurfaceTest, ATimeVaryingWholeSurfaceIsCutAtEveryTimeInEitherOrder) {
  // The whole surface moves up by k in period k of 10 frames and cannot be built in odd periods.
  auto shape = surfacetest::FlatPatch(1.0);
  auto* varying = new surfacetest::TestSurface(model, shape.get());
  varying->period = 10;
  KxTrimmedSurface* t = Trim(Line(varying, 0.3, 0.0, 0.3, 1.0));
  // Times 12 falls in the odd period 1 and has no surface, while 20 and 27 share period 2. The
  // step from 41 back to 3 shows that a result kept for a late time is not handed out for an
  // earlier one.
  const std::vector<int> times = {0, 5, 12, 20, 27, 41, 3};
  for (bool reversed : {false, true}) {
    std::vector<int> order = times;
    if (reversed) std::reverse(order.begin(), order.end());
    for (int time : order) {
      SCOPED_TRACE(testing::Message() << "t " << time << (reversed ? " reversed" : ""));
      const int k = time / 10;
      Interval valid = InfiniteTimeInterval;
      ZqSurface* g = t->GetSurface(time, valid);
      // The validity must contain the asked time even when no surface could be built, since a
      // failure too holds only for its own period.
      EXPECT_TRUE(valid.InInterval(time));
      if (k % 2 != 0) {
        EXPECT_EQ(g, nullptr);
        continue;
      }
      ASSERT_NE(g, nullptr);
      TqGePoint3d p;
      g->Evaluate(0.5, 0.5, p);
      // The point (0.5, 0.5) lies in the part cut away, as only u below 0.3 is kept. Evaluate
      // still answers there because it covers the untrimmed parameter box, and at time 20 it gives
      // z = 2.
      EXPECT_NEAR(p.z, k, 1e-9);
      EXPECT_NEAR(ViewArea(t, time), 0.3, 1e-6);
    }
  }
}

TEST_F(KxTrimmedSurfaceTest, TheConnectedSurfaceWalkReachesTheWholeSurface) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  KxObjectIdSet set(0, 19);
  set.Add(t);
  t->CollectConnectedSurfaces(set);
  EXPECT_GE(set.Lookup(s), 0);
  // The walk leaves its mark on the surface, and a later walk stops there even with a fresh set.
  // Marks have to be cleared before a new walk can reach anything.
  EXPECT_EQ(t->BitFlags().GetBit(KxBitFlags::kVisitMark), 1);
  // A marked surface is not walked again.
  KxObjectIdSet again(0, 19);
  again.Add(t);
  t->CollectConnectedSurfaces(again);
  EXPECT_EQ(again.Lookup(s), -1);
}

TEST_F(KxTrimmedSurfaceTest, RefusedTrimsChangeNothing) {
  KxCVSurface* s = UnitSquare();
  // newId starts out non-null so that the null after the call shows that a refusal clears it.
  ReferenceTarget* newId = s;
  EXPECT_EQ(model->UnTrimReplaceSurface(s, nullptr, newId), Kx::Failure);
  EXPECT_EQ(newId, nullptr);
  EXPECT_EQ(model->UnTrimReplaceSurface(s, s, newId), Kx::Failure);
  EXPECT_EQ(model->TrimReplaceSurface(s, 0), Kx::Failure);
  EXPECT_EQ(s->HasBeenTrimmed(), 0);
  KxTrimmedSurface loose;
  EXPECT_EQ(loose.WholeSurface(), nullptr);
  EXPECT_EQ(loose.UIObject(0), nullptr);
  EXPECT_EQ(loose.MakeNonDependent(0), nullptr);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(loose.GetSurface(0, valid), nullptr);
  // The slots take surfaces and objects only.
  auto* t = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  // The last two slots are the base surface and then the generator, so the base is at the count
  // minus 2 and the generator at base + 1.
  const int base = t->ReferenceSlotCount() - 2;
  EXPECT_FALSE(t->ReplaceReference(base, t->TextureChannelSet(), TRUE));
  EXPECT_EQ(t->BaseSurface(), s);
  // A surface that generated its own cut would depend on itself.
  EXPECT_EQ(t->SetTrimCurveGenerator(t), Kx::Failure);
  EXPECT_EQ(t->AnimGraphChildAt(base), nullptr);
  EXPECT_EQ(t->AnimGraphChildAt(base + 1), t->TrimCurveGenerator());
}

}  // namespace
