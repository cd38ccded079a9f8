// Trimmed and multi-trimmed surfaces through scene files and chunks: chains of both kinds round trip
// with their geometry and mesh areas, the multi-trimmed surface's chunk 1010 and the older 1000 as
// written, and damaged data (counts out of range, a trim type that is none, a slot naming the wrong
// kind, a missing base) failing cleanly or giving a surface without geometry.
#include <gtest/gtest.h>

#include <vector>

#include "core/WholeModelSupport.h"
#include "host/ChunkStream.h"
#include "host/SceneFile.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using sceneroundtrip::ObjectsOf;
using trimtest::TrimFixture;
using trimtest::UVTrimCurve;
using trimtest::ViewArea;

class KxTrimmedSurfaceChunksTest : public TrimFixture {};

// Points of s at t over its untrimmed box, and its view area.
std::vector<double> Samples(KxSurface* s, int t = 0) {
  std::vector<double> out;
  Interval valid = InfiniteTimeInterval;
  ZqSurface* g = s->GetSurface(t, valid);
  if (g == nullptr) return out;
  for (double u : {0.1, 0.45, 0.9}) {
    for (double v : {0.2, 0.7}) {
      TqGePoint3d p;
      g->Evaluate(u, v, p);
      out.insert(out.end(), {p.x, p.y, p.z});
    }
  }
  out.push_back(ViewArea(s, t));
  return out;
}

TEST_F(KxTrimmedSurfaceChunksTest, ChainsOfBothKindsRoundTrip) {
  KxCVSurface* s = NewWhole(*surfacetest::CurvedPatch(), L"Chain");
  KxTrimmedSurface* t1 = Trim(Circle(s, 0.45, 0.55, 0.3));
  Trim(Line(s, 0.0, 0.4, 1.0, 0.4), Kx::TrimKeepOther);
  KxCVSurface* base = NewWhole(*surfacetest::FlatPatch(1.0), L"Multi");
  auto* m = new KxMultiTrimmedSurface(model, base);
  for (UVTrimCurve* c : {Line(base, 0.8, 0.2, 0.8, 0.8), Line(base, 0.2, 0.2, 0.8, 0.2),
                         Line(base, 0.2, 0.8, 0.2, 0.2), Line(base, 0.8, 0.8, 0.2, 0.8)})
    m->AppendTrimCurveGenerator(c);
  m->SetTrimType(Kx::TrimKeepOther);
  const std::vector<double> chain = Samples(t1);
  const std::vector<double> multi = Samples(m);
  ASSERT_FALSE(chain.empty());
  EXPECT_NEAR(multi.back(), 0.64, 1e-6);

  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  std::vector<KxTrimmedSurface*> trims = ObjectsOf<KxTrimmedSurface>(loaded);
  std::vector<KxMultiTrimmedSurface*> multis = ObjectsOf<KxMultiTrimmedSurface>(loaded);
  ASSERT_EQ(trims.size(), 2u);
  ASSERT_EQ(multis.size(), 1u);
  KxTrimmedSurface* outer = trims[0]->BaseSurface() == trims[1] ? trims[0] : trims[1];
  KxTrimmedSurface* inner = outer == trims[0] ? trims[1] : trims[0];
  EXPECT_EQ(outer->BaseSurface(), inner);
  EXPECT_EQ(std::wstring(outer->Name()), L"Chain");
  EXPECT_EQ(inner->HasBeenTrimmed(), 1);
  EXPECT_EQ(outer->WholeSurface()->HasBeenTrimmed(), 1);
  EXPECT_EQ(outer->WholeSurface()->OwnerId(0), inner);
  const std::vector<double> chainAgain = Samples(outer);
  ASSERT_EQ(chainAgain.size(), chain.size());
  for (size_t k = 0; k < chain.size(); ++k) EXPECT_NEAR(chainAgain[k], chain[k], 1e-9) << k;
  KxMultiTrimmedSurface* mAgain = multis[0];
  EXPECT_EQ(mAgain->TrimCurveGeneratorCount(), 4);
  EXPECT_EQ(mAgain->TrimType(), Kx::TrimKeepOther);
  const std::vector<double> multiAgain = Samples(mAgain);
  ASSERT_EQ(multiAgain.size(), multi.size());
  for (size_t k = 0; k < multi.size(); ++k) EXPECT_NEAR(multiAgain[k], multi[k], 1e-9) << k;
  EXPECT_EQ(wholemodel::OwnershipFaults(loaded), std::vector<std::string>{});
}

