// The key-frame core shared by the float, Point3 and Matrix3 controllers: a time-sorted key list and
// a constant, evaluation with exact validity intervals, key queries, and the track's own chunks.
// It knows nothing of references, undo or the global modes; the controllers in KeyFrameControllers.h
// decide when a value becomes a key.
//
// Values: a keyless track answers its constant everywhere; a keyed track answers the first key's value
// before the first key, the last key's after the last, each key's value exactly at its time, and in
// between the interpolation of KeyValueOps<V> (linear for float and Point3; Matrix3 interpolates
// translation and scale linearly and rotation by quaternion slerp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/HostExport.h"
#include "host/HostTypes.h"
#include "host/Interval.h"
#include "host/Matrix3.h"
#include "host/Point3.h"

class ISave;
class ILoad;

// What the track needs of a value type: interpolation, sameness (exact), and a fixed-size byte form.
template <class V>
struct KeyValueOps;

template <>
struct KX_HOST_API KeyValueOps<float> {
  static constexpr size_t kBytes = 4;
  static float Interpolate(float a, float b, double s);
  static bool Same(float a, float b) { return a == b; }
  static void Write(float v, unsigned char* out);
  static float Read(const unsigned char* in);
  static bool Finite(float v);
};

template <>
struct KX_HOST_API KeyValueOps<Point3> {
  static constexpr size_t kBytes = 12;
  static Point3 Interpolate(const Point3& a, const Point3& b, double s);
  static bool Same(const Point3& a, const Point3& b) { return a == b; }
  static void Write(const Point3& v, unsigned char* out);
  static Point3 Read(const unsigned char* in);
  static bool Finite(const Point3& v);
};

template <>
struct KX_HOST_API KeyValueOps<Matrix3> {
  static constexpr size_t kBytes = Matrix3::kRawBytes;
  // Translation and axis lengths linear, rotation slerped along the shorter arc. A mirroring matrix
  // interpolates with negated axis lengths, so uniform mirrors come back exactly.
  static Matrix3 Interpolate(const Matrix3& a, const Matrix3& b, double s);
  static bool Same(const Matrix3& a, const Matrix3& b) { return a == b; }
  static void Write(const Matrix3& v, unsigned char* out) { v.ToBytes(out); }
  static Matrix3 Read(const unsigned char* in);
  static bool Finite(const Matrix3& v);
};

// The rotation of a unit quaternion as a Matrix3 (row vectors, no translation). A rotation by angle a
// about +z maps the x axis towards +y, as RotateZMatrix(a) does.
KX_HOST_API Matrix3 QuatToMatrix(const Quat& q);

template <class V>
struct KX_HOST_API Key {
  int time;
  V value;
};

// What one KeyTrack::Store changed, enough to take it back and to make it again: the constant, and at
// most two keys (the key at the stored time and the seed key a first key adds at 0). Its size does not
// depend on the number of keys, so an undo record of one edit costs the same on any track.
template <class V>
struct KX_HOST_API KeyTrackChange {
  struct KeyEdit {
    int time = 0;
    bool existed = false;  // a key lay at time before the change
    V before{};            // its value then (when existed)
    V after{};             // the key's value after the change; the key exists after every change
  };
  bool constantChanged = false;
  V constantBefore{};
  V constantAfter{};
  KeyEdit keys[2];
  int keyCount = 0;  // keys[0, keyCount) in the order they were made

  bool Empty() const { return !constantChanged && keyCount == 0; }
};

template <class V>
class KX_HOST_API KeyTrack {
 public:
  explicit KeyTrack(const V& constant = V()) : m_constant(constant) {}

  // The value at t; valid is intersected with the validity at t (never widened).
  V Value(int t, Interval& valid) const;
  V Value(int t) const;
  // The largest interval around t over which the value does not change.
  Interval Validity(int t) const;

  // keying: a key at t (replaced when present); the first key of a keyless track at a time other than
  // 0 also keeps the constant as a key at 0, so the value before the edit is not lost. Not keying: a
  // keyless track takes v as its constant, a keyed one gets the key at t replaced or inserted.
  // Answers what changed (empty when the value was there already).
  KeyTrackChange<V> Store(int t, const V& v, bool keying);
  // Takes back a change Store answered, on the track as Store left it; Reapply makes it again on the
  // track as Revert left it. Neither touches any other key.
  void Revert(const KeyTrackChange<V>& change);
  void Reapply(const KeyTrackChange<V>& change);

  bool HasKeyAt(int t) const;
  // First key time strictly after t into t, else the first key's time (wrap); false without keys.
  bool NextKeyTime(int& t) const;

  int KeyCount() const { return static_cast<int>(m_keys.size()); }
  const Key<V>& KeyAt(int i) const { return m_keys[static_cast<size_t>(i)]; }
  const V& Constant() const { return m_constant; }
  const std::vector<Key<V>>& Keys() const { return m_keys; }

  // Applies f to every key value and to the constant.
  template <class F>
  void ForEachValue(F f) {
    for (Key<V>& k : m_keys) k.value = f(k.value);
    m_constant = f(m_constant);
  }

  bool operator==(const KeyTrack& o) const;
  bool operator!=(const KeyTrack& o) const { return !(*this == o); }

  // Writes the constant chunk and the key chunk at the current level.
  IOResult Save(ISave* save) const;
  // Reads the chunks of the current level until none is left. Both chunks must be present, key times
  // strictly increasing and the key count must fit the chunk; otherwise IOResultError and the track is
  // unchanged.
  IOResult Load(ILoad* load);

 private:
  // Index of the first key of the run of equal values that ends at key i, and of the last key of the
  // run that starts there.
  int RunFirst(int i) const;
  int RunLast(int i) const;
  // The first key whose time is >= t.
  size_t LowerBound(int t) const;
  // The key at t takes v (inserted when there is none); the key at t goes (nothing when none).
  void PutKey(int t, const V& v);
  void EraseKey(int t);

  std::vector<Key<V>> m_keys;
  V m_constant;
};

// Chunk ids of the track's layout.
constexpr unsigned short kKeyTrackConstantChunk = 0x0110;
constexpr unsigned short kKeyTrackKeysChunk = 0x0120;

extern template class KeyTrack<float>;
extern template class KeyTrack<Point3>;
extern template class KeyTrack<Matrix3>;
