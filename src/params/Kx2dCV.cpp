// Kx2dCV: construction, the normalised position on the surface's parameter box, the surface
// reference and its hiding from the animation views, and the class registration.
#include "params/Kx2dCV.h"

#include <cmath>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"

namespace {

constexpr int kUnknownStringId = 38;

ReferenceTarget* MakeLoading2dCV() { return new Kx2dCV(); }

struct SurfaceCVClassRegistration {
  SurfaceCVClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::Kx2dCVType), kKxSuperClassId, &MakeLoading2dCV);
  }
};
const SurfaceCVClassRegistration g_surfaceCVClassRegistration;

bool UsableRange(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && hi - lo > 0.0; }

}  // namespace

Kx2dCV::Kx2dCV() = default;

Kx2dCV::Kx2dCV(KxModel* model, const ZqControlVertex& cv, KxSurface* surface, int t)
    : KxNonDependentCV(model, cv, Kx::Kx2dCVType) {
  if (surface != nullptr) ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
  Kx2dCV::SetCV(t, cv);
}

Kx2dCV::Kx2dCV(const Kx2dCV& other) : KxNonDependentCV(other), m_surface(other.m_surface) {}

KxRuntimeTypeable* Kx2dCV::Copy() const { return new Kx2dCV(*this); }

Kx::Status Kx2dCV::SetInputSurface(KxSurface* surface) {
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

bool Kx2dCV::ParameterBox(int t, Interval& valid, double& uLo, double& uHi, double& vLo, double& vHi) const {
  KxSurface* box = m_surface != nullptr ? m_surface->WholeSurface() : nullptr;
  ZqSurface* kernel = box != nullptr ? box->GetSurface(t, valid) : nullptr;
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  if (kernel == nullptr) return false;
  kernel->ParameterRange(u0, u1, v0, v1);
  // An empty range would divide by zero: such a surface has no place to normalise against.
  if (!UsableRange(u0, u1) || !UsableRange(v0, v1)) return false;
  uLo = u0;
  uHi = u1;
  vLo = v0;
  vHi = v1;
  return true;
}

Kx::Status Kx2dCV::SetCV(int t, ZqControlVertex cv) {
  Interval ignored = InfiniteTimeInterval;
  double uLo = 0.0, uHi = 1.0, vLo = 0.0, vHi = 1.0;
  if (!ParameterBox(t, ignored, uLo, uHi, vLo, vHi)) return Kx::Failure;
  ZqControlVertex normalised(cv);
  normalised.x = (cv.x - uLo) / (uHi - uLo);
  normalised.y = (cv.y - vLo) / (vHi - vLo);
  return KxNonDependentCV::SetCV(t, normalised);
}

ZqControlVertex* Kx2dCV::EvaluateCV(int t, Interval& valid) {
  double uLo = 0.0, uHi = 1.0, vLo = 0.0, vHi = 1.0;
  if (!ParameterBox(t, valid, uLo, uHi, vLo, vHi)) return nullptr;
  ZqControlVertex* cv = KxNonDependentCV::EvaluateCV(t, valid);
  if (cv == nullptr) return nullptr;
  cv->x = uLo + (uHi - uLo) * cv->x;
  cv->y = vLo + (vHi - vLo) * cv->y;
  return cv;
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
