// KxModel: rebuilding a surface as a UV-loft, a network of crossing curves of its shape, in place of the
// untrimmed root of its trim chain. The network itself is the surfaces' (KxIsoCurveNetwork.h), shared
// with KxSurface::ConvertToUVLoft; the model's form reads the root's shape and, in the iso-curve form,
// flips the normal: its U list holds curves at constant u, the reverse of the shared-grid form's.
#include "core/KxModel.h"
#include "core/KxModelMembers.h"
#include "surfaces/KxIsoCurveNetwork.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxUVLoftSurface.h"

using kxmodel::Member;

ReferenceTarget* KxModel::MakeUVLoft(int t, ReferenceTarget* surface, int uCount, int vCount,
                                     int deleteInputs, int fitPoints, int pointsBetween, int sharedGrid) {
  KxSurface* source = KxSurface::Cast(Member(*this, surface));
  // The spacing divides by count - 1.
  if (source == nullptr || uCount < 2 || vCount < 2 || pointsBetween < 0) return nullptr;
  KxSurface* whole = source->WholeSurface();
  if (whole == nullptr || Member(*this, whole->ObjectId()) == nullptr) return nullptr;
  HoldForUndo(0, 0);
  Interval scratch = InfiniteTimeInterval;
  const ZqSurface* g = whole->GetSurface(t, scratch);
  if (g == nullptr) return nullptr;
  bool shared = false;
  KxUVLoftSurface* loft =
      kxnetwork::BuildUVLoft(*this, *g, uCount, vCount, fitPoints, pointsBetween, sharedGrid, shared);
  if (loft == nullptr) return nullptr;
  ReferenceTarget* id = loft->TakePlaceOf(t, whole, deleteInputs != 0 ? whole : nullptr, whole, 0);
  // The iso-curve form's lists run the other way round: flipping keeps the surface's side.
  if (id != nullptr && !shared) loft->SetFlipNormal(loft->FlipNormal() == 0 ? 1 : 0);
  InvalidateForEdit(Kx::EditGeometry);
  return id;
}
