// The built-in tessellation presets and their reading and writing in the configuration store.
// Sections are looked up with configuration type 1, keys read with type 2 and written with type 1.
#include "core/KxTessPresets.h"

#include <string>

#include "host/ConfigManager.h"
#include "host/TessApprox.h"

namespace {

// Keeps one static table of default settings, indexed by kind and preset, and copies the fields of
// single records from and to the configuration store. KxBuiltInTessRecord hands out pointers into
// the table without consulting the store; a caller that wants the stored values passes the record
// on to ReadTessPreset. Reading and writing build the section name from the same two arrays and
// use the same twelve keys, which is what lets a written preset be read back.
constexpr int kKindCount = 5;
constexpr int kPresetCount = 3;

// Indexed by KxApproxType, so the order must follow the enumeration. The strings are part of the
// stored section names: changing one cuts off settings already saved under it.
const wchar_t* const kKindNames[kKindCount] = {L"CurveView", L"CurveRend", L"SurfView", L"SurfRend",
                                               L"SurfDisp"};
// The suffix is one higher than the enumeration value: KxTessPreset1 is 0 and selects
// "TessPreset1".
const wchar_t* const kPresetSuffixes[kPresetCount] = {L"TessPreset1", L"TessPreset2", L"TessPreset3"};

// The single-precision constant nearest to one hundredth.
constexpr float kRenderMerge = 0.01f;

struct BuiltInRecords {
  // Indexed [kind][preset]; only the curve-view default is used of the curve-view row.
  TessApprox records[kKindCount][kPresetCount];

  BuiltInRecords() {
    // Columns: type, distance, edge, angle, subdivision style, minimum and maximum subdivisions, merge.
    records[KxApproxCurveView][KxTessPreset2] = TessApprox(4, 10, 20, 25, 0, 0, 5, 0);

    // Within a kind the tolerances shrink as the preset number rises; here the angle goes from 15
    // to 3 to 2.
    records[KxApproxCurveRend][KxTessPreset1] = TessApprox(4, 10, 10, 15, 0, 0, 5, 0);
    records[KxApproxCurveRend][KxTessPreset2] = TessApprox(4, 5, 5, 3, 0, 0, 5, 0);
    records[KxApproxCurveRend][KxTessPreset3] = TessApprox(4, 1, 1, 2, 0, 0, 5, 0);

    records[KxApproxSurfView][KxTessPreset1] = TessApprox(5, 50, 50, 50, 0, 0, 3, 0);
    records[KxApproxSurfView][KxTessPreset2] = TessApprox(5, 20, 20, 15, 0, 0, 3, 0);
    records[KxApproxSurfView][KxTessPreset3] = TessApprox(5, 15, 5, 10, 0, 0, 3, 0);

    // The render and displacement rows carry a merge value, while the curve and viewport rows have
    // 0.
    records[KxApproxSurfRend][KxTessPreset1] = TessApprox(5, 20, 20, 15, 0, 0, 3, kRenderMerge);
    records[KxApproxSurfRend][KxTessPreset2] = TessApprox(5, 15, 10, 10, 0, 0, 4, kRenderMerge);
    records[KxApproxSurfRend][KxTessPreset3] = TessApprox(5, 5, 5, 3, 0, 0, 4, kRenderMerge);

    records[KxApproxSurfDisp][KxTessPreset1] = TessApprox(5, 20, 20, 10, 0, 0, 2, kRenderMerge);
    records[KxApproxSurfDisp][KxTessPreset2] = TessApprox(5, 10, 10, 4, 0, 0, 3, kRenderMerge);
    records[KxApproxSurfDisp][KxTessPreset3] = TessApprox(5, 5, 5, 2, 0, 0, 4, kRenderMerge);
  }
};

// The table is built on the first call, so a static initializer elsewhere that asks for a record
// before kBuiltInsMade is set still finds it filled.
BuiltInRecords& BuiltIns() {
  static BuiltInRecords builtIns;
  return builtIns;
}

// Made when the library is loaded, so they exist before any model.
const bool kBuiltInsMade = (BuiltIns(), true);

bool InRange(KxApproxType kind, KxTessellationPreset preset) {
  // Both ends are checked because the values index arrays and an enumeration with an int base can
  // hold any int; KxTessPresetCustom (3) fails here.
  return kind >= 0 && kind < kKindCount && preset >= 0 && preset < kPresetCount;
}

std::wstring SectionName(KxApproxType kind, KxTessellationPreset preset) {
  // Indexes without a check, so callers test InRange first. Surface displacement with preset 0
  // gives "SurfDispTessPreset1".
  return std::wstring(kKindNames[kind]) + kPresetSuffixes[preset];
}

}  // namespace

