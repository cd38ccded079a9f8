// The records of a curve and surface record pair by type (see KxApproxRecords.h).
#include "core/KxApproxRecords.h"

#include "core/KxCurveApprox.h"
#include "core/KxSurfaceApprox.h"
#include "host/TessApprox.h"

namespace kxapprox {

// These five types are also the cases of Record, SetRecord and ClearRecord, so the four switches
// have to change together. A type added only here would pass this test and still get null or false
// from the others.
bool IsRecordType(KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
    case KxApproxCurveRend:
    case KxApproxSurfView:
    case KxApproxSurfRend:
    case KxApproxSurfDisp:
      return true;
    default:
      return false;
  }
}

// The pair is const but the result is not, so a caller can edit the record in place. It stays
// owned by its holder and must not be deleted.
TessApprox* Record(const KxCurveApprox& curve, const KxSurfaceApprox& surface, KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
      return curve.View();
    case KxApproxCurveRend:
      return curve.Render();
    case KxApproxSurfView:
      return surface.View();
    case KxApproxSurfRend:
      return surface.Render();
    case KxApproxSurfDisp:
      return surface.Displacement();
    default:
      // Null also stands for a missing record; IsRecordType tells the two cases apart.
      return nullptr;
  }
}

bool SetRecord(KxCurveApprox& curve, KxSurfaceApprox& surface, KxApproxType type, const TessApprox& value) {
  switch (type) {
    case KxApproxCurveView:
      curve.SetView(value);
      return true;
    case KxApproxCurveRend:
      curve.SetRender(value);
      return true;
    case KxApproxSurfView:
      surface.SetView(value);
      return true;
    case KxApproxSurfRend:
      surface.SetRender(value);
      return true;
    case KxApproxSurfDisp:
      surface.SetDisplacement(value);
      return true;
    default:
      return false;
  }
}

// The type alone decides the result, so clearing a record that is already missing still returns
// true.
bool ClearRecord(KxCurveApprox& curve, KxSurfaceApprox& surface, KxApproxType type) {
  switch (type) {
    case KxApproxCurveView:
      curve.ClearView();
      return true;
    case KxApproxCurveRend:
      curve.ClearRender();
      return true;
    case KxApproxSurfView:
      surface.ClearView();
      return true;
    case KxApproxSurfRend:
      surface.ClearRender();
      return true;
    case KxApproxSurfDisp:
      surface.ClearDisplacement();
      return true;
    default:
      return false;
  }
}

}  // namespace kxapprox
