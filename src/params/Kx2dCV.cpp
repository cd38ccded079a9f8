// Kx2dCV: construction, the normalised position on the surface's parameter box, the surface
// reference and its hiding from the animation views, and the class registration.
#include "params/Kx2dCV.h"

#include "params/KxTransform.h"

#include <cmath>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"

namespace {

// Converts between a surface's own (u, v) and the normalised position that the base class stores.
// SetCV divides by the box that BoxOf reads from the whole surface's kernel, and EvaluateCV places
// the stored position back into the box found at the time of the read. Both reach the box through
// m_surface, so the surface reference has to be set before a position is given. The slot methods
// answer for the surface in slot 3 and pass lower numbers to the base class.
constexpr int kUnknownStringId = 38;

ReferenceTarget* MakeLoading2dCV() { return new Kx2dCV(); }

struct SurfaceCVClassRegistration {
  SurfaceCVClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::Kx2dCVType), kKxSuperClassId, &MakeLoading2dCV);
  }
};
// Exists for its constructor, which registers the class during static initialisation.
const SurfaceCVClassRegistration g_surfaceCVClassRegistration;

bool UsableRange(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && hi - lo > 0.0; }

}  // namespace

Kx2dCV::Kx2dCV() = default;

Kx2dCV::Kx2dCV(KxModel* model, const ZqControlVertex& cv, KxSurface* surface, int t)
    : KxNonDependentCV(model, cv, Kx::Kx2dCVType) {
  // The reference goes in before the position, since SetCV finds the box through m_surface.
  if (surface != nullptr) ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
  Kx2dCV::SetCV(t, cv);
}

Kx2dCV::Kx2dCV(const Kx2dCV& other) : KxNonDependentCV(other), m_surface(other.m_surface) {}

KxRuntimeTypeable* Kx2dCV::Copy() const { return new Kx2dCV(*this); }

void Kx2dCV::RescaleWorldUnits(float) {
  if (Model() != nullptr && Transform() != nullptr) Model()->FirstRescaleOf(Transform()->ObjectId());
}

void Kx2dCV::RebaseParentFrame(const TqGeMatrix3d&, const TqGeMatrix3d&) {
  if (Model() != nullptr && Transform() != nullptr) Model()->FirstRebaseOf(Transform()->ObjectId());
}

Kx::Status Kx2dCV::SetInputSurface(KxSurface* surface) {
  HoldForUndo(0, 0);
  // Only the reference changes: a vertex stored at 0.25 reads as 3 on a u range of 2 to 6 and as
  // 25 on one of 0 to 100.
  ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

bool Kx2dCV::BoxOf(KxSurface* surface, int t, Interval& valid, Box& box) {
  KxSurface* whole = surface != nullptr ? surface->WholeSurface() : nullptr;
  ZqSurface* kernel = whole != nullptr ? whole->GetSurface(t, valid) : nullptr;
  if (kernel == nullptr) return false;
  // Read into a local first, so that a rejected range leaves the caller's box as it was.
  Box read;
  kernel->ParameterRange(read.uLo, read.uHi, read.vLo, read.vHi);
  // An empty range would divide by zero: such a surface has no place to normalise against.
  if (!UsableRange(read.uLo, read.uHi) || !UsableRange(read.vLo, read.vHi)) return false;
  box = read;
  return true;
}

Kx::Status Kx2dCV::SetCV(int t, ZqControlVertex cv) {
  Interval ignored = InfiniteTimeInterval;
  Box box;
  if (!ParameterBox(t, ignored, box)) return Kx::Failure;
  ZqControlVertex normalised(cv);
  // With u from 2 to 6, cv.x = 3 stores (3 - 2) / (6 - 2) = 0.25. Nothing is clamped here: 8 gives
  // 1.5.
  normalised.x = (cv.x - box.uLo) / (box.uHi - box.uLo);
  normalised.y = (cv.y - box.vLo) / (box.vHi - box.vLo);
  return KxNonDependentCV::SetCV(t, normalised);
}

ZqControlVertex Kx2dCV::NormalisedCV(int t, Interval& valid) {
  ZqControlVertex cv;
  EvaluateCVInto(t, valid, cv);
  return cv;
}

ZqControlVertex* Kx2dCV::EvaluateCV(int t, Interval& valid) {
  Box box;
  if (!ParameterBox(t, valid, box)) return nullptr;
  // Place undoes SetCV's division: 0.25 on 2 to 6 gives 2 + 4 * 0.25 = 3. The caller owns the new
  // vertex; a failed allocation gives null, as a missing box does.
  return new (std::nothrow) ZqControlVertex(box.Place(NormalisedCV(t, valid)));
}

ReferenceTarget* Kx2dCV::ReferenceSlotTarget(int i) {
  if (i == kSurfaceSlot) return m_surface != nullptr ? m_surface->ObjectId() : nullptr;
  return KxNonDependentCV::ReferenceSlotTarget(i);
}

void Kx2dCV::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == kSurfaceSlot) {
    m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    return;
  }
  KxNonDependentCV::AssignReferenceSlot(i, target);
}

Animatable* Kx2dCV::SubAnimAt(int i) { return i >= kSurfaceSlot ? nullptr : KxNonDependentCV::SubAnimAt(i); }

WStr Kx2dCV::SubAnimName(int i) {
  if (i < kSurfaceSlot) return KxNonDependentCV::SubAnimName(i);
  const wchar_t* unknown = GetString(kUnknownStringId);
  return WStr(unknown != nullptr ? unknown : L"Unknown");
}

ReferenceTarget* Kx2dCV::AnimGraphChildAt(int i) {
  return i >= kSurfaceSlot ? nullptr : KxNonDependentCV::AnimGraphChildAt(i);
}

HostClassId Kx2dCV::ClassID() { return KxClassIdOf(Kx::Kx2dCVType); }
WStr Kx2dCV::ClassName() { return WStr(L"Kx2dCV"); }
