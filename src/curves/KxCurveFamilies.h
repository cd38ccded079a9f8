// The curve families: for each, its abstract family class, whole class and trimmed class codes, the
// code each constructor with a model registers under (not always the class's own: the model and the
// listeners' KxObjectAdded see this one), and how the family's trimmed class differs from the shared
// trimmed behaviour (KxTrimmedCurve.h). The older file version's three families are not listed: their
// classes never register.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"

// How a trimmed class rebuilds. The chamfer/fillet form remembers nothing when its input cannot be
// built (every request tries again) and gives no curve when the trim leaves an empty range.
enum class KxTrimmedRebuild { Standard, ChamferFillet };

struct KX_API KxCurveFamily {
  Kx::Types family;
  Kx::Types whole;
  Kx::Types wholeRegistered;
  Kx::Types trimmed;
  Kx::Types trimmedRegistered;
  KxTrimmedRebuild rebuild;
  // The CV family's trimmed curve looks at its input before its generator when a parent goes.
  bool inputFirstOnDelete;
  // The trimmed curve shows its input's error points when the input cannot be built.
  bool inputErrorPoints;
};

// The family that code is the family, whole or trimmed class code of; null for any other code.
KX_API const KxCurveFamily* KxFindCurveFamily(Kx::Types code);
// The code a curve class of that code registers under; the code itself when it is not a family's.
KX_API Kx::Types KxCurveRegistrationCode(Kx::Types code);
