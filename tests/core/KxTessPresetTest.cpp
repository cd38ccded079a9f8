// The built-in tessellation presets and the configuration store: the built-in values, the store's
// sections overriding them key by key (and for good, in the process-wide records), presets written
// back to the store's file, and the pairs that name no preset.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KxConfigTestSupport.h"
#include "core/KxSurfaceApprox.h"
#include "core/KxTessPresets.h"
#include "host/ConfigManager.h"
#include "host/TessApprox.h"

namespace {

// One preset pair with the value its process-wide record is expected to hold.
struct PresetRow {
  KxApproxType kind;
  KxTessellationPreset preset;
  TessApprox value;  // type, distance, edge, angle, subdivision style, min and max subdivisions, merge
};

// Serves both as the expected values and as the source Reset writes back, so a changed built-in
// value must be changed here too. Four kinds with three presets each give twelve rows.
const PresetRow kBuiltIns[] = {
    {KxApproxCurveRend, KxTessPreset1, TessApprox(4, 10, 10, 15, 0, 0, 5, 0)},
    {KxApproxCurveRend, KxTessPreset2, TessApprox(4, 5, 5, 3, 0, 0, 5, 0)},
    {KxApproxCurveRend, KxTessPreset3, TessApprox(4, 1, 1, 2, 0, 0, 5, 0)},
    {KxApproxSurfView, KxTessPreset1, TessApprox(5, 50, 50, 50, 0, 0, 3, 0)},
    {KxApproxSurfView, KxTessPreset2, TessApprox(5, 20, 20, 15, 0, 0, 3, 0)},
    {KxApproxSurfView, KxTessPreset3, TessApprox(5, 15, 5, 10, 0, 0, 3, 0)},
    {KxApproxSurfRend, KxTessPreset1, TessApprox(5, 20, 20, 15, 0, 0, 3, 0.01f)},
    {KxApproxSurfRend, KxTessPreset2, TessApprox(5, 15, 10, 10, 0, 0, 4, 0.01f)},
    {KxApproxSurfRend, KxTessPreset3, TessApprox(5, 5, 5, 3, 0, 0, 4, 0.01f)},
    {KxApproxSurfDisp, KxTessPreset1, TessApprox(5, 20, 20, 10, 0, 0, 2, 0.01f)},
    {KxApproxSurfDisp, KxTessPreset2, TessApprox(5, 10, 10, 4, 0, 0, 3, 0.01f)},
    {KxApproxSurfDisp, KxTessPreset3, TessApprox(5, 5, 5, 2, 0, 0, 4, 0.01f)},
};
// Kept out of the table because the tests that loop over it also call GetPreset, and SetPreset
// leaves this pair alone. It is reached through KxBuiltInTessRecord and ReadTessPreset.
const TessApprox kCurveViewDefault(4, 10, 20, 25, 0, 0, 5, 0);

// Builds the store's section name, for example "SurfDisp" and "TessPreset2" give
// "SurfDispTessPreset2".
std::wstring Section(const wchar_t* kind, const wchar_t* preset) { return std::wstring(kind) + preset; }

// Every test starts and ends with an empty store and the built-in records at their built-in values,
// because both are shared by the whole process.
class TessPresets : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Both steps are needed: clearing the store does not undo overrides already read into the
  // records. The records are written through their pointers, which bypasses SetPreset and so its
  // write to the store file.
  static void Reset() {
    getCfgMgr().Clear();
    for (const PresetRow& row : kBuiltIns) *KxBuiltInTessRecord(row.kind, row.preset) = row.value;
    *KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset2) = kCurveViewDefault;
  }
  // Puts an INI text into the store the way a configuration file on disk would bring it.
  static void LoadStoreText(const std::string& text) {
    const std::string path = KxTestConfigDir() + "_input.ini";
    {
      // The inner scope closes the stream, so the text is flushed to disk before ReadFile opens
      // it.
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    // An assertion failing here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(getCfgMgr().ReadFile(path));
    std::remove(path.c_str());
  }
};

TEST_F(TessPresets, BuiltInRecordsHoldTheirValuesAndAnEmptyStoreKeepsThem) {
  for (const PresetRow& row : kBuiltIns) {
    const TessApprox* builtIn = KxBuiltInTessRecord(row.kind, row.preset);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_TRUE(*builtIn == row.value) << row.kind << "/" << row.preset;
    const TessApprox* preset = KxSurfaceApprox::GetPreset(row.kind, row.preset);
    // Compares addresses, not values: GetPreset hands out the shared record, so a change made
    // through the pointer is seen by later callers.
    EXPECT_EQ(preset, builtIn) << "the process-wide record itself";
    EXPECT_TRUE(*preset == row.value);
  }
  EXPECT_FLOAT_EQ(KxBuiltInTessRecord(KxApproxSurfRend, KxTessPreset1)->merge, 0.01f);
  const TessApprox* curveView = KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset2);
  ASSERT_NE(curveView, nullptr);
  EXPECT_TRUE(*curveView == kCurveViewDefault);
}

