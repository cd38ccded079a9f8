// KxWholeCVCurve: construction from a kernel curve, the rebuild from the vertices, the vertex grid and
// its liveness checks, the transform, shared vertices, the deletion and copy sets, the animation tree
// and the class registrations. Edits are in KxWholeCVCurveEdits.cpp, chunks and snapshots in
// KxWholeCVCurveChunks.cpp.
#include "curves/KxWholeCVCurve.h"

#include <algorithm>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "geom/TqGeContext.h"
#include "host/CachedCast.h"
#include "host/ClassRegistry.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"

namespace {

constexpr int kTransformStringId = 16;
constexpr int kUnknownStringId = 38;
// Notices kept at most before a rebuild reads the whole grid.
constexpr size_t kMaxNotices = 8;

ReferenceTarget* MakeLoadingWholeCVCurve() { return new KxWholeCVCurve(); }
ReferenceTarget* MakeLoadingTrimmedCVCurve() { return new KxTrimmedCVCurve(); }

// The loading factories of both classes, and the maker that turns every curve whose parent goes into
// a whole CV curve.
struct CVCurveRegistration {
  CVCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeCVCurveType), kKxSuperClassId, &MakeLoadingWholeCVCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedCVCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedCVCurve);
    KxCurve::SetFreeCurveMaker(&KxWholeCVCurve::MakeFreeCurve);
  }
};
const CVCurveRegistration g_cvCurveRegistration;

ZqCVCurve* AsCVCurve(ZqCurve* curve) {
  ZqCVCurve* cv = ZqCVCurve::Cast(curve);
  if (cv == nullptr) delete curve;
  return cv;
}

// The template for curve: the curve as a CV curve; a trimmed curve that cannot be converted without its
// trim points; else the line between its end points (or the unit diagonal when they coincide).
std::unique_ptr<ZqCVCurve> TemplateFor(const ZqCurve& curve) {
  std::unique_ptr<ZqCVCurve> cv(AsCVCurve(ZqI::CreateCVCurveFromCurve(curve)));
  if (cv != nullptr && cv->IsValid()) return cv;
  if (const ZqTrimmedCurve* trimmed = ZqTrimmedCurve::Cast(&curve)) {
    std::unique_ptr<ZqTrimmedCurve> whole(ZqTrimmedCurve::Cast(trimmed->Copy()));
    if (whole != nullptr) {
      whole->RemoveAllTrimPoints();
      cv.reset(AsCVCurve(ZqI::CreateCVCurveFromCurve(*whole)));
      if (cv != nullptr && cv->IsValid()) return cv;
    }
  }
  double s = 0.0, e = 0.0;
  TqGePoint3d a, b;
  curve.ParameterRange(s, e);
  const bool ends = curve.Evaluate(s, a) == ZqI::eOk && curve.Evaluate(e, b) == ZqI::eOk;
  if (!ends || a.isEqualTo(b, TqGeContext::gTol)) {
    a = TqGePoint3d(0, 0, 0);
    b = TqGePoint3d(1, 1, 1);
  }
  TqArray<TqGePoint3d> points;
  points.append(a);
  points.append(b);
  ZqCurve* fit = nullptr;
  if (ZqI::CreateCurveFromFitPoints(points, 0, fit) == ZqI::eOk && fit != nullptr) {
    cv.reset(AsCVCurve(ZqI::CreateCVCurveFromCurve(*fit)));
    delete fit;
    if (cv != nullptr && cv->IsValid()) return cv;
  }
  // The kernel could not even make a line: the line is built here.
  const ZqControlVertex line[2] = {{a.x, a.y, a.z, 1.0}, {b.x, b.y, b.z, 1.0}};
  const double knots[4] = {0.0, 0.0, 1.0, 1.0};
  return std::make_unique<ZqCVCurve>(1, 2, line, 4, knots, false);
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxWholeCVCurve::KxWholeCVCurve() = default;

KxWholeCVCurve::KxWholeCVCurve(KxModel* model, const ZqCurve& curve)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeCVCurveType)), m_cvs(0, 1) {
  m_template = TemplateFor(curve);
  const wchar_t* name = GetString(kTransformStringId);
  auto* transform = new KxTransform(model, name != nullptr ? name : L"Transform", MakeIdentityPacket());
  if (transform != nullptr) ReplaceReferenceAndNotify(kTransformSlot, transform);
  const int n = m_template->NumberOfCV();
  ResizeCVs(n);
  for (int i = 0; i < n; ++i) SetEntry(i, NewVertex(*m_template, i));
}

