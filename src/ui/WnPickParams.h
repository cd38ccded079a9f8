// WnPickParams: the pick record a client fills when its user re-picks a parent of an object through a
// facade (KxUIObject::SetDependent). The library only reads it. The picked object's id is pointer-sized
// so that it holds a 64-bit object id; the byte layout is fixed only where ids are 4 bytes wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/KxExport.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqCurveEndId.h"
#include "kernel/ZqSurfaceEdgeId.h"

class ReferenceTarget;

struct KX_API WnPickParams {
  // Id of the picked object (its reference-target handle). Looked up in the facade's model before use;
  // an id the model does not hold is ignored.
  ReferenceTarget* object = nullptr;
  // The client's own bytes; never read here.
  uint8_t client[20] = {};
  // Kernel curve parameter at the pick, when a curve was picked.
  double curveParameter = 0.0;
  // The picked end of a curve.
  ZqCurveEndId curveEnd;
  // Surface parameter (u, v) at the pick, when a surface was picked.
  TqGePoint2d surfaceParameter;
  // The picked edge of a surface.
  ZqSurfaceEdgeId surfaceEdge;
};

static_assert(sizeof(ZqCurveEndId) == 8 && sizeof(ZqSurfaceEdgeId) == 8, "pick record ids are 8 bytes");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(WnPickParams, client) == 4, "client bytes follow the 4-byte id");
static_assert(offsetof(WnPickParams, curveParameter) == 24, "curve parameter at 24");
static_assert(offsetof(WnPickParams, curveEnd) == 32, "curve end at 32");
static_assert(offsetof(WnPickParams, surfaceParameter) == 40, "surface parameter at 40");
static_assert(offsetof(WnPickParams, surfaceEdge) == 56, "surface edge at 56");
#endif
