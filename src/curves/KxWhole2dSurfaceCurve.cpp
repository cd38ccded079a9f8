// KxWhole2dSurfaceCurve: construction from a kernel curve on a surface, the rebuild from the template
// and the vertices, the vertex list and its liveness checks, the surface trim and the surface change,
// shared vertices, the deletion and copy sets, the animation tree and the class registrations. Edits
// are in KxWhole2dSurfaceCurveEdits.cpp, chunks and snapshots in KxWhole2dSurfaceCurveChunks.cpp.
#include "curves/KxWhole2dSurfaceCurve.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "host/ClassRegistry.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/Kx2dCV.h"
#include "surfaces/KxSurface.h"

namespace {

constexpr int kUnknownStringId = 38;

// Factories handed to the class registry: each returns a heap object made by the default
// constructor, so it has no model, surface or vertices until loading fills it in.
ReferenceTarget* MakeLoadingWhole2dSurfaceCurve() { return new KxWhole2dSurfaceCurve(); }
ReferenceTarget* MakeLoadingTrimmed2dSurfaceCurve() { return new KxTrimmed2dSurfaceCurve(); }

// Registers both curve classes from its constructor, so defining the one static object below is
// enough and no start-up code has to call it.
struct SurfaceCurveRegistration {
  SurfaceCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWhole2dSurfaceCurveType), kKxSuperClassId,
                            &MakeLoadingWhole2dSurfaceCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmed2dSurfaceCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmed2dSurfaceCurve);
  }
};
const SurfaceCurveRegistration g_surfaceCurveRegistration;

