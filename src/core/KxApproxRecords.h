// The own tessellation record of each type in a pair of curve and surface records, as the model and
// every surface keep one: found, set and cleared by type. What falls back to what when a record is
// missing is each holder's own rule and stays with it.
#pragma once

#include "core/KxExport.h"
#include "core/KxTessPresets.h"

class KxCurveApprox;
class KxSurfaceApprox;
class TessApprox;

namespace kxapprox {

// Whether the type names one of the five records (curve view and render, surface view, render and
// displacement).
KX_API bool IsRecordType(KxApproxType type);
// The record of the type; null when it is absent or the type names none.
KX_API TessApprox* Record(const KxCurveApprox& curve, const KxSurfaceApprox& surface, KxApproxType type);
// Stores value as the record of the type, creating it when missing; false when the type names none.
KX_API bool SetRecord(KxCurveApprox& curve, KxSurfaceApprox& surface, KxApproxType type,
                      const TessApprox& value);
// Drops the record of the type; false when the type names none.
KX_API bool ClearRecord(KxCurveApprox& curve, KxSurfaceApprox& surface, KxApproxType type);

}  // namespace kxapprox
