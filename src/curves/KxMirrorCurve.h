// The mirror curve family: the copy of another curve (its input, any curve kind) reflected in a plane,
// following every change of the input and of the plane.
//
// The plane is placed by the curve's own transform (an auto-created KxTransform named "Transform"), an
// axis that picks the plane normal in the transform's frame (KxMirrorAxis: one axis or the sum of two)
// and an animatable offset (an auto-created KxReal named "Offset", in world units) that moves the plane
// along its unit normal from the transform's origin: the plane of every axis lies the offset's distance
// from that origin. Axis values outside the six are refused. The whole form shows the plane as a gizmo.
//
// KxMirrorCurve (type 1308) is the family class; KxWholeMirrorCurve (309) holds the input (reference
// 0), the transform (1), the axis and the offset (2) and rebuilds as the input's kernel curve converted
// into a CV curve and reflected; KxTrimmedMirrorCurve (2308, registered as 2301) is a mirror curve cut
// by a trim-point generator, which hands every family operation, the placement and the gizmo on to its
// input.
//
// Chunks of the whole form (after the curve's): 1000 {int32 axis}. Undo snapshot: the curve's, then the
// axis. The references are saved by the host.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxMirrorAxis.h"
#include "curves/KxMirrorPlacement.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"

struct SetXFormPacket;

constexpr unsigned short kKxMirrorCurveChunk = 1000;

class KX_API KxMirrorCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxMirrorCurve, KxCurve, Kx::KxMirrorCurveType)

 public:
  KxMirrorCurve() = default;
  KxMirrorCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxMirrorCurve(const KxMirrorCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order. ---

  // The curve that is reflected; null when there is none.
  virtual KxCurve* InputCurve() = 0;
  // Makes curve the input (undo recorded, full invalidation). Failure, nothing changed, for a curve
  // that is this one or depends on it.
  virtual Kx::Status SetInputCurve(KxCurve* curve) = 0;
  // The id of the transform that places the plane; null when there is none.
  virtual ReferenceTarget* GetTransformId() = 0;
  // Sets the plane's distance from the transform's origin at t; a value equal to the present one at t
  // records nothing and invalidates nothing. Success.
  virtual Kx::Status SetOffset(int t, double v) = 0;
  // The distance at t (0 without an offset object).
  virtual double GetOffset(int t) = 0;
  // The id of the offset object; null when there is none.
  virtual ReferenceTarget* GetOffsetId() = 0;
  // Sets the axis (undo recorded, full invalidation). Failure, nothing changed, for a value outside
  // the six axes.
  virtual Kx::Status SetAxis(KxMirrorAxis axis) = 0;
  virtual KxMirrorAxis GetAxis() = 0;
};

class KxTrimmedMirrorCurve;

class KX_API KxWholeMirrorCurve : public KxWholeCurve<KxMirrorCurve, KxTrimmedMirrorCurve> {
  using Base = KxWholeCurve<KxMirrorCurve, KxTrimmedMirrorCurve>;
  KX_RUNTIME_TYPE(KxWholeMirrorCurve, Base, Kx::KxWholeMirrorCurveType)

 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kTransformSlot = 1;
  static constexpr int kOffsetSlot = 2;

  // Loading form: no input, transform or offset, axis X; no registration.
  KxWholeMirrorCurve();
  // Registers with model under 309; input becomes the input, a new transform made from packet places
  // the plane, a new offset of value offset (world units) moves it, axis chooses its normal (a value
  // outside the six is taken as KxMirrorX).
  KxWholeMirrorCurve(KxModel* model, KxCurve* input, const SetXFormPacket& packet, KxMirrorAxis axis,
                     double offset);
  // The curve part, the axis and the three pointers as they are (the model's copies re-point them); no
  // registration.
  KxWholeMirrorCurve(const KxWholeMirrorCurve& other);
  KxWholeMirrorCurve& operator=(const KxWholeMirrorCurve& other);

  KxRuntimeTypeable* Copy() const override;

  KxCurve* InputCurve() override { return m_input; }
  Kx::Status SetInputCurve(KxCurve* curve) override;
  ReferenceTarget* GetTransformId() override;
  Kx::Status SetOffset(int t, double v) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;
  Kx::Status SetAxis(KxMirrorAxis axis) override;
  KxMirrorAxis GetAxis() override { return m_plane.axis; }

  // The input's kernel curve at t as a CV curve reflected in the plane at t; the validity is the
  // input's, the transform's and the offset's. Null without an input curve at t.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;

  // --- Placement: the transform's; the copy is moved with the input. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  int ImplicitTransform(const KxObjectIdSet& set) override;
  // Adds the input and what the input moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;

  // --- The plane gizmo. ---

  int HasGizmo() override { return 1; }
  // The plane's point at t: the transform's origin moved by the offset along the unit normal.
  TqGePoint3d GetGizmoCenter(int t) override;
  // The plane's ten gizmo lines at t, at scale size / 10, in one shape shared by every call (owned by
  // the library, overwritten by the next call).
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  // --- References, identity, chunks and snapshot. ---

  int ReferenceSlotCount() override { return 3; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then chunk 1000 (other ids skipped). A missing or short axis chunk gives
  // IOResultError; an axis outside the six is read as KxMirrorX.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxCurve* m_input = nullptr;
  // The transform and offset of references 1 and 2, and the axis.
  KxMirrorPlacement m_plane;
};

class KX_API KxTrimmedMirrorCurve : public KxTrimmedCurve<KxMirrorCurve, KxTrimmedMirrorCurve> {
  using Base = KxTrimmedCurve<KxMirrorCurve, KxTrimmedMirrorCurve>;
  KX_RUNTIME_TYPE(KxTrimmedMirrorCurve, Base, Kx::KxTrimmedMirrorCurveType)

 public:
  // Loading form.
  KxTrimmedMirrorCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmedMirrorCurve(KxModel* model, KxCurve* input);
  KxTrimmedMirrorCurve(const KxTrimmedMirrorCurve& other);

  // --- The family's operations: the input's (the mirror curve under the trim). ---

  KxCurve* InputCurve() override;
  Kx::Status SetInputCurve(KxCurve* curve) override;
  ReferenceTarget* GetTransformId() override;
  Kx::Status SetOffset(int t, double v) override;
  double GetOffset(int t) override;
  ReferenceTarget* GetOffsetId() override;
  Kx::Status SetAxis(KxMirrorAxis axis) override;
  KxMirrorAxis GetAxis() override;

  // --- Placement and gizmo: the input's; no transform set of its own. ---

  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet&) override { return Kx::Success; }
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  int HasGizmo() override;
  TqGePoint3d GetGizmoCenter(int t) override;
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
};
