// Scene loads of reals, transforms and rays from files that once left objects linked to themselves
// or to each other (never freed): a real whose controller slot names itself, a slot naming an object
// of the wrong kind, cycles through a transform and a ray. And names written in a narrow code page
// that is not UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/SceneFile.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "params/ParamsTestSupport.h"

namespace {

class KxParamsLoadFaultsTest : public paramstest::ParamsFixture {
 protected:
  // The records of the scene saved from root, to be changed and composed again.
  static std::vector<SceneFile::RawObject> Records(ReferenceTarget* root, SceneFile::Options options = {}) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(SceneFile::Save(root, bytes, options));
    std::vector<SceneFile::RawObject> objects;
    EXPECT_TRUE(SceneFile::Decompose(bytes, objects));
    return objects;
  }
};

struct RefusedSceneCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* text;  // part of the error
};

TEST_F(KxParamsLoadFaultsTest, ScenesWhoseSlotsWouldKeepObjectsAliveForeverAreRefused) {
  std::vector<RefusedSceneCase> cases;
  {
    std::ifstream in(KX_TEST_DATA_DIR "/real-controller-slot-self-link.scene", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 264u);
    cases.push_back({"a real whose controller slot names the real", bytes, "cycle"});
  }
  KxReal* real = Held(new KxReal(nullptr, L"Tension", 2.0, 0));
  KxReal* other = Held(new KxReal(nullptr, L"Other", 3.0, 0));
  {
    // Real 0 names real 1 as its controller: no cycle, but a slot the real refuses.
    std::vector<SceneFile::RawObject> objects = Records(real);
    ASSERT_EQ(objects.size(), 1u);
    objects.push_back(Records(other).at(0));
    objects[0].slots = {1};
    cases.push_back(
        {"a real whose controller slot names another real", SceneFile::Compose(objects), "refused"});
  }
  KxRay* ray = Held(new KxRay(nullptr, L"Axis", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d::kIdentity));
  const std::vector<SceneFile::RawObject> rayObjects = Records(ray);  // ray, its transform, its controller
  ASSERT_EQ(rayObjects.size(), 3u);
  ASSERT_EQ(rayObjects[0].slots, std::vector<int32_t>{1});
  {
    std::vector<SceneFile::RawObject> objects = rayObjects;
    objects[1].slots = {0};
    cases.push_back(
        {"a transform whose controller slot names its ray", SceneFile::Compose(objects), "cycle"});
    objects[1].slots = {1};
    cases.push_back({"a transform whose controller slot names itself", SceneFile::Compose(objects), "cycle"});
  }

  for (const RefusedSceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReferenceTarget* root = SceneFile::Load(c.bytes, &error);
    if (root != nullptr) Held(root);  // so a wrong answer leaks nothing more
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
  // The same records, sound, load.
  std::string error;
  ReferenceTarget* loaded = SceneFile::Load(SceneFile::Compose(rayObjects), &error);
  ASSERT_NE(loaded, nullptr) << error;
  Held(loaded);
}

TEST_F(KxParamsLoadFaultsTest, NamesInANarrowCodePageComeBackAndAnUnknownPageKeepsTheirAscii) {
  const wchar_t* const name = L"Tension \u30ab\u30fc\u30d6";
  KxReal* real = Held(new KxReal(nullptr, name, 2.0, 0));
  const SceneFile::Options shiftJis{14899, 932};  // a version that writes narrow names
  std::vector<SceneFile::RawObject> objects = Records(real, shiftJis);
  std::string error;
  auto* loaded = dynamic_cast<KxReal*>(SceneFile::Load(SceneFile::Compose(objects, shiftJis), &error));
  ASSERT_NE(loaded, nullptr) << error;
  Held(loaded);
  EXPECT_STREQ(loaded->Name(), name);

  // The same bytes under a page nothing here converts: the ASCII bytes still read (the trail bytes
  // of Shift-JIS pairs included).
  loaded = dynamic_cast<KxReal*>(SceneFile::Load(SceneFile::Compose(objects, {14899, 0}), &error));
  ASSERT_NE(loaded, nullptr) << error;
  Held(loaded);
  EXPECT_STREQ(loaded->Name(), L"Tension \ufffdJ\ufffd[\ufffdu");
}

}  // namespace
