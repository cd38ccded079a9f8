// The tessellation presets: the kinds of settings (KxApproxType), the preset numbers
// (KxTessellationPreset), the thirteen process-wide built-in records and their overrides in the host's
// configuration store. A preset lives in the store's section named by its kind followed by its suffix
// (for example "SurfView" + "TessPreset2"), under the keys "Type", "SubdivStyle", "ViewDep", "Merge",
// "USteps", "VSteps", "Angle", "Dist", "Edge", "MinSub", "MaxSub", "MaxTris".
//
// The built-in records are shared by the whole process and changed in place whenever a preset is read
// from the store or set, so the store's values override the built-in ones for every model from then
// on. Like the rest of the library they expect one calling thread.
#pragma once

#include "core/KxExport.h"

class TessApprox;

// The kind of a settings record; configuration names "CurveView", "CurveRend", "SurfView",
// "SurfRend", "SurfDisp".
enum KxApproxType : int {
  KxApproxCurveView = 0,
  KxApproxCurveRend = 1,
  KxApproxSurfView = 2,
  KxApproxSurfRend = 3,
  KxApproxSurfDisp = 4
};

// A preset number; configuration suffixes "TessPreset1" to "TessPreset3". KxTessPresetCustom occurs
// only in older settings chunks and means that no preset applies.
enum KxTessellationPreset : int {
  KxTessPreset1 = 0,
  KxTessPreset2 = 1,
  KxTessPreset3 = 2,
  KxTessPresetCustom = 3
};

// The process-wide built-in record of (kind, preset): the twelve presets of the kinds CurveRend to
// SurfDisp, and the model's default curve-view record under (KxApproxCurveView, KxTessPreset2). Null
// for every other pair. The record is not re-read from the store here.
KX_API TessApprox* KxBuiltInTessRecord(KxApproxType kind, KxTessellationPreset preset);

// Reads the store's section of (kind, preset) into out, key by key: a missing section or key leaves
// its value in out as it was. Nothing for a kind or preset outside the enumerations' ranges (custom
// included).
KX_API void ReadTessPreset(KxApproxType kind, KxTessellationPreset preset, TessApprox& out);
// Writes the twelve keyed values of value into the store's section of (kind, preset). False when a
// value could not be stored (or the pair is out of range); the values put before stay put.
KX_API bool WriteTessPreset(KxApproxType kind, KxTessellationPreset preset, const TessApprox& value);