KxWholeCVCurve::KxWholeCVCurve(const KxWholeCVCurve& other)
    : Base(other),
      m_cvs(other.m_cvs),
      m_links(other.m_links),
      m_template(other.TemplateShare()),
      m_autoReParam(other.m_autoReParam),
      m_transform(other.m_transform) {}

KxWholeCVCurve& KxWholeCVCurve::operator=(const KxWholeCVCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_cvs = other.m_cvs;
  m_links = other.m_links;
  m_template = other.TemplateShare();
  m_written.clear();
  ForgetNotices();
  m_autoReParam = other.m_autoReParam;
  m_transform = other.m_transform;
  return *this;
}

KxRuntimeTypeable* KxWholeCVCurve::Copy() const { return new KxWholeCVCurve(*this); }

KxCurve* KxWholeCVCurve::MakeFreeCurve(KxModel* model, const ZqCurve& shape) {
  if (model == nullptr) return nullptr;
  return new KxWholeCVCurve(model, shape);
}

// --- The vertex grid ---------------------------------------------------------------------------------

int KxWholeCVCurve::CVCount() const { return m_cvs.Ids().Count(); }

ReferenceTarget* KxWholeCVCurve::CVId(int i) const { return KxCVGridId(m_cvs, i); }

KxWholeCVCurve::Entry KxWholeCVCurve::EntryAt(int i) const { return KxCVGridEntry(m_cvs, m_links, i); }

KxCV* KxWholeCVCurve::Resolve(ReferenceTarget* id, Link& link) const {
  return KxResolveCV(Model(), id, link);
}

KxCV* KxWholeCVCurve::Resolve(const Entry& entry) const {
  Link link = entry.link;
  return Resolve(entry.id, link);
}

KxCV* KxWholeCVCurve::LiveCV(int i) const { return KxLiveGridCV(Model(), m_cvs, m_links, i); }

void KxWholeCVCurve::SetEntry(int i, const Entry& entry) {
  ForgetNotices();
  KxSetGridEntry(m_cvs, m_links, i, entry);
}

void KxWholeCVCurve::SetCVId(int i, ReferenceTarget* id) { SetEntry(i, KxCVEntryOf(id)); }

void KxWholeCVCurve::ResizeCVs(int n) {
  ForgetNotices();
  m_cvs.SetSize(n, 1);
  m_links.resize(static_cast<size_t>(n));
}

void KxWholeCVCurve::NotePersistentIds() {
  ForgetNotices();
  KxNoteGridPersistentIds(m_cvs, m_links);
}

KxWholeCVCurve::Entry KxWholeCVCurve::NewVertex(const ZqCVCurve& from, int i) {
  Entry entry;
  KxModel* model = Model();
  auto* cv = new KxNonDependentCVLite(model, this, from.ControlVertex(i));
  if (cv == nullptr) return entry;
  entry.id = cv->ObjectId();
  entry.link.persistentId = static_cast<uint32_t>(cv->PersistentId());
  entry.link.cv = cv;
  // Registration puts a new object last in the model's list.
  const int last = model != nullptr ? model->ObjectListCount() - 1 : -1;
  if (last >= 0 && model->ObjectListEntry(last) == entry.id) entry.link.slot = last;
  return entry;
}

int KxWholeCVCurve::CVUseCount(ReferenceTarget* cv) {
  if (cv == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < CVCount(); ++i) count += CVId(i) == cv ? 1 : 0;
  return count;
}

// --- Family accessors --------------------------------------------------------------------------------