// Label for a tree entry that has no object behind it: the string table's text, or the built-in
// literal when the table gives null, so a WStr is never built from a null pointer.
WStr Unknown() {
  const wchar_t* text = GetString(kUnknownStringId);
  return WStr(text != nullptr ? text : L"Unknown");
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxWhole2dSurfaceCurve::KxWhole2dSurfaceCurve() = default;

// Builds the template first and then one Kx2dCV per template vertex. Every failure ends at the
// null-template return, leaving zero vertices and the periodic flag at 0.
KxWhole2dSurfaceCurve::KxWhole2dSurfaceCurve(KxModel* model, const ZqCurve* curve, KxSurface* surface, int t)
    : Base(model, KxCurveRegistrationCode(Kx::KxWhole2dSurfaceCurveType)) {
  // The surface has to be in place before the vertex loop, because NewVertex hands m_surface to
  // each Kx2dCV it makes.
  if (surface != nullptr) ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
  ZqCVCurveOnSurface* made = nullptr;
  if (curve != nullptr) ZqI::CreateCVCurveOnSurface(curve, made);
  // The kernel's status is not looked at: made starts as null, so a call that produced nothing
  // shows up as an empty m_template below.
  m_template.reset(made);
  if (m_template != nullptr && !m_template->IsValid()) m_template.reset();
  if (m_template == nullptr) return;
  m_periodic = m_template->IsPeriodic() ? 1 : 0;
  const int n = m_template->UVNumberOfCV();
  ResizeCVs(n);
  for (int i = 0; i < n; ++i) SetEntry(i, NewVertex(*m_template, i, t));
}

// The copy lists the same vertex objects; none are cloned, while the template is duplicated. The
// derived data (m_templateForm, m_placed, m_readings, m_notices) is not in the list and starts
// empty, so the copy's first rebuild reads everything itself.
KxWhole2dSurfaceCurve::KxWhole2dSurfaceCurve(const KxWhole2dSurfaceCurve& other)
    : Base(other),
      m_surface(other.m_surface),
      m_trim(other.m_trim),
      m_periodic(other.m_periodic),
      m_cvs(other.m_cvs),
      m_links(other.m_links),
      m_autoReParam(other.m_autoReParam),
      m_template(other.TemplateCopy()) {}

KxWhole2dSurfaceCurve& KxWhole2dSurfaceCurve::operator=(const KxWhole2dSurfaceCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_surface = other.m_surface;
  m_trim = other.m_trim;
  m_periodic = other.m_periodic;
  m_cvs = other.m_cvs;
  m_links = other.m_links;
  m_autoReParam = other.m_autoReParam;
  // Going through SetTemplate also drops the form read from the old template, which would
  // otherwise give the next rebuild the wrong degree and knots.
  SetTemplate(other.TemplateCopy());
  m_notices.Forget();
  // The readings belong to the vertices held before the assignment. With the list empty,
  // PlaceVertices fails its size test for any curve that has vertices and reads them all again.
  m_readings.clear();
  return *this;
}

KxRuntimeTypeable* KxWhole2dSurfaceCurve::Copy() const { return new KxWhole2dSurfaceCurve(*this); }

// --- The vertex list ---------------------------------------------------------------------------------

int KxWhole2dSurfaceCurve::CVCount() { return m_cvs.Ids().Count(); }

ReferenceTarget* KxWhole2dSurfaceCurve::CVId(int i) const { return KxCVGridId(m_cvs, i); }

KxWhole2dSurfaceCurve::Entry KxWhole2dSurfaceCurve::EntryAt(int i) const {
  return KxCVGridEntry(m_cvs, m_links, i);
}

// Looks the vertex up through its stored link and the model instead of trusting the id's pointer.
// Code here that needs a vertex's values should go through this and handle null.
Kx2dCV* KxWhole2dSurfaceCurve::LiveCV(int i) const {
  return Kx2dCV::Cast(KxLiveGridCV(Model(), m_cvs, m_links, i));
}

// Writes id and link together, so the two lists cannot come to describe different vertices. The
// notices are forgotten because the reading kept for position i may belong to the vertex being
// replaced.
void KxWhole2dSurfaceCurve::SetEntry(int i, const Entry& entry) {
  m_notices.Forget();
  KxSetGridEntry(m_cvs, m_links, i, entry);
}

void KxWhole2dSurfaceCurve::SetCVId(int i, ReferenceTarget* id) { SetEntry(i, KxCVEntryOf(id)); }

// Keeps m_cvs and m_links the same length; position i of one describes position i of the other.
void KxWhole2dSurfaceCurve::ResizeCVs(int n) {
  m_notices.Forget();
  m_cvs.SetSize(n, 1);
  m_links.resize(static_cast<size_t>(n));
}

// Makes the vertex at from's (u, v), marks it as created by this curve and returns the entry that
// describes it. The entry is not stored: the caller passes it to SetEntry or keeps it for a later
// replacement.
KxWhole2dSurfaceCurve::Entry KxWhole2dSurfaceCurve::NewVertex(const ZqCVCurveOnSurface& from, int i, int t) {
  Entry entry;
  KxModel* model = Model();
  auto* cv = new Kx2dCV(model, from.UVControlVertex(i), m_surface, t);
  if (cv == nullptr) return entry;
  cv->SetAutoCreated(this);
  entry.id = cv->ObjectId();
  entry.link.persistentId = static_cast<uint32_t>(cv->PersistentId());
  entry.link.cv = cv;
  // Registration puts a new object last in the model's list.
  const int last = model != nullptr ? model->ObjectListCount() - 1 : -1;
  // The slot is stored only after checking that the entry there really is the new vertex. With 12
  // objects in the list last is 11, and slot 11 is kept only if entry 11 is this id; otherwise, or
  // without a model, the link keeps its default slot.
  if (last >= 0 && model->ObjectListEntry(last) == entry.id) entry.link.slot = last;
  return entry;
}

// Counts positions, not vertices: in a list A, B, A the answer for A is 2. Null answers 0 even if
// some position is empty, so callers can use 0 as "not a vertex of this curve".
int KxWhole2dSurfaceCurve::CVUseCount(ReferenceTarget* cvId) {
  if (cvId == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < CVCount(); ++i) count += CVId(i) == cvId ? 1 : 0;
  return count;
}

Kx::Status KxWhole2dSurfaceCurve::GetCVArray(KxObjectId2dArray& out) {
  out = m_cvs;
  return Kx::Success;
}

// --- Vertex access -----------------------------------------------------------------------------------

ZqControlVertex* KxWhole2dSurfaceCurve::GetCV(int t, int i) {
  Kx2dCV* cv = LiveCV(i);
  if (cv == nullptr) return nullptr;
  // Starting from the current validity means the vertex can only narrow it; starting from an
  // infinite interval could widen what the surface or another vertex had already limited.
  Interval own = ValidityInterval();
  ZqControlVertex* value = cv->GetCV(t, own);
  SetValidity(own);
  return value;
}

Kx::Status KxWhole2dSurfaceCurve::SetCV(int t, int i, ZqControlVertex cv) {
  Kx2dCV* vertex = LiveCV(i);
  if (vertex == nullptr) return Kx::Failure;
  // Undo is recorded after the vertex is known to exist and before it changes, so a refused call
  // leaves no record and an accepted one can restore the old value.
  HoldForUndo(0, 0);
  vertex->SetCV(t, cv);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

int KxWhole2dSurfaceCurve::EditableCVCount() { return CVCount(); }

ReferenceTarget* KxWhole2dSurfaceCurve::EditableCVId(int i) {
  return i >= 0 && i < CVCount() ? CVId(i) : nullptr;
}

// Gives the parameter-space place (u, v, z), not a point in space; EditableCV3dPoint maps it
// through the surface. A missing vertex yields a default point. The interval is local, so unlike
// GetCV this leaves the curve's validity alone.
TqGePoint3d KxWhole2dSurfaceCurve::EditableCVPoint(int t, int i) {
  Kx2dCV* cv = LiveCV(i);
  Interval valid = InfiniteTimeInterval;
  ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
  return v != nullptr ? TqGePoint3d(v->x, v->y, v->z) : TqGePoint3d();
}

// Evaluates the surface at the vertex's u and v; z and the weight play no part. The point goes
// through a local, so out is untouched on Failure.
Kx::Status KxWhole2dSurfaceCurve::EditableCV3dPoint(int t, int i, TqGePoint3d& out) {
  Kx2dCV* cv = LiveCV(i);
  Interval valid = InfiniteTimeInterval;
  ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
  ZqSurface* surface = v != nullptr && m_surface != nullptr ? m_surface->GetSurface(t, valid) : nullptr;
  if (surface == nullptr) return Kx::Failure;
  TqGePoint3d p;
  if (surface->Evaluate(v->x, v->y, p) != ZqI::eOk) return Kx::Failure;
  out = p;
  return Kx::Success;
}

// --- The rebuild -------------------------------------------------------------------------------------

void KxWhole2dSurfaceCurve::SetTemplate(std::unique_ptr<ZqCVCurveOnSurface> curve) {
  m_template = std::move(curve);
  m_templateForm.reset();
}

// Reads the template once and answers from the cache until SetTemplate drops it. A failed read is
// not cached, so the next call asks the kernel again.
const KxWhole2dSurfaceCurve::TemplateForm* KxWhole2dSurfaceCurve::FormOfTemplate() {
  if (m_templateForm != nullptr || m_template == nullptr) return m_templateForm.get();
  int order = 0, rational = 0, count = 0, knotCount = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  // The lengths are compared with the reported counts because the copies below run from the array
  // start over exactly count and knotCount elements; a shorter array would be read past its end.
  if (m_template->UVNurbsCurveData(order, rational, count, cvs, knotCount, knots) != ZqI::eOk ||
      cvs.length() != count || knots.length() != knotCount)
    return nullptr;
  auto data = std::make_unique<TemplateForm>();
  data->order = order;
  data->knotCount = knotCount;
  data->closed = m_template->IsClosed() ? 1 : 0;
  data->periodic = m_template->IsPeriodic() ? 1 : 0;
  data->knots.assign(knots.asArrayPtr(), knots.asArrayPtr() + knotCount);
  data->cvs.assign(cvs.asArrayPtr(), cvs.asArrayPtr() + count);
  m_templateForm = std::move(data);
  return m_templateForm.get();
}

// Takes surface, template form and vertices in that order, narrowing own along the way, and stores
// the same interval in the curve and in valid on every exit. Automatic spacing is applied to the
// fresh curve only, so the template keeps its own knots. The caller owns the curve returned.
ZqCurve* KxWhole2dSurfaceCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqSurface* surface =
      m_template != nullptr && m_surface != nullptr ? m_surface->GetSurface(t, own) : nullptr;
  const TemplateForm* data = surface != nullptr ? FormOfTemplate() : nullptr;
  // No surface, template or form: the null result holds for as long as own says, which is forever
  // unless the surface's reading narrowed it.
  if (data == nullptr) {
    SetValidity(own);
    valid &= own;
    return nullptr;
  }
  const int n = CVCount();
  // The vertices on the curve's own surface share one reading of its box.
  Kx2dCV::Box box;
  const bool haveBox = Kx2dCV::BoxOf(m_surface, t, own, box);
  // The count is compared first because the template's knots fit only its own number of vertices.
  // A list of another length is treated like a missing vertex and never reaches the kernel.
  const bool complete =
      n == static_cast<int>(data->cvs.size()) && PlaceVertices(t, own, haveBox ? &box : nullptr);
  // The kernel curve is made on the vertices' values at once: the template gives only its form.
  ZqCurve* made = nullptr;
  if (complete) {
    ZqI::CreateCVCurveOnSurface(data->order, n, m_placed.data(), data->knotCount, data->knots.data(),
                                data->closed, data->periodic, surface, made);
  }
  std::unique_ptr<ZqCVCurveOnSurface> result(ZqCVCurveOnSurface::Cast(made));
  // If the cast fails, result is empty and does not own what the kernel made, so it is freed here.
  if (result == nullptr && made != nullptr) delete made;
  // Tried only when all vertices were placed and the kernel still made nothing. If the template's
  // own vertices do build on this surface, the current vertex values are to blame and the code
  // falls through to the result valid at t alone.
  if (result == nullptr && complete && !TemplateBuildsOn(*data, *surface)) {
    // The template itself cannot lie on this surface: no geometry for as long as the surface stands.
    SetValidity(own);
    valid &= own;
    return nullptr;
  }
  if (result == nullptr) {
    // A vertex is missing, cannot be placed at t or is refused by the kernel: no geometry, valid at t
    // alone so that it is asked again at any other time and the vertex coming back reaches the
    // dependents.
    SetValidity(Interval(t, t));
    valid &= Interval(t, t);
    return nullptr;
  }
  SetValidity(own);
  valid &= own;
  // A spacing the kernel refuses leaves the knots as they were.
  SpaceKnotsByMode(*result, m_autoReParam);
  return result.release();
}

// A trial build whose curve is thrown away: built holds it as a plain ZqCurve, so it is freed on
// return whatever type the kernel made.
bool KxWhole2dSurfaceCurve::TemplateBuildsOn(const TemplateForm& data, const ZqSurface& surface) {
  ZqCurve* made = nullptr;
  ZqI::CreateCVCurveOnSurface(data.order, static_cast<int>(data.cvs.size()), data.cvs.data(), data.knotCount,
                              data.knots.data(), data.closed, data.periodic, &surface, made);
  std::unique_ptr<ZqCurve> built(made);
  return ZqCVCurveOnSurface::Cast(made) != nullptr;
}

bool KxWhole2dSurfaceCurve::PlaceVertices(int t, Interval& valid, const Kx2dCV::Box* box) {
  // ReadNoticed stands last because it changes m_readings; it runs only once the readings are
  // known to match the current surface and vertex count.
  const bool reread = m_notices.Complete() && box != nullptr && m_readSurface == m_surface &&
                      m_readings.size() == static_cast<size_t>(CVCount()) && ReadNoticed(t, valid);
  if (!reread) return ReadAll(t, valid, box);
  m_placed.resize(m_readings.size());
  // Readings are kept normalised, so when only the surface's box changed, the vertices are placed
  // again from the stored values without asking any of them.
  for (size_t i = 0; i < m_readings.size(); ++i) m_placed[i] = box->Place(m_readings[i].normalised);
  return true;
}

// Brings the last reading up to date from the noticed vertices alone. On false some readings may
// already be rewritten, which does no harm because PlaceVertices then calls ReadAll, which resets
// them all.
bool KxWhole2dSurfaceCurve::ReadNoticed(int t, Interval& valid) {
  // Every position still holds the vertex it held, alive; only pointers are compared, so no vertex is
  // touched.
  KxModel* model = Model();
  for (size_t i = 0; i < m_readings.size(); ++i) {
    const KxCV* cv = m_readings[i].cv;
    if (KxLiveGridCV(model, m_cvs, m_links, static_cast<int>(i)) != cv) return false;
  }
  for (const KxCV* noticed : m_notices.Noticed()) {
    for (Reading& reading : m_readings) {
      // The loop does not stop at the first match, since a fused vertex stands at several
      // positions: with readings A, B, B a notice from B renews positions 1 and 2. A vertex that
      // has stopped being still ends the shortcut.
      if (reading.cv == noticed && !ReadStill(*reading.cv, t, valid, reading.normalised)) return false;
    }
  }
  // Cleared only after every noticed vertex was read; clearing earlier would lose a change if a
  // later vertex failed.
  m_notices.ClearNoticed();
  return true;
}

// Reads every position afresh. The notices are forgotten first and held again only at the end, so
// an early false return leaves no half-filled reading for the next rebuild to build on.
bool KxWhole2dSurfaceCurve::ReadAll(int t, Interval& valid, const Kx2dCV::Box* box) {
  m_notices.Forget();
  const int n = CVCount();
  m_placed.resize(static_cast<size_t>(n));
  m_readings.assign(static_cast<size_t>(n), Reading());
  bool still = box != nullptr;
  for (int i = 0; i < n; ++i) {
    Kx2dCV* cv = LiveCV(i);
    if (cv != nullptr && cv->InputSurface() == m_surface) {
      // A vertex on the curve's own surface is known by its normalised place, which cannot be
      // turned into (u, v) without that surface's box.
      if (box == nullptr) return false;
      Reading& reading = m_readings[static_cast<size_t>(i)];
      reading.cv = cv;
      // ReadStill has to stay on the left of &&: on the right it would be skipped after the first
      // vertex that is not still, and the following readings would be placed without being read.
      still = ReadStill(*cv, t, valid, reading.normalised) && still;
      m_placed[static_cast<size_t>(i)] = box->Place(reading.normalised);
    } else {
      const ZqControlVertex* read = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
      if (read == nullptr) return false;
      // A vertex on another surface has no normalised reading here, so one such vertex makes the
      // next rebuild walk the whole list again.
      still = false;
      m_placed[static_cast<size_t>(i)] = *read;
    }
  }
  m_readSurface = m_surface;
  m_notices.Hold(still);
  return true;
}

bool KxWhole2dSurfaceCurve::ReadStill(Kx2dCV& cv, int t, Interval& valid, ZqControlVertex& normalised) const {
  // The vertex is read into its own interval, so the test below sees this vertex's limits only and
  // not those valid already carries from the surface or other vertices.
  Interval own = InfiniteTimeInterval;
  normalised = cv.NormalisedCV(t, own);
  valid &= own;
  // The vertex must also be free of controllers: a point or weight controller rules it out even
  // when its value at t holds at every time.
  return own == InfiniteTimeInterval && cv.InputSurface() == m_surface && cv.PointController() == nullptr &&
         cv.WeightController() == nullptr;
}

void KxWhole2dSurfaceCurve::NoteVertexChanged(KxCV* cv) { m_notices.Note(cv); }

void KxWhole2dSurfaceCurve::Invalidate(int stopIfInvalid) {
  // Notices of more than a quarter of the vertices are read faster in one walk.
  m_notices.Take(m_readings.size() / 4 + 1);
  Base::Invalidate(stopIfInvalid);
}

// The surface is evaluated at the two end vertices only. Both points are needed, so if either
// vertex is missing or cannot be evaluated the array is deleted and null returned. The caller owns
// the array.
TqArray<TqGePoint3d>* KxWhole2dSurfaceCurve::ComputeErrorPoints(int t) {
  const int n = CVCount();
  if (n < 2 || m_surface == nullptr) return nullptr;
  Interval valid = InfiniteTimeInterval;
  ZqSurface* surface = m_surface->GetSurface(t, valid);
  if (surface == nullptr) return nullptr;
  auto* points = new (std::nothrow) TqArray<TqGePoint3d>();
  if (points == nullptr) return nullptr;
  for (int i : {0, n - 1}) {
    Kx2dCV* cv = LiveCV(i);
    ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
    TqGePoint3d p;
    if (v != nullptr && surface->Evaluate(v->x, v->y, p) == ZqI::eOk) points->append(p);
  }
  if (points->length() < 2) {
    delete points;
    return nullptr;
  }
  return points;
}

// --- The surface trim and the surface ----------------------------------------------------------------

KxSurface* KxWhole2dSurfaceCurve::SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) {
  return m_trim.Set(trimmedSurface, type);
}

