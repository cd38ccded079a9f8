// KxTransform: the matrix conversions, construction, setting packets with the controller made on
// demand, the cached read, re-parenting, unit rescaling, animation removal, chunks and undo snapshot.
#include "params/KxTransform.h"

#include <limits>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Streams.h"
#include "ui/KxUITransform.h"

namespace {

constexpr int kTransformStringId = 16;

ReferenceTarget* MakeLoadingTransform() { return new KxTransform(); }

// The constructor does the work, so defining the constant object below is enough to register the
// class during static initialisation. The registry gets MakeLoadingTransform, which builds the
// empty loading form for Load to fill.
struct TransformClassRegistration {
  TransformClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxTransformType), kKxSuperClassId, &MakeLoadingTransform);
  }
};
const TransformClassRegistration g_transformClassRegistration;

// The host matrix in its raw layout, through any stream (the undo stream does not report counts).
IOResult WriteMatrix3(ISave* isave, const Matrix3& m) {
  unsigned char bytes[Matrix3::kRawBytes];
  m.ToBytes(bytes);
  return isave->WriteBytes(bytes, Matrix3::kRawBytes, nullptr);
}

// A short read and bytes that FromBytes refuses both end as IOResultError, so callers use m only
// after IOResultOk.
IOResult ReadMatrix3(ILoad* iload, Matrix3& m) {
  unsigned char bytes[Matrix3::kRawBytes];
  if (iload->ReadBytes(bytes, Matrix3::kRawBytes, nullptr) != IOResultOk) return IOResultError;
  return m.FromBytes(bytes, Matrix3::kRawBytes) ? IOResultOk : IOResultError;
}

IOResult WritePacket(ISave* isave, const SetXFormPacket& packet) {
  unsigned char bytes[SetXFormPacket::kRawBytes];
  PacketToBytes(packet, bytes);
  return isave->WriteBytes(bytes, SetXFormPacket::kRawBytes, nullptr);
}

IOResult ReadPacket(ILoad* iload, SetXFormPacket& packet) {
  unsigned char bytes[SetXFormPacket::kRawBytes];
  if (iload->ReadBytes(bytes, SetXFormPacket::kRawBytes, nullptr) != IOResultOk) return IOResultError;
  return PacketFromBytes(bytes, SetXFormPacket::kRawBytes, packet) ? IOResultOk : IOResultError;
}

// A placement every matrix controller can keep (it holds floats).
bool UsableMatrix(const TqGeMatrix3d& m) {
  // All sixteen entries are tested, the last row included, so a matrix can be refused for a row
  // that OvrexMat never reads.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!KxUsableRealValue(m(r, c))) return false;
  return true;
}

}  // namespace

// Only the top three rows are written; the last one stays as the default identity left it. A host
// translation row (10, 20, 30) becomes column 3: g(0,3) = 10, g(1,3) = 20, g(2,3) = 30.
TqGeMatrix3d KxTransform::GeMat(const Matrix3& m) {
  TqGeMatrix3d g;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) g(r, c) = m.GetRow(c)[r];
  }
  return g;
}

// The transpose of GeMat, narrowed from double to float. Going through the host matrix and back
// therefore keeps only float precision: 0.1 returns as the float nearest to it.
Matrix3 KxTransform::OvrexMat(const TqGeMatrix3d& m) {
  Matrix3 h;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) h[c][r] = static_cast<float>(m(r, c));
  }
  h.SetFlags(0);
  return h;
}

KxTransform::KxTransform() = default;

// The controller goes into slot 0 before the packet is stored, so SetTransform finds one there and
// has nothing to seed.
KxTransform::KxTransform(KxModel* model, const wchar_t* name, const SetXFormPacket& packet)
    : KxNamedObject(model, Kx::KxTransformType, name) {
  SetName(name);
  SetAutoCreated(1);
  Control* controller = NewDefaultMatrix3Controller();
  if (controller != nullptr) ReplaceReferenceAndNotify(0, controller);
  SetTransform(0, packet);
  // Rebuild is what copies the controller's value into m_matrix; until it runs the member still
  // holds the identity it was constructed with.
  EvaluateControllers(0);
}

