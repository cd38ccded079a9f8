// The key-frame controllers: float, Point3 and Matrix3. Each holds one KeyTrack (KeyTrack.h) and
// decides, from the animate and set-key modes (AnimateMode.h), whether a stored value becomes a key.
//
// Storing: while Animating() or set-key mode is active, a store at t keys t (replacing a key there).
// Otherwise a keyless controller takes the value as its constant and a keyed one gets the key at t
// replaced or inserted. Every change of the keys is recorded on theHold while it is holding (undo puts
// the previous keys back, redo the new ones) and announced to the dependents with HostChangeMessage
// (ChangePart 0). Stores that change nothing record and announce nothing.
//
// Each kind registers its class with ClassRegistry at static initialisation, saves its keys in its own
// chunks and clones itself through RemapDir.
#pragma once

#include "host/Control.h"
#include "host/HostExport.h"
#include "host/KeyTrack.h"
#include "host/SetXFormPacket.h"

template <class V>
class KeyTrackRestore;
template <class V>
class KeyStoreRestore;

// What the three kinds share: key queries, the change path with undo and notification, save and load.
template <class V>
class KX_HOST_API KeyFrameControl : public Control {
 public:
  // TRUE when the controller has at least one key.
  BOOL IsAnimated() override;
  // TRUE when a key lies at t; flags are accepted and ignored.
  BOOL IsKeyAtTime(int t, unsigned flags) override;
  // The first key time strictly after t into t, else the first key's time; FALSE without keys.
  BOOL SeekNextKey(int& t, unsigned flags) override;

  // Chunk kKeyFrameControlChunk {the track's chunks}.
  IOResult Save(ISave* isave) override;
  // Reads the chunk back; damaged or missing data gives IOResultError with the keys unchanged.
  IOResult Load(ILoad* iload) override;

  const KeyTrack<V>& Track() const { return m_track; }
  // Replaces the keys and the constant (recorded and announced like a store).
  void SetTrack(const KeyTrack<V>& track) { ChangeTrack(track); }

 protected:
  KeyFrameControl() = default;
  // Makes next the track: when it differs, a record goes on theHold (while holding), then the track is
  // replaced and the dependents told.
  void ChangeTrack(const KeyTrack<V>& next);
  // Stores v at t by the rules of the class comment. The undo record keeps only the keys the store
  // changed, so a keyed edit costs the same on a track of any length.
  void StoreAt(int t, const V& v);
  // A new controller of the same kind with a copy of the track; a new object, so nothing is recorded.
  template <class C>
  ReferenceTarget* CloneAs();

  KeyTrack<V> m_track;

 private:
  friend class KeyTrackRestore<V>;
  friend class KeyStoreRestore<V>;
};

// Chunk id of a key-frame controller's data.
constexpr unsigned short kKeyFrameControlChunk = 0x0100;

extern template class KeyFrameControl<float>;
extern template class KeyFrameControl<Point3>;
extern template class KeyFrameControl<Matrix3>;

// The float and Point3 controllers: values that add and scale. Relative evaluation adds the value at t
// to *value; a relative store adds the given value to the value at t.
template <class V>
class KX_HOST_API AdditiveKeyFrameControl : public KeyFrameControl<V> {
 public:
  // value is a V*.
  void EvalValue(int t, void* value, Interval& valid, ValueMethod method = ValueMethodAbsolute) override;
  // value is a V*.
  void StoreValue(int t, void* value, int commit = 1, ValueMethod method = ValueMethodAbsolute) override;
  // Every key and the constant multiplied by f.
  void RescaleWorldUnits(float f) override;

 protected:
  AdditiveKeyFrameControl() = default;
};

extern template class AdditiveKeyFrameControl<float>;
extern template class AdditiveKeyFrameControl<Point3>;

// A float value, linear between keys.
class KX_HOST_API KeyFrameFloatControl : public AdditiveKeyFrameControl<float> {
 public:
  KeyFrameFloatControl() = default;
  ReferenceTarget* Clone(RemapDir& remap) override;
  HostClassId ClassID() override { return kKeyFrameFloatControlClassId; }
  uint32_t SuperClassID() override { return kFloatControlSuperClass; }
  WStr ClassName() override;
};

// A Point3 value, linear between keys.
class KX_HOST_API KeyFramePoint3Control : public AdditiveKeyFrameControl<Point3> {
 public:
  KeyFramePoint3Control() = default;
  // Every key and the constant: p -> p * oldParent * newParent^-1. Nothing when newParent is singular.
  void ReparentValue(int t, const Matrix3& oldParent, const Matrix3& newParent,
                     const Matrix3& placementUnderOldParent) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  HostClassId ClassID() override { return kKeyFramePoint3ControlClassId; }
  uint32_t SuperClassID() override { return kPoint3ControlSuperClass; }
  WStr ClassName() override;
};

// A Matrix3 value: translation and axis lengths linear between keys, rotation by quaternion slerp.
// Stored through SetXFormPacket: XFormAssignCommand makes axisMatrix the value at t; command 0 moves
// the value at t by the packet's point and turns its axes by the packet's quaternion (about the
// value's own origin); other commands are ignored. Relative evaluation: *value = value * *value.
class KX_HOST_API KeyFrameMatrix3Control : public KeyFrameControl<Matrix3> {
 public:
  KeyFrameMatrix3Control() = default;
  void EvalValue(int t, void* value, Interval& valid, ValueMethod method = ValueMethodAbsolute) override;
  // value is a SetXFormPacket*; method is ignored (the packet's command decides).
  void StoreValue(int t, void* value, int commit = 1, ValueMethod method = ValueMethodAbsolute) override;
  // Every key and the constant: v -> v * oldParent * newParent^-1. Nothing when newParent is singular.
  void ReparentValue(int t, const Matrix3& oldParent, const Matrix3& newParent,
                     const Matrix3& placementUnderOldParent) override;
  // Translations of every key and of the constant multiplied by f; the axes are kept.
  void RescaleWorldUnits(float f) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  HostClassId ClassID() override { return kKeyFrameMatrix3ControlClassId; }
  uint32_t SuperClassID() override { return kMatrix3ControlSuperClass; }
  WStr ClassName() override;
};
