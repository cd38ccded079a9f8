// KxLatheSurface (type 410): a profile curve of the model turned about its own axis by an animatable
// angle (a KxReal named "Angle", in degrees, clamped to [0, 360] when read). Position and direction of
// the axis both count. The kernel's revolution is exact (rational): U along the profile (its seam at
// the start parameter for a closed profile), V across the turn on [0, 1]; 360 degrees close exactly.
// The layout, start parameter, placement and gizmo are the family's (KxProfileSweepSurface.h).
//
// Chunks (after the surface's): 1500 {f64 start parameter}; older files hold 1000 (start 0).
#pragma once

#include "core/KxExport.h"
#include "surfaces/KxProfileSweepSurface.h"

constexpr unsigned short kKxLatheSurfaceChunk = 1500;
constexpr unsigned short kKxLatheSurfaceOlderChunk = 1000;

class KX_API KxLatheSurface : public KxProfileSweepSurface {
  KX_RUNTIME_TYPE(KxLatheSurface, KxProfileSweepSurface, Kx::KxLatheSurfaceType)

 public:
  // The angle's degrees-to-radians factor: 3.1415926535 / 180, a little below pi / 180, as files and
  // callers have always had it (the kernel takes anything within 1e-9 of a full turn as one).
  static constexpr double kRadiansPerDegree = 0.017453292519444445;

  // Loading form: no profile, angle or axis, start 0; no registration.
  KxLatheSurface();
  // Registers with model under 410; profile becomes the profile, a new "Angle" of value degrees the
  // angle and a new "Axis" along +Z through the origin placed by packet the axis (matrix is not read);
  // start 0.
  KxLatheSurface(KxModel* model, KxCurve* profile, float degrees, const SetXFormPacket& packet,
                 const TqGeMatrix3d& matrix);
  KxLatheSurface(const KxLatheSurface& other);
  KxLatheSurface& operator=(const KxLatheSurface& other);

  KxRuntimeTypeable* Copy() const override;

  // The angle at t in degrees, clamped to [0, 360] (0 without an angle object).
  double GetAngle(int t);
  ReferenceTarget* GetAngleId();
  // Nothing for a value equal to the angle at t; else undo record, the angle set at t (stored as
  // given; reads clamp it), geometry invalidation. Success; Failure, nothing recorded, for a value
  // that is not finite.
  Kx::Status SetAngle(int t, double degrees);

  // The kernel's revolution of the profile's kernel curve at t about the axis at t, from 0 to the angle
  // at t; the validity is the profile's, the angle's and the axis's. Null, without kernel work, without
  // a profile curve at t; null where the kernel cannot turn it (angle 0, a zero axis).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;

  // 0: the lathe surface's facade (cached); other codes as the surface's.
  KxUIObject* UIObject(int which) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The surface's chunks, then 1500 (a short one fails) or 1000 (start 0); other ids are skipped. No
  // chunk at all fails.
  IOResult Load(ILoad* iload) override;

 protected:
  PolyShape& GizmoShape() override;
};
