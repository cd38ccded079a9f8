// KxTrimmedCVCurve: every CV-curve operation handed on to the input curve, the transform taken from it,
// and the class identity. The loading factory is registered with the whole class's.
#include "curves/KxTrimmedCVCurve.h"

#include "core/KxClassIds.h"
#include "core/KxObjectId2dArray.h"

namespace {

// Makes a trimmed CV curve editable and movable through the curve it cuts: vertex, degree,
// parameter and transform calls go to Input(), and the base template rebuilds the cut shape from
// the result. For a trimmed input the virtual calls continue down the chain to the whole curve.
// Without an input, edits return Failure and queries return null, 0, a default value or an empty
// grid; SetTransform alone reports Success.
const KxObjectId2dArray& EmptyGrid() {
  // Lives for the whole program because GetCVArray hands out a reference to it; it is const, so
  // sharing it between curves cannot mix their data.
  static const KxObjectId2dArray empty(0, 1);
  return empty;
}

}  // namespace

KxTrimmedCVCurve::KxTrimmedCVCurve() = default;
// The base leaves the input slot empty when input is null or depends on this curve, which is why
// the forwarders below still test Input().
KxTrimmedCVCurve::KxTrimmedCVCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
KxTrimmedCVCurve::KxTrimmedCVCurve(const KxTrimmedCVCurve& other) : Base(other) {}

ReferenceTarget* KxTrimmedCVCurve::GetTransformId() const {
  // The transform belongs to the input, so a trimmed curve and the curve it cuts report the same
  // id.
  return Input() != nullptr ? Input()->GetTransformId() : nullptr;
}
int KxTrimmedCVCurve::EditableCVCount() { return Input() != nullptr ? Input()->EditableCVCount() : 0; }
TqGePoint3d KxTrimmedCVCurve::EditableCVPoint(int t, int i) {
  return Input() != nullptr ? Input()->EditableCVPoint(t, i) : TqGePoint3d();
}
ReferenceTarget* KxTrimmedCVCurve::EditableCVId(int i) {
  return Input() != nullptr ? Input()->EditableCVId(i) : nullptr;
}
Kx::Status KxTrimmedCVCurve::MakeFirst(int t, double u) {
  return Input() != nullptr ? Input()->MakeFirst(t, u) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::SetDegree(int degree) {
  // Applies to the whole curve, including the part cut away, as do the other edits here.
  return Input() != nullptr ? Input()->SetDegree(degree) : Kx::Failure;
}
int KxTrimmedCVCurve::MaximumDegree() { return Input() != nullptr ? Input()->MaximumDegree() : 0; }
Kx::Status KxTrimmedCVCurve::FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) {
  return Input() != nullptr ? Input()->FitThroughPointAndTangent(t, u, p, v) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Extend(int t, double u, TqGePoint3d p) {
  return Input() != nullptr ? Input()->Extend(t, u, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Close(int t) { return Input() != nullptr ? Input()->Close(t) : Kx::Failure; }
Kx::Status KxTrimmedCVCurve::Open(int t) { return Input() != nullptr ? Input()->Open(t) : Kx::Failure; }
Kx::Status KxTrimmedCVCurve::RefineCV(int t, double u) {
  return Input() != nullptr ? Input()->RefineCV(t, u) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::InsertCV(int t, double u) {
  return Input() != nullptr ? Input()->InsertCV(t, u) : Kx::Failure;
}
int KxTrimmedCVCurve::CVsOverMinimum() { return Input() != nullptr ? Input()->CVsOverMinimum() : 0; }
Kx::Status KxTrimmedCVCurve::RemoveCV(int i) {
  return Input() != nullptr ? Input()->RemoveCV(i) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Rebuild(int t, double d, Kx::Parameterization p) {
  return Input() != nullptr ? Input()->Rebuild(t, d, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Rebuild(int t, int count, Kx::Parameterization p) {
  // Chosen by an int second argument: Rebuild(t, 8, p) asks for a count of 8, while Rebuild(t,
  // 8.0, p) goes to the double form above.
  return Input() != nullptr ? Input()->Rebuild(t, count, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::Reparameterize(int t, Kx::Parameterization p) {
  return Input() != nullptr ? Input()->Reparameterize(t, p) : Kx::Failure;
}
Kx::Status KxTrimmedCVCurve::AutoReparameterize(int t, Kx::AutoReParam mode) {
  return Input() != nullptr ? Input()->AutoReparameterize(t, mode) : Kx::Failure;
}
Kx::AutoReParam KxTrimmedCVCurve::AutoReparameterize() {
  return Input() != nullptr ? Input()->AutoReparameterize() : Kx::AutoReParamOff;
}
const KxObjectId2dArray& KxTrimmedCVCurve::GetCVArray() const {
  return Input() != nullptr ? Input()->GetCVArray() : EmptyGrid();
}

Kx::Status KxTrimmedCVCurve::SetTransform(int t, const SetXFormPacket& packet) {
  // Without an input the packet is ignored and Success returned, unlike the edits above, so a
  // caller cannot tell from the status that nothing moved.
  return Input() != nullptr ? Input()->SetTransform(t, packet) : Kx::Success;
}
TqGeMatrix3d KxTrimmedCVCurve::GetTransform(int t, Interval& valid) {
  // The input narrows valid for its own transform; without an input valid stays as passed.
  return Input() != nullptr ? Input()->GetTransform(t, valid) : TqGeMatrix3d();
}

// Uses the type code (2316), not the registration code (1316) that the base constructor gives the
// model.
HostClassId KxTrimmedCVCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedCVCurveType); }
WStr KxTrimmedCVCurve::ClassName() { return WStr(L"KxTrimmedCVCurve"); }
uint32_t KxTrimmedCVCurve::SuperClassID() { return kKxSuperClassId; }
