// KxCVCurve: the one family operation with a body shared by the whole and the trimmed class.
#include "curves/KxCVCurve.h"

#include "core/KxObjectId2dArray.h"

Kx::Status KxCVCurve::GetCVArray(KxObjectId2dArray& ids) {
  ids = GetCVArray();
  return Kx::Success;
}
