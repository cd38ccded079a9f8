// KxCurve: construction and copies, the cached kernel curve and what is read from it (parameter bounds,
// bounding box), the flags and the material id, the neutral answers of the virtual protocol, and the
// step that puts a new trimmed curve in a curve's place. Poly-lines are in KxCurveDisplay.cpp, making
// free and deletion in KxCurveLifecycle.cpp, chunks and snapshots in KxCurveChunks.cpp.
#include "curves/KxCurve.h"

#include <memory>

#include "core/KxBuildScope.h"
#include "core/KxModel.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "host/PolyShape.h"
#include "kernel/ZqControlVertex.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "params/KxBounds.h"
#include "surfaces/KxSurface.h"
#include "ui/KxUICurve.h"

namespace {

KxCurve::FreeCurveMaker g_freeCurveMaker = nullptr;

}  // namespace

KxCurve::KxCurve() = default;

KxCurve::KxCurve(KxModel* model, Kx::Types code) : KxGeometry(model, code) {}

KxCurve::KxCurve(const KxCurve& other)
    : KxGeometry(other), m_hasBeenTrimmed(other.m_hasBeenTrimmed), m_materialId(other.m_materialId) {}

KxCurve::~KxCurve() {
  delete m_curve;
  m_curve = nullptr;
  FreePolyLines();
}

void KxCurve::AssignFrom(const KxCurve& source, int deep) {
  if (deep != 0) KxGeometry::AssignFrom(source, TRUE);
  ClearCaches();
  m_hasBeenTrimmed = source.m_hasBeenTrimmed;
  m_materialId = source.m_materialId;
}

void KxCurve::ClearCaches() {
  delete m_curve;
  m_curve = nullptr;
  m_lastCurve.reset();
  FreePolyLines();
  MarkCacheDropped();
}

std::unique_ptr<ZqCurve> KxCurve::TakeLastCurve() { return std::move(m_lastCurve); }

void KxCurve::DropStaleCaches() {
  std::unique_ptr<ZqCurve> last(m_curve != nullptr ? m_curve : m_lastCurve.release());
  m_curve = nullptr;
  ClearCaches();
  m_lastCurve = std::move(last);
}

void KxCurve::FreePolyLines() {
  delete m_polyLine;
  m_polyLine = nullptr;
  delete m_errorPolyLine;
  m_errorPolyLine = nullptr;
}

int KxCurve::IsTrimmed() { return 0; }
KxCurve* KxCurve::WholeCurve() { return this; }
KxCurve* KxCurve::BaseCurve() { return this; }
KxCurve* KxCurve::SetCurveTrimPointGenerator(ReferenceTarget*) { return nullptr; }
ReferenceTarget* KxCurve::CurveTrimPointGenerator() { return nullptr; }
int KxCurve::IsCurveOnSurface() { return 0; }
KxSurface* KxCurve::BaseSurface() { return nullptr; }
Kx::Status KxCurve::Reverse() { return Kx::Failure; }
int KxCurve::CanReverse() { return 0; }
int KxCurve::MaterialId() { return m_materialId; }

void KxCurve::SetMaterialId(int id) {
  // Material ids are 1-based: 0 or less would wrap into the top of the 16-bit material word.
  if (id < 1) return;
  HoldForUndo(0, 0);
  m_materialId = id;
  InvalidateForEdit(Kx::EditDisplay);
}

int KxCurve::CanConvertToSurfaceCVCurve() { return 0; }
ReferenceTarget* KxCurve::ConvertToSurfaceCVCurve(int, int) { return nullptr; }
int KxCurve::CanConvertToSurfaceFitPointCurve() { return 0; }
ReferenceTarget* KxCurve::ConvertToSurfaceFitPointCurve(int, int) { return nullptr; }
TqArray<TqGePoint3d>* KxCurve::ComputeErrorPoints(int) { return nullptr; }

ZqCurve* KxCurve::GetCurve(int t, Interval& valid) {
  if (CachedAt(t)) {
    valid &= ValidityInterval();
    return m_curve;
  }
  // A cycle of references (a damaged file) would recurse here without end. The null answer holds for t
  // alone, so nothing built on it keeps it longer.
  if (m_computing) {
    valid &= Interval(t, t);
    return nullptr;
  }
  m_computing = true;
  // Inputs not cached at t are built first, deepest first, so deep chains never recurse per level.
  const KxBuildScope inputsFirst(*this, t);
  if (inputsFirst.Refused()) {
    m_computing = false;
    valid &= Interval(t, t);
    return nullptr;
  }
  DropStaleCaches();
  m_curve = ComputeCurve(t, valid);
  m_computing = false;
  // What the kind did not take back is out of date for good.
  m_lastCurve.reset();
  MarkCacheHeld();
  ClearBoundingBox();
  return m_curve;
}

