// KxTrimmedCVCurve: every CV-curve operation handed on to the input curve, the transform taken from it,
// and the class identity. The loading factory is registered with the whole class's.
#include "curves/KxTrimmedCVCurve.h"

#include "core/KxClassIds.h"
#include "core/KxObjectId2dArray.h"

namespace {

const KxObjectId2dArray& EmptyGrid() {
  static const KxObjectId2dArray empty(0, 1);
  return empty;
}

}  // namespace

KxTrimmedCVCurve::KxTrimmedCVCurve() = default;
KxTrimmedCVCurve::KxTrimmedCVCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedCVCurve::KxTrimmedCVCurve(const KxTrimmedCVCurve& other) : Base(other) {}

ReferenceTarget* KxTrimmedCVCurve::GetTransformId() const {
  return InputCurve() != nullptr ? InputCurve()->GetTransformId() : nullptr;
}
int KxTrimmedCVCurve::EditableCVCount() {
  return InputCurve() != nullptr ? InputCurve()->EditableCVCount() : 0;
}
TqGePoint3d KxTrimmedCVCurve::EditableCVPoint(int t, int i) {
  return InputCurve() != nullptr ? InputCurve()->EditableCVPoint(t, i) : TqGePoint3d();
}
ReferenceTarget* KxTrimmedCVCurve::EditableCVId(int i) {
  return InputCurve() != nullptr ? InputCurve()->EditableCVId(i) : nullptr;
}
Kx::Status KxTrimmedCVCurve::MakeFirst(int t, double u) {
  return InputCurve() != nullptr ? InputCurve()->MakeFirst(t, u) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::SetDegree(int degree) {
  return InputCurve() != nullptr ? InputCurve()->SetDegree(degree) : Kx::Failure;
}
int KxTrimmedCVCurve::MaximumDegree() { return InputCurve() != nullptr ? InputCurve()->MaximumDegree() : 0; }
Kx::Status KxTrimmedCVCurve::FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) {
  return InputCurve() != nullptr ? InputCurve()->FitThroughPointAndTangent(t, u, p, v) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Extend(int t, double u, TqGePoint3d p) {
  return InputCurve() != nullptr ? InputCurve()->Extend(t, u, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Close(int t) {
  return InputCurve() != nullptr ? InputCurve()->Close(t) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Open(int t) {
  return InputCurve() != nullptr ? InputCurve()->Open(t) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::RefineCV(int t, double u) {
  return InputCurve() != nullptr ? InputCurve()->RefineCV(t, u) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::InsertCV(int t, double u) {
  return InputCurve() != nullptr ? InputCurve()->InsertCV(t, u) : Kx::Failure;
}
int KxTrimmedCVCurve::CVsOverMinimum() {
  return InputCurve() != nullptr ? InputCurve()->CVsOverMinimum() : 0;
}
Kx::Status KxTrimmedCVCurve::RemoveCV(int i) {
  return InputCurve() != nullptr ? InputCurve()->RemoveCV(i) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Rebuild(int t, double d, Kx::Parameterization p) {
  return InputCurve() != nullptr ? InputCurve()->Rebuild(t, d, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Rebuild(int t, int count, Kx::Parameterization p) {
  return InputCurve() != nullptr ? InputCurve()->Rebuild(t, count, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Reparameterize(int t, Kx::Parameterization p) {
  return InputCurve() != nullptr ? InputCurve()->Reparameterize(t, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::AutoReparameterize(int t, Kx::AutoReParam mode) {
  return InputCurve() != nullptr ? InputCurve()->AutoReparameterize(t, mode) : Kx::Failure;
}
Kx::AutoReParam KxTrimmedCVCurve::AutoReparameterize() {
  return InputCurve() != nullptr ? InputCurve()->AutoReparameterize() : Kx::AutoReParamOff;
}
const KxObjectId2dArray& KxTrimmedCVCurve::GetCVArray() const {
  return InputCurve() != nullptr ? InputCurve()->GetCVArray() : EmptyGrid();
}

Kx::Status KxTrimmedCVCurve::SetTransform(int t, const SetXFormPacket& packet) {
  return InputCurve() != nullptr ? InputCurve()->SetTransform(t, packet) : Kx::Success;
}
TqGeMatrix3d KxTrimmedCVCurve::GetTransform(int t, Interval& valid) {
  return InputCurve() != nullptr ? InputCurve()->GetTransform(t, valid) : TqGeMatrix3d();
}

HostClassId KxTrimmedCVCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedCVCurveType); }
WStr KxTrimmedCVCurve::ClassName() { return WStr(L"KxTrimmedCVCurve"); }
uint32_t KxTrimmedCVCurve::SuperClassID() { return kKxSuperClassId; }