KxTransform::KxTransform(KxModel* model, const wchar_t* name, const SetXFormPacket& packet,
                         const TqGeMatrix3d& matrix)
    : KxNamedObject(model, Kx::KxTransformType) {
  SetName(name);
  SetAutoCreated(1);
  Control* controller = NewDefaultMatrix3Controller();
  if (controller != nullptr) ReplaceReferenceAndNotify(0, controller);
  // If no controller could be made, this overload at time 0 stores matrix and packet directly, so
  // the placement is kept even then.
  SetTransform(0, packet, matrix);
  EvaluateControllers(0);
}

// m_cachedMatrix is left out of the initialisers and starts null, which makes the first
// GetTransform of the copy rebuild.
KxTransform::KxTransform(const KxTransform& other)
    : KxNamedObject(other), m_matrix(other.m_matrix), m_packet(other.m_packet) {
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_controller = shallow ? nullptr : other.m_controller;
  // The copy has no controller to read later, so its own matrix must be brought to the value at
  // time 0 now.
  if (shallow) m_matrix = other.PlacementAtZero();
}

KxTransform& KxTransform::operator=(const KxTransform& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_matrix = other.m_matrix;
  m_packet = other.m_packet;
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_controller = shallow ? nullptr : other.m_controller;
  if (shallow) m_matrix = other.PlacementAtZero();
  // The old cache describes the placement just overwritten. GetTransform rebuilds on a null cache
  // even when the validity interval still contains its time.
  m_cachedMatrix.reset();
  return *this;
}

TqGeMatrix3d KxTransform::PlacementAtZero() const {
  // The stored matrix is only as new as the last read of the controller.
  if (m_controller == nullptr) return m_matrix;
  Matrix3 value;  // identity: the controller's value is read relative to it
  Interval valid = InfiniteTimeInterval;
  m_controller->EvalValue(0, &value, valid, ValueMethodRelative);
  return GeMat(value);
}

KxTransform::~KxTransform() = default;

bool KxTransform::MakeSeededController(bool suspendSeed) {
  // With suspendSeed the seed records nothing; putting the controller into its slot is always
  // recorded, so undo takes the controller away again and the restored matrix is what reads.
  if (suspendSeed) theHold.Suspend();
  Control* controller = NewDefaultMatrix3Controller();
  if (controller != nullptr) {
    // The seed is stored before the controller enters the slot, so dependents notified by the
    // replacement find it already holding the present placement.
    SetXFormPacket seed = MakeAssignPacket(OvrexMat(m_matrix));
    controller->StoreValue(0, &seed, 1, ValueMethodAbsolute);
  }
  // Resume has to match Suspend on both outcomes, which is why it comes before the early return
  // for a missing controller.
  if (suspendSeed) theHold.Resume();
  if (controller == nullptr) return false;
  ReplaceReferenceAndNotify(0, controller);
  return true;
}

// Callers sample IsAnimated() before they store and pass it in. The first key after time 0 turns
// FALSE into TRUE and sends one message; a second such key changes nothing and sends none. Both
// sides are compared with FALSE because a BOOL may hold any non-zero value.
void KxTransform::AnnounceAnimatedChange(BOOL wasAnimated) {
  if ((IsAnimated() != FALSE) == (wasAnimated != FALSE)) return;
  NotifyDependents(InfiniteTimeInterval, HostAllParts, HostSubAnimLayoutMessage, HostAnyClass, TRUE);
}