// The pairs are held as plain ints and cast at the call, because some of the numbers have no
// enumerator.
TEST_F(TessPresets, PairsThatNameNoPresetAnswerNull) {
  const struct {
    int kind;
    int preset;
  } pairs[] = {{0, 0}, {0, 1}, {0, 2}, {5, 0}, {-1, 0}, {2, 3}, {3, -1}, {4, 7}};
  for (const auto& p : pairs) {
    EXPECT_EQ(KxSurfaceApprox::GetPreset(static_cast<KxApproxType>(p.kind),
                                         static_cast<KxTessellationPreset>(p.preset)),
              nullptr)
        << p.kind << "/" << p.preset;
  }
  // The curve-view kind has a record for preset 2 alone, so its neighbours answer null.
  EXPECT_EQ(KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset1), nullptr);
  EXPECT_EQ(KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset3), nullptr);
  EXPECT_EQ(KxBuiltInTessRecord(KxApproxSurfView, KxTessPresetCustom), nullptr);
}

TEST_F(TessPresets, StoreSectionOverridesOnlyTheKeysItHolds) {
  // Only Angle is given: 15 becomes 7.5, while distance 20, edge 20, maximum 3 and merge 0.01 stay
  // from the built-in row.
  LoadStoreText("[SurfRendTessPreset1]\nAngle=7.5\n");
  const TessApprox* preset = KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset1);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->type, 5);
  EXPECT_FLOAT_EQ(preset->dist, 20);
  EXPECT_FLOAT_EQ(preset->edge, 20);
  EXPECT_FLOAT_EQ(preset->angle, 7.5f);
  EXPECT_EQ(preset->maxSub, 3);
  EXPECT_FLOAT_EQ(preset->merge, 0.01f);
  // The value is 2 after GetPreset has read a section, and 1 after SetPreset has written one, as a
  // later test checks.
  EXPECT_EQ(getCfgMgr().lastCfgType(), 2);
  // Read into the process-wide record: the override stays after the section has gone.
  getCfgMgr().Clear();
  // The section is gone by now, so 7.5 can only come from the record itself.
  EXPECT_FLOAT_EQ(KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset1)->angle, 7.5f);
  // Other presets are untouched.
  EXPECT_FLOAT_EQ(KxSurfaceApprox::GetPreset(KxApproxSurfRend, KxTessPreset2)->angle, 10);
}

TEST_F(TessPresets, EveryKeyOfASectionIsRead) {
  // Every value here that the built-in row also lists differs from it, for example Dist 2.5
  // against 15, so a key that is skipped fails its check.
  LoadStoreText(
      "[SurfViewTessPreset3]\nType=2\nSubdivStyle=1\nViewDep=1\nMerge=0.5\nUSteps=6\nVSteps=7\n"
      "Angle=1.5\nDist=2.5\nEdge=3.5\nMinSub=1\nMaxSub=9\nMaxTris=1234\n"
      "[CurveViewTessPreset2]\nEdge=4\nMaxSub=not a number\n");
  const TessApprox* p = KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 2);
  EXPECT_EQ(p->subdivStyle, 1);
  EXPECT_EQ(p->viewDep, 1);
  EXPECT_FLOAT_EQ(p->merge, 0.5f);
  EXPECT_EQ(p->uSteps, 6);
  EXPECT_EQ(p->vSteps, 7);
  EXPECT_FLOAT_EQ(p->angle, 1.5f);
  EXPECT_FLOAT_EQ(p->dist, 2.5f);
  EXPECT_FLOAT_EQ(p->edge, 3.5f);
  EXPECT_EQ(p->minSub, 1);
  EXPECT_EQ(p->maxSub, 9);
  EXPECT_EQ(p->maxTris, 1234);

  // The model's curve-view default is read the same way; a malformed value keeps its field.
  TessApprox curveView = *KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset2);
  ReadTessPreset(KxApproxCurveView, KxTessPreset2, curveView);
  EXPECT_FLOAT_EQ(curveView.edge, 4);
  EXPECT_EQ(curveView.maxSub, 5);
  EXPECT_FLOAT_EQ(curveView.dist, 10);
}

