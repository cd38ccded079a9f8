// The model's topology queries: chains of connected curves and surfaces, and the join, break, fuse and
// unfuse tests per owner kind and use count.
#include <gtest/gtest.h>

#include <set>

#include "curves/KxBlendCurve.h"
#include "curves/KxFilletCurve.h"
#include "editing/EditingTestSupport.h"
#include "params/KxNonDependentCV.h"
#include "params/KxReal.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxNSidedBlendSurface.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using editingtest::EditingFixture;

// Builds small networks of curves and surfaces and asks the model which belong together and which
// operations it would accept. Connection queries collect into an id set, filter it before
// returning, and have to leave the visit marks of their walk cleared. Most networks contain an
// object standing apart, to catch a walk that reaches too far, and are queried from several
// members, since the answer must not depend on the start. The yes-or-no queries are checked both
// on objects they accept and on ones they must turn down.
class KxModelTopologyTest : public EditingFixture {
 protected:
  // Fuses the last vertex of a into the first of b through the model.
  void Join(KxWholeCVCurve* a, KxWholeCVCurve* b) {
    // The vertex of a is the kept one. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    ASSERT_EQ(model->FuseCV(a->EditableCVId(a->EditableCVCount() - 1), b->EditableCVId(0)), Kx::Success);
  }
  // Returns the ids as an ordered set, so chains compare equal whatever order the walk found them
  // in. It uses EXPECT because ASSERT needs a function that returns void.
  std::set<ReferenceTarget*> Chain(ReferenceTarget* from) {
    KxObjectIdSet set(0, 19);
    EXPECT_EQ(model->ConnectedCurves(from, set), Kx::Success);
    std::set<ReferenceTarget*> ids;
    for (int i = 0; i < set.Count(); ++i) ids.insert(set.GetIdByIndex(i));
    // The std::set drops repeats, so a smaller size than the model's count would reveal an id
    // listed twice.
    EXPECT_EQ(static_cast<int>(ids.size()), set.Count()) << "no member twice";
    return ids;
  }
  // A patch over [x0, x0 + 3] by [0, 3] with z = 0.1 i j. Neighbours need not meet exactly: at j =
  // 1 the last row of Patch(0) has z = 0.3, while the first row of Patch(3) has z = 0.
  KxCVSurface* Patch(double x0) {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) cvs.emplace_back(x0 + i, j, 0.1 * i * j, 1.0);
    // Four vertices of order 4 need eight knots in each direction. With the ends repeated four
    // times this is a single clamped cubic piece.
    auto shape = cvsurfacetest::FromData(4, 4, cvs, 4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
    return new KxCVSurface(model, *shape);
  }
};

// Mixes both kinds of link: a, b and c share fused vertices, while d is reached only through the
// blend that has c and d as its parents. The walk must therefore go from a curve to its dependents
// as well as to its parents.
TEST_F(KxModelTopologyTest, AChainJoinedByFusedEndsAndABlendGivesExactlyTheChainFromEveryMember) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0}, L"A");
  KxWholeCVCurve* b = Curve({{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}, 2, L"B");
  KxWholeCVCurve* c = Line({3, 0, 0}, {4, 0, 0}, L"C");
  Join(a, b);
  Join(b, c);
  KxWholeCVCurve* d = Line({6, 1, 0}, {7, 1, 0}, L"D");
  auto* blend = new KxWholeBlendCurve(model, c, 1.0, d, 0.0);
  Line({0, 5, 0}, {1, 5, 0}, L"Apart");
  const std::set<ReferenceTarget*> expected = {a->ObjectId(), b->ObjectId(), c->ObjectId(), blend->ObjectId(),
                                               d->ObjectId()};
  for (KxCurve* member : std::vector<KxCurve*>{a, b, c, blend, d})
    EXPECT_EQ(Chain(member->ObjectId()), expected) << "from " << member->Name();
  // A mark left behind would outlive the query, so the whole object list is searched. The
  // dynamic_cast gives null for empty entries and for ones of other kinds, and these are skipped.
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxReferenceable*>(model->ObjectListEntry(i));
    if (object != nullptr) {
      EXPECT_EQ(object->BitFlags().GetBit(KxBitFlags::kVisitMark), 0) << "marks cleared";
    }
  }
}