ReferenceTarget* KxWholeCVCurve::GetTransformId() const {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

int KxWholeCVCurve::EditableCVCount() { return m_template != nullptr ? m_template->NumberOfCV() : 0; }

TqGePoint3d KxWholeCVCurve::EditableCVPoint(int t, int i) {
  KxCV* cv = LiveCV(i);
  Interval valid = InfiniteTimeInterval;
  ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
  return v != nullptr ? v->Point() : TqGePoint3d();
}

ReferenceTarget* KxWholeCVCurve::EditableCVId(int i) { return i >= 0 && i < CVCount() ? CVId(i) : nullptr; }

int KxWholeCVCurve::MaximumDegree() {
  int max = 0;
  if (m_template != nullptr) m_template->SafeToIncreaseDegree(max);
  return max;
}

int KxWholeCVCurve::CVsOverMinimum() {
  const int order = m_template != nullptr ? m_template->Order() : 0;
  return CVCount() > order ? CVCount() - order : 0;
}

// --- The rebuild -------------------------------------------------------------------------------------

bool KxWholeCVCurve::VertexAt(int i, int t, Interval& valid, Frame& frame, ZqControlVertex& value) {
  return KxOwnedVertexAt(*this, LiveCV(i), t, valid, frame, value);
}

bool KxWholeCVCurve::WriteVertex(int i, int t, Interval& valid, Frame& frame) {
  ZqControlVertex value;
  if (!VertexAt(i, t, valid, frame, value)) return false;
  // Only vertices that moved since the last rebuild are written.
  ZqControlVertex& held = m_written[static_cast<size_t>(i)];
  if (value == held) return true;
  const bool written = m_template->SetControlVertexInner(i, &value) == ZqI::eOk;
  held = value;
  return written;
}

bool KxWholeCVCurve::NoticedPositions() {
  if (m_positionOf.empty()) {
    m_positionOf.reserve(m_links.size());
    m_sharedVertex = false;
    for (size_t i = 0; i < m_links.size(); ++i)
      if (!m_positionOf.emplace(m_links[i].cv, static_cast<int>(i)).second) m_sharedVertex = true;
  }
  m_places.clear();
  // Pointers compared only: the links of a grid read whole since its last change name its vertices.
  for (const KxCV* cv : m_notices.Noticed()) {
    const auto it = m_positionOf.find(cv);
    if (it == m_positionOf.end()) return false;
    if (!m_sharedVertex) {
      m_places.push_back(it->second);
      continue;
    }
    for (size_t i = 0; i < m_links.size(); ++i)
      if (m_links[i].cv == cv) m_places.push_back(static_cast<int>(i));
  }
  return true;
}

void KxWholeCVCurve::ForgetNotices() {
  m_notices.Forget();
  m_positionOf.clear();
}

ZqCurve* KxWholeCVCurve::ComputeCurve(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  if (m_template == nullptr) {
    SetValidity(own);
    return nullptr;
  }
  std::unique_ptr<ZqCVCurve> last = TakeBackCurve();
  const int n = CVCount();
  bool complete = n == m_template->NumberOfCV();
  if (complete && static_cast<int>(m_written.size()) != n) RestartWritten(n);
  // After a rebuild that read only light vertices of this curve, the vertices that told it they moved
  // are all that moved: only those are read.
  const bool noticed = complete && m_notices.Complete() && NoticedPositions();
  Frame frame;
  m_template->BeginCVMods();
  if (noticed) {
    for (size_t p = 0; complete && p < m_places.size(); ++p)
      complete = WriteVertex(m_places[p], t, own, frame);
  } else {
    complete = complete && WriteEveryVertex(n, t, own, frame);
  }
  // The kernel applies all of them or none.
  const bool applied = m_template->EndCVMods() == ZqI::eOk;
  if (!applied || !complete) m_written.clear();
  complete = complete && applied;
  // A vertex read that is no longer such a light vertex (keyed since) makes every rebuild read all.
  m_notices.Hold(complete && frame.allStored && own == InfiniteTimeInterval);
  if (!complete) return FailedBuild(t, valid);
  valid &= own;
  SetValidity(own);
  // A spacing the kernel refuses leaves the knots as they were.
  SpaceKnotsByMode(*m_template, m_autoReParam);
  // The result shares the template's kernel data rather than copying it; the next rebuild, once the
  // cache has dropped the result, writes the moved vertices into the template in place.
  if (last != nullptr && m_template->RefillSharingCopy(*last)) return last.release();
  return m_template->SharingCopy();
}

void KxWholeCVCurve::RestartWritten(int n) {
  ForgetNotices();
  m_written.clear();
  for (int i = 0; i < n; ++i) m_written.push_back(m_template->ControlVertex(i));
}

bool KxWholeCVCurve::WriteEveryVertex(int n, int t, Interval& valid, Frame& frame) {
  bool complete = true;
  for (int i = 0; complete && i < n; ++i) complete = WriteVertex(i, t, valid, frame);
  return complete;
}

ZqCurve* KxWholeCVCurve::FailedBuild(int t, Interval& valid) {
  // Valid at t alone, and so is what is built on this curve: asked again at any other time. Not
  // empty: what a build at t holds must stay while other curves are built at t, and the vertex
  // coming back must still reach the dependents through this curve's invalidation.
  SetValidity(Interval(t, t));
  valid &= Interval(t, t);
  return nullptr;
}

std::unique_ptr<ZqCVCurve> KxWholeCVCurve::TakeBackCurve() {
  std::unique_ptr<ZqCurve> last = TakeLastCurve();
  ZqCVCurve* copy = ZqCVCurve::Cast(last.get());
  // The copy given out last time, unless its shape was changed since (a caller editing the cache): it
  // is then no longer the template's.
  if (copy == nullptr || !m_template->ReleaseSharingCopy(*copy)) return nullptr;
  last.release();
  return std::unique_ptr<ZqCVCurve>(copy);
}

void KxWholeCVCurve::NoteVertexChanged(KxCV* cv) { m_notices.Note(cv); }

void KxWholeCVCurve::Invalidate(int stopIfInvalid) {
  // Each notice is found by a scan of the positions: beyond a few, one walk over them all is faster.
  m_notices.Take(std::min<size_t>(m_links.size() / 4 + 1, kMaxNotices));
  Base::Invalidate(stopIfInvalid);
}

ReferenceTarget* KxWholeCVCurve::MakeNonDependent(int) { return ObjectId(); }

// --- Transform ---------------------------------------------------------------------------------------

Kx::Status KxWholeCVCurve::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_transform == nullptr) {
    const wchar_t* name = GetString(kTransformStringId);
    auto* transform = new KxTransform(Model(), name != nullptr ? name : L"Transform", packet);
    if (transform != nullptr) ReplaceReferenceAndNotify(kTransformSlot, transform);
  }
  if (m_transform != nullptr) m_transform->SetTransform(t, packet);
  // Light vertices are placed by the transform.
  for (int i = 0; i < CVCount(); ++i) {
    KxCV* cv = LiveCV(i);
    if (cv != nullptr && cv->Type() == Kx::KxNonDependentCVLiteType) cv->Invalidate(1);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxWholeCVCurve::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d();
}