Kx::Status KxTransform::SetTransform(int t, const SetXFormPacket& packet) {
  // The check precedes the undo record and every change, so a refused packet leaves the transform
  // and the undo list as they were.
  if (!packet.IsFinite()) return Kx::Failure;
  const BOOL wasAnimated = IsAnimated();
  HoldForUndo(0, 0);
  if (m_controller == nullptr) MakeSeededController(true);
  m_packet = packet;
  if (m_controller != nullptr) {
    // The controller works on a local copy, so m_packet keeps the packet as given. m_matrix is not
    // touched here; it follows at the next Rebuild.
    SetXFormPacket given = packet;
    m_controller->StoreValue(t, &given, 1, ValueMethodAbsolute);
  }
  InvalidateForEdit(Kx::EditGeometry);
  AnnounceAnimatedChange(wasAnimated);
  return Kx::Success;
}

Kx::Status KxTransform::SetTransform(int t, const SetXFormPacket& packet, const TqGeMatrix3d& matrix) {
  // The matrix must be usable even when a controller exists and only the packet will be stored.
  if (!packet.IsFinite() || !UsableMatrix(matrix)) return Kx::Failure;
  const BOOL wasAnimated = IsAnimated();
  HoldForUndo(0, 0);
  // Seeded with the present placement: the stored packet may describe another time than the matrix
  // (after RemoveAnimation it is the last packet given, the matrix the placement it was removed at).
  if (t != 0 && m_controller == nullptr) MakeSeededController(false);
  if (m_controller != nullptr) {
    SetXFormPacket given = packet;
    m_controller->StoreValue(t, &given, 1, ValueMethodAbsolute);
  } else {
    // Reached without a controller, normally at time 0: a static placement needs no track. At any
    // other time the seeding above keeps the old placement at time 0 and the packet is stored at
    // t.
    m_matrix = matrix;
    m_packet = packet;
  }
  InvalidateForEdit(Kx::EditGeometry);
  AnnounceAnimatedChange(wasAnimated);
  return Kx::Success;
}

// The interval starts infinite and is narrowed by the controller, so without one the stored matrix
// counts as valid for all times. With one, m_matrix is overwritten too and afterwards holds the
// placement of the last time read.
void KxTransform::Rebuild(int t) {
  m_cachedMatrix.reset();
  Interval own = InfiniteTimeInterval;
  if (m_controller != nullptr) {
    Matrix3 value;  // identity: the controller's value is read relative to it
    m_controller->EvalValue(t, &value, own, ValueMethodRelative);
    m_matrix = GeMat(value);
  }
  m_cachedMatrix = std::make_unique<TqGeMatrix3d>(m_matrix);
  SetValidity(own);
}

TqGeMatrix3d KxTransform::GetTransform(int t, Interval& valid) {
  // Both tests are needed: a load, an assignment or a new controller drops the cache without
  // touching the interval here.
  if (!ValidityInterval().InInterval(t) || m_cachedMatrix == nullptr) Rebuild(t);
  // Intersecting instead of assigning lets a caller gather the validity of several inputs in one
  // interval.
  valid &= ValidityInterval();
  return *m_cachedMatrix;
}

void KxTransform::EvaluateControllers(int t) {
  if (!ValidityInterval().InInterval(t)) Rebuild(t);
}

void KxTransform::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  // An import reaches a transform both as an object of its own and through its owner.
  if (Model() != nullptr && !Model()->FirstRebaseOf(this)) return;
  if (m_controller == nullptr) {
    Control* controller = NewDefaultMatrix3Controller();
    if (controller == nullptr) return;
    ReplaceReferenceAndNotify(0, controller);
    // A new controller holds its default value, so the stored placement is written into it before
    // it is read and re-parented below.
    SetTransform(0, MakeAssignPacket(OvrexMat(m_matrix)), m_matrix);
  }
  Interval valid = InfiniteTimeInterval;
  const TqGeMatrix3d tm = GetTransform(0, valid);
  // Column vectors put the parent on the left, so oldParent * tm is the world placement at time 0.
  // With parents translated by 10 and 4 in x and a placement at 1, the world x is 11 and the kept
  // local x is 11 - 4 = 7.
  m_controller->ReparentValue(0, OvrexMat(oldParent), OvrexMat(newParent), OvrexMat(oldParent * tm));
  Invalidate(1);
}