// The lines cross at (0, 10), 2 of 12 units from the start of each. Once the fillet has trimmed
// both, the chain has to contain the trimmed curves that stand for them.
TEST_F(KxModelTopologyTest, AFilletTrimmingTwoLinesConnectsItsTrimmedPieces) {
  KxWholeCVCurve* left = Line({-2, 10, 0}, {10, 10, 0}, L"Left");
  KxWholeCVCurve* up = Line({0, 8, 0}, {0, 20, 0}, L"Up");
  auto* fillet = new KxWholeFilletCurve(model, left, 0.9, up, 0.9, 0.5);
  ASSERT_EQ(fillet->TrimFromCurve(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(fillet->TrimToCurve(Kx::TrimKeep), Kx::Success);
  Line({50, 0, 0}, {51, 0, 0}, L"Apart");
  const std::set<ReferenceTarget*> chain = Chain(fillet->ObjectId());
  int pieces = 0;
  for (ReferenceTarget* id : chain) {
    KxCurve* curve = KxCurve::Cast(Object(id));
    ASSERT_NE(curve, nullptr);
    // A trimmed piece is a curve of its own, recognised by the line it was cut from. Other
    // members, such as the fillet, are not counted.
    if (curve->IsTrimmed() != 0 && (curve->BaseCurve() == left || curve->BaseCurve() == up)) ++pieces;
    EXPECT_STRNE(curve->Name(), L"Apart");
  }
  EXPECT_EQ(pieces, 2) << "both trimmed pieces are reached through the fillet";
}

// The length guards against a walk that gives up or runs out of stack on long chains, as one
// nested call per curve might.
TEST_F(KxModelTopologyTest, AChainOfThousandsOfCurvesIsFollowedToItsEnd) {
  const int n = 2000;
  std::vector<KxWholeCVCurve*> curves;
  for (int i = 0; i < n; ++i) curves.push_back(Line({double(i), 0, 0}, {double(i + 1), 0, 0}));
  // Makes 1999 joins. The ids are read again in each round because a fuse can replace the vertex
  // at the position it joins.
  for (int i = 0; i + 1 < n; ++i) {
    ASSERT_EQ(model->FuseCV(curves[i]->EditableCVId(1), curves[i + 1]->EditableCVId(0)), Kx::Success);
  }
  // Starting in the middle needs the chain followed both ways; starting at either end needs its
  // full length in one direction.
  for (KxWholeCVCurve* from : {curves.front(), curves[n / 2], curves.back()}) {
    KxObjectIdSet set(0, 19);
    ASSERT_EQ(model->ConnectedCurves(from->ObjectId(), set), Kx::Success);
    EXPECT_EQ(set.Count(), n);
  }
}

// The caller's set is added to, not cleared, but the filter at the end covers the whole set.
// Starting with a curve and a parameter, adding the lone curve makes three, and dropping the
// parameter leaves two, in their earlier order.
TEST_F(KxModelTopologyTest, ALoneCurveGivesItselfAndEarlierMembersStay) {
  KxWholeCVCurve* lone = Line({0, 0, 0}, {1, 0, 0});
  KxWholeCVCurve* other = Line({5, 0, 0}, {6, 0, 0});
  // The constructor takes a non-const wchar_t pointer, hence the cast on the literal.
  auto* real = new KxReal(model, const_cast<wchar_t*>(L"R"), 1.0, 0);
  KxObjectIdSet set(0, 19);
  set.Add(other->ObjectId());
  set.Add(real->ObjectId());
  ASSERT_EQ(model->ConnectedCurves(lone->ObjectId(), set), Kx::Success);
  ASSERT_EQ(set.Count(), 2) << "the earlier curve stays, the parameter is filtered out";
  EXPECT_EQ(set.GetIdByIndex(0), other->ObjectId());
  EXPECT_EQ(set.GetIdByIndex(1), lone->ObjectId());
}

// A refused query must change nothing at all. The set therefore starts with one entry and one
// visit mark is set by hand, so that both an addition and a clearing would be noticed.
TEST_F(KxModelTopologyTest, ASurfaceOrForeignArgumentLeavesSetAndMarksUnchanged) {
  KxCVSurface* surface = Patch(0);
  KxWholeCVCurve* curve = Line({0, 0, 0}, {1, 0, 0});
  curve->BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  KxModel other;
  KxWholeCVCurve* foreign =
      wholemodel::NewCurve(&other, L"Foreign", editingtest::Polygon({{0, 0, 0}, {1, 1, 0}}));
  KxObjectIdSet set(0, 19);
  set.Add(surface->ObjectId());
  EXPECT_EQ(model->ConnectedCurves(surface->ObjectId(), set), Kx::Failure);
  EXPECT_EQ(model->ConnectedCurves(foreign->ObjectId(), set), Kx::Failure);
  EXPECT_EQ(model->ConnectedCurves(nullptr, set), Kx::Failure);
  EXPECT_EQ(model->ConnectedSurfaces(curve->ObjectId(), set), Kx::Failure);
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.GetIdByIndex(0), surface->ObjectId());
  // The mark set above must still be there, which shows that a refusal does not run the clearing
  // step.
  EXPECT_EQ(curve->BitFlags().GetBit(KxBitFlags::kVisitMark), 1);
  EXPECT_EQ(surface->BitFlags().GetBit(KxBitFlags::kVisitMark), 0);
}

// A surface that has been trimmed is hidden behind its result and is left out of the answer, yet
// it still links its neighbours.
TEST_F(KxModelTopologyTest, CVSurfacesSharingARowAreConnectedAndAHiddenInputIsLeftOut) {
  KxCVSurface* s1 = Patch(0);
  KxCVSurface* s2 = Patch(3);
  KxCVSurface* apart = Patch(20);
  // s1's last row (i = 3) is s2's first (i = 0).
  for (int j = 0; j < 4; ++j) ASSERT_EQ(model->FuseCV(s1->CVIdAt(3, j), s2->CVIdAt(0, j)), Kx::Success);
  for (KxCVSurface* from : {s1, s2}) {
    KxObjectIdSet set(0, 19);
    ASSERT_EQ(model->ConnectedSurfaces(from->ObjectId(), set), Kx::Success);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.Contains(s1->ObjectId()) && set.Contains(s2->ObjectId()));
    EXPECT_FALSE(set.Contains(apart->ObjectId()));
  }
  // From s2 the answer must still hold s1, so the hidden surface is walked through and only
  // removed afterwards. Leaving it out during the walk would lose s1.
  s2->SetHasBeenTrimmed(1);
  for (KxCVSurface* from : {s1, s2}) {
    KxObjectIdSet set(0, 19);
    ASSERT_EQ(model->ConnectedSurfaces(from->ObjectId(), set), Kx::Success);
    EXPECT_FALSE(set.Contains(s2->ObjectId())) << "the hidden input is filtered out, even as the start";
    EXPECT_TRUE(set.Contains(s1->ObjectId()));
  }
}

