// The chamfer curve family: construction, the two distances, the kernel build, class registration and
// the trimmed form's hand-over to its input.
#include "curves/KxChamferCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"

namespace {

constexpr int kDistance1String = 17;
constexpr int kDistance2String = 18;

// Both factories hand the loader an empty object: its inputs and distances are null until
// references are assigned, so methods reached before that must cope with null members.
ReferenceTarget* MakeLoadingWholeChamfer() { return new KxWholeChamferCurve(); }
ReferenceTarget* MakeLoadingTrimmedChamfer() { return new KxTrimmedChamferCurve(); }

struct ChamferClassRegistration {
  ChamferClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeChamferCurveType), kKxSuperClassId,
                            &MakeLoadingWholeChamfer);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedChamferCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedChamfer);
  }
};
// The constructor of this namespace-scope object does the registering during static
// initialisation, so nothing has to call it. Without the object, neither class id would be tied to
// its factory here.
const ChamferClassRegistration g_chamferClassRegistration;

// The name comes from the string table, and the literal fallback covers a missing entry, so the
// parameter is never created from a null name. The positive bounds keep the value usable as a
// length.
KxReal* NewDistance(KxModel* model, int stringId, const wchar_t* fallback) {
  const wchar_t* name = GetString(stringId);
  return new KxReal(model, name != nullptr ? name : fallback, 1.0, 1, KxBounds(KxBoundsPositive));
}

}  // namespace

KxWholeChamferCurve::KxWholeChamferCurve() = default;

KxWholeChamferCurve::KxWholeChamferCurve(KxModel* model, KxCurve* from, double fromSeed, KxCurve* to,
                                         double toSeed)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeChamferCurveType), from, fromSeed, to, toSeed) {
  // The distances go in through the reference slots rather than by plain assignment to the
  // members, so this curve becomes their dependent and hears when one of them changes.
  ReplaceReferenceAndNotify(kDistance1Slot, NewDistance(model, kDistance1String, L"Distance 1")->ObjectId());
  ReplaceReferenceAndNotify(kDistance2Slot, NewDistance(model, kDistance2String, L"Distance 2")->ObjectId());
}

// Only the pointers are copied, so the copy and the source refer to the same two distance objects
// until the references are remapped.
KxWholeChamferCurve::KxWholeChamferCurve(const KxWholeChamferCurve& other)
    : Base(other), m_distance1(other.m_distance1), m_distance2(other.m_distance2) {}

KxWholeChamferCurve& KxWholeChamferCurve::operator=(const KxWholeChamferCurve& other) {
  Base::operator=(other);
  m_distance1 = other.m_distance1;
  m_distance2 = other.m_distance2;
  return *this;
}

KxRuntimeTypeable* KxWholeChamferCurve::Copy() const { return new KxWholeChamferCurve(*this); }

// The one place that turns an index into a distance. The accessors below rely on its null for a
// bad index: GetDistanceId(2), for instance, gets null here and returns null.
KxReal* KxWholeChamferCurve::Distance(int i) const {
  if (i == 0) return m_distance1;
  if (i == 1) return m_distance2;
  return nullptr;
}

Kx::Status KxWholeChamferCurve::SetDistance(int t, int i, double v) {
  return KxSetRealIfChanged(Distance(i), t, v);
}

double KxWholeChamferCurve::GetDistance(int t, int i) { return KxRealValue(Distance(i), t); }

ReferenceTarget* KxWholeChamferCurve::GetDistanceId(int i) {
  KxReal* distance = Distance(i);
  return distance != nullptr ? distance->ObjectId() : nullptr;
}

ReferenceTarget* KxWholeChamferCurve::SizeTarget(int i) {
  KxReal* distance = Distance(i);
  return distance != nullptr ? distance->ObjectId() : nullptr;
}

// A target that is not a KxReal ends up as null in the member, which BuildCorner then refuses
// instead of using an object of the wrong type.
void KxWholeChamferCurve::AssignSize(int i, ReferenceTarget* target) {
  KxReal* real = KxReal::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == 0) m_distance1 = real;
  if (i == 1) m_distance2 = real;
}

ZqI::errCode KxWholeChamferCurve::BuildCorner(const ZqCurve* from, const ZqCurve* to, int t, Interval& own,
                                              KxCornerSide& fromSide, KxCornerSide& toSide, ZqCurve*& out) {
  // A curve whose distances are not assigned yet, as in the loading form, stops here before either
  // pointer is used.
  if (m_distance1 == nullptr || m_distance2 == nullptr) return ZqI::eBadInput;
  // Reading both values through own narrows it to the time over which neither distance changes, so
  // a cut built from animated distances is not kept too long.
  const double distance1 = m_distance1->GetReal(t, own);
  const double distance2 = m_distance2->GetReal(t, own);
  // The seeds tell the kernel which corner is meant. The two result points are written straight
  // into the sides, where TrimPoint later finds them for the trimmed inputs.
  return ZqI::CreateChamferCurve(from, to, distance1, distance2, fromSide.seed, toSide.seed, fromSide.result,
                                 toSide.result, out);
}

HostClassId KxWholeChamferCurve::ClassID() { return KxClassIdOf(Kx::KxWholeChamferCurveType); }

WStr KxWholeChamferCurve::ClassName() { return WStr(L"KxWholeChamferCurve"); }

Kx::Status KxTrimmedChamferCurve::SetDistance(int t, int i, double v) {
  // The change lands on the input's own distance, so whatever else depends on that input changes
  // with it.
  return In() != nullptr ? In()->SetDistance(t, i, v) : Kx::Failure;
}

double KxTrimmedChamferCurve::GetDistance(int t, int i) {
  return In() != nullptr ? In()->GetDistance(t, i) : 0.0;
}

ReferenceTarget* KxTrimmedChamferCurve::GetDistanceId(int i) {
  return In() != nullptr ? In()->GetDistanceId(i) : nullptr;
}

HostClassId KxTrimmedChamferCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedChamferCurveType); }

WStr KxTrimmedChamferCurve::ClassName() { return WStr(L"KxTrimmedChamferCurve"); }
