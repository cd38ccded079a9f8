// KxWiggleSurface: construction with the three auto-created parameters, their setters, the rebuild
// through the kernel's wiggly sheet, references, chunks and the class registration.
#include "surfaces/KxWiggleSurface.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "params/KxReal.h"

namespace {

// Keeps three parameter objects in reference slots placed after the inherited ones and turns their
// values at a given time into a kernel sheet. The model constructor creates the parameters, while
// the loading form leaves them null until AssignReferenceSlot fills them, so the readers accept a
// null parameter. Values are read only inside ComputeSurface, which also reports how long they
// hold. The parameters travel as references, so saving and undo add no data of this class.
constexpr unsigned short kWiggleSurfaceChunk = 1000;

ReferenceTarget* MakeLoadingWiggleSurface() { return new KxWiggleSurface(); }

struct WiggleSurfaceRegistration {
  WiggleSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWiggleSurfaceType), kKxSuperClassId, &MakeLoadingWiggleSurface);
  }
};
// Its constructor runs during static initialization, which registers the class without any
// explicit call.
const WiggleSurfaceRegistration g_wiggleSurfaceRegistration;

}  // namespace

KxWiggleSurface::KxWiggleSurface() = default;

KxWiggleSurface::KxWiggleSurface(KxModel* model, double width, double depth, double wiggle)
    : KxSurface(model, Kx::KxWiggleSurfaceType) {
  const int stringIds[kCount] = {31, 32, 33};
  const wchar_t* fallbacks[kCount] = {L"Width", L"Depth", L"Wiggle"};
  const double values[kCount] = {width, depth, wiggle};
  // The qualified call gives the inherited count alone; the override would add kCount. With 2
  // inherited slots, width, depth and wiggle take slots 2, 3 and 4.
  const int b = KxSurface::ReferenceSlotCount();
  for (int i = 0; i < kCount; ++i) {
    const wchar_t* name = GetString(stringIds[i]);
    ReplaceReferenceAndNotify(b + i, new KxReal(model, name != nullptr ? name : fallbacks[i], values[i], 1));
  }
}

KxWiggleSurface::KxWiggleSurface(const KxWiggleSurface& other)
    : KxSurface(other), m_params{other.m_params[0], other.m_params[1], other.m_params[2]} {}

KxWiggleSurface& KxWiggleSurface::operator=(const KxWiggleSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  for (int i = 0; i < kCount; ++i) m_params[i] = other.m_params[i];
  return *this;
}

KxRuntimeTypeable* KxWiggleSurface::Copy() const { return new KxWiggleSurface(*this); }

void KxWiggleSurface::SetIfChanged(KxReal* real, int t, double v) { KxSetRealIfChanged(real, t, v); }

// A missing parameter reads as 0 and leaves valid untouched, so a surface without its width or
// depth yields no sheet.
double KxWiggleSurface::ValueAt(KxReal* real, int t, Interval& valid) {
  return real != nullptr ? real->GetReal(t, valid) : 0.0;
}

void KxWiggleSurface::SetWidth(int t, double v) { SetIfChanged(m_params[0], t, v); }
void KxWiggleSurface::SetDepth(int t, double v) { SetIfChanged(m_params[1], t, v); }
void KxWiggleSurface::SetHeight(int t, double v) { SetIfChanged(m_params[2], t, v); }

ZqSurface* KxWiggleSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  const double width = ValueAt(m_params[0], t, own);
  const double depth = ValueAt(m_params[1], t, own);
  const double wiggle = ValueAt(m_params[2], t, own);
  ZqSurface* out = nullptr;
  ZqI::CreateWigglySurface(width, depth, wiggle, out);
  // The interval is narrowed even when out is null, so a failed build also has a validity. A
  // caller's 0 to 100 with own at 50 to 200 becomes 50 to 100.
  valid &= own;
  return out;
}

int KxWiggleSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + kCount; }

ReferenceTarget* KxWiggleSurface::ReferenceSlotTarget(int i) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i - b < kCount) return m_params[i - b] != nullptr ? m_params[i - b]->ObjectId() : nullptr;
  return nullptr;
}

// Passing null clears a slot through the same cast, and an index past the last parameter is
// ignored.
void KxWiggleSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = KxSurface::ReferenceSlotCount();
  if (i < b) return KxSurface::AssignReferenceSlot(i, target);
  // Anything but a real in its slot (a damaged file) leaves the slot empty.
  if (i - b < kCount) m_params[i - b] = dynamic_cast<KxReal*>(target);
}

HostClassId KxWiggleSurface::ClassID() { return KxClassIdOf(Kx::KxWiggleSurfaceType); }
uint32_t KxWiggleSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxWiggleSurface::ClassName() { return WStr(L"KxWiggleSurface"); }

IOResult KxWiggleSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  // Load skips exactly one chunk after the surface's, so this empty one must be written to keep
  // the reader in step.
  return result != IOResultOk ? result : KxWriteEmptyChunk(isave, kWiggleSurfaceChunk);
}

IOResult KxWiggleSurface::Load(ILoad* iload) {
  const IOResult result = KxSurface::Load(iload);
  return result != IOResultOk ? result : KxSkipChunk(iload);
}

// With callBase 0 nothing is written, and LoadState mirrors this by reading nothing.
IOResult KxWiggleSurface::SaveState(ISave* isave, BOOL callBase) {
  return callBase ? KxSurface::SaveState(isave, callBase) : IOResultOk;
}

IOResult KxWiggleSurface::LoadState(ILoad* iload, BOOL callBase) {
  return callBase ? KxSurface::LoadState(iload, callBase) : IOResultOk;
}