// The join tests need both arguments to be of the right kind and in this model. One unsuitable
// argument, including null, is enough for a 0.
TEST_F(KxModelTopologyTest, JoinAndBreakTestsAcceptTheirKindsOfThisModelOnly) {
  KxWholeCVCurve* a = Line({0, 0, 0}, {1, 0, 0});
  KxWholeCVCurve* b = Line({2, 0, 0}, {3, 0, 0});
  KxCVSurface* s = Patch(0);
  KxCVSurface* t = Patch(5);
  KxNonDependentPoint* p = FreePoint({0, 0, 0});
  KxModel other;
  KxWholeCVCurve* foreign =
      wholemodel::NewCurve(&other, L"Foreign", editingtest::Polygon({{0, 0, 0}, {1, 1, 0}}));
  // A pair of ids with the expected answer of each join test. No row expects 1 from both, as a
  // pair cannot be two curves and two surfaces at once.
  struct Row {
    ReferenceTarget *x, *y;
    int joinCurves, joinSurfaces;
  };
  const Row rows[] = {
      {a->ObjectId(), b->ObjectId(), 1, 0},       {s->ObjectId(), t->ObjectId(), 0, 1},
      {a->ObjectId(), s->ObjectId(), 0, 0},       {a->ObjectId(), nullptr, 0, 0},
      {a->ObjectId(), foreign->ObjectId(), 0, 0}, {p->ObjectId(), p->ObjectId(), 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(model->CanJoinCurves(row.x, row.y), row.joinCurves);
    EXPECT_EQ(model->CanJoinSurfaces(row.x, row.y), row.joinSurfaces);
  }
  EXPECT_EQ(model->CanBreakCurve(a->ObjectId()), 1);
  EXPECT_EQ(model->CanBreakCurve(s->ObjectId()), 0);
  EXPECT_EQ(model->CanBreakCurve(foreign->ObjectId()), 0);
  EXPECT_EQ(model->CanBreakSurface(s->ObjectId()), 1);
  EXPECT_EQ(model->CanBreakSurface(a->ObjectId()), 0);
  EXPECT_EQ(model->CanBreakSurface(nullptr), 0);
  // Neither point has an owner here, so the query accepts points by kind and model without asking
  // for a holder.
  EXPECT_EQ(model->IsFusablePoint(p->ObjectId(), FreePoint({1, 0, 0})->ObjectId()), 1);
  EXPECT_EQ(model->IsFusablePoint(p->ObjectId(), a->ObjectId()), 0);
  EXPECT_EQ(model->IsFusablePoint(nullptr, p->ObjectId()), 0);
}

// The query has to look at positions as well as owners, for curves and surfaces alike.
TEST_F(KxModelTopologyTest, AVertexIsUnfusableWhenTwoOwnersOrTwoPositionsHoldIt) {
  KxWholeCVCurve* a = Curve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2);
  KxWholeCVCurve* b = Line({2, 0, 0}, {3, 0, 0});
  KxCVSurface* s = Patch(10);
  auto* ownerless = new KxNonDependentCV(model, ZqControlVertex(0, 0, 0, 1));
  ReferenceTarget* once = a->EditableCVId(1);
  EXPECT_EQ(model->IsUnFusableCV(once, 0), 0) << "one owner, one position";
  EXPECT_EQ(model->IsUnFusableCV(s->CVIdAt(1, 1), 0), 0);
  EXPECT_EQ(model->IsUnFusableCV(ownerless->ObjectId(), 0), 0) << "no owner";
  EXPECT_EQ(model->IsUnFusableCV(a->ObjectId(), 0), 0) << "not a vertex";
  ASSERT_EQ(model->FuseCV(a->EditableCVId(2), b->EditableCVId(0)), Kx::Success);
  EXPECT_EQ(model->IsUnFusableCV(a->EditableCVId(2), 7), 1) << "two owners";
  // Two positions of one curve.
  ASSERT_EQ(model->FuseCV(a->EditableCVId(0), a->EditableCVId(1)), Kx::Success);
  // Confirms that both positions hold one vertex before the query. The curve is its only owner, so
  // the answer of 1 can only come from the second position.
  ASSERT_EQ(a->EditableCVId(0), a->EditableCVId(1));
  EXPECT_EQ(model->IsUnFusableCV(a->EditableCVId(0), 0), 1);
  // The same case inside a surface: two neighbouring places of one row share a vertex while the
  // surface remains its single owner.
  ASSERT_EQ(model->FuseCV(s->CVIdAt(0, 0), s->CVIdAt(0, 1)), Kx::Success);
  EXPECT_EQ(model->IsUnFusableCV(s->CVIdAt(0, 0), 0), 1);
}

