// TessApprox: one record of tessellation settings, the value the tessellator reads when it turns a
// surface or curve into a mesh or poly-lines. This file only holds and stores the values; what each
// field means is set out with the tessellator in the kernel.
//
// Save writes one chunk per field at the current level; Load reads the chunks of the current level
// in any order, keeps fields whose chunk is absent, skips chunks it does not know and fails,
// leaving the record untouched, on a damaged or short chunk.
#pragma once

#include "host/HostExport.h"
#include "host/HostTypes.h"

class ISave;
class ILoad;

class KX_HOST_API TessApprox {
 public:
  // Fields carried by configuration keys: "Type", "SubdivStyle", "ViewDep", "USteps", "VSteps",
  // "MinSub", "MaxSub", "MaxTris", "Merge", "Angle", "Dist", "Edge".
  int type;
  int subdivStyle;
  int viewDep;
  int uSteps;
  int vSteps;
  int minSub;
  int maxSub;
  int maxTris;
  float merge;
  float angle;
  float dist;
  float edge;
  // Fields carried by no key: the U and V iso-line counts and one more word.
  int isoU;
  int isoV;
  int aux;

  // Defaults: type 0, subdivStyle 0, viewDep 0, uSteps 2, vSteps 2, minSub 0, maxSub 3, maxTris 20000,
  // merge 0, angle 20, dist 10, edge 10, isoU 3, isoV 3, aux 0.
  TessApprox();
  // The given values; the fields not named keep their defaults.
  TessApprox(int type, float distance, float edge, float angle, int subdivStyle, int minSub, int maxSub,
             float merge);

  // True when every field is equal.
  bool operator==(const TessApprox& o) const;
  bool operator!=(const TessApprox& o) const { return !(*this == o); }

  // Writes the fields as chunks of the current level.
  IOResult Save(ISave* save) const;
  // Reads the chunks of the current level (see the file comment). IOResultOk on success.
  IOResult Load(ILoad* load);
};
