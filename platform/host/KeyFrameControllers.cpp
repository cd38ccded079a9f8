// The key-frame controllers: the shared change path (undo record, notification), their value
// conversions and packets, save and load, cloning, and their class registrations.
#include "host/KeyFrameControllers.h"

#include <utility>

#include "host/AnimateMode.h"
#include "host/ChunkLevel.h"
#include "host/ClassRegistry.h"
#include "host/ControlRestore.h"
#include "host/Hold.h"
#include "host/Streams.h"

// The undo record of a change of all of a controller's keys (rescaling, re-parenting, a new track). It
// keeps the other state and swaps it with the controller's on undo and on redo, so undo and redo
// alternate through the same swap.
template <class V>
class KeyTrackRestore : public ControlRestore {
 public:
  // previous must be the track as it stood before the change. The new state needs no copy, because
  // the controller itself holds it until the first undo swaps the two.
  KeyTrackRestore(KeyFrameControl<V>* control, const KeyTrack<V>& previous)
      : ControlRestore(control), m_other(previous) {}

  void RollBack(int) override { Swap(); }
  void RollForward() override { Swap(); }
  WStr Describe() override { return WStr(L"Controller keys"); }

 private:
  void Swap() {
    auto* control = static_cast<KeyFrameControl<V>*>(Controlled());
    if (!control) return;
    // The field is swapped directly, not through ChangeTrack, so an undo or redo does not put a
    // record of its own on theHold.
    std::swap(control->m_track, m_other);
    control->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
  }

  KeyTrack<V> m_other;
};

// The undo record of one stored value: only what the store changed (a key or two, or the constant), so
// it costs the same however many keys the controller holds.
template <class V>
class KeyStoreRestore : public ControlRestore {
 public:
  KeyStoreRestore(KeyFrameControl<V>* control, const KeyTrackChange<V>& change)
      : ControlRestore(control), m_change(change) {}

  void RollBack(int) override {
    if (auto* control = Target()) {
      // Revert expects the track as Store left it, so later edits of the same controller have to
      // be undone before this one.
      control->m_track.Revert(m_change);
      control->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
    }
  }
  void RollForward() override {
    if (auto* control = Target()) {
      control->m_track.Reapply(m_change);
      control->NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
    }
  }
  WStr Describe() override { return WStr(L"Controller keys"); }

 private:
  // The downcast holds because the constructor accepts nothing but a KeyFrameControl<V>*. The
  // answer can be null, and both callers test it before touching the track.
  KeyFrameControl<V>* Target() const { return static_cast<KeyFrameControl<V>*>(Controlled()); }

  KeyTrackChange<V> m_change;
};