// Points have one more reason than vertices. A point placed by the client can be unfused even from
// a single curve, because the curve then gets a point of its own and the client's remains.
TEST_F(KxModelTopologyTest, APointIsUnfusableWhenSharedTwiceUsedOrPlacedByTheClient) {
  KxWholeFitPointCurve* own = FitCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  EXPECT_EQ(model->IsUnFusablePoint(own->PointId(1), 0), 0) << "auto-created, used once";
  KxNonDependentPoint* client = FreePoint({5, 0, 0});
  KxNonDependentPoint* q = FreePoint({6, 1, 0});
  KxNonDependentPoint* r = FreePoint({7, 0, 0});
  EXPECT_EQ(model->IsUnFusablePoint(client->ObjectId(), 0), 0) << "no owner";
  FitCurveThrough({client->ObjectId(), q->ObjectId(), r->ObjectId()});
  // One owner and one use, as with the auto-created point above that gave 0. Only the origin of
  // the point differs.
  EXPECT_EQ(model->IsUnFusablePoint(client->ObjectId(), 0), 1) << "placed by the client into one curve";
  FitCurveThrough({r->ObjectId(), FreePoint({8, 2, 0})->ObjectId()});
  EXPECT_EQ(model->IsUnFusablePoint(r->ObjectId(), 0), 1) << "two owners";
  // An auto-created point its curve uses twice.
  KxNonDependentPoint* twice = FreePoint({0, 9, 0});
  KxWholeFitPointCurve* loop =
      FitCurveThrough({twice->ObjectId(), FreePoint({1, 9, 0})->ObjectId(), twice->ObjectId()});
  // Marks the point as made by the curve, which rules out the client's placing as a reason and
  // leaves the double use as the only one. It can only be done once the curve exists.
  twice->SetAutoCreated(loop);
  EXPECT_EQ(model->IsUnFusablePoint(twice->ObjectId(), 0), 1);
  EXPECT_EQ(model->IsUnFusablePoint(own->ObjectId(), 0), 0) << "not a point";
}

