// KxMirrorPlacement: the plane a mirror curve or a mirror surface reflects in, as the mirror's
// references hold it: its own transform, an axis in the transform's frame and an offset that moves the
// plane along its unit normal. The mirror keeps the transform and the offset in its reference slots and
// assigns them here; the placement answers what both mirror kinds ask of the plane, so the two read it,
// show it and save its axis alike. A missing transform reads as the identity, a missing offset as 0.
#pragma once

#include "core/KxExport.h"
#include "curves/KxMirrorAxis.h"
#include "geom/TqGeMatrix3d.h"
#include "host/HostTypes.h"
#include "host/Interval.h"

class ILoad;
class KxModel;
class KxReal;
class KxTransform;
class PolyShape;
class ReferenceTarget;
struct SetXFormPacket;

struct KX_API KxMirrorPlacement {
  KxTransform* transform = nullptr;
  KxReal* offset = nullptr;
  KxMirrorAxis axis = KxMirrorX;

  // A new mirror's transform made with model from packet, named "Transform" (string 16).
  static KxTransform* NewTransform(KxModel* model, const SetXFormPacket& packet);
  // A new mirror's offset made with model, value d in world units, named "Offset" (string 26).
  static KxReal* NewOffset(KxModel* model, double d);

  ReferenceTarget* TransformId() const;
  ReferenceTarget* OffsetId() const;
  // The transform at t (identity without one); its validity narrows valid.
  TqGeMatrix3d Transform(int t, Interval& valid) const;
  // The plane at t (KxMirrorPlane): its point, unit normal and, when asked, the gizmo's in-plane
  // direction; the transform's and the offset's validity narrow valid.
  void Plane(int t, Interval& valid, TqGePoint3d& point, TqGeVector3d& normal, TqGeVector3d* inPlane) const;
  // The reflection in the plane at t; validity as Plane's.
  TqGeMatrix3d Reflection(int t, Interval& valid) const;

  // The gizmo's centre: the plane's point at t.
  TqGePoint3d GizmoCenter(int t) const;
  // Empties shape and draws the plane's ten gizmo lines at t into it, at scale size / 10 in single
  // precision (as the mirrors have always been drawn); returns &shape.
  PolyShape* GizmoShape(int t, double size, PolyShape& shape) const;

  // The axis from chunk id (other ids skipped) or from an undo snapshot; one outside the six reads as
  // KxMirrorX. A missing or short chunk or snapshot gives IOResultError, the axis unchanged.
  IOResult LoadAxis(ILoad* iload, unsigned short id);
  IOResult LoadAxisState(ILoad* iload);
};
