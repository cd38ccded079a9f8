// KxMirrorSurface (type 408): the copy of another surface of the model reflected in a plane, following
// every change of the input and of the plane.
//
// The plane is placed by the surface's own transform (an auto-created KxTransform named "Transform"),
// an axis that picks the plane normal in the transform's frame (KxMirrorAxis: one axis or the sum of
// two) and an animatable offset (an auto-created KxReal named "Offset", in world units) that moves the
// plane along its unit normal from the transform's origin, as for the mirror curves: the plane of every
// axis lies the offset's distance from that origin. Axis values outside the six are refused. The
// surface shows the plane as a gizmo, drawn into one shape that every mirror surface shares.
//
// References (after the surface's): the input, the transform, the offset. Chunks (after the
// surface's): 1000 {int32 axis}. Undo snapshot: the surface's, then the axis.
#pragma once

#include "core/KxExport.h"
#include "curves/KxMirrorAxis.h"
#include "curves/KxMirrorPlacement.h"
#include "surfaces/KxSurface.h"

struct SetXFormPacket;

constexpr unsigned short kKxMirrorSurfaceChunk = 1000;

class KX_API KxMirrorSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxMirrorSurface, KxSurface, Kx::KxMirrorSurfaceType)

 public:
  // Loading form: no input, transform or offset, axis X; no registration.
  KxMirrorSurface();
  // Registers with model under 408; input becomes the input, a new transform made from packet places
  // the plane, a new offset of value offset (world units) moves it, axis chooses its normal (a value
  // outside the six is taken as KxMirrorX).
  KxMirrorSurface(KxModel* model, KxSurface* input, const SetXFormPacket& packet, KxMirrorAxis axis,
                  double offset);
  // The surface part, the axis and the three pointers as they are (the model's copies re-point them).
  KxMirrorSurface(const KxMirrorSurface& other);
  KxMirrorSurface& operator=(const KxMirrorSurface& other);

  KxRuntimeTypeable* Copy() const override;

  // The input surface (two names for one operation); null when there is none.
  KxSurface* InputSurface() const { return m_input; }
  KxSurface* GetSurface() const { return m_input; }
  using KxSurface::GetSurface;
  // Undo record, input := s (null included), geometry invalidation, Success. Failure, nothing
  // changed, for a surface that is this one or depends on it.
  Kx::Status SetInputSurface(KxSurface* s);
  // The transform's id; null when there is none.
  ReferenceTarget* GetTransformId();
  // Undo record, axis := axis, geometry invalidation, Success. Failure, nothing changed, for a value
  // outside the six axes.
  Kx::Status SetAxis(KxMirrorAxis axis);
  KxMirrorAxis GetAxis() const { return m_plane.axis; }
  // The plane's distance from the transform's origin at t (0 without an offset object).
  double GetOffset(int t);
  ReferenceTarget* GetOffsetId();
  // Sets the distance at t through the offset object (which records its own undo and tells this
  // surface); a value equal to the present one at t does nothing. Success.
  Kx::Status SetOffset(int t, double v);

  // The input's kernel surface at t copied and reflected in the plane at t; the validity is the
  // input's, the transform's and the offset's. Null without an input surface at t.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // --- Placement: the copy and its plane move with the input. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // Adds the input and what the input moves with. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Undo record, the packet to the transform at t, geometry invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;

  // --- The plane gizmo. ---

  int HasGizmo() override { return 1; }
  // The plane's point at t, as the build uses it.
  TqGePoint3d GetGizmoCenter(int t) override;
  // The plane's ten gizmo lines at t, at scale size / 10, in the one shape every mirror surface shares
  // (owned by the library, overwritten by the next request).
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  // 0: the mirror surface's facade (cached); other codes as the surface's.
  KxUIObject* UIObject(int which) override;

  // --- References, identity, chunks and snapshot. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then chunk 1000 (other ids skipped). A missing or short axis chunk gives
  // IOResultError; an axis outside the six is read as KxMirrorX.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxSurface* m_input = nullptr;
  // The transform and offset of the references after the input, and the axis.
  KxMirrorPlacement m_plane;
};