Kx::Status KxCurve::GetBounds(int t, KxBounds& bounds) {
  Interval valid = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, valid);
  double start = 0.0, end = 0.0;
  if (curve == nullptr || curve->ParameterRange(start, end) != ZqI::eOk) return Kx::Failure;
  bounds.SetBounds(KxBoundsClosed, start, end);
  return Kx::Success;
}

Box3* KxCurve::GenerateBoundingBox(int t) {
  auto* box = new Box3();
  Interval valid = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, valid);
  if (curve == nullptr) return box;
  int order = 0, rational = 0, numCV = 0, numKnots = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  if (curve->NurbsCurveData(order, rational, numCV, cvs, numKnots, knots) != ZqI::eOk) return box;
  for (int i = 0; i < cvs.length(); ++i) {
    const TqGePoint3d p = cvs[i].Point();
    *box += Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  return box;
}

void KxCurve::SetHasBeenTrimmed(int flag) {
  HoldForUndo(0, 0);
  m_hasBeenTrimmed = flag != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditGeometry);
}

void KxCurve::CopyNameFrom(KxObject* other) {
  if (other == nullptr) return;
  // Copied first: the other object's name storage may be this object's.
  const WStr name(other->Name());
  SetName(name.data());
}

ReferenceTarget* KxCurve::CreateSurfaceCVCurve(int t, int cvCount, KxSurface* surface, int replace) {
  KxModel* model = Model();
  Interval valid = InfiniteTimeInterval;
  // A curve that cannot be built at t is kept as it is: converting it would lose it.
  if (model == nullptr || surface == nullptr || GetCurve(t, valid) == nullptr) return nullptr;
  valid = InfiniteTimeInterval;
  int type = Kx::TrimNone;
  const ZqCurve* onSurface = SurfaceTrimCurve(t, surface->ObjectId(), &type, valid);
  ZqCVCurveOnSurface* made = nullptr;
  if (onSurface == nullptr || ZqI::CreateCVCurveOnSurface(onSurface, made) != ZqI::eOk || made == nullptr)
    return nullptr;
  std::unique_ptr<ZqCVCurveOnSurface> shape(made);
  if (cvCount != 0 && shape->UVRedistributeControlPoints(cvCount) != ZqI::eOk) return nullptr;
  auto* curve = new KxWhole2dSurfaceCurve(model, shape.get(), surface, t);
  ReferenceTarget* id = curve->ObjectId();
  if (replace == 0) return id;
  // The model carries name, persistent id and owners over; a trimmed surface this curve cuts hands
  // itself to the new curve as it hears of the replacement.
  if (model->ReplaceObject(t, this, curve) == Kx::Success) return id;
  model->DeleteObject(t, id, nullptr, 1);
  return nullptr;
}

int KxCurve::WouldDependOnItself(ReferenceTarget* candidate) {
  if (candidate == nullptr) return 0;
  if (candidate == ObjectId()) return 1;
  auto* object = dynamic_cast<KxReferenceable*>(candidate);
  return object != nullptr && object->RefersTo(ObjectId()) ? 1 : 0;
}

Kx::Status KxCurve::SetInputReference(int slot, KxCurve* curve) {
  ReferenceTarget* id = curve != nullptr ? curve->ObjectId() : nullptr;
  if (WouldDependOnItself(id)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(slot, id);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxCurve::SetFreeCurveMaker(FreeCurveMaker maker) { g_freeCurveMaker = maker; }

KxCurve::FreeCurveMaker KxCurve::GetFreeCurveMaker() { return g_freeCurveMaker; }

void KxCurve::UpdateGeometryCache(int t) {
  Interval valid = InfiniteTimeInterval;
  GetCurve(t, valid);
}

int KxCurve::IsTopLevel() { return m_hasBeenTrimmed == 0 ? 1 : 0; }

void KxCurve::InvalidateDisplay() {
  FreePolyLines();
  KxNamedObject::InvalidateDisplay();
}

KxUIObject* KxCurve::UIObject(int) { return CachedUIObject<KxUICurve>(this); }

KxCurve* KxCurve::TrimWith(KxCurve* trimmed, ReferenceTarget* generator) {
  if (trimmed == nullptr) return nullptr;
  KxModel* model = Model();
  trimmed->SetCurveTrimPointGenerator(generator);
  trimmed->CopyNameFrom(this);
  if (model != nullptr && model->UnTrimReplaceCurve(this, trimmed) == Kx::Success) return trimmed;
  // Not in the model's list: the trimmed curve goes again, without taking this curve (its input) along.
  trimmed->DeleteObjectReferences();
  if (model != nullptr) model->DeleteObject(0, trimmed->ObjectId(), nullptr, 1);
  return nullptr;
}
