// Texture channels and channel sets: a new surface's defaults, which operations make a missing channel
// and which only read, refused numbers and indices, the texture mapping a mesh carries (tiles, offsets,
// angle, vertices), an animated parameter narrowing a mesh's validity, the copy into another model,
// the animation-tree names and undo of the channel edits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/AnimateMode.h"
#include "kernel/ZqMesh.h"
#include "params/KxReal.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

// The tests edit channels through the surface, the channel set, the channel or the parameter
// object, then read back the values, the texture vertices of a mesh, or the caches that the edit
// should have emptied. A channel's number is not its position in the set, and calls take one or
// the other. Animate mode is global, so tests switch it on just around the edits that should set
// keys.
class KxTextureChannelTest : public SurfaceFixture {
 protected:
  // Switches animate mode off even when a test ends early, since later tests would otherwise set
  // keys with their edits.
  ~KxTextureChannelTest() override { SetAnimateMode(false); }
};

std::string Narrow(const WStr& text) {
  std::string out;
  // Each wide character is cut to one byte, which suits the plain ASCII names compared here. A
  // null text gives an empty string.
  for (const wchar_t* p = text.data(); p != nullptr && *p != 0; ++p) out += static_cast<char>(*p);
  return out;
}

// The object must not be null; callers pass the result of a dynamic_cast straight in.
std::string NameOf(KxObject* object) { return Narrow(WStr(object->Name())); }

// The texture vertex of channel 0 at the mesh vertex placed at position p (found through the texture
// faces, which run parallel to the faces).
bool TextureAt(const ZqMesh& mesh, int channel, const Point3& p, Point3& tv) {
  // Both arrays are needed: the texture face gives the index and the vertex array the value. A
  // channel the mesh does not carry makes the search fail and leaves tv untouched.
  const MeshTVFace* faces = mesh.MapFaces(channel);
  const Point3* verts = mesh.MapVerts(channel);
  if (faces == nullptr || verts == nullptr) return false;
  for (int f = 0; f < mesh.NumFaces(); ++f) {
    for (int k = 0; k < 3; ++k) {
      const Point3& v = mesh.Vert(mesh.Face(f).v[k]);
      // The summed coordinate differences leave room for single-precision rounding. Corner k of a
      // face matches corner k of its texture face, and the first hit is returned even if several
      // faces meet there.
      if (std::fabs(v.x - p.x) + std::fabs(v.y - p.y) + std::fabs(v.z - p.z) < 1e-4f) {
        tv = verts[faces[f].t[k]];
        return true;
      }
    }
  }
  return false;
}

