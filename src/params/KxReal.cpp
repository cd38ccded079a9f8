// KxReal: construction, reading and writing with the controller made on the first animated edit, the
// linear remap of value and keys, world-unit rescaling, animation removal, chunks and undo snapshot.
#include "params/KxReal.h"

#include <climits>
#include <cmath>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Streams.h"
#include "ui/KxUIReal.h"

namespace {

// Generous bound on the keys one remap walks, so a controller whose key search never settles cannot
// hold the walk forever.
constexpr int kMaxMapKeys = 1 << 20;

ReferenceTarget* MakeLoadingReal() { return new KxReal(); }

struct RealClassRegistration {
  RealClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxRealType), kKxSuperClassId, &MakeLoadingReal);
  }
};
const RealClassRegistration g_realClassRegistration;

// In double precision for the keys too: a range that is not empty in double may be empty in float.
double MapLinear(double v, double a0, double a1, double b0, double b1) {
  return b0 + (v - a0) / (a1 - a0) * (b1 - b0);
}

// The key times of controller in ascending order, walked with the host's key search from the first
// key. The walk ends where the search wraps, stops or fails to move on.
std::vector<int> KeyTimes(Control* controller) {
  std::vector<int> times;
  int t = INT_MIN;
  // The search only finds keys strictly after the time it starts from.
  if (controller->IsKeyAtTime(INT_MIN, 0)) {
    times.push_back(INT_MIN);
  } else if (controller->SeekNextKey(t, 2)) {
    times.push_back(t);
  } else {
    return times;
  }
  while (static_cast<int>(times.size()) < kMaxMapKeys) {
    int next = times.back();
    if (!controller->SeekNextKey(next, 2) || next <= times.back()) break;
    times.push_back(next);
  }
  return times;
}

// Rewrites each existing key of controller by the linear map (a keyless controller has its constant
// rewritten): no key is added, and the global modes are restored exactly afterwards. All values are
// read before any is written back; fallback stands for a value the controller does not write.
void MapKeys(Control* controller, double fallback, double a0, double a1, double b0, double b1) {
  SuspendAnimate();
  SuspendSetKeyMode();
  std::vector<int> times = KeyTimes(controller);
  if (times.empty()) times.push_back(0);
  std::vector<float> values(times.size(), static_cast<float>(fallback));
  for (size_t i = 0; i < times.size(); ++i) {
    Interval ignored = InfiniteTimeInterval;
    controller->EvalValue(times[i], &values[i], ignored, ValueMethodAbsolute);
  }
  for (size_t i = 0; i < times.size(); ++i) {
    float mapped = static_cast<float>(MapLinear(values[i], a0, a1, b0, b1));
    controller->StoreValue(times[i], &mapped, 1, ValueMethodAbsolute);
  }
  ResumeSetKeyMode();
  ResumeAnimate();
}

}  // namespace

KxReal::KxReal(int worldUnits) : m_worldUnits(worldUnits) {}

KxReal::KxReal(KxModel* model, const wchar_t* name, double value, int worldUnits)
    : KxReal(model, name, value, worldUnits, KxBounds(KxBoundsNone, -1e30, 1e30)) {}

KxReal::KxReal(KxModel* model, const wchar_t* name, double value, int worldUnits, KxBounds bounds)
    : KxNamedObject(model, Kx::KxRealType, name), m_bounds(bounds) {
  SetAutoCreated(1);
  HoldForUndo(0, 0);
  // A value no setter would take starts as 0.
  m_value = KxUsableRealValue(value) ? value : 0.0;
  InvalidateForEdit(Kx::EditGeometry);
  m_worldUnits = worldUnits;
}

KxReal::KxReal(const KxReal& other)
    : KxNamedObject(other),
      m_value(other.m_value),
      m_worldUnits(other.m_worldUnits),
      m_bounds(other.m_bounds) {
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_controller = shallow ? nullptr : other.m_controller;
}

KxReal& KxReal::operator=(const KxReal& other) {
  if (this == &other) return *this;
  AssignFrom(other, TRUE);
  m_value = other.m_value;
  m_worldUnits = other.m_worldUnits;
  m_bounds = other.m_bounds;
  const bool shallow = other.Model() != nullptr && other.Model()->IsShallowCopy();
  m_controller = shallow ? nullptr : other.m_controller;
  return *this;
}

KxReal::~KxReal() = default;

double KxReal::GetReal(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  if (m_controller != nullptr) {
    float f = static_cast<float>(m_value);
    m_controller->EvalValue(t, &f, own, ValueMethodAbsolute);
    m_value = f;
  }
  SetValidity(own);
  valid &= own;
  return m_bounds.Clamp(m_value);
}

void KxReal::MakeSeededController() {
  // The seed is made with the hold suspended, so it records nothing; putting the controller into its
  // slot is recorded, so undo takes the controller away again and the restored value is what reads.
  theHold.Suspend();
  Control* controller = NewDefaultFloatController();
  if (controller != nullptr) {
    float old = static_cast<float>(m_value);
    controller->StoreValue(0, &old, 1, ValueMethodAbsolute);
  }
  theHold.Resume();
  if (controller != nullptr) ReplaceReferenceAndNotify(0, controller);
}

Kx::Status KxReal::SetReal(int t, double v, Kx::EditTypes edit) {
  if (!KxUsableRealValue(v)) return Kx::Failure;
  HoldForUndo(0, 0);
  if (t != 0 && m_controller == nullptr && Animating()) MakeSeededController();
  m_value = v;
  if (m_controller != nullptr) {
    float f = static_cast<float>(v);
    m_controller->StoreValue(t, &f, 1, ValueMethodAbsolute);
  }
  InvalidateForEdit(edit);
  return Kx::Success;
}

