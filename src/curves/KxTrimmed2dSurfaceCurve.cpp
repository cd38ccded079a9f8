// KxTrimmed2dSurfaceCurve: every family operation handed on to the input curve, the trim curve of the
// trimmed piece, and the class identity. The loading factory is registered with the whole class's.
#include "curves/KxTrimmed2dSurfaceCurve.h"

#include "core/KxClassIds.h"
#include "core/KxObjectId2dArray.h"

namespace {

// Answers the vertex, parameter and trim requests of a trimmed surface-space curve by forwarding
// them to the curve in the base's input slot. That slot can be empty, as after the loading
// constructor, so the forwarders test Input() and otherwise give a neutral value: Failure, null,
// 0, TrimNone or an empty list. The calls are virtual, so when the input is itself trimmed a
// request passes down link by link to the whole curve. SurfaceTrimCurve differs: it passes this
// object on, so the cut piece is what gets used.
const KxObjectId2dArray& EmptyList() {
  // Static because GetCVArray returns a reference, which must outlive the call; curves without an
  // input share this one constant object.
  static const KxObjectId2dArray empty(0, 1);
  return empty;
}

}  // namespace

KxTrimmed2dSurfaceCurve::KxTrimmed2dSurfaceCurve() = default;
// The base skips an input that depends on this curve, so Input() can still be null after
// construction with a non-null argument.
KxTrimmed2dSurfaceCurve::KxTrimmed2dSurfaceCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
// The base copies the input and generator pointers unchanged, so the copy refers to the same input
// as the original until its references are reassigned.
KxTrimmed2dSurfaceCurve::KxTrimmed2dSurfaceCurve(const KxTrimmed2dSurfaceCurve& other) : Base(other) {}