// The two patches share no vertex, so the blend built on their edges is the only link between
// them.
TEST_F(KxModelTopologyTest, SurfacesBridgedByAnNSidedBlendAreConnectedFromEitherEnd) {
  KxCVSurface* left = Patch(0);
  KxCVSurface* right = Patch(6);
  KxCVSurface* apart = Patch(20);
  auto* blend = new KxNSidedBlendSurface(model);
  // The four sides are given in order around the gap from x = 3 to x = 6: left's high edge, the
  // line at y = 3, right's low edge, and the line at y = 0 running back.
  ASSERT_EQ(blend->AppendCurve(left, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kUHigh)), Kx::Success);
  ASSERT_EQ(blend->AppendCurve(Line({3, 3, 0}, {6, 3, 0})), Kx::Success);
  ASSERT_EQ(blend->AppendCurve(right, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow)), Kx::Success);
  ASSERT_EQ(blend->AppendCurve(Line({6, 0, 0}, {3, 0, 0})), Kx::Success);
  for (KxSurface* from : std::vector<KxSurface*>{left, right, blend}) {
    KxObjectIdSet set(0, 19);
    ASSERT_EQ(model->ConnectedSurfaces(from->ObjectId(), set), Kx::Success);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_TRUE(set.Contains(left->ObjectId()) && set.Contains(right->ObjectId()) &&
                set.Contains(blend->ObjectId()));
    EXPECT_FALSE(set.Contains(apart->ObjectId()));
  }
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    KxObject* object = Object(model->ObjectListEntry(i));
    if (object != nullptr) {
      EXPECT_EQ(object->BitFlags().GetBit(KxBitFlags::kVisitMark), 0);
    }
  }
}

// Separates two rules: breaking is refused for the trimmed result but not for its root or a
// multi-trimmed surface, while a connection query leaves out whatever serves as input to a trim.
TEST_F(KxModelTopologyTest, ATrimmedSurfaceIsNotBrokenAndHidesItsInput) {
  KxCVSurface* root = Patch(0);
  // The cut runs at u = 0.3 from v = 0 to v = 1, right across the patch, so trimming gives a
  // surface separate from root.
  auto* cut = new trimtest::UVTrimCurve(model, root, trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0);
  ASSERT_EQ(cut->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxSurface* trimmed = cut->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  ASSERT_EQ(trimmed->Type(), Kx::KxTrimmedSurfaceType);
  KxCVSurface* base = Patch(10);
  auto* multi = new KxMultiTrimmedSurface(model, base);
  EXPECT_EQ(model->CanBreakSurface(trimmed->ObjectId()), 0);
  EXPECT_EQ(model->CanBreakSurface(multi->ObjectId()), 1);
  EXPECT_EQ(model->CanBreakSurface(root->ObjectId()), 1);
  // Joining is more lenient than breaking: the trimmed surface refused above is accepted here.
  EXPECT_EQ(model->CanJoinSurfaces(trimmed->ObjectId(), multi->ObjectId()), 1);
  // Starting from root itself must not bring it into the answer either, because the filter applies
  // to the start as well.
  for (KxSurface* from : std::vector<KxSurface*>{trimmed, root}) {
    KxObjectIdSet set(0, 19);
    ASSERT_EQ(model->ConnectedSurfaces(from->ObjectId(), set), Kx::Success);
    EXPECT_FALSE(set.Contains(root->ObjectId())) << "the hidden input is left out";
    EXPECT_FALSE(set.Contains(base->ObjectId()));
  }
  // Uses a fresh set, since those in the loop end with each round. Filtering out the input must
  // not take the trimmed surface with it.
  KxObjectIdSet set(0, 19);
  ASSERT_EQ(model->ConnectedSurfaces(trimmed->ObjectId(), set), Kx::Success);
  EXPECT_TRUE(set.Contains(trimmed->ObjectId()));
}

}  // namespace
