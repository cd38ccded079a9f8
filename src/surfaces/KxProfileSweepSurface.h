// KxProfileSweepSurface: what the extrude surface (KxExtrudeSurface, 409) and the lathe surface
// (KxLatheSurface, 410) share: one profile curve of the model swept along or about an axis object of
// their own, by an animatable parameter. The family has no type code of its own; each kind answers its
// own and supplies its kernel build, its chunks and its gizmo shape.
//
// References (after the surface's): the profile (own reference 0), the parameter (a KxReal the kind's
// constructor makes: the extrusion's "Amount" or the lathe's "Angle", own reference 1) and the axis (a
// KxRay named "Axis", own reference 2), both auto-created. The start parameter, a fraction in [0, 1] of
// the profile's parameter range, picks the seam of a closed profile; it is kept in the object, saved
// in the kind's chunk and in the undo snapshot (the surface's, then 8 raw bytes).
//
// The model's transform operation moves the axis (SetTransform) and the profile with it. The gizmo is
// the axis drawn as one line through its base point, in one shape per kind that all surfaces of the
// kind share.
#pragma once

#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "surfaces/KxSurface.h"

class KxCurve;
class KxRay;
class KxReal;
class ZqCurve;
struct SetXFormPacket;

class KX_API KxProfileSweepSurface : public KxSurface {
 public:
  // The profile curve (two names for one operation); null when there is none.
  KxCurve* GetCurve() const { return m_profile; }
  KxCurve* InputCurve() const { return m_profile; }
  // Undo record, profile := curve (null included), geometry invalidation, Success. Failure, nothing
  // changed, for a curve that is this surface or depends on it.
  Kx::Status SetInputCurve(KxCurve* curve);
  // p clamped to [0, 1], then undo record, start := p, geometry invalidation, Success. Failure,
  // nothing changed, for a value that is not finite.
  Kx::Status SetInputStartParameter(double p);
  double InputStartParameter() const { return m_start; }
  // The axis object's id; null when there is none.
  ReferenceTarget* GetTransformId();
  // A new set holding the profile's id (empty without a profile).
  KxObjectIdSet InputCurveSet() override;

  // --- Placement: the axis is moved; the profile moves with its own objects. ---

  int IsTransformable(const KxObjectIdSet& set) override;
  // Adds the profile and what the profile moves with. Success.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Undo record, the packet to the axis at t, geometry invalidation. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The axis's placement at t (identity without an axis); valid narrowed by its validity.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;

  // --- The axis gizmo. ---

  int HasGizmo() override { return 1; }
  // The axis's base point at t (the origin without an axis).
  TqGePoint3d GetGizmoCenter(int t) override;
  // One line along the axis at t through its base point, 0.4 size to each side, in the kind's shared
  // shape (owned by the library, overwritten by the next request of the same kind).
  PolyShape* GetGizmoPolyShape(int t, double size) override;

  // --- References and snapshot. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  KxProfileSweepSurface() = default;
  // Registers with model under type; profile becomes own reference 0. The kind's constructor then makes
  // the parameter and the axis (SetParameterReference, SetAxisReference), in that order.
  KxProfileSweepSurface(KxModel* model, Kx::Types type, KxCurve* profile);
  // The surface part, the three pointers as they are and the start parameter.
  KxProfileSweepSurface(const KxProfileSweepSurface& other);
  // The assignment of both kinds: the surface part (deep), then what the copy constructor copies.
  void AssignSweepFrom(const KxProfileSweepSurface& other);

  // The kind's shared gizmo shape (one function-static shape per kind).
  virtual PolyShape& GizmoShape() = 0;

  // The profile's kernel curve at t (valid narrowed), and the kernel parameter the start parameter
  // names on it; null without a profile curve at t.
  ZqCurve* ProfileAt(int t, Interval& valid, double& start);
  KxReal* Parameter() const { return m_parameter; }
  KxRay* Axis() const { return m_axis; }
  // The parameter's value at t (0 without one); valid narrowed by its validity.
  double ParameterAt(int t, Interval& valid);
  // The parameter's value at t set as the extrusion's amount and the lathe's angle are: nothing for a
  // value equal to the present one; else undo record, the parameter set at t, geometry invalidation.
  // Success; Failure, nothing recorded, for a value that is not finite (the parameter refuses it).
  Kx::Status SetParameter(int t, double v);
  // Start parameter as a chunk or an older file gives it: kept in [0, 1], 0 for a value that is not
  // finite.
  void SetLoadedStart(double p);
  // A new axis "Axis": the ray through the origin along +Z, placed by a new transform made from packet
  // (matrix is not read).
  static KxRay* NewAxis(KxModel* model, const SetXFormPacket& packet, const TqGeMatrix3d& matrix);
  void SetParameterReference(KxReal* parameter);
  void SetAxisReference(KxRay* axis);

 private:
  KxCurve* m_profile = nullptr;
  KxReal* m_parameter = nullptr;
  KxRay* m_axis = nullptr;
  double m_start = 0.0;
};