TessApprox* KxBuiltInTessRecord(KxApproxType kind, KxTessellationPreset preset) {
  if (!InRange(kind, preset)) return nullptr;
  // The other two slots of this row are never filled with settings, so they are not handed out.
  if (kind == KxApproxCurveView && preset != KxTessPreset2) return nullptr;
  return &BuiltIns().records[kind][preset];
}

void ReadTessPreset(KxApproxType kind, KxTessellationPreset preset, TessApprox& out) {
  if (!InRange(kind, preset)) return;
  const std::wstring section = SectionName(kind, preset);
  ConfigManager& cfg = getCfgMgr();
  if (!cfg.sectionExists(section.c_str(), 1)) return;
  // The keyed reads below name no section, so it has to be selected before them.
  cfg.setSection(section.c_str());
  cfg.getInt(L"Type", &out.type, 2);
  cfg.getInt(L"SubdivStyle", &out.subdivStyle, 2);
  cfg.getInt(L"ViewDep", &out.viewDep, 2);
  cfg.getFloat(L"Merge", &out.merge, 2);
  cfg.getInt(L"USteps", &out.uSteps, 2);
  cfg.getInt(L"VSteps", &out.vSteps, 2);
  cfg.getFloat(L"Angle", &out.angle, 2);
  cfg.getFloat(L"Dist", &out.dist, 2);
  cfg.getFloat(L"Edge", &out.edge, 2);
  cfg.getInt(L"MinSub", &out.minSub, 2);
  cfg.getInt(L"MaxSub", &out.maxSub, 2);
  cfg.getInt(L"MaxTris", &out.maxTris, 2);
}

bool WriteTessPreset(KxApproxType kind, KxTessellationPreset preset, const TessApprox& value) {
  if (!InRange(kind, preset)) return false;
  const std::wstring section = SectionName(kind, preset);
  ConfigManager& cfg = getCfgMgr();
  cfg.setSection(section.c_str());
  bool ok = cfg.putInt(L"Type", value.type, 1);
  // The put stands before "&& ok" so that it runs even after an earlier failure; the other order
  // would skip the remaining keys.
  ok = cfg.putInt(L"SubdivStyle", value.subdivStyle, 1) && ok;
  ok = cfg.putInt(L"ViewDep", value.viewDep, 1) && ok;
  ok = cfg.putFloat(L"Merge", value.merge, 1) && ok;
  ok = cfg.putInt(L"USteps", value.uSteps, 1) && ok;
  ok = cfg.putInt(L"VSteps", value.vSteps, 1) && ok;
  ok = cfg.putFloat(L"Angle", value.angle, 1) && ok;
  ok = cfg.putFloat(L"Dist", value.dist, 1) && ok;
  ok = cfg.putFloat(L"Edge", value.edge, 1) && ok;
  ok = cfg.putInt(L"MinSub", value.minSub, 1) && ok;
  ok = cfg.putInt(L"MaxSub", value.maxSub, 1) && ok;
  ok = cfg.putInt(L"MaxTris", value.maxTris, 1) && ok;
  return ok;
}