void KxReal::Map(double a0, double a1, double b0, double b1) {
  HoldForUndo(0, 0);
  const double range = a1 - a0;
  // An empty (or non-finite) source range has no linear map: value and keys stay.
  const bool mappable = std::isfinite(range) && range != 0.0;
  // A controller that reports no value stands for the value before the map, which the key walk maps.
  const double unmapped = m_value;
  if (mappable) m_value = MapLinear(m_value, a0, a1, b0, b1);
  m_bounds.SetBounds(m_bounds.Kind(), b0, b1);
  if (mappable && m_controller != nullptr) MapKeys(m_controller, unmapped, a0, a1, b0, b1);
  InvalidateForEdit(Kx::EditGeometry);
}

int KxReal::IsKeyAtTime(int t) {
  if (m_controller == nullptr) return 0;
  return m_controller->IsKeyAtTime(t, 0) ? 1 : 0;
}

KxRuntimeTypeable* KxReal::Copy() const { return new KxReal(*this); }

Interval KxReal::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  if (m_controller != nullptr) {
    float f = static_cast<float>(m_value);
    m_controller->EvalValue(t, &f, valid, ValueMethodAbsolute);
  }
  return valid;
}

Kx::Status KxReal::RemoveAnimation(int t) {
  if (m_controller == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  EvaluateControllers(t);
  DeleteReferenceAndNotify(0);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxReal::EvaluateControllers(int t) {
  if (m_controller == nullptr) return;
  Interval ignored = InfiniteTimeInterval;
  float f = static_cast<float>(m_value);
  m_controller->EvalValue(t, &f, ignored, ValueMethodAbsolute);
  m_value = f;
}

void KxReal::RescaleWorldUnits(float f) {
  if (m_worldUnits == 0) return;
  m_value *= f;
  Invalidate(1);
  if (m_controller != nullptr) m_controller->RescaleWorldUnits(f);
}

KxUIObject* KxReal::UIObject(int) { return CachedUIObject<KxUIReal>(this); }

ReferenceTarget* KxReal::ReferenceSlotTarget(int i) { return i == 0 ? m_controller : nullptr; }

void KxReal::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a controller (from a damaged file) leaves the real unanimated.
  if (i == 0) m_controller = ControlOfKind(target, kFloatControlSuperClass);
}

WStr KxReal::ControllerSubAnimName(int i) { return i == 0 ? WStr(Name()) : WStr(L" "); }

HostClassId KxReal::ClassID() { return KxClassIdOf(Kx::KxRealType); }

uint32_t KxReal::SuperClassID() { return kKxSuperClassId; }

WStr KxReal::ClassName() { return WStr(L"KxReal"); }

IOResult KxReal::Save(ISave* isave) {
  IOResult result = KxNamedObject::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxRealValueChunk);
  result = KxWriteRaws(isave, m_value, m_worldUnits);
  isave->FinishChunk();
  if (result != IOResultOk) return result;
  return m_bounds.Save(isave);
}

IOResult KxReal::Load(ILoad* iload) {
  IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  for (;;) {
    result = iload->EnterChunk();
    if (result == IOResultEnd) return IOResultOk;
    if (result != IOResultOk) return result;
    const unsigned short id = iload->EnteredChunkId();
    bool consumed = false;
    if (id == kKxRealValueChunk || id == kKxRealOldValueChunk) {
      double value = 0.0;
      int32_t worldUnits = 1;
      result = id == kKxRealValueChunk ? KxReadRaws(iload, value, worldUnits) : KxReadRaw(iload, value);
      // Only what SetReal stores: a damaged value fails the load.
      if (result == IOResultOk && !KxUsableRealValue(value)) result = IOResultError;
      if (result == IOResultOk) {
        m_value = value;
        m_worldUnits = worldUnits;
      }
    } else {
      result = m_bounds.LoadChunk(iload, id, &consumed);
    }
    const IOResult left = iload->LeaveChunk();
    if (result != IOResultOk) return result;
    if (left != IOResultOk) return left;
  }
}

IOResult KxReal::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  KxBoundsType kind;
  double low;
  double high;
  m_bounds.GetBounds(kind, low, high);
  const int32_t kindValue = static_cast<int32_t>(kind);
  KxWriteRaw(isave, m_value);
  KxWriteRaw(isave, m_worldUnits);
  KxWriteRaw(isave, kindValue);
  KxWriteRaw(isave, low);
  return KxWriteRaw(isave, high);
}

IOResult KxReal::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t kind = 0;
  double low = 0.0;
  double high = 0.0;
  double value = 0.0;
  int32_t worldUnits = 1;
  KxReadRaw(iload, value);
  KxReadRaw(iload, worldUnits);
  KxReadRaw(iload, kind);
  KxReadRaw(iload, low);
  const IOResult result = KxReadRaw(iload, high);
  if (result != IOResultOk) return result;
  if (!KxUsableRealValue(value)) return IOResultError;
  m_value = value;
  m_worldUnits = worldUnits;
  m_bounds.SetBounds(static_cast<KxBoundsType>(kind), low, high);
  return result;
}

// --- Owners' access ----------------------------------------------------------------------------------

double KxRealValue(KxReal* real, int t, double fallback) {
  Interval ignored = InfiniteTimeInterval;
  return real != nullptr ? real->GetReal(t, ignored) : fallback;
}

Kx::Status KxSetRealIfChanged(KxReal* real, int t, double v) {
  if (real == nullptr || KxRealValue(real, t) == v) return Kx::Success;
  return real->SetReal(t, v, Kx::EditGeometry);
}
