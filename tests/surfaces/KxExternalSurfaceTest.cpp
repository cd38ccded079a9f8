// External surfaces: the normal direction from both flip flags at every rebuild, the defining surface's
// material and texture channels on the proxy's kernel surface and meshes without new model objects,
// the material queries, the error display under the link's placement, the lookups by index, deletion
// with the link, and the chunks and snapshot.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/ChunkStream.h"
#include "host/PolyShape.h"
#include "kernel/ZqMesh.h"
#include "params/ExternalModelTestSupport.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxTransformSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using dependenttest::Assign;
using externaltest::ExternalFixture;
using externaltest::Ge;
using externaltest::SurfaceGap;

class KxExternalSurfaceTest : public ExternalFixture {
 protected:
  // Takes the first proxy of the link, which the tests treat as the one for wiggle. A test that
  // adds more surfaces to the other model should search by persistent id instead.
  KxExternalSurface* Sheet(KxExternalModel* link) { return Proxies<KxExternalSurface>(link).at(0); }
  // Forces a rebuild of the proxy at the next request.
  static void Rebuild(KxSurface* surface) { surface->InvalidateForEdit(Kx::EditGeometry); }
};

TEST_F(KxExternalSurfaceTest, TheNormalIsTheDefiningSurfacesTurnedByTheProxysOwnFlagAtEveryRebuild) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  struct Case {
    int definingFlip;
    int ownFlip;
    bool reversed;
  };
  // The flags combine as an exclusive or: one flip reverses the normal, and two cancel out, so 1
  // and 1 give false.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.definingFlip << " " << c.ownFlip);
    wiggle->SetFlipNormal(c.definingFlip);
    sheet->SetFlipNormal(c.ownFlip);
    // Rebuilt several times, the answer never drifts (the proxy's own flag is its own).
    for (int round = 0; round < 3; ++round) {
      Rebuild(sheet);
      ZqSurface* g = SurfaceAt(sheet);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->ReverseNormal(), c.reversed);
      // If a rebuild stored the combined direction in the proxy's own flag, the next one would
      // apply it again: 1 and 0 would become 1 and 1, and the normal would flip back.
      EXPECT_EQ(sheet->FlipNormal(), c.ownFlip);
    }
  }
}

TEST_F(KxExternalSurfaceTest, TheDefiningSurfacesMaterialAndTexturesReachTheProxyWithoutNewObjects) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  wiggle->SetMaterialId(5);
  wiggle->SetTextureUTile(0, 3.0f, 0);
  wiggle->SetTextureVOffset(0, 0.25f, 0);
  // This is a precondition: the proxy takes over the channels only while the defining surface has
  // coordinates on channel 0, as the last part of the test shows.
  ASSERT_EQ(wiggle->TextureCoordinates(0), 1);
  // Both counts are taken before the rebuilds, so even one object added per round would show as a
  // difference of three at the end.
  const int hostObjects = host->ObjectListCount();
  const int otherObjects = other->ObjectListCount();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Rebuild(sheet);
    ZqSurface* g = SurfaceAt(sheet);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->MaterialId(), 5);
    ASSERT_EQ(g->TextureChannels().count(0), 1u);
    EXPECT_FLOAT_EQ(g->TextureChannels().at(0).uTile, 3.0f);
    EXPECT_FLOAT_EQ(g->TextureChannels().at(0).vOffset, 0.25f);
    // The mesh is built with the same channels, not the proxy's own defaults.
    ASSERT_NE(sheet->GetMesh(0, KxMeshRender), nullptr);
    // The channels are read again after the mesh request, because building the mesh could have
    // replaced them on the kernel surface.
    EXPECT_FLOAT_EQ(SurfaceAt(sheet)->TextureChannels().at(0).uTile, 3.0f);
  }
  EXPECT_EQ(host->ObjectListCount(), hostObjects) << "no channel set is copied into this model";
  EXPECT_EQ(other->ObjectListCount(), otherObjects);
  EXPECT_EQ(sheet->MaterialId(), 5);

  // Without coordinates on the defining surface's channel 0 the proxy's own channels apply.
  wiggle->SetTextureCoordinates(0, 0);
  Rebuild(sheet);
  ZqSurface* g = SurfaceAt(sheet);
  ASSERT_NE(g, nullptr);
  // The material still comes from the defining surface. Only the channels fall back, so the tile
  // below is 1 and no longer 3.
  EXPECT_EQ(g->MaterialId(), 5);
  ASSERT_NE(sheet->GetMesh(0, KxMeshView), nullptr);
  EXPECT_FLOAT_EQ(SurfaceAt(sheet)->TextureChannels().at(0).uTile, 1.0f);
}

