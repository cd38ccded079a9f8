// The normal-projected curve family: the conversions of the family, the projection along the
// surface's normals, identity, and the class registrations.
#include "curves/KxNormalProjectCurve.h"

#include "core/KxClassIds.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"

namespace {

// Projects a curve onto a surface along the surface's normals by handing both, with a seed, to the
// kernel. The shared projection base takes the inputs and the seed; the whole class adds just the
// kernel call in Project and its identity. The family class supplies the conversions to surface
// curves, which whole and trimmed curves both inherit. Both concrete classes are registered during
// static initialisation with factories for loading.
ReferenceTarget* MakeLoadingWholeNormalProjectCurve() { return new KxWholeNormalProjectCurve(); }
ReferenceTarget* MakeLoadingTrimmedNormalProjectCurve() { return new KxTrimmedNormalProjectCurve(); }

struct NormalProjectCurveRegistration {
  NormalProjectCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeNormalProjectCurveType), kKxSuperClassId,
                            &MakeLoadingWholeNormalProjectCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedNormalProjectCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedNormalProjectCurve);
  }
};
const NormalProjectCurveRegistration g_normalProjectCurveRegistration;

}  // namespace

// InputSurface is virtual, so this one body serves whole and trimmed curves, each naming its
// surface in its own way.
ReferenceTarget* KxNormalProjectCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* KxNormalProjectCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}

KxWholeNormalProjectCurve::KxWholeNormalProjectCurve() = default;

KxWholeNormalProjectCurve::KxWholeNormalProjectCurve(KxModel* model, KxCurve* curve, KxSurface* surface,
                                                     TqGePoint2d seed)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeNormalProjectCurveType), curve, surface, seed) {}

// The base copies everything: this class adds no fields.
KxWholeNormalProjectCurve::KxWholeNormalProjectCurve(const KxWholeNormalProjectCurve& other) : Base(other) {}

KxRuntimeTypeable* KxWholeNormalProjectCurve::Copy() const { return new KxWholeNormalProjectCurve(*this); }

// The time and the interval are unnamed because the result depends only on the surface, curve and
// seed passed in; nothing here narrows the validity.
ZqCurve* KxWholeNormalProjectCurve::Project(int, const ZqSurface* s, const ZqCurve* g,
                                            const TqGePoint2d& seed, Interval&) {
  // Must start null: the failure branch deletes it, and the kernel may fail before it has set
  // anything.
  ZqCurve* result = nullptr;
  // The kernel's code is not passed on: no curve is the answer for every miss.
  if (ZqI::ProjectCurveToSurfaceAlongNormalVectors(s, g, seed, result) != ZqI::eOk) {
    delete result;
    result = nullptr;
  }
  // The caller receives ownership of the new curve, or null.
  return result;
}

// Has to match the id registered above, or the registry could not find the factory for a saved
// curve of this class.
HostClassId KxWholeNormalProjectCurve::ClassID() { return KxClassIdOf(Kx::KxWholeNormalProjectCurveType); }
uint32_t KxWholeNormalProjectCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeNormalProjectCurve::ClassName() { return WStr(L"KxWholeNormalProjectCurve"); }

KxTrimmedNormalProjectCurve::KxTrimmedNormalProjectCurve() = default;
// The trimmed form passes its input straight to the base and keeps no projection state here.
KxTrimmedNormalProjectCurve::KxTrimmedNormalProjectCurve(KxModel* model, KxCurve* input)
    : Base(model, input) {}
KxTrimmedNormalProjectCurve::KxTrimmedNormalProjectCurve(const KxTrimmedNormalProjectCurve& other)
    : Base(other) {}

HostClassId KxTrimmedNormalProjectCurve::ClassID() {
  return KxClassIdOf(Kx::KxTrimmedNormalProjectCurveType);
}
uint32_t KxTrimmedNormalProjectCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedNormalProjectCurve::ClassName() { return WStr(L"KxTrimmedNormalProjectCurve"); }