void KxTransform::RebaseMotionFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (newParent.isSingular()) return;
  if (Model() != nullptr && !Model()->FirstRebaseOf(this)) return;
  // With parents translated by 10 and 4 in x, change is a translation by 6. A rotation about the
  // old origin (world x 10) then becomes a rotation about x = 6 in the new frame, again world x
  // 10. A motion that is a pure translation comes out unchanged by such a shift.
  const TqGeMatrix3d change = newParent.inverse() * oldParent;
  const TqGeMatrix3d back = change.inverse();
  if (m_controller == nullptr) {
    m_matrix = change * m_matrix * back;
  } else {
    // The values at the keys (or the constant of a track without keys) are read first, then stored at
    // the same times: a store at a key's time replaces that key, and keying stays off so a track
    // without keys keeps its constant.
    std::vector<int> times;
    // The search starts at the lowest int so that keys at negative times are found. The test
    // against the last time found ends the loop when a seek succeeds without moving forward.
    int at = std::numeric_limits<int>::min();
    while (m_controller->SeekNextKey(at, 0) && (times.empty() || at > times.back())) times.push_back(at);
    if (times.empty()) times.push_back(0);
    std::vector<TqGeMatrix3d> values;
    values.reserve(times.size());
    for (int t : times) {
      Matrix3 value;  // identity: the controller's value is read relative to it
      Interval valid = InfiniteTimeInterval;
      m_controller->EvalValue(t, &value, valid, ValueMethodRelative);
      values.push_back(change * GeMat(value) * back);
    }
    SuspendAnimate();
    SuspendSetKeyMode();
    for (size_t k = 0; k < times.size(); ++k) {
      SetXFormPacket packet = MakeAssignPacket(OvrexMat(values[k]));
      m_controller->StoreValue(times[k], &packet, 1, ValueMethodAbsolute);
    }
    ResumeSetKeyMode();
    ResumeAnimate();
  }
  m_cachedMatrix.reset();
  Invalidate(1);
}

void KxTransform::CopyTransformFrom(const KxTransform& other) {
  m_cachedMatrix.reset();
  m_matrix = other.m_matrix;
  m_packet = other.m_packet;
  // The own controller goes first, so none is left over when other has none or the clone fails.
  // Cloning keeps the two transforms from sharing a track.
  DeleteReference(0);
  if (other.m_controller != nullptr) {
    ReferenceTarget* clone = CloneRefHierarchy(other.m_controller);
    if (clone != nullptr) ReplaceReferenceAndNotify(0, clone);
  }
  // The empty interval contains no time, so the next read at any time rebuilds.
  SetValidity(EmptyTimeInterval);
}

KxRuntimeTypeable* KxTransform::Copy() const { return new KxTransform(*this); }

Interval KxTransform::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  if (m_controller != nullptr) {
    // Only the interval is wanted. The value goes into a throwaway matrix, leaving m_matrix and
    // the cache as they are.
    Matrix3 value;
    m_controller->EvalValue(t, &value, valid, ValueMethodRelative);
  }
  return valid;
}

BOOL KxTransform::IsAnimated() {
  if (m_controller == nullptr) return FALSE;
  int t = 0;
  if (!m_controller->SeekNextKey(t, 0x1E)) return FALSE;
  // Keys at or before time 0 do not count, so a track holding only the seed at time 0 reports
  // FALSE.
  return t > 0 ? TRUE : FALSE;
}

