// The fillet curve family: construction, the radius, the kernel build, class registration and the
// trimmed form's hand-over to its input.
#include "curves/KxFilletCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"

namespace {

// Rounds the corner between two curves with an arc whose radius lives in a separate KxReal object,
// held through a reference slot and so able to vary over time. The whole form reads that radius
// during a rebuild and gives it to the kernel together with both sides' seeds. The trimmed form
// holds no radius and passes each radius call to its input. A static object registers a factory
// for both forms, which start out empty.
constexpr int kRadiusString = 24;

ReferenceTarget* MakeLoadingWholeFillet() { return new KxWholeFilletCurve(); }
ReferenceTarget* MakeLoadingTrimmedFillet() { return new KxTrimmedFilletCurve(); }

struct FilletClassRegistration {
  FilletClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeFilletCurveType), kKxSuperClassId,
                            &MakeLoadingWholeFillet);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedFilletCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedFillet);
  }
};
const FilletClassRegistration g_filletClassRegistration;

}  // namespace

KxWholeFilletCurve::KxWholeFilletCurve() = default;

// m_radius is not set here: making the reference leads to AssignSize, which stores the pointer.
KxWholeFilletCurve::KxWholeFilletCurve(KxModel* model, KxCurve* from, double fromSeed, KxCurve* to,
                                       double toSeed, double radius)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeFilletCurveType), from, fromSeed, to, toSeed) {
  const wchar_t* name = GetString(kRadiusString);
  auto* real = new KxReal(model, name != nullptr ? name : L"Radius", radius, 1, KxBounds(KxBoundsPositive));
  ReplaceReferenceAndNotify(kRadiusSlot, real->ObjectId());
}

KxWholeFilletCurve::KxWholeFilletCurve(const KxWholeFilletCurve& other)
    : Base(other), m_radius(other.m_radius) {}

// Only the pointer is copied, so both curves share one KxReal, and a change through either shows
// in both.
KxWholeFilletCurve& KxWholeFilletCurve::operator=(const KxWholeFilletCurve& other) {
  Base::operator=(other);
  m_radius = other.m_radius;
  return *this;
}

KxRuntimeTypeable* KxWholeFilletCurve::Copy() const { return new KxWholeFilletCurve(*this); }

// The comparison is exact: with a radius of 5 at t, setting 5 returns Success without reaching
// SetReal.
Kx::Status KxWholeFilletCurve::SetRadius(int t, double v) {
  if (m_radius == nullptr) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  // An unchanged radius would only put a key on it in animate mode.
  if (m_radius->GetReal(t, scratch) == v) return Kx::Success;
  return m_radius->SetReal(t, v);
}

double KxWholeFilletCurve::GetRadius(int t) {
  if (m_radius == nullptr) return 0.0;
  Interval scratch = InfiniteTimeInterval;
  return m_radius->GetReal(t, scratch);
}

ReferenceTarget* KxWholeFilletCurve::GetRadiusId() {
  return m_radius != nullptr ? m_radius->ObjectId() : nullptr;
}

ReferenceTarget* KxWholeFilletCurve::SizeTarget(int i) {
  return i == 0 && m_radius != nullptr ? m_radius->ObjectId() : nullptr;
}

// i counts sizes, not reference slots. A target of another type leaves m_radius null, after which
// SetRadius and BuildCorner fail.
void KxWholeFilletCurve::AssignSize(int i, ReferenceTarget* target) {
  if (i == 0) m_radius = KxReal::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

// Reading the radius with own narrows the validity to the time it holds, so an animated radius
// forces a rebuild. Seeds and results go in from, to order; swapping a pair would mix up the
// sides.
ZqI::errCode KxWholeFilletCurve::BuildCorner(const ZqCurve* from, const ZqCurve* to, int t, Interval& own,
                                             KxCornerSide& fromSide, KxCornerSide& toSide, ZqCurve*& out) {
  if (m_radius == nullptr) return ZqI::eBadInput;
  const double radius = m_radius->GetReal(t, own);
  return ZqI::CreateFilletCurve(from, to, radius, fromSide.seed, toSide.seed, fromSide.result, toSide.result,
                                out);
}

HostClassId KxWholeFilletCurve::ClassID() { return KxClassIdOf(Kx::KxWholeFilletCurveType); }

WStr KxWholeFilletCurve::ClassName() { return WStr(L"KxWholeFilletCurve"); }

// The edit lands on the input, so it also changes whatever else uses that curve.
Kx::Status KxTrimmedFilletCurve::SetRadius(int t, double v) {
  return In() != nullptr ? In()->SetRadius(t, v) : Kx::Failure;
}

double KxTrimmedFilletCurve::GetRadius(int t) { return In() != nullptr ? In()->GetRadius(t) : 0.0; }

ReferenceTarget* KxTrimmedFilletCurve::GetRadiusId() {
  return In() != nullptr ? In()->GetRadiusId() : nullptr;
}

HostClassId KxTrimmedFilletCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedFilletCurveType); }

WStr KxTrimmedFilletCurve::ClassName() { return WStr(L"KxTrimmedFilletCurve"); }