KxSurface* KxTrimmed2dSurfaceCurve::SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) {
  return Input() != nullptr ? Input()->SetTrimmedSurface(trimmedSurface, type) : nullptr;
}
ZqControlVertex* KxTrimmed2dSurfaceCurve::GetCV(int t, int i) {
  // Indices are the input's. CVCount() is 0 here, so it is no bound for i.
  return Input() != nullptr ? Input()->GetCV(t, i) : nullptr;
}
Kx::Status KxTrimmed2dSurfaceCurve::SetCV(int t, int i, ZqControlVertex cv) {
  // Changes the whole curve underneath. This piece follows when it is next rebuilt, since the
  // generator is then asked again where to cut.
  return Input() != nullptr ? Input()->SetCV(t, i, cv) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::GetCVArray(KxObjectId2dArray& out) {
  // Without an input, out is left as the caller passed it, so check the status before reading it.
  return Input() != nullptr ? Input()->GetCVArray(out) : Kx::Failure;
}
int KxTrimmed2dSurfaceCurve::CVUseCount(ReferenceTarget* cvId) {
  return Input() != nullptr ? Input()->CVUseCount(cvId) : 0;
}
Kx::Status KxTrimmed2dSurfaceCurve::RefineCV(int t, double parameter) {
  return Input() != nullptr ? Input()->RefineCV(t, parameter) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::InsertCV(int t, double parameter) {
  return Input() != nullptr ? Input()->InsertCV(t, parameter) : Kx::Failure;
}
int KxTrimmed2dSurfaceCurve::CVsOverMinimum() { return Input() != nullptr ? Input()->CVsOverMinimum() : 0; }
Kx::Status KxTrimmed2dSurfaceCurve::RemoveCV(int t, int index) {
  return Input() != nullptr ? Input()->RemoveCV(t, index) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::RemoveCV(int t, ReferenceTarget* cvId) {
  // Overload choice matters here: a literal 0 as second argument selects the index form above, and
  // only a pointer arrives here.
  return Input() != nullptr ? Input()->RemoveCV(t, cvId) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::UnFuseCV(int t, ReferenceTarget* cvId) {
  return Input() != nullptr ? Input()->UnFuseCV(t, cvId) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::FuseCV(ReferenceTarget* oldId, ReferenceTarget* newId) {
  return Input() != nullptr ? Input()->FuseCV(oldId, newId) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::Rebuild(int t, double amount, Kx::Parameterization p) {
  return Input() != nullptr ? Input()->Rebuild(t, amount, p) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::Rebuild(int t, int cvCount, Kx::Parameterization p) {
  // An int second argument means a vertex count: Rebuild(t, 5, p) comes here, while Rebuild(t,
  // 5.0, p) takes the amount form. Keep the parameter types when forwarding, or the input runs the
  // other operation.
  return Input() != nullptr ? Input()->Rebuild(t, cvCount, p) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::Reparameterize(int t, Kx::Parameterization p) {
  return Input() != nullptr ? Input()->Reparameterize(t, p) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::AutoReparameterize(int t, Kx::AutoReParam mode) {
  return Input() != nullptr ? Input()->AutoReparameterize(t, mode) : Kx::Failure;
}
Kx::AutoReParam KxTrimmed2dSurfaceCurve::AutoReparameterize() {
  return Input() != nullptr ? Input()->AutoReparameterize() : Kx::AutoReParamOff;
}
Kx::Status KxTrimmed2dSurfaceCurve::Close(int t) {
  return Input() != nullptr ? Input()->Close(t) : Kx::Failure;
}
Kx::Status KxTrimmed2dSurfaceCurve::Open(int t) {
  return Input() != nullptr ? Input()->Open(t) : Kx::Failure;
}
KxSurface* KxTrimmed2dSurfaceCurve::InputSurface() {
  return Input() != nullptr ? Input()->InputSurface() : nullptr;
}
Kx::Status KxTrimmed2dSurfaceCurve::SetInputSurface(KxSurface* surface) {
  return Input() != nullptr ? Input()->SetInputSurface(surface) : Kx::Failure;
}
int KxTrimmed2dSurfaceCurve::EditableCVCount() { return Input() != nullptr ? Input()->EditableCVCount() : 0; }
TqGePoint3d KxTrimmed2dSurfaceCurve::EditableCVPoint(int t, int i) {
  // The default point gives no sign that the input was missing; EditableCV3dPoint reports that
  // through its status.
  return Input() != nullptr ? Input()->EditableCVPoint(t, i) : TqGePoint3d();
}
Kx::Status KxTrimmed2dSurfaceCurve::EditableCV3dPoint(int t, int i, TqGePoint3d& out) {
  return Input() != nullptr ? Input()->EditableCV3dPoint(t, i, out) : Kx::Failure;
}
ReferenceTarget* KxTrimmed2dSurfaceCurve::EditableCVId(int i) {
  return Input() != nullptr ? Input()->EditableCVId(i) : nullptr;
}
Kx::TrimType KxTrimmed2dSurfaceCurve::TrimType() {
  return Input() != nullptr ? Input()->TrimType() : Kx::TrimNone;
}
int KxTrimmed2dSurfaceCurve::CanTrim() { return Input() != nullptr ? Input()->CanTrim() : 0; }
Kx::Status KxTrimmed2dSurfaceCurve::TrimSurface(Kx::TrimType type) {
  // Set on the input, which is also where TrimType() reads it, so this curve keeps no trim type
  // that could disagree with the whole curve's.
  return Input() != nullptr ? Input()->TrimSurface(type) : Kx::Failure;
}
const KxObjectId2dArray& KxTrimmed2dSurfaceCurve::GetCVArray() const {
  return Input() != nullptr ? Input()->GetCVArray() : EmptyList();
}

ZqCurve* KxTrimmed2dSurfaceCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                   Interval& valid) {
  // Tested before the call because two of its arguments dereference Input(). On this path type and
  // valid are left untouched.
  if (Input() == nullptr) return nullptr;
  // Passing *this supplies the cut piece, while the surface and trim type come from the input.
  // Forwarding the whole call to the input instead would yield the uncut curve.
  return KxSurfaceTrim::TrimCurve(*this, Input()->InputSurface(), Input()->TrimType(), t, surface, type,
                                  valid);
}

// Built from the type code (2317), whereas the base constructor registers the object under the
// code looked up for that type (2301). The two are not interchangeable.
HostClassId KxTrimmed2dSurfaceCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmed2dSurfaceCurveType); }
WStr KxTrimmed2dSurfaceCurve::ClassName() { return WStr(L"KxTrimmed2dSurfaceCurve"); }
uint32_t KxTrimmed2dSurfaceCurve::SuperClassID() { return kKxSuperClassId; }
