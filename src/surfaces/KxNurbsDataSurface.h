// KxNurbsDataSurface (type 420): a surface that came into the model as finished kernel data (an
// imported NURBS surface, possibly a trimmed sheet). It owns a kernel copy of that data, never changed
// by a build, and an auto-created KxTransform "Transform" (own reference 0) that places it: a build is a
// copy of the stored surface moved by the transform's matrix at that time. It has no parents and no
// editable control vertices and takes no part in the connected-surface walk.
//
// Making it free turns it into a KxCVSurface of its placed shape; the trimming loops of a sheet become
// curves on that surface driving trimmed surfaces stacked on it. The grid and loft conversions make it
// free first and convert the result; the tolerance form converts the placed surface itself.
//
// Chunks (after the surface's): 3310 {4310 {int32 kernel type of the stored surface}; the kernel's own
// record}; older files hold 3300 {the record of a kernel CV surface (201)}. The undo snapshot is the
// surface's, the int32 kernel type and the kernel record. The transform is saved by the host.
#pragma once

#include <memory>

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxTransform;
struct SetXFormPacket;

constexpr unsigned short kKxNurbsDataSurfaceChunk = 3310;
constexpr unsigned short kKxNurbsDataSurfaceOlderChunk = 3300;
constexpr unsigned short kKxNurbsDataSurfaceTypeChunk = 4310;

class KX_API KxNurbsDataSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxNurbsDataSurface, KxSurface, Kx::KxNurbsDataSurfaceType)

 public:
  // Loading form: no stored surface, no transform; no registration.
  KxNurbsDataSurface();
  // Registers with model under 420; stores a kernel copy of surface, placed by a new identity
  // "Transform".
  KxNurbsDataSurface(KxModel* model, const ZqSurface& surface);
  // The surface part, the same transform (unlinked: the model's copies re-point it) and a kernel copy of
  // the stored surface.
  KxNurbsDataSurface(const KxNurbsDataSurface& other);
  KxNurbsDataSurface& operator=(const KxNurbsDataSurface& other);
  ~KxNurbsDataSurface() override;

  KxRuntimeTypeable* Copy() const override;

  // The stored kernel surface as it came in (untransformed); null when none was loaded.
  const ZqSurface* StoredSurface() const { return m_stored.get(); }
  // The transform's id; null when there is none.
  ReferenceTarget* GetTransformId();

  // A kernel copy of the stored surface moved by the transform's matrix at t (valid narrowed by the
  // transform); null without a stored surface or where the kernel refuses the matrix.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // Replaces the surface by a free CV surface of its placed shape at t, with the trims of a sheet as
  // curves on it driving trimmed surfaces (one trimming edge: a trimmed surface; several: a
  // multi-trimmed surface; one per loop, the first loop's innermost). The id of the outermost new
  // surface; null, with nothing made or replaced and the surface kept, when it has no shape at t, is
  // about to be deleted, or its trims cannot be made.
  ReferenceTarget* MakeNonDependent(int t) override;
  // Made free first, then the free surface's root converted. The id the conversion answers, or the
  // trimmed chain's outermost surface when the root lay under trims; null, nothing made, for arguments
  // the conversion refuses.
  ReferenceTarget* ConvertToPointSurf(int t, int nU, int nV) override;
  using KxSurface::ConvertToPointSurf;
  ReferenceTarget* ConvertToULoft(int t, int count, int direction, int deleteInputs, int fitPoints) override;
  ReferenceTarget* ConvertToUVLoft(int t, int uCount, int vCount, int deleteInputs, int fitPoints,
                                   int pointsBetween, int sharedGrid) override;

  // --- Placement. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // Nothing to add (the transform moves the data): Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Undo record; the packet to the transform at t (a new "Transform" from it when there is none);
  // geometry invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform's matrix at t (identity without one); valid narrowed by its validity.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // The stored surface, kept in the transform's frame, is scaled by f about its origin, and the
  // transform rescaled: the placed surface scales by f in the world.
  void RescaleWorldUnits(float f) override;

  // Takes no part in the walk.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // 0: the NURBS-data facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  // --- References, identity and chunks. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then 3310 or 3300; any other chunk is skipped. A kernel type that makes no
  // surface leaves the stored surface null (no shape); a damaged record fails the load.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // Makes the surface free, then runs convert on the free root; see the conversions above.
  template <class Convert>
  ReferenceTarget* ConvertFree(int t, Convert&& convert);

  std::unique_ptr<ZqSurface> m_stored;
  KxTransform* m_transform = nullptr;
};