Kx::Status KxTransform::RemoveAnimation(int t) {
  if (m_controller == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  // Must run while the controller is still there: it brings m_matrix to the placement at t, which
  // becomes the fixed one once slot 0 is empty.
  EvaluateControllers(t);
  DeleteReferenceAndNotify(0);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxTransform::RescaleWorldUnits(float f) {
  // The model's pass and the owner may both reach the transform.
  if (Model() != nullptr && !Model()->FirstRescaleOf(this)) return;
  TqGeVector3d translation = m_matrix.translation();
  // Only the translation column changes: with f = 2 a translation (10, 0, 5) becomes (20, 0, 10),
  // while rotation and scale stay.
  translation *= f;
  m_matrix.setTranslation(translation);
  Invalidate(1);
  if (m_controller != nullptr) m_controller->RescaleWorldUnits(f);
}

KxUIObject* KxTransform::UIObject(int) { return CachedUIObject<KxUITransform>(this); }

ReferenceTarget* KxTransform::ReferenceSlotTarget(int i) { return i == 0 ? m_controller : nullptr; }

// m_matrix is left alone, so when the controller is taken away the last placement read remains as
// the constant one.
void KxTransform::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i != 0) return;
  m_controller = ControlOfKind(target, kMatrix3ControlSuperClass);
  // The cached placement belongs to the controller it came from.
  m_cachedMatrix.reset();
}

WStr KxTransform::ControllerSubAnimName(int) {
  const wchar_t* text = GetString(kTransformStringId);
  return WStr(text != nullptr ? text : L"Transform");
}

HostClassId KxTransform::ClassID() { return KxClassIdOf(Kx::KxTransformType); }

uint32_t KxTransform::SuperClassID() { return kKxSuperClassId; }

WStr KxTransform::ClassName() { return WStr(L"KxTransform"); }

IOResult KxTransform::Save(ISave* isave) {
  IOResult result = KxNamedObject::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxTransformMatrixChunk);
  // Writes the placement as of the last controller read, in floats. The chunk is finished before
  // the result is tested, so a failed write still closes it.
  result = WriteMatrix3(isave, OvrexMat(m_matrix));
  isave->FinishChunk();
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxTransformPacketChunk);
  result = WritePacket(isave, m_packet);
  isave->FinishChunk();
  return result;
}

IOResult KxTransform::Load(ILoad* iload) {
  IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  bool haveMatrix = false;
  bool havePacket = false;
  // Chunks may come in any order. An unknown id leaves result at Ok and LeaveChunk steps past it.
  // LeaveChunk also runs after a failed read, and the read's error is then the one returned.
  for (;;) {
    result = iload->EnterChunk();
    if (result == IOResultEnd) break;
    if (result != IOResultOk) return result;
    const unsigned short id = iload->EnteredChunkId();
    if (id == kKxTransformMatrixChunk) {
      Matrix3 m;
      result = ReadMatrix3(iload, m);
      if (result == IOResultOk) {
        m_matrix = GeMat(m);
        haveMatrix = true;
      }
    } else if (id == kKxTransformPacketChunk) {
      result = ReadPacket(iload, m_packet);
      if (result == IOResultOk) havePacket = true;
    }
    const IOResult left = iload->LeaveChunk();
    if (result != IOResultOk) return result;
    if (left != IOResultOk) return left;
  }
  m_cachedMatrix.reset();
  return haveMatrix && havePacket ? IOResultOk : IOResultEnd;
}

// The snapshot has no chunk ids, so LoadState must read the same sequence with the same callBase:
// base state, matrix, packet. The controller is not part of it; slot changes are recorded
// separately.
IOResult KxTransform::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  const IOResult result = WriteMatrix3(isave, OvrexMat(m_matrix));
  if (result != IOResultOk) return result;
  return WritePacket(isave, m_packet);
}

IOResult KxTransform::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  Matrix3 m;
  const IOResult result = ReadMatrix3(iload, m);
  if (result != IOResultOk) return result;
  m_matrix = GeMat(m);
  // Dropped before the packet is read, so the old placement is not served from the cache even if
  // that last read fails.
  m_cachedMatrix.reset();
  return ReadPacket(iload, m_packet);
}