namespace {

ReferenceTarget* MakeFloat() { return new KeyFrameFloatControl(); }
ReferenceTarget* MakePoint3() { return new KeyFramePoint3Control(); }
ReferenceTarget* MakeMatrix3() { return new KeyFrameMatrix3Control(); }

// The lambda runs while static objects are initialised, and the constant exists only to make it
// run. Each class id is paired with the super class its controller reports and with the matching
// factory.
const bool kRegistered = [] {
  ClassRegistry::Register(kKeyFrameFloatControlClassId, kFloatControlSuperClass, &MakeFloat);
  ClassRegistry::Register(kKeyFramePoint3ControlClassId, kPoint3ControlSuperClass, &MakePoint3);
  ClassRegistry::Register(kKeyFrameMatrix3ControlClassId, kMatrix3ControlSuperClass, &MakeMatrix3);
  return true;
}();

// v * oldParent * newParent^-1 as one matrix; false when newParent is singular.
bool ReparentMatrix(const Matrix3& oldParent, const Matrix3& newParent, Matrix3& out) {
  Matrix3 newInverse;
  if (!newParent.GetInverse(newInverse)) return false;
  // With row vectors the left factor applies first: into the space above the old parent, then down
  // into the new parent. For pure moves of 10 (old) and 4 (new) along x, the result moves by 6, so
  // a point at 1 becomes 7 and still lands at 11.
  out = oldParent * newInverse;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// KeyFrameControl

template <class V>
BOOL KeyFrameControl<V>::IsAnimated() {
  return m_track.KeyCount() > 0 ? TRUE : FALSE;
}

template <class V>
BOOL KeyFrameControl<V>::IsKeyAtTime(int t, unsigned) {
  return m_track.HasKeyAt(t) ? TRUE : FALSE;
}

template <class V>
BOOL KeyFrameControl<V>::SeekNextKey(int& t, unsigned) {
  return m_track.NextKeyTime(t) ? TRUE : FALSE;
}

template <class V>
IOResult KeyFrameControl<V>::Save(ISave* isave) {
  // The chunk is finished even when the track fails to write, so the nesting stays balanced and
  // the failure travels in the return value alone.
  isave->StartChunk(kKeyFrameControlChunk);
  const IOResult result = m_track.Save(isave);
  isave->FinishChunk();
  return result;
}

template <class V>
IOResult KeyFrameControl<V>::Load(ILoad* iload) {
  // Kept aside until the whole level has read well, so a later damaged chunk leaves the keys alone.
  KeyTrack<V> track;
  // Stays false when the chunk never turns up, which is how a level that reads well but holds no
  // key data still ends in an error.
  bool loaded = false;
  const IOResult result = ForEachChunk(iload, [&](unsigned short id) {
    // Chunks with other ids count as success, so extra data at this level does not make the load
    // fail.
    if (id != kKeyFrameControlChunk) return true;
    loaded = track.Load(iload) == IOResultOk;
    return loaded;
  });
  if (result != IOResultOk || !loaded) return IOResultError;
  // Loading goes around ChangeTrack: it puts nothing on theHold and tells no dependents.
  m_track = std::move(track);
  return IOResultOk;
}

template <class V>
void KeyFrameControl<V>::ChangeTrack(const KeyTrack<V>& next) {
  // Compares every key, so a rescale by 1 or a re-parenting to an identical parent ends here
  // without a record or a message.
  if (next == m_track) return;
  theHold.NoteChange();
  // The record copies m_track, so it must be made before the assignment below; made afterwards, it
  // would hold the new keys and undo would change nothing.
  if (theHold.Holding()) {
    if (auto* record = new KeyTrackRestore<V>(this, m_track)) theHold.Put(record);
  }
  m_track = next;
  NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
}

template <class V>
void KeyFrameControl<V>::StoreAt(int t, const V& v) {
  // Unlike ChangeTrack, the track is changed first and the record is built from what Store
  // answers, since only Store knows whether it replaced a key, inserted one or also seeded one at
  // 0.
  const KeyTrackChange<V> change = m_track.Store(t, v, ControllersKeying() != FALSE);
  if (change.Empty()) return;
  theHold.NoteChange();
  if (theHold.Holding()) {
    if (auto* record = new KeyStoreRestore<V>(this, change)) theHold.Put(record);
  }
  NotifyDependents(InfiniteTimeInterval, 0, HostChangeMessage);
}

// C has to be a controller derived from KeyFrameControl<V>. Only the track is copied, so a field
// added to a derived class would need copying as well.
template <class V>
template <class C>
ReferenceTarget* KeyFrameControl<V>::CloneAs() {
  C* copy = new C();
  if (copy) copy->m_track = m_track;
  return copy;
}

// The header declares these extern, so other units link to the code generated here. They must
// follow the member definitions, and a new value type needs a line in both places. CloneAs is a
// member template and is not covered; the Clone bodies below instantiate it.
template class KeyFrameControl<float>;
template class KeyFrameControl<Point3>;
template class KeyFrameControl<Matrix3>;

// ---------------------------------------------------------------------------------------------------
// AdditiveKeyFrameControl

template <class V>
void AdditiveKeyFrameControl<V>::EvalValue(int t, void* value, Interval& valid, ValueMethod method) {
  if (!value) return;
  V* out = static_cast<V*>(value);
  // valid is narrowed, not set, so a caller can pass one interval through several controllers. The
  // this-> is needed because the base class depends on V.
  const V v = this->m_track.Value(t, valid);
  *out = method == ValueMethodRelative ? *out + v : v;
}

template <class V>
void AdditiveKeyFrameControl<V>::StoreValue(int t, void* value, int, ValueMethod method) {
  if (!value) return;
  V v = *static_cast<const V*>(value);
  // The base is the evaluated value, even where no key lies. With keys 0 at time 0 and 10 at time
  // 10, a relative store of 2 at time 5 stores 7.
  if (method == ValueMethodRelative) v += this->m_track.Value(t);
  this->StoreAt(t, v);
}

template <class V>
void AdditiveKeyFrameControl<V>::RescaleWorldUnits(float f) {
  // The edit is made on a copy, so ChangeTrack can compare it with the old track and record that
  // one.
  KeyTrack<V> next = this->m_track;
  next.ForEachValue([f](const V& v) { return v * f; });
  this->ChangeTrack(next);
}

template class AdditiveKeyFrameControl<float>;
template class AdditiveKeyFrameControl<Point3>;

// ---------------------------------------------------------------------------------------------------
// KeyFrameFloatControl

ReferenceTarget* KeyFrameFloatControl::Clone(RemapDir&) { return CloneAs<KeyFrameFloatControl>(); }

WStr KeyFrameFloatControl::ClassName() { return WStr(L"Key-Frame Float"); }

// ---------------------------------------------------------------------------------------------------
// KeyFramePoint3Control

void KeyFramePoint3Control::ReparentValue(int, const Matrix3& oldParent, const Matrix3& newParent,
                                          const Matrix3&) {
  Matrix3 m;
  if (!ReparentMatrix(oldParent, newParent, m)) return;
  KeyTrack<Point3> next = m_track;
  // PointTransform applies the translation too, so the keys are treated as positions, not
  // directions. One matrix converts the whole track, whatever time was passed.
  next.ForEachValue([&m](const Point3& p) { return m.PointTransform(p); });
  ChangeTrack(next);
}

// The remap is unused because a track holds plain values and no references that would need
// redirecting.
ReferenceTarget* KeyFramePoint3Control::Clone(RemapDir&) { return CloneAs<KeyFramePoint3Control>(); }

WStr KeyFramePoint3Control::ClassName() { return WStr(L"Key-Frame Point3"); }

// ---------------------------------------------------------------------------------------------------
// KeyFrameMatrix3Control

void KeyFrameMatrix3Control::EvalValue(int t, void* value, Interval& valid, ValueMethod method) {
  if (!value) return;
  Matrix3* out = static_cast<Matrix3*>(value);
  // The relative form below puts v on the left, so with row vectors the controller's value acts
  // first and the caller's matrix after it.
  const Matrix3 v = m_track.Value(t, valid);
  *out = method == ValueMethodRelative ? v * *out : v;
}

void KeyFrameMatrix3Control::StoreValue(int t, void* value, int, ValueMethod) {
  if (!value) return;
  // The store takes a packet although EvalValue fills a plain Matrix3, so the pointer from one
  // call must not be handed to the other.
  const SetXFormPacket& packet = *static_cast<const SetXFormPacket*>(value);
  if (packet.command == XFormAssignCommand) {
    StoreAt(t, packet.axisMatrix);
  } else if (packet.command == 0) {
    Matrix3 v = m_track.Value(t);
    const Matrix3 turn = QuatToMatrix(packet.quat);
    // Only the three axis rows are turned. A quarter turn about +z takes the axis (1,0,0) to
    // (0,1,0) while a translation of (5,0,0) stays; turning row 3 as well would swing the object
    // to (0,5,0).
    for (int i = 0; i < 3; ++i) v.SetRow(i, turn.VectorTransform(v.GetRow(i)));
    v.Translate(packet.point);
    StoreAt(t, v);
  }
}

void KeyFrameMatrix3Control::ReparentValue(int, const Matrix3& oldParent, const Matrix3& newParent,
                                           const Matrix3&) {
  Matrix3 m;
  if (!ReparentMatrix(oldParent, newParent, m)) return;
  KeyTrack<Matrix3> next = m_track;
  next.ForEachValue([&m](const Matrix3& v) {
    Matrix3 r = v * m;
    // Each key keeps its own flags, whatever the product carries, because interpolation compares
    // the flags of neighbouring keys.
    r.SetFlags(v.GetFlags());
    return r;
  });
  ChangeTrack(next);
}

void KeyFrameMatrix3Control::RescaleWorldUnits(float f) {
  KeyTrack<Matrix3> next = m_track;
  next.ForEachValue([f](const Matrix3& v) {
    Matrix3 r = v;
    // With f = 2 a translation of (10,0,0) becomes (20,0,0). Scaling the axes too would also
    // enlarge whatever is placed under this matrix.
    r.SetTrans(v.GetTrans() * f);
    return r;
  });
  ChangeTrack(next);
}

ReferenceTarget* KeyFrameMatrix3Control::Clone(RemapDir&) { return CloneAs<KeyFrameMatrix3Control>(); }

WStr KeyFrameMatrix3Control::ClassName() { return WStr(L"Key-Frame Matrix3"); }