TEST_F(KxExternalSurfaceTest, AnAnimatedTextureParameterLimitsTheProxysValidity) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  SetAnimateMode(true);
  // Set with animate mode on, this makes the tile depend on time, so a surface built for one time
  // can't serve for all others.
  wiggle->SetTextureUTile(10, 4.0f, 0);
  SetAnimateMode(false);
  // The times go back and forth, and 10 comes up twice, so a cached surface from another time
  // would give the wrong tile value.
  for (int t : {10, 0, 5, 10}) {
    SCOPED_TRACE(t);
    Interval valid = InfiniteTimeInterval;
    ZqSurface* g = sheet->GetSurface(t, valid);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(valid.InInterval(t));
    // The validity must contain the requested time but must not be infinite, or the proxy would
    // never be rebuilt when the tile changes.
    EXPECT_FALSE(valid == InfiniteTimeInterval);
    EXPECT_FLOAT_EQ(g->TextureChannels().at(0).uTile, wiggle->TextureUTile(t, 0));
  }
}

TEST_F(KxExternalSurfaceTest, MaterialQueriesGoToTheDefiningSurface) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  // Setting the material on the proxy writes it to the defining surface, which is why wiggle is
  // checked first.
  sheet->SetMaterialId(7);
  EXPECT_EQ(wiggle->MaterialId(), 7);
  EXPECT_EQ(sheet->MaterialId(), 7);
  // With the defining surface gone the proxy has no one to ask: the material reads as 1, setting
  // it has no effect, and no geometry is built.
  ASSERT_EQ(other->DeleteObject(wiggle->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(sheet->DefiningSurface(0), nullptr);
  EXPECT_EQ(sheet->MaterialId(), 1);
  sheet->SetMaterialId(3);  // nothing to pass it to
  EXPECT_EQ(SurfaceAt(sheet), nullptr);
  EXPECT_EQ(link->IsModelCompatable(0), 0);
  EXPECT_TRUE(Listed(host, sheet)) << "the proxy stays, without geometry";
}

TEST_F(KxExternalSurfaceTest, TheErrorDisplayIsTheDefiningSurfacesMovedByThePlacement) {
  // This surface yields no kernel surface, as checked on its proxy below. It is added before the
  // link is made, so that the link creates a proxy for it as well.
  auto* broken = new surfacetest::TestSurface(other, nullptr);
  broken->corners = {TqGePoint3d(0, 0, 0), TqGePoint3d(1, 0, 0), TqGePoint3d(1, 1, 0), TqGePoint3d(0, 1, 0)};
  KxExternalModel* link = Link();
  KxExternalSurface* proxy = nullptr;
  for (KxExternalSurface* s : Proxies<KxExternalSurface>(link)) {
    // The other model also holds wiggle, so the right proxy is found by the persistent id of its
    // source and not by its position.
    if (s->SourcePersistentId() == broken->PersistentId()) proxy = s;
  }
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(SurfaceAt(proxy), nullptr);
  ZqMesh* source = broken->GetErrorMesh(0);
  ZqMesh* shown = proxy->GetErrorMesh(0);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->NumVerts(), source->NumVerts());
  for (int i = 0; i < source->NumVerts(); ++i) {
    // Points are row vectors here, so the placement is multiplied on the right. The tolerance of
    // 1e-4 suits single-precision coordinates.
    const Point3 expected = source->Vert(i) * placement;
    EXPECT_LT((shown->Vert(i) - expected).Length(), 1e-4f) << i;
  }
  PolyShape* outline = proxy->GetErrorIsoLinePolyShape(0);
  PolyShape* sourceOutline = broken->GetErrorIsoLinePolyShape(0);
  ASSERT_NE(outline, nullptr);
  ASSERT_NE(sourceOutline, nullptr);
  ASSERT_EQ(outline->NumLines(), sourceOutline->NumLines());
  ASSERT_GT(outline->NumLines(), 0);
  const PolyLine& a = sourceOutline->Line(0);
  const PolyLine& b = outline->Line(0);
  ASSERT_EQ(a.NumPts(), b.NumPts());
  for (int i = 0; i < a.NumPts(); ++i) EXPECT_LT((b.Pt(i).p - a.Pt(i).p * placement).Length(), 1e-4f);
}

