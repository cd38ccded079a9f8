// The host's controller interface: Control, the reference target that gives an animated value at a
// time and takes new values, plus the factories of the default controllers. The key-frame
// controllers are in KeyFrameControllers.h, the master point controller in MasterPointControl.h.
//
// Value pointers are typed by the controller's kind: float*, Point3* or Matrix3* for EvalValue;
// float*, Point3* or SetXFormPacket* for StoreValue. Deep copies of a controller come from
// CloneRefHierarchy (Reference.h).
#pragma once

#include <cstdint>

#include "host/HostExport.h"
#include "host/HostTypes.h"
#include "host/Interval.h"
#include "host/Matrix3.h"
#include "host/Reference.h"

// How a value passed in relates to the controller's own value. Absolute: the value itself. Relative:
// an offset the controller's value is combined with.
enum ValueMethod { ValueMethodAbsolute, ValueMethodRelative };

// Super-class ids of the controller kinds and class ids of the default controllers (our own values).
constexpr uint32_t kFloatControlSuperClass = 0x4B580F01u;
constexpr uint32_t kPoint3ControlSuperClass = 0x4B580F02u;
constexpr uint32_t kMatrix3ControlSuperClass = 0x4B580F03u;
constexpr uint32_t kMasterPointControlSuperClass = 0x4B580F04u;
constexpr HostClassId kKeyFrameFloatControlClassId(0x4B58F1C0u, 1u);
constexpr HostClassId kKeyFramePoint3ControlClassId(0x4B58F1C0u, 2u);
constexpr HostClassId kKeyFrameMatrix3ControlClassId(0x4B58F1C0u, 3u);
constexpr HostClassId kMasterPointControlClassId(0x4B58F1C0u, 4u);

// A controller. Every member has a neutral default (nothing happens, nothing is written); the
// sub-controller members are the master point controller's and do nothing elsewhere.
class KX_HOST_API Control : public ReferenceTarget {
 public:
  // Writes the value at t into *value; valid is intersected with the value's validity at t, never
  // widened. Relative: the value is combined with what *value holds.
  virtual void EvalValue(int t, void* value, Interval& valid, ValueMethod method = ValueMethodAbsolute);
  // Gives the controller *value at t. Whether that sets a key follows the animate and set-key modes.
  // commit is accepted for the host's signature; every store commits.
  virtual void StoreValue(int t, void* value, int commit = 1, ValueMethod method = ValueMethodAbsolute);
  // Re-expresses the value, given under oldParent, for newParent: v -> v * oldParent * newParent^-1 for
  // every key. placementUnderOldParent is accepted for the host's signature and not needed.
  virtual void ReparentValue(int t, const Matrix3& oldParent, const Matrix3& newParent,
                             const Matrix3& placementUnderOldParent);

  // Master point controller: makes the sub-controller list count long, keeping the entries below count
  // (keep is accepted and not needed) and releasing those beyond.
  virtual void ResizeSubControllers(int count, BOOL keep);
  // Sub-controller i, or null.
  virtual Control* SubControllerAt(int i);
  // Makes controller (may be null) sub-controller i.
  virtual void PlaceSubController(int i, Control* controller);
};

// target when it is a controller of the kind superClass names (one of the super-class ids above), else
// null. A slot typed for one value kind must never hold a controller that writes another: EvalValue
// writes the controller's own value type through the slot owner's pointer.
KX_HOST_API Control* ControlOfKind(ReferenceTarget* target, uint32_t superClass);

// New default controllers, owned by whoever references them; null when the heap is exhausted.
// Float, Point3 and Matrix3 are key-frame controllers; the master point gathers Point3 controllers.
KX_HOST_API Control* NewDefaultFloatController();
KX_HOST_API Control* NewDefaultPoint3Controller();
KX_HOST_API Control* NewDefaultMatrix3Controller();
KX_HOST_API Control* NewDefaultMasterPointController();