TEST_F(TessPresets, SetPresetWritesEveryKeyToTheStoreFile) {
  TessApprox value(3, 1.25f, 2.5f, 3.75f, 1, 2, 6, 0.125f);
  // These fields are not among the constructor's eight arguments, so they are set one by one to
  // have their keys tested too.
  value.viewDep = 1;
  value.uSteps = 11;
  value.vSteps = 12;
  value.maxTris = 777;
  value.isoU = 9;  // carried by no key
  KxSurfaceApprox::SetPreset(KxApproxSurfDisp, KxTessPreset2, value);
  EXPECT_EQ(getCfgMgr().lastCfgType(), 1);
  EXPECT_TRUE(*KxBuiltInTessRecord(KxApproxSurfDisp, KxTessPreset2) == value);

  // A second manager reads the file from scratch, so the values below come from disk and not from
  // the shared store's memory.
  ConfigManager file;
  ASSERT_TRUE(file.ReadFile(KxTestConfigFile()));
  const std::wstring section = Section(L"SurfDisp", L"TessPreset2");
  ASSERT_TRUE(file.sectionExists(section.c_str(), 1));
  // The getters below take only a key, so the section has to be chosen first.
  file.setSection(section.c_str());
  TessApprox back;
  // Copied by hand because the file does not carry it; otherwise it could upset the whole-record
  // comparison below.
  back.isoU = value.isoU;
  const struct {
    const wchar_t* key;
    // Each key points at its field in back, so the loop that checks the reads also fills the
    // record.
    int* field;
  } ints[] = {{L"Type", &back.type},     {L"SubdivStyle", &back.subdivStyle}, {L"ViewDep", &back.viewDep},
              {L"USteps", &back.uSteps}, {L"VSteps", &back.vSteps},           {L"MinSub", &back.minSub},
              {L"MaxSub", &back.maxSub}, {L"MaxTris", &back.maxTris}};
  for (const auto& k : ints) EXPECT_TRUE(file.getInt(k.key, k.field, 2)) << k.key;
  const struct {
    const wchar_t* key;
    float* field;
  } floats[] = {
      {L"Merge", &back.merge}, {L"Angle", &back.angle}, {L"Dist", &back.dist}, {L"Edge", &back.edge}};
  for (const auto& k : floats) EXPECT_TRUE(file.getFloat(k.key, k.field, 2)) << k.key;
  EXPECT_TRUE(back == value);

  // A fresh start from that file gives the preset back.
  Reset();
  ASSERT_TRUE(getCfgMgr().ReadFile(KxTestConfigFile()));
  // Reset put the record back to its built-in value, so 777 and 0.125 must have come through the
  // file.
  TessApprox* reread = KxSurfaceApprox::GetPreset(KxApproxSurfDisp, KxTessPreset2);
  EXPECT_EQ(reread->maxTris, 777);
  EXPECT_FLOAT_EQ(reread->merge, 0.125f);
}

TEST_F(TessPresets, SetPresetOfAPairThatNamesNoPresetChangesNothing) {
  const TessApprox value(1, 1, 1, 1, 1, 1, 1, 1);
  // This pair does have a record, yet SetPreset must refuse it, so the record is compared with its
  // default below.
  KxSurfaceApprox::SetPreset(KxApproxCurveView, KxTessPreset2, value);
  KxSurfaceApprox::SetPreset(KxApproxSurfView, KxTessPresetCustom, value);
  KxSurfaceApprox::SetPreset(static_cast<KxApproxType>(5), KxTessPreset1, value);
  EXPECT_TRUE(*KxBuiltInTessRecord(KxApproxCurveView, KxTessPreset2) == kCurveViewDefault);
  EXPECT_FALSE(getCfgMgr().sectionExists(L"CurveViewTessPreset2", 1));
  // The custom preset must not end up under the name of the first one either.
  EXPECT_FALSE(getCfgMgr().sectionExists(L"SurfViewTessPreset1", 1));
}

TEST_F(TessPresets, WriteThenReadTessPresetRoundTripsTheKeyedFields) {
  // Very small and very large values, compared exactly afterwards, so the stored text must keep
  // full float precision. The pair has no built-in record, which writing and reading a section do
  // not need.
  TessApprox value(7, 0.001f, 1e6f, 89.5f, 2, 1, 8, 1e-7f);
  ASSERT_TRUE(WriteTessPreset(KxApproxCurveView, KxTessPreset1, value));
  TessApprox back;
  ReadTessPreset(KxApproxCurveView, KxTessPreset1, back);
  EXPECT_TRUE(back == value);
  EXPECT_FALSE(WriteTessPreset(KxApproxCurveView, KxTessPresetCustom, value));
}

}  // namespace
