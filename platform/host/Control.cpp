// Control's neutral defaults and the default-controller factories.
#include "host/Control.h"

#include "host/CachedCast.h"
#include "host/KeyFrameControllers.h"
#include "host/MasterPointControl.h"

// Gives Control bodies that do nothing, so a subclass overrides only what it supports; an
// EvalValue left as it is here changes neither the caller's value nor its interval. The free
// functions check a target's kind and create the default controllers.
void Control::EvalValue(int, void*, Interval&, ValueMethod) {}
void Control::StoreValue(int, void*, int, ValueMethod) {}
void Control::ReparentValue(int, const Matrix3&, const Matrix3&, const Matrix3&) {}
void Control::ResizeSubControllers(int, BOOL) {}
Control* Control::SubControllerAt(int) { return nullptr; }
void Control::PlaceSubController(int, Control*) {}

// The null test must come first, since SuperClassID is called through the cast's result.
Control* ControlOfKind(ReferenceTarget* target, uint32_t superClass) {
  auto* control = CachedCast<Control>(target);
  return control != nullptr && control->SuperClassID() == superClass ? control : nullptr;
}

Control* NewDefaultFloatController() { return new KeyFrameFloatControl(); }
Control* NewDefaultPoint3Controller() { return new KeyFramePoint3Control(); }
Control* NewDefaultMatrix3Controller() { return new KeyFrameMatrix3Control(); }
Control* NewDefaultMasterPointController() { return new MasterPointControl(); }