void KxWholeCVCurve::RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) {
  if (m_transform != nullptr) m_transform->RebaseParentFrame(oldParent, newParent);
}

Kx::Status KxWholeCVCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (int i = 0; i < CVCount(); ++i) {
    KxCV* cv = LiveCV(i);
    if (cv != nullptr && cv->Type() == Kx::KxNonDependentCVType) set.Add(cv->ObjectId());
  }
  return Kx::Success;
}

void KxWholeCVCurve::RescaleWorldUnits(float f) {
  if (m_transform != nullptr) m_transform->RescaleWorldUnits(f);
}

// --- Shared vertices ---------------------------------------------------------------------------------

Kx::Status KxWholeCVCurve::FuseCV(ReferenceTarget* old, ReferenceTarget* replacement) {
  KxModel* model = Model();
  KxObject* object = model != nullptr ? model->GetObject(replacement) : nullptr;
  if (KxCV::Cast(object) == nullptr || object->Model() != model || CVUseCount(old) == 0) return Kx::Failure;
  HoldForUndo(0, 0);
  for (int i = 0; i < CVCount(); ++i) {
    if (CVId(i) != old) continue;
    SetCVId(i, replacement);
    object->AddOwner(ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeCVCurve::UnFuseCV(int t, ReferenceTarget* cv) {
  if (CVUseCount(cv) == 0) return Kx::Failure;
  HoldForUndo(0, 0);
  // The template holds every vertex's position at t (or the last one known of a missing vertex).
  const ZqCVCurve* shape = TemplateAt(t);
  for (int i = 0; i < CVCount(); ++i) {
    if (CVId(i) != cv) continue;
    const ZqControlVertex value = shape != nullptr ? shape->ControlVertex(i) : ZqControlVertex();
    auto* lite = new KxNonDependentCVLite(Model(), this, value);
    if (lite == nullptr) continue;
    lite->SetCV(t, value);
    SetCVId(i, lite->ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Deletion, copies, connected curves --------------------------------------------------------------

Kx::Status KxWholeCVCurve::DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) {
  KxAddGridDeleteSets(Model(), ObjectId(), m_cvs, m_links, alsoDelete, owned);
  return Base::DeleteAlsoIdSet(alsoDelete, owned);
}

Kx::Status KxWholeCVCurve::CopyAlsoIdSet(KxObjectIdSet& set) {
  KxAddGridCopySet(Model(), m_cvs, m_links, set);
  return Base::CopyAlsoIdSet(set);
}

int KxWholeCVCurve::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  for (int i = 0; i < CVCount(); ++i) {
    ReferenceTarget* to = nullptr;
    if (CVId(i) != nullptr && map.Map(CVId(i), to) == Kx::Success && to != nullptr) SetCVId(i, to);
  }
  return Base::RemapReferences(map, notify);
}

void KxWholeCVCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  const int n = CVCount();
  KxModel* model = Model();
  for (int end : {0, n - 1}) {
    KxCV* cv = n > 0 ? LiveCV(end) : nullptr;
    if (cv == nullptr || model == nullptr) continue;
    for (int k = 0; k < cv->OwnerCount(); ++k) {
      ReferenceTarget* ownerId = cv->OwnerId(k);
      if (ownerId == ObjectId()) continue;
      auto* owner = KxWholeCVCurve::Cast(model->GetObject(ownerId));
      if (owner == nullptr) continue;
      int u = -1, v = -1;
      if (cv->GetPosition(k, u, v) != Kx::Success || u < 0) continue;
      if (u != 0 && u != owner->CVCount() - 1) continue;
      set.Add(ownerId);
      owner->CollectConnectedCurves(set);
    }
    if (n == 1) break;
  }
  if (set.Contains(ObjectId())) NotifyCollectConnectedCurves(set);
}

// --- Animation tree and references -------------------------------------------------------------------

int KxWholeCVCurve::SubAnimCount() { return CVCount() + 1; }

Animatable* KxWholeCVCurve::SubAnimAt(int i) {
  if (i == 0) return m_transform;
  KxCV* cv = i > 0 ? LiveCV(i - 1) : nullptr;
  return cv != nullptr && cv->ShowAsSubAnim() ? cv : nullptr;
}

WStr KxWholeCVCurve::SubAnimName(int i) {
  const wchar_t* unknown = GetString(kUnknownStringId);
  const WStr none(unknown != nullptr ? unknown : L"Unknown");
  if (i == 0) return m_transform != nullptr ? WStr(m_transform->Name()) : none;
  KxCV* cv = i > 0 ? LiveCV(i - 1) : nullptr;
  return cv != nullptr ? WStr(cv->Name()) : none;
}

ReferenceTarget* KxWholeCVCurve::ReferenceSlotTarget(int i) {
  return i == kTransformSlot && m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

void KxWholeCVCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i == kTransformSlot) m_transform = dynamic_cast<KxTransform*>(target);
}

HostClassId KxWholeCVCurve::ClassID() { return KxClassIdOf(Kx::KxWholeCVCurveType); }
WStr KxWholeCVCurve::ClassName() { return WStr(L"KxWholeCVCurve"); }
uint32_t KxWholeCVCurve::SuperClassID() { return kKxSuperClassId; }