TEST_F(KxExternalSurfaceTest, AProxyByIndexFollowsWhateverSitsThere) {
  KxExternalModel* link = Link();
  // The index counts from one, while the list position counts from zero: position 2 is index 3.
  const int slot = other->ObjectListPosition(wiggle) + 1;
  auto* byIndex = new KxExternalSurface(host, link, slot);
  EXPECT_EQ(byIndex->SourcePersistentId(), wiggle->PersistentId());
  EXPECT_EQ(byIndex->DefiningSurface(0), wiggle);
  // An index past the end of the list is accepted. The proxy then has persistent id 0 and no
  // defining surface, and its texture flag keeps the default of 1.
  auto* byEmpty = new KxExternalSurface(host, link, 100000);
  EXPECT_EQ(byEmpty->SourcePersistentId(), 0u);
  EXPECT_EQ(byEmpty->DefiningSurface(0), nullptr);
  EXPECT_EQ(byEmpty->UseTexturesFromDefiningSurface(), 1);
  EXPECT_EQ(byIndex->IsTransformable(KxObjectIdSet()), 0);
  EXPECT_FALSE(byIndex->IsAnimated());
  // Apart from the link's placement, the proxy found by index must have the same shape as wiggle.
  EXPECT_LT(SurfaceGap(SurfaceAt(wiggle), SurfaceAt(byIndex), Ge(placement)), 1e-5);
}

TEST_F(KxExternalSurfaceTest, DeletingTheLinkTellsTheProxysDependentsAndTakesTheProxy) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  auto* placed = new KxTransformSurface(host, sheet, Assign(TransMatrix(Point3(0, 0, 2))));
  // The dependent surface has to have a shape before the link is deleted, since the test then
  // expects that shape to live on in a free surface.
  ASSERT_NE(SurfaceAt(placed), nullptr);
  ASSERT_EQ(host->DeleteObject(link->ObjectId(), nullptr), Kx::Success);
  EXPECT_FALSE(Listed(host, sheet));
  // Deleting the link removes the proxy, and the surface built on it is replaced by a KxCVSurface,
  // so the old object must no longer be listed.
  EXPECT_FALSE(Listed(host, placed)) << "the surface built on the proxy heard that its input goes";
  const auto free = sceneroundtrip::ObjectsOf<KxCVSurface>(host);
  ASSERT_EQ(free.size(), 1u) << "and kept its shape as a free surface";
  EXPECT_NE(SurfaceAt(free[0]), nullptr);
}