Kx::Status KxWhole2dSurfaceCurve::TrimSurface(Kx::TrimType type) {
  // Asking for the type already set succeeds without touching the surface or its trim.
  if (type == m_trim.Type()) return Kx::Success;
  if (CanTrim() == 0) return Kx::Failure;
  return m_trim.Trim(*this, m_surface, type);
}

ZqCurve* KxWhole2dSurfaceCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                 Interval& valid) {
  return KxSurfaceTrim::TrimCurve(*this, m_surface, m_trim.Type(), t, surface, type, valid);
}

Kx::Status KxWhole2dSurfaceCurve::SetInputSurface(KxSurface* surface) {
  // The dependency test comes before the undo record, so a refusal changes nothing. A null surface
  // is accepted and leaves the curve without an input.
  if (surface != nullptr && WouldDependOnItself(surface->ObjectId())) return Kx::Failure;
  HoldForUndo(0, 0);
  KxModel* model = Model();
  KxSurfaceTrimmer::AroundInputChange(*this, [&] {
    // A vertex shared with another curve would drag that curve along: each user gets its own first.
    for (int i = 0; model != nullptr && i < CVCount(); ++i) {
      // The id is read from the list at each step, because unfusing can put new vertices at this
      // and later positions.
      ReferenceTarget* id = CVId(i);
      if (id != nullptr && model->IsUnFusableCV(id, 0) != 0) model->UnFuseCV(id, 0);
    }
    for (int i = 0; i < CVCount(); ++i) {
      // The vertices move together with the curve's reference below: ReadAll takes the normalised
      // path only for a vertex whose input surface equals m_surface. Vertices no longer alive are
      // skipped.
      if (Kx2dCV* cv = LiveCV(i)) cv->SetInputSurface(surface);
    }
    ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
  });
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Shared vertices ---------------------------------------------------------------------------------

Kx::Status KxWhole2dSurfaceCurve::FuseCV(ReferenceTarget* oldId, ReferenceTarget* newId) {
  KxModel* model = Model();
  KxObject* object = model != nullptr ? model->FindObject(newId) : nullptr;
  // Both tests come before the undo record. The cast refuses an id the model does not know as well
  // as an object that is not a Kx2dCV.
  if (Kx2dCV::Cast(object) == nullptr || CVUseCount(oldId) == 0) return Kx::Failure;
  HoldForUndo(0, 0);
  for (int i = 0; i < CVCount(); ++i) {
    if (CVId(i) != oldId) continue;
    SetCVId(i, newId);
    object->AddOwner(ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Gives each position holding cvId a vertex of its own: with B at positions 1 and 2, two separate
// vertices result, each at its own place of the shape. Other positions keep their objects.
Kx::Status KxWhole2dSurfaceCurve::UnFuseCV(int t, ReferenceTarget* cvId) {
  if (CVUseCount(cvId) == 0 || m_template == nullptr) return Kx::Failure;
  // The places of time t (the template's as it stands when the curve cannot be built then).
  std::unique_ptr<ZqCVCurveOnSurface> shape = CopyAt(t);
  const ZqCVCurveOnSurface& from = shape != nullptr ? *shape : *m_template;
  HoldForUndo(0, 0);
  for (int i = 0; i < CVCount(); ++i) {
    if (CVId(i) == cvId) SetEntry(i, NewVertex(from, i, t));
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Deletion, copies, connected curves --------------------------------------------------------------

Kx::Status KxWhole2dSurfaceCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  // A surface already in the set ends the walk. It is added before its own call below, so a
  // dependency leading back to it stops here.
  if (m_surface == nullptr || set.Contains(m_surface->ObjectId())) return Kx::Success;
  set.Add(m_surface->ObjectId());
  return m_surface->AppendTransformAlsoIdSet(set);
}

Kx::Status KxWhole2dSurfaceCurve::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  KxAddGridDeleteSets(Model(), ObjectId(), m_cvs, m_links, alsoDelete, owned);
  return Base::DeleteAlsoIdSet(alsoDelete, owned);
}

Kx::Status KxWhole2dSurfaceCurve::CopyAlsoIdSet(KxObjectIdSet& set) {
  m_trim.AddToCopySet(*this, set);
  KxAddGridCopySet(Model(), m_cvs, m_links, set);
  return Base::CopyAlsoIdSet(set);
}

int KxWhole2dSurfaceCurve::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  for (int i = 0; i < CVCount(); ++i) {
    ReferenceTarget* to = nullptr;
    // Only positions the map translates to a non-null id are changed; the rest keep their vertex.
    // SetCVId renews the link along with the id, so later lookups find the new vertex.
    if (CVId(i) != nullptr && map.Map(CVId(i), to) == Kx::Success && to != nullptr) SetCVId(i, to);
  }
  m_trim.Remap(map);
  return Base::RemapReferences(map, notify);
}

void KxWhole2dSurfaceCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  // The mark keeps a walk through connected curves from running in circles. It is left set here,
  // so whoever starts another walk has to clear it first.
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

// --- Animation tree and references -------------------------------------------------------------------

int KxWhole2dSurfaceCurve::SubAnimCount() { return CVCount() + 1; }

// Positions are shifted by one: index 3 is the vertex at position 2. A hidden or missing vertex
// gives null but still counts in SubAnimCount, so callers must expect null within the range.
Animatable* KxWhole2dSurfaceCurve::SubAnimAt(int i) {
  if (i == 0) return m_surface;
  Kx2dCV* cv = i > 0 ? LiveCV(i - 1) : nullptr;
  return cv != nullptr && cv->ShowAsSubAnim() ? cv : nullptr;
}

// Unlike SubAnimAt, this names a vertex even while it is hidden.
WStr KxWhole2dSurfaceCurve::SubAnimName(int i) {
  if (i == 0) return m_surface != nullptr ? WStr(m_surface->Name()) : Unknown();
  Kx2dCV* cv = i > 0 ? LiveCV(i - 1) : nullptr;
  return cv != nullptr ? WStr(cv->Name()) : Unknown();
}

// The graph shows the input surface only; the vertices are reached through the sub-animation list.
ReferenceTarget* KxWhole2dSurfaceCurve::AnimGraphChildAt(int i) {
  return i == 0 && m_surface != nullptr ? m_surface->ObjectId() : nullptr;
}

ReferenceTarget* KxWhole2dSurfaceCurve::ReferenceSlotTarget(int i) {
  return i == kSurfaceSlot && m_surface != nullptr ? m_surface->ObjectId() : nullptr;
}

void KxWhole2dSurfaceCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // The cross-cast reaches KxRuntimeTypeable, whose type test KxSurface::Cast uses; a target that
  // does not derive from it becomes null already at the dynamic_cast.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
}

// Must stay the same id as the one registered at the top of the file, since that entry leads to
// the factory for this class.
HostClassId KxWhole2dSurfaceCurve::ClassID() { return KxClassIdOf(Kx::KxWhole2dSurfaceCurveType); }
WStr KxWhole2dSurfaceCurve::ClassName() { return WStr(L"KxWhole2dSurfaceCurve"); }
uint32_t KxWhole2dSurfaceCurve::SuperClassID() { return kKxSuperClassId; }
