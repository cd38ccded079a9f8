// KxReal: an animatable scalar parameter (an offset, a tension, a radius, an angle, a normalised
// position) kept as a model object of its own, so that a host float controller can drive it, undo can
// record it and the scene file can save it. The object that needs the parameter makes it, names it,
// and keeps it in one of its reference slots; the real flags itself auto-created.
//
// The stored value is never clamped; reads go through the real's KxBounds. Slot 0 holds the float
// controller, null while the parameter is not animated. The first edit in animate mode at a time other
// than 0 makes the controller, seeded with the old value at time 0 while the undo hold is suspended.
// The real shows in the host's animation tree only through its controller (its own level is hidden).
//
// Chunks: the named object's, then 1001 {double value; int32 worldUnits} (older files: 1000 {double
// value}) and the bounds' 2001, 2002, 2003. Undo snapshot: the named object's state, then value,
// worldUnits, kind, low, high, raw.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "params/KxBounds.h"

class Control;
class KxModel;

constexpr unsigned short kKxRealValueChunk = 1001;
constexpr unsigned short kKxRealOldValueChunk = 1000;

class KX_API KxReal : public KxNamedObject {
  KX_RUNTIME_TYPE(KxReal, KxNamedObject, Kx::KxRealType)

 public:
  // Loading form: value 0, no controller, no bounds, the given world-units flag; no registration.
  explicit KxReal(int worldUnits = 1);
  // Registers with model under name, flags itself auto-created, then sets value at time 0 (with undo
  // record and invalidation). worldUnits non-zero: the value is a length that follows unit rescaling.
  KxReal(KxModel* model, const wchar_t* name, double value, int worldUnits);
  // The same with the given clamp (stored as given, before the value).
  KxReal(KxModel* model, const wchar_t* name, double value, int worldUnits, KxBounds bounds);
  // Named-object copy, value, world-units flag and bounds; the controller pointer is taken over raw
  // (the model's copy operations re-point or clone it), none while the source model makes a shallow
  // copy. No registration.
  KxReal(const KxReal& other);
  KxReal& operator=(const KxReal& other);
  ~KxReal() override;

  // The value at t, clamped by the bounds; with a controller, the controller's value at t becomes the
  // stored value and its validity narrows valid. Re-arms the real's invalidation.
  double GetReal(int t, Interval& valid);
  // Stores v (unclamped) at t; see the class comment for the controller made by the first animated
  // edit. edit chooses geometry or display invalidation. A value that is not finite or beyond the float
  // range (animation keeps floats) is refused: Failure, nothing changed or recorded.
  Kx::Status SetReal(int t, double v, Kx::EditTypes edit = Kx::EditGeometry);
  // Remaps the value, and every key of the controller, linearly from [a0, a1] onto [b0, b1]; the
  // bounds keep their kind and get the limits b0, b1. An empty source range (a0 == a1) keeps the value
  // and the keys and only sets the limits.
  void Map(double a0, double a1, double b0, double b1);
  // The clamp; owners change it in place.
  KxBounds& GetBounds() { return m_bounds; }
  // 1 when the controller has a key at t; 0 without a controller. The host's two-argument query stays
  // visible beside it.
  int IsKeyAtTime(int t);
  using KxNamedObject::IsKeyAtTime;
  // The controller, or null.
  Control* GetController() const { return m_controller; }
  // The stored (unclamped) value and the world-units flag.
  double StoredValue() const { return m_value; }
  int WorldUnits() const { return m_worldUnits; }

  // --- KxObject protocol. ---

  KxRuntimeTypeable* Copy() const override;
  using KxNamedObject::ValidityInterval;
  // Infinite, narrowed by the controller's validity at t.
  Interval ValidityInterval(int t) override;
  // Without a controller nothing. Otherwise (with undo record) the value at t becomes the fixed value
  // and the controller is dropped. Always Success.
  Kx::Status RemoveAnimation(int t) override;
  // With a controller, the stored value becomes its value at t.
  void EvaluateControllers(int t) override;
  // Only for a real in world units: value and controller scaled by f, then invalidation.
  void RescaleWorldUnits(float f) override;
  // The facade (a KxUIReal), made on first request and cached, whatever kind is asked.
  KxUIObject* UIObject(int kind) override;

  // --- References and the animation tree. ---

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int i) override { return i == 0 ? TRUE : FALSE; }
  // The real's own name for slot 0, " " for any other.
  WStr ControllerSubAnimName(int i) override;
  BOOL HideOwnTreeLevel() override { return TRUE; }
  BOOL ShowInAnimGraph() override { return FALSE; }

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // Damaged or short chunks give IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  // The new controller of the first animated edit, seeded with the present value at time 0.
  void MakeSeededController();

  double m_value = 0.0;
  Control* m_controller = nullptr;
  int32_t m_worldUnits = 1;
  KxBounds m_bounds;
};

// The owners' side of a parameter slot, which a damaged file may leave empty.

// real's value at t, its validity not asked for; fallback without a real.
KX_API double KxRealValue(KxReal* real, int t, double fallback = 0.0);
// Sets real at t to v when v differs from its value there (the real records its own undo and tells its
// dependents): SetReal's status. Success, nothing changed, without a real or for an equal value.
KX_API Kx::Status KxSetRealIfChanged(KxReal* real, int t, double v);