TEST_F(KxTextureChannelTest, ANewSurfaceHasChannelZeroSwitchedOnWithDefaults) {
  TestSurface* surface = NewSurface(nullptr);
  ASSERT_EQ(surface->NumTextureChannels(), 1);
  KxTextureChannel* channel = surface->GetTextureChannelByIndex(0);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetChannel(), 0);
  EXPECT_EQ(surface->TextureCoordinates(0), 1);
  EXPECT_FLOAT_EQ(surface->TextureUTile(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(surface->TextureVTile(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(surface->TextureUOffset(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(surface->TextureVOffset(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(surface->TextureAngle(0, 0), 0.0f);
  // The corners are numbered with u running first: 0 is (0, 0), 1 is (1, 0), 2 is (0, 1) and 3 is
  // (1, 1).
  const float expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    // Starting at -1, outside the expected values, shows that each call wrote both results.
    float u = -1, v = -1;
    ASSERT_EQ(surface->GetTextureVertex(i, u, v, 0), Kx::Success);
    EXPECT_EQ(u, expected[i][0]);
    EXPECT_EQ(v, expected[i][1]);
  }
  EXPECT_EQ(NameOf(surface->TextureChannelSet()), "Texture Channels");
  EXPECT_EQ(NameOf(dynamic_cast<KxObject*>(surface->GetUTileId(0))), "U TIle");
  EXPECT_EQ(NameOf(dynamic_cast<KxObject*>(surface->GetAngleId(0))), "Angle");
  EXPECT_EQ(surface->TextureChannelSet()->AutoCreated(), 1);
  EXPECT_EQ(channel->AutoCreated(), 1);
  EXPECT_EQ(dynamic_cast<KxReal*>(surface->GetVTileId(0))->WorldUnits(), 0);
  // Access by position throws past the end, whereas asking about a missing channel number gives
  // default values.
  EXPECT_THROW(surface->GetTextureChannelByIndex(1), TabIndexError);
}

TEST_F(KxTextureChannelTest, GettersNeverMakeAChannelAndSettersDo) {
  TestSurface* surface = NewSurface(nullptr);
  struct Read {
    const char* name;
    bool (*matches)(TestSurface*);
  };
  // Channel 5 does not exist, so each entry expects the value that stands for a missing channel:
  // the defaults of a new channel for tile, offset and vertex, and 0 or null for the switches and
  // objects.
  const Read reads[] = {
      {"coordinates", [](TestSurface* s) { return s->TextureCoordinates(5) == 0; }},
      {"tile", [](TestSurface* s) { return s->TextureUTile(0, 5) == 1.0f; }},
      {"offset", [](TestSurface* s) { return s->TextureVOffset(0, 5) == 0.0f; }},
      {"use", [](TestSurface* s) { return s->UseTextureSurface(5) == 0; }},
      {"id", [](TestSurface* s) { return s->GetAngleId(5) == nullptr; }},
      {"surface", [](TestSurface* s) { return s->TextureSurface(5) == nullptr; }},
      {"vertex",
       [](TestSurface* s) {
         float u = 0, v = 0;
         return s->GetTextureVertex(3, u, v, 5) == Kx::Success && u == 1.0f && v == 1.0f;
       }},
      {"negative",
       [](TestSurface* s) {
         float u = 0, v = 0;
         return s->GetTextureVertex(0, u, v, -1) == Kx::Failure;
       }},
  };
  for (const Read& r : reads) {
    EXPECT_TRUE(r.matches(surface)) << r.name;
    // Checked after each read on the one shared surface, so the name in the message points at the
    // read that made a channel.
    EXPECT_EQ(surface->NumTextureChannels(), 1) << r.name;
  }
  surface->SetTextureCoordinates(0, 7);
  EXPECT_EQ(surface->NumTextureChannels(), 1) << "switching off makes nothing";
  surface->SetTextureCoordinates(1, 7);
  ASSERT_EQ(surface->NumTextureChannels(), 2);
  EXPECT_EQ(surface->TextureCoordinates(7), 1);
  surface->SetTextureUTile(0, 2.0f, 9);
  // Channels 0, 7 and 9 now exist. The refused calls below must leave this count at 3.
  EXPECT_EQ(surface->NumTextureChannels(), 3);
  EXPECT_FLOAT_EQ(surface->TextureUTile(0, 9), 2.0f);
  EXPECT_EQ(surface->TextureCoordinates(9), 0) << "a channel made by a setter starts switched off";
  // Refused: negative channels, vertex indices outside 0 to 3, a second channel of one number.
  surface->SetTextureUTile(0, 2.0f, -1);
  surface->SetTextureCoordinates(1, -1);
  EXPECT_EQ(surface->SetTextureVertex(4, 0.5f, 0.5f, 0), Kx::Failure);
  EXPECT_EQ(surface->SetTextureVertex(-1, 0.5f, 0.5f, 0), Kx::Failure);
  // The value 7 must survive the refused call, which shows that a failing getter does not touch
  // its outputs.
  float u = 7, v = 7;
  EXPECT_EQ(surface->GetTextureVertex(4, u, v, 0), Kx::Failure);
  EXPECT_EQ(u, 7.0f);
  EXPECT_EQ(surface->TextureChannelSet()->AddChannel(7), nullptr);
  EXPECT_EQ(surface->NumTextureChannels(), 3);
}

TEST_F(KxTextureChannelTest, TilesOffsetsAngleAndVerticesMoveTheMeshsTextureCorners) {
  struct Case {
    const char* name;
    float uTile, vTile, uOffset, vOffset, angle;
    float vertex1u;
    // Texture vertex expected at the corner (10, 0, 0) of the patch, parameter (1, 0).
    float u, v;
  };
  // The corner starts at (1, 0). A tile of 2 gives u = 2, while v = 0 stays 0 under a tile of 3.
  // The offsets add 0.25 and 0.5. For the angle, (1, 0) lies (0.5, -0.5) from the centre (0.5,
  // 0.5); a quarter turn makes that (0.5, 0.5), which lands on (1, 1).
  const Case cases[] = {
      {"defaults", 1, 1, 0, 0, 0, 1, 1, 0},
      {"tiles", 2, 3, 0, 0, 0, 1, 2, 0},
      {"offsets", 1, 1, 0.25f, 0.5f, 0, 1, 1.25f, 0.5f},
      {"angle 90 about the centre", 1, 1, 0, 0, 90, 1, 1, 1},
      {"vertex 1 moved", 1, 1, 0, 0, 0, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    auto shape = surfacetest::FlatPatch(10.0);
    TestSurface* surface = NewSurface(shape.get());
    surface->SetTextureUTile(0, c.uTile, 0);
    surface->SetTextureVTile(0, c.vTile, 0);
    surface->SetTextureUOffset(0, c.uOffset, 0);
    surface->SetTextureVOffset(0, c.vOffset, 0);
    surface->SetTextureAngle(0, c.angle, 0);
    // Vertex 1 is the corner for parameter (1, 0), the one looked up below, so moving it to u =
    // 0.5 shows there directly.
    surface->SetTextureVertex(1, c.vertex1u, 0.0f, 0);
    ZqMesh* mesh = surface->GetMesh(0, KxMeshView);
    ASSERT_NE(mesh, nullptr) << c.name;
    Point3 tv;
    ASSERT_TRUE(TextureAt(*mesh, 0, Point3(10, 0, 0), tv)) << c.name;
    EXPECT_NEAR(tv.x, c.u, 1e-5) << c.name;
    EXPECT_NEAR(tv.y, c.v, 1e-5) << c.name;
    // The origin corner, parameter (0, 0), moves with the offsets only (and the turn about the centre).
    ASSERT_TRUE(TextureAt(*mesh, 0, Point3(0, 0, 0), tv)) << c.name;
  }
  // Coordinates off: the mesh carries no texture vertices for the channel.
  auto shape = surfacetest::FlatPatch(10.0);
  TestSurface* off = NewSurface(shape.get());
  off->SetTextureCoordinates(0, 0);
  ZqMesh* plain = off->GetMesh(0, KxMeshView);
  ASSERT_NE(plain, nullptr);
  // Either the channel is not supported at all or it holds at most one vertex; both count as
  // carrying no mapping.
  EXPECT_FALSE(plain->MapSupport(0) && plain->NumMapVerts(0) > 1);
}

TEST_F(KxTextureChannelTest, AnAnimatedAngleNarrowsTheMeshsValidity) {
  for (bool animated : {false, true}) {
    auto shape = surfacetest::FlatPatch(10.0);
    TestSurface* surface = NewSurface(shape.get());
    if (animated) {
      SetAnimateMode(true);
      // With animate mode on, the edit at time 10 sets a key and the angle changes over time.
      // Without it the angle stays 0 at both times, which is the control case.
      surface->SetTextureAngle(10, 90.0f, 0);
      SetAnimateMode(false);
    }
    ASSERT_NE(surface->GetMesh(0, KxMeshView), nullptr);
    ASSERT_EQ(surface->builds, 1);
    // The mesh made for time 0 must not be valid at time 10 when the angle differs there;
    // otherwise the next request would return the old mapping.
    EXPECT_EQ(surface->ValidityInterval().InInterval(10), !animated);
    ZqMesh* later = surface->GetMesh(10, KxMeshView);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(surface->builds, animated ? 2 : 1) << animated;
    Point3 tv;
    ASSERT_TRUE(TextureAt(*later, 0, Point3(10, 0, 0), tv));
    // At 90 degrees the corner (1, 0) turns to (1, 1), so v is 1 at time 10 with the key and 0
    // without it.
    EXPECT_NEAR(tv.y, animated ? 1.0f : 0.0f, 1e-5) << "the angle at time 10";
  }
}

TEST_F(KxTextureChannelTest, AParameterEditReachesTheSurfaceAsAGeometryChange) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  ASSERT_NE(surface->GetMesh(0, KxMeshView), nullptr);
  auto* tile = dynamic_cast<KxReal*>(surface->GetUTileId(0));
  ASSERT_NE(tile, nullptr);
  // The edit goes to the parameter object itself and not through a setter of the surface, so the
  // surface learns of it through change messages alone.
  tile->SetReal(0, 4.0);
  EXPECT_TRUE(surface->ValidityInterval().Empty());
  ASSERT_NE(surface->GetMesh(0, KxMeshView), nullptr);
  EXPECT_EQ(surface->builds, 2);
  // A channel's own display edit drops the meshes only.
  surface->TextureChannelSet()->FindChannel(0)->SetTextureVertex(2, 0.0f, 0.5f);
  // The request above had filled the cache, so null here means that the channel's edit dropped the
  // mesh.
  EXPECT_EQ(surface->GetCachedMesh(), nullptr);
  EXPECT_TRUE(surface->HasCachedSurface());
}

TEST_F(KxTextureChannelTest, WithTheUseFlagOffTheTextureSurfaceIsCleared) {
  auto shape = surfacetest::FlatPatch();
  TestSurface* surface = NewSurface(shape.get());
  KxTextureChannel* channel = surface->GetTextureChannel(0);
  // Any named object stands for a texture surface here (the kinds are not built yet).
  auto* standIn = new KxTextureChannelSet(model);
  // Fills the reference slot directly, without switching the use flag on. The channel then holds a
  // texture surface but reports its type as none until the flag is set.
  channel->ReplaceReferenceAndNotify(KxTextureChannel::kTextureSurfaceSlot, standIn->ObjectId());
  EXPECT_EQ(surface->TextureSurface(0), standIn);
  EXPECT_EQ(channel->TextureSurfaceType(), Kx::TextureSurfaceNone) << "the use flag is off";
  surface->SetUseTextureSurface(1, 0);
  EXPECT_EQ(channel->TextureSurfaceType(), Kx::TextureSurfaceUser);
  surface->SetUseTextureSurface(0, 0);
  // Fetched after the flag edits and used again after the mesh request, which must keep this same
  // kernel surface for the check to mean anything.
  ZqSurface* g = SurfaceAt(surface);
  auto mapping = surfacetest::FlatPatch(1.0);
  // Puts a texture surface on the kernel surface behind the channel's back, so that there is
  // something for the next mesh request to clear.
  g->SetTextureSurface(mapping.get(), 0);
  ASSERT_NE(g->TextureChannels().at(0).textureSurface, nullptr);
  ASSERT_NE(surface->GetMesh(0, KxMeshView), nullptr);
  EXPECT_EQ(g->TextureChannels().at(0).textureSurface, nullptr);
  // The entries that make texture surfaces put a new one in the old one's place.
  holder.Add(standIn);
  KxNamedObject* user = surface->CreateTextureSurface(0, g);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(surface->TextureSurface(0), user);
  // The model's list no longer has the old object, while holder still keeps a reference to it, so
  // its pointer can be looked up here.
  EXPECT_EQ(model->ObjectListPosition(standIn), -1) << "the one it replaced is deleted";
  EXPECT_EQ(user->Type(), Kx::KxNonDependentTextureSurfaceType);
  KxNamedObject* projected = surface->CreateDependentTextureSurface(0, surface);
  ASSERT_NE(projected, nullptr);
  EXPECT_EQ(projected->Type(), Kx::KxProjectedTextureSurfaceType);
  surface->SetUseTextureSurface(1, 0);
  // Conversion changes the kind of object in the slot from projected to independent, so the slot
  // is read again below and projected is not used any more.
  EXPECT_EQ(surface->ConvertToUserDefinedTextureSurface(0, 0), Kx::Success);
  ASSERT_NE(surface->TextureSurface(0), nullptr);
  EXPECT_EQ(surface->TextureSurface(0)->Type(), Kx::KxNonDependentTextureSurfaceType);
}

TEST_F(KxTextureChannelTest, CopyToModelMakesNewObjectsUnderTheirOwnCodes) {
  TestSurface* surface = NewSurface(nullptr);
  surface->SetTextureCoordinates(1, 3);
  surface->SetTextureUTile(0, 2.5f, 3);
  surface->SetTextureVertex(2, 0.25f, 0.75f, 3);
  KxModel* other = new KxModel();
  ReferenceHolder keeper;
  // The second model needs a holder of its own. It is released at the very end, because copy and
  // tileCopy belong to that model.
  keeper.Add(other);
  KxTextureChannelSet* copy = surface->TextureChannelSet()->CopyToModel(other);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->NumChannels(), 2);
  EXPECT_EQ(copy->GetChannelByIndex(0)->GetChannel(), 0);
  // Position 1 holds channel number 3: the copy keeps numbers and does not close the gap.
  EXPECT_EQ(copy->GetChannelByIndex(1)->GetChannel(), 3);
  EXPECT_EQ(copy->TextureCoordinates(3), 1);
  EXPECT_FLOAT_EQ(copy->TextureParameter(0, KxTextureChannel::kUTile, 3), 2.5f);
  float u = 0, v = 0;
  copy->GetTextureVertex(2, u, v, 3);
  EXPECT_EQ(u, 0.25f);
  EXPECT_EQ(v, 0.75f);
  ReferenceTarget* tileCopy = copy->ParameterId(KxTextureChannel::kUTile, 3);
  // The parameter must be a new object; a shared one would carry edits of the copy back to the
  // source.
  EXPECT_NE(tileCopy, surface->GetUTileId(3));
  EXPECT_EQ(NameOf(dynamic_cast<KxObject*>(tileCopy)), "U TIle");
  KxObjectIdSet sets(0, 19), channels(0, 19), reals(0, 19);
  other->AppendIdSetByKindOf(Kx::KxTextureChannelSetType, sets);
  other->AppendIdSetByKindOf(Kx::KxTextureChannelType, channels);
  other->AppendIdSetByKindOf(Kx::KxRealType, reals);
  EXPECT_EQ(sets.Count(), 1) << "registered once";
  EXPECT_EQ(channels.Count(), 2);
  EXPECT_EQ(reals.Count(), 10);
  // One set, two channels and ten parameters make 13, so nothing is registered twice and nothing
  // else came along.
  EXPECT_EQ(other->ObjectListCount(), 13);
  EXPECT_TRUE(copy->GetChannelByIndex(1)->TestHostFlag(kKxRemappedHostFlag));
  // Editing the copy leaves the source alone.
  copy->SetTextureParameter(0, KxTextureChannel::kUTile, 9.0f, 3);
  EXPECT_FLOAT_EQ(surface->TextureUTile(0, 3), 2.5f);
  keeper.Release(0);
}

TEST_F(KxTextureChannelTest, AnimatedChannelsShowInTheAnimationTreeByNumberPlusOne) {
  TestSurface* surface = NewSurface(nullptr);
  surface->SetTextureCoordinates(1, 3);
  KxTextureChannelSet* set = surface->TextureChannelSet();
  // Without keys there is nothing to show, and each index then gives the name for an unknown
  // entry.
  EXPECT_EQ(set->ShowAsSubAnim(), FALSE);
  EXPECT_EQ(Narrow(set->SubAnimName(0)), "Unknown");
  SetAnimateMode(true);
  surface->SetTextureUTile(10, 2.0f, 0);
  surface->SetTextureAngle(10, 30.0f, 3);
  SetAnimateMode(false);
  EXPECT_EQ(set->ShowAsSubAnim(), TRUE);
  EXPECT_EQ(Narrow(set->SubAnimName(0)), "Channel 1");
  // The index counts animated channels, but the name uses the channel's number plus one: index 1
  // is channel 3 and reads "Channel 4".
  EXPECT_EQ(Narrow(set->SubAnimName(1)), "Channel 4");
  EXPECT_EQ(Narrow(set->SubAnimName(2)), "Unknown");
  KxTextureChannel* channel = set->FindChannel(3);
  // Five parameters and, as the last entry at index 5, the texture surface. Index 6 is past the
  // end and gives a single blank.
  EXPECT_EQ(channel->SubAnimCount(), 6);
  EXPECT_EQ(Narrow(channel->SubAnimName(5)), "Texture Surface");
  EXPECT_EQ(Narrow(channel->SubAnimName(6)), " ");
}

TEST_F(KxTextureChannelTest, ChannelEditsUndoAndRedo) {
  TestSurface* surface = NewSurface(nullptr);
  // Each edit is its own undo step, so the three Restore calls take them back one at a time, the
  // last edit first.
  Undoable([&] { surface->SetTextureVertex(1, 0.5f, 0.25f, 0); });
  Undoable([&] { surface->SetTextureCoordinates(1, 2); });
  Undoable([&] { surface->SetUseTextureSurface(1, 0); });
  EXPECT_EQ(surface->NumTextureChannels(), 2);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(surface->UseTextureSurface(0), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(surface->NumTextureChannels(), 1) << "the channel made by the edit goes with its undo";
  ASSERT_TRUE(theHold.Restore());
  float u = 0, v = 0;
  surface->GetTextureVertex(1, u, v, 0);
  // Back at the default of vertex 1, which is (1, 0).
  EXPECT_EQ(u, 1.0f);
  EXPECT_EQ(v, 0.0f);
  // Two Redo calls replay the two oldest edits, the vertex and channel 2. The use flag, edited
  // last, stays undone.
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  surface->GetTextureVertex(1, u, v, 0);
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(surface->NumTextureChannels(), 2);
  EXPECT_EQ(surface->TextureCoordinates(2), 1);
}

}  // namespace