// The surface chunks of a loose multi-trimmed surface, then a chunk id holding the given values.
std::vector<uint8_t> MultiChunks(unsigned short id, const std::vector<int32_t>& values) {
  KxMultiTrimmedSurface donor;
  donor.SetNeverHold();
  ChunkWriter w;
  EXPECT_EQ(donor.KxSurface::Save(&w), IOResultOk);
  w.StartChunk(id);
  for (int32_t v : values) w.WriteInt32(v);
  w.FinishChunk();
  return w.TakeBytes();
}

TEST_F(KxTrimmedSurfaceChunksTest, TheCountAndTrimTypeChunksReadAsWritten) {
  struct Case {
    unsigned short id;
    std::vector<int32_t> values;
    IOResult result;
    int count;
    Kx::TrimType type;
  };
  const Case cases[] = {
      {1010, {3, 2}, IOResultOk, 3, Kx::TrimKeepOther},
      {1000, {2, 2}, IOResultOk, 2, Kx::TrimKeepOther},  // the older chunk holds the same two values
      {1000, {0, 1}, IOResultOk, 0, Kx::TrimKeep},
      {1234, {7, 7}, IOResultOk, 0, Kx::TrimKeep},  // another id is passed over
      {1010, {-1, 1}, IOResultError, 0, Kx::TrimKeep},
      {1010, {0x7FFFFFFF, 1}, IOResultError, 0, Kx::TrimKeep},
      {1010, {kKxMaxTrimCurveGenerators + 1, 1}, IOResultError, 0, Kx::TrimKeep},
      {1010, {1, 9}, IOResultError, 0, Kx::TrimKeep},
      {1010, {1}, IOResultError, 0, Kx::TrimKeep},  // short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.values.size());
    const std::vector<uint8_t> bytes = MultiChunks(c.id, c.values);
    KxMultiTrimmedSurface loaded;
    loaded.SetNeverHold();
    ChunkReader r(bytes);
    const IOResult result = loaded.Load(&r);
    EXPECT_EQ(result == IOResultOk && r.ErrorCount() == 0, c.result == IOResultOk);
    if (c.result != IOResultOk) continue;
    EXPECT_EQ(loaded.TrimCurveGeneratorCount(), c.count);
    EXPECT_EQ(loaded.TrimType(), c.type);
    // Loaded without a base: no geometry.
    Interval valid = InfiniteTimeInterval;
    EXPECT_EQ(loaded.GetSurface(0, valid), nullptr);
  }
}

TEST_F(KxTrimmedSurfaceChunksTest, SlotsOfTheWrongKindAreRefusedAsALoadRefusesThem) {
  KxCVSurface* s = UnitSquare();
  UVTrimCurve* g = Line(s, 0.3, 0.0, 0.3, 1.0);
  KxTrimmedSurface* t = Trim(g);
  auto* m = new KxMultiTrimmedSurface(model, NewWhole(*surfacetest::FlatPatch(1.0), L"B"));
  const int tBase = t->ReferenceSlotCount() - 2;
  const int mBase = m->ReferenceSlotCount() - 1;
  // A whole surface or base that is no surface, a generator that is no curve.
  EXPECT_FALSE(t->ReplaceReference(tBase, g, TRUE));
  EXPECT_FALSE(m->ReplaceReference(mBase, g, TRUE));
  EXPECT_FALSE(m->ReplaceReference(mBase + 1, s, TRUE));
  EXPECT_EQ(t->BaseSurface(), s);
  EXPECT_EQ(m->TrimCurveGeneratorCount(), 0);
  EXPECT_EQ(wholemodel::OwnershipFaults(model), std::vector<std::string>{});
}

TEST_F(KxTrimmedSurfaceChunksTest, ATrimmedSurfaceWithoutItsWholeSurfaceLoadsWithoutGeometry) {
  KxCVSurface* s = UnitSquare();
  KxTrimmedSurface* t = Trim(Line(s, 0.3, 0.0, 0.3, 1.0));
  // The whole surface's reference lost (as a file whose slot names nothing).
  const int base = t->ReferenceSlotCount() - 2;
  t->DeleteReference(base);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  std::vector<KxTrimmedSurface*> trims = ObjectsOf<KxTrimmedSurface>(loaded);
  ASSERT_EQ(trims.size(), 1u);
  EXPECT_EQ(trims[0]->BaseSurface(), nullptr);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(trims[0]->GetSurface(0, valid), nullptr);
  EXPECT_EQ(trims[0]->UIObject(0), nullptr);
}

}  // namespace