TEST_F(KxExternalSurfaceTest, TheUseTexturesFlagIsKeptSavedAndSnapshotted) {
  KxExternalModel* link = Link();
  KxExternalSurface* sheet = Sheet(link);
  // Building the surface first gives the later check a cached surface that the flag change has to
  // invalidate.
  ASSERT_NE(SurfaceAt(sheet), nullptr);
  theHold.Begin();
  sheet->SetUseTexturesFromDefiningSurface(0);
  theHold.Accept(L"flag");
  EXPECT_EQ(sheet->UseTexturesFromDefiningSurface(), 0);
  // Either no surface is cached any more, or its validity no longer covers time 0. Both lead to a
  // rebuild at the next request.
  EXPECT_FALSE(sheet->HasCachedSurface() && sheet->ValidityInterval().InInterval(0)) << "invalidated";
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(sheet->UseTexturesFromDefiningSurface(), 1);

  KxUndoBuffer buffer;
  {
    // The inner block ends the saving object before the same buffer is read back.
    KxUndoISave save(&buffer);
    ASSERT_EQ(sheet->SaveState(&save, TRUE), IOResultOk);
  }
  // The flag is changed after the snapshot, so the final check passes only if LoadState really
  // brings back the saved value of 1.
  sheet->SetUseTexturesFromDefiningSurface(0);
  KxUndoILoad load(&buffer);
  ASSERT_EQ(sheet->LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(sheet->UseTexturesFromDefiningSurface(), 1);
}

// The surface chunks of a proxy without a model, then tail.
std::vector<uint8_t> SheetBody(const std::function<void(ChunkWriter&)>& tail) {
  // The donor has no model, so its chunks need no reference table on reading. The qualified Save
  // leaves out the proxy's own chunk, which tail writes in the layout under test.
  KxExternalSurface donor;
  ChunkWriter writer;
  EXPECT_EQ(donor.KxSurface::Save(&writer), IOResultOk);
  tail(writer);
  return writer.TakeBytes();
}

TEST(KxExternalSurfaceChunksTest, EachLayoutLoadsAsItSaysAndDamageFails) {
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int index;
    unsigned long persistentId;
    int useTextures;
  };
  const Case cases[] = {
      {"1020",
       [](ChunkWriter& w) {
         // The newest layout holds the index, the persistent id and the texture flag, in that
         // order. Chunk 1010 lacks the flag, which then defaults to 1, and 1000 also lacks the id,
         // which stays 0.
         w.StartChunk(1020), w.WriteInt32(4), w.WriteUInt32(21), w.WriteInt32(0), w.FinishChunk();
       },
       IOResultOk, 4, 21, 0},
      {"older 1010",
       [](ChunkWriter& w) { w.StartChunk(1010), w.WriteInt32(5), w.WriteUInt32(22), w.FinishChunk(); },
       IOResultOk, 5, 22, 1},
      {"oldest 1000: by index", [](ChunkWriter& w) { w.StartChunk(1000), w.WriteInt32(6), w.FinishChunk(); },
       IOResultOk, 6, 0, 1},
      {"unknown id", [](ChunkWriter& w) { w.StartChunk(999), w.WriteInt32(6), w.FinishChunk(); }, IOResultOk,
       -1, 0, 1},
      {"short 1020",
       [](ChunkWriter& w) { w.StartChunk(1020), w.WriteInt32(4), w.WriteUInt32(21), w.FinishChunk(); },
       IOResultError, -1, 0, 1},
      {"short 1010", [](ChunkWriter& w) { w.StartChunk(1010), w.WriteInt32(4), w.FinishChunk(); },
       IOResultError, -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = SheetBody(c.tail);
    ChunkReader reader(bytes);
    KxExternalSurface loaded;
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // The fields are checked after a failed load too: the short 1020 chunk contains 4 and 21, yet
    // index and id must still be -1 and 0. An unknown chunk is skipped and leaves the same
    // defaults, but the load succeeds.
    EXPECT_EQ(loaded.Index(), c.index);
    EXPECT_EQ(loaded.SourcePersistentId(), c.persistentId);
    EXPECT_EQ(loaded.UseTexturesFromDefiningSurface(), c.useTextures);
  }
}

}  // namespace
