// Kx2RailSweepSurface: construction and copies, rails and switches, the section list with its
// attributes, the kernel section curves (snapped or not), the build, corner points, parent deletion,
// the refining section, references, chunks with the older layouts, the undo snapshot and the class
// registration.
#include "surfaces/Kx2RailSweepSurface.h"

#include <memory>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "ui/KxUI2RailSweepSurface.h"

namespace {

ReferenceTarget* MakeLoading2RailSweep() { return new Kx2RailSweepSurface(); }

struct TwoRailSweepRegistration {
  TwoRailSweepRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::Kx2RailSweepSurfaceType), kKxSuperClassId,
                            &MakeLoading2RailSweep);
  }
};
const TwoRailSweepRegistration g_twoRailSweepRegistration;

constexpr uint64_t kRecordBytes = 4 + 8;
constexpr uint64_t kOldestRecordBytes = 4;

KxCurve* CurveOf(ReferenceTarget* target) {
  return target != nullptr ? KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)) : nullptr;
}

ReferenceTarget* IdOf(KxCurve* c) { return c != nullptr ? c->ObjectId() : nullptr; }

bool EndPoints(const ZqCurve& g, TqGePoint3d& first, TqGePoint3d& last) {
  double start = 0.0, end = 0.0;
  g.ParameterRange(start, end);
  return g.Evaluate(start, first) == ZqI::eOk && g.Evaluate(end, last) == ZqI::eOk;
}

void DeleteAll(Tab<ZqCurve*>& copies) {
  for (int k = 0; k < copies.Count(); ++k) delete copies[k];
  copies.ZeroCount();
}

}  // namespace

// What one of the saved layouts holds, read before any field changes.
struct Kx2RailSweepSurface::Stored {
  int32_t parallel = 0, scale = 1, snap = 0;
  Tab<int32_t> reverse;
  Tab<double> start;
};

// Gives sections that a file's slots name beyond its records their defaults once every slot is back.
class Kx2RailSweepSurface::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(Kx2RailSweepSurface* surface) : m_surface(surface) {}
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      Kx2RailSweepSurface* surface = m_surface;
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->MatchAttributesToCurves();
    }
    delete this;
  }
  void Forget() { m_surface = nullptr; }

 private:
  Kx2RailSweepSurface* m_surface;
};

// --- Construction ------------------------------------------------------------------------------------

Kx2RailSweepSurface::Kx2RailSweepSurface() = default;

Kx2RailSweepSurface::Kx2RailSweepSurface(KxModel* model) : KxSurface(model, Kx::Kx2RailSweepSurfaceType) {}

Kx2RailSweepSurface::Kx2RailSweepSurface(const Kx2RailSweepSurface& other) : KxSurface(other) {
  AssignFrom(other, 0);
}

Kx2RailSweepSurface& Kx2RailSweepSurface::operator=(const Kx2RailSweepSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

Kx2RailSweepSurface::~Kx2RailSweepSurface() { DetachPostLoad(); }

void Kx2RailSweepSurface::DetachPostLoad() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

void Kx2RailSweepSurface::AssignFrom(const Kx2RailSweepSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, deep);
  m_parallel = source.m_parallel;
  m_scale = source.m_scale;
  m_snap = source.m_snap;
  m_rail1 = source.m_rail1;
  m_rail2 = source.m_rail2;
  m_sections = source.m_sections;
  m_reverse = source.m_reverse;
  m_start = source.m_start;
}

KxRuntimeTypeable* Kx2RailSweepSurface::Copy() const { return new Kx2RailSweepSurface(*this); }

// --- Rails and switches ------------------------------------------------------------------------------

bool Kx2RailSweepSurface::Acceptable(KxCurve* c) {
  if (c == nullptr) return false;
  return c->ObjectId() != ObjectId() && c->RefersTo(ObjectId()) == 0;
}

KxCurve* Kx2RailSweepSurface::InputRailCurve(int which) const {
  if (which == 0) return m_rail1;
  if (which == 1) return m_rail2;
  return nullptr;
}

Kx::Status Kx2RailSweepSurface::SetInputRailCurve(int which, KxCurve* c) {
  if (which != 0 && which != 1) return Kx::Failure;
  if (c != nullptr && !Acceptable(c)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(Base() + (which == 0 ? kRail1Slot : kRail2Slot), IdOf(c));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetParallel(int on) {
  HoldForUndo(0, 0);
  m_parallel = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetScale(int on) {
  HoldForUndo(0, 0);
  m_scale = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::SetSnapCurves(int on) {
  HoldForUndo(0, 0);
  m_snap = on;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- The section list --------------------------------------------------------------------------------

KxCurve* Kx2RailSweepSurface::GetCurve(int i) const {
  return i >= 0 && i < m_sections.Count() ? m_sections[i] : nullptr;
}

void Kx2RailSweepSurface::ResizeAttributes(int n) {
  m_reverse.SetCount(n);
  m_start.SetCount(n);
}

void Kx2RailSweepSurface::InsertDefaultAttributes(int at) {
  if (m_reverse.Count() < at) ResizeAttributes(at);
  const int32_t reverse = 0;
  const double start = 0.0;
  m_reverse.Insert(at, 1, &reverse);
  m_start.Insert(at, 1, &start);
}

void Kx2RailSweepSurface::MatchAttributesToCurves() {
  if (m_reverse.Count() < m_sections.Count()) ResizeAttributes(m_sections.Count());
}

Kx::Status Kx2RailSweepSurface::AppendCurve(KxCurve* c) {
  if (!Acceptable(c)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(Base() + kFirstSectionSlot + m_sections.Count(), c->ObjectId());
  InsertDefaultAttributes(m_reverse.Count());
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::InsertCurve(KxCurve* c, int index) {
  if (!Acceptable(c) || index < 0 || index > m_sections.Count()) return Kx::Failure;
  HoldForUndo(0, 0);
  Tab<KxCurve*> order(m_sections);
  order.Insert(index, 1, &c);
  KxRereferenceSections(*this, m_sections, Base() + kFirstSectionSlot, order);
  InsertDefaultAttributes(index);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::DeleteCurve(int index) {
  if (index < 0 || index >= m_sections.Count()) return Kx::Failure;
  HoldForUndo(0, 0);
  Tab<KxCurve*> order(m_sections);
  order.Delete(index, 1);
  KxRereferenceSections(*this, m_sections, Base() + kFirstSectionSlot, order);
  m_reverse.Delete(index, 1);
  m_start.Delete(index, 1);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

int Kx2RailSweepSurface::GetReverseFlag(int i) const { return m_reverse[i]; }

void Kx2RailSweepSurface::SetReverseFlag(int i, int flag) {
  int32_t& slot = m_reverse[i];
  HoldForUndo(0, 0);
  slot = flag;
  InvalidateForEdit(Kx::EditGeometry);
}

double Kx2RailSweepSurface::InputStartParameter(int i) const { return m_start[i]; }

Kx::Status Kx2RailSweepSurface::SetInputStartParameter(int i, double p) {
  double& slot = m_start[i];
  const double clamped = KxClampedStartFraction(p);
  HoldForUndo(0, 0);
  slot = clamped;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::InsertRefineCurve(int t, double param, int& index) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* surface = GetSurface(t, scratch);
  if (surface == nullptr) return Kx::Failure;
  // Sections without geometry are left out of the kernel's list; kept[k] is where the kernel's k-th
  // curve stands in the whole list.
  Tab<ZqCurve*> curves;
  Tab<int> kept;
  for (int k = 0; k < m_sections.Count(); ++k) {
    ZqCurve* g = m_sections[k] != nullptr ? m_sections[k]->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) continue;
    curves.Append(1, &g);
    kept.Append(1, &k);
  }
  if (curves.Count() == 0) return Kx::Failure;
  ZqCurve* made = nullptr;
  int at = 0;
  if (ZqI::GenerateAdditionalLoftSurfaceCurve(param, surface, curves, made, at, ZqI::kParamU) != ZqI::eOk ||
      made == nullptr)
    return Kx::Failure;
  std::unique_ptr<ZqCurve> generated(made);
  std::unique_ptr<ZqCurve> end;
  int full = 0;
  if (m_sections.Count() == 1) {
    // One section is carried along the whole sweep: the new one goes after it, and the section at the
    // sweep's end keeps the part beyond the new one as it was. The end is the U end of the box (U runs
    // along the rails).
    full = 1;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    surface->ParameterRange(uLo, uHi, vLo, vHi);
    ZqCurve* second = nullptr;
    int unused = 0;
    if (ZqI::GenerateAdditionalLoftSurfaceCurve(uHi, surface, curves, second, unused, ZqI::kParamU) !=
            ZqI::eOk ||
        second == nullptr)
      return Kx::Failure;
    end.reset(second);
  } else {
    if (at < 0) at = 0;
    full = at < kept.Count() ? kept[at] : kept[kept.Count() - 1] + 1;
  }

  HoldForUndo(0, 0);
  auto* cv = new KxWholeCVCurve(Model(), *generated);
  if (InsertCurve(cv, full) != Kx::Success) return Kx::Failure;
  if (end != nullptr) InsertCurve(new KxWholeCVCurve(Model(), *end), m_sections.Count());
  InvalidateForEdit(Kx::EditGeometry);
  index = full;
  return Kx::Success;
}

// --- Kernel section curves ---------------------------------------------------------------------------

Kx::Status Kx2RailSweepSurface::GetSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  Interval own = InfiniteTimeInterval;
  for (int k = 0; k < m_sections.Count(); ++k) {
    ZqCurve* g = m_sections[k] != nullptr ? m_sections[k]->GetCurve(t, own) : nullptr;
    if (g == nullptr) return Kx::Failure;
    const double mapped = KxMappedStart(*g, k < m_start.Count() ? m_start[k] : 0.0);
    curves.Append(1, &g);
    params.Append(1, &mapped);
  }
  return Kx::Success;
}

Kx::Status Kx2RailSweepSurface::GetSnappedSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail1 = m_rail1 != nullptr ? m_rail1->GetCurve(t, own) : nullptr;
  ZqCurve* rail2 = m_rail2 != nullptr ? m_rail2->GetCurve(t, own) : nullptr;
  if (rail1 == nullptr || rail2 == nullptr) return Kx::Failure;
  Tab<ZqCurve*> sections;
  if (GetSectionCurves(t, sections, params) != Kx::Success) return Kx::Failure;
  const int n = sections.Count();
  for (int k = 0; k < n; ++k) {
    const int location = k == 0 ? 0 : (k == n - 1 ? 1 : 2);
    ZqCurve* copy = ZqCurve::Cast(sections[k]->Copy());
    if (copy == nullptr) return Kx::Failure;
    curves.Append(1, &copy);
    TqGeMatrix3d matrix;
    double param1 = 0.0, param2 = 0.0;
    int flip = 0;
    if (ZqI::TwoRailSweepSnapMatrix(rail1, rail2, copy, location, matrix, param1, param2, flip) != ZqI::eOk)
      return Kx::Failure;
    if (copy->Transform(matrix) != ZqI::eOk) return Kx::Failure;
    if (flip != 0 && copy->Reverse() != ZqI::eOk) return Kx::Failure;
  }
  return Kx::Success;
}

// --- Build and corner points -------------------------------------------------------------------------

ZqSurface* Kx2RailSweepSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  ZqCurve* rail1 = m_rail1 != nullptr ? m_rail1->GetCurve(t, own) : nullptr;
  ZqCurve* rail2 = rail1 != nullptr && m_rail2 != nullptr ? m_rail2->GetCurve(t, own) : nullptr;
  // Every section read narrows the interval as the build would.
  for (int k = 0; k < m_sections.Count(); ++k) {
    if (m_sections[k] != nullptr) m_sections[k]->GetCurve(t, own);
  }
  valid &= own;
  if (rail1 == nullptr || rail2 == nullptr || m_sections.Count() == 0) return nullptr;
  Tab<ZqCurve*> curves;
  Tab<double> params;
  const bool snapped = m_snap != 0;
  const Kx::Status got =
      snapped ? GetSnappedSectionCurves(t, curves, params) : GetSectionCurves(t, curves, params);
  ZqSurface* out = nullptr;
  if (got == Kx::Success)
    ZqI::Create2RailSweepSurface(rail1, rail2, 0, curves, m_reverse, params, m_parallel, m_scale, out);
  if (snapped) DeleteAll(curves);
  return out;
}

int Kx2RailSweepSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                         TqGePoint3d& p4) {
  const int n = m_sections.Count();
  // Without sections there is nothing to draw the error display from.
  if (n == 0) return 0;
  for (int k = 0; k < n; ++k) {
    Interval scratch = InfiniteTimeInterval;
    ZqCurve* g = m_sections[k] != nullptr ? m_sections[k]->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) return 0;
    if (k == 0 && !EndPoints(*g, p1, p4)) return 0;
    if (k == n - 1 && !EndPoints(*g, p2, p3)) return 0;
  }
  return 1;
}

// --- Model protocol ----------------------------------------------------------------------------------

KxObjectIdSet Kx2RailSweepSurface::InputCurveSet() {
  KxObjectIdSet set(0, 19);
  if (m_rail1 != nullptr) set.Add(m_rail1->ObjectId());
  if (m_rail2 != nullptr) set.Add(m_rail2->ObjectId());
  for (int k = 0; k < m_sections.Count(); ++k) {
    if (m_sections[k] != nullptr) set.Add(m_sections[k]->ObjectId());
  }
  return set;
}

Kx::Status Kx2RailSweepSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  auto add = [&](KxCurve* c) {
    if (c == nullptr) return;
    set.Add(c->ObjectId());
    c->AppendTransformAlsoIdSet(set);
  };
  add(m_rail1);
  add(m_rail2);
  for (int k = 0; k < m_sections.Count(); ++k) add(m_sections[k]);
  return Kx::Success;
}

void Kx2RailSweepSurface::DependentBeingDeleted(int, ReferenceTarget* parent) {
  KxModel* model = Model();
  KxCurve* gone = KxCurve::Cast(model != nullptr ? model->GetObject(parent) : nullptr);
  if (gone == nullptr) return;
  Tab<KxCurve*> order;
  Tab<int32_t> reverse;
  Tab<double> start;
  for (int k = 0; k < m_sections.Count(); ++k) {
    KxCurve* c = m_sections[k];
    if (c == gone) continue;
    const int32_t r = k < m_reverse.Count() ? m_reverse[k] : 0;
    const double s = k < m_start.Count() ? m_start[k] : 0.0;
    order.Append(1, &c);
    reverse.Append(1, &r);
    start.Append(1, &s);
  }
  const bool rail = gone == m_rail1 || gone == m_rail2;
  if (!rail && order.Count() == m_sections.Count()) return;  // not one of the inputs
  // One section builds: only a sweep left without any deletes itself.
  if (order.Count() == 0) {
    model->DeleteObject(ObjectId(), nullptr);
    return;
  }
  HoldForUndo(0, 0);
  // A deleted rail no longer shapes the sweep: it builds nothing until a rail is set again.
  if (gone == m_rail1) ReplaceReferenceAndNotify(Base() + kRail1Slot, nullptr);
  if (gone == m_rail2) ReplaceReferenceAndNotify(Base() + kRail2Slot, nullptr);
  if (order.Count() != m_sections.Count()) {
    KxRereferenceSections(*this, m_sections, Base() + kFirstSectionSlot, order);
    m_reverse = reverse;
    m_start = start;
  }
  InvalidateForEdit(Kx::EditGeometry);
}

KxUIObject* Kx2RailSweepSurface::UIObject(int which) {
  if (which == 0 || which == 42) return CachedUIObject<KxUI2RailSweepSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int Kx2RailSweepSurface::ReferenceSlotCount() { return Base() + kFirstSectionSlot + m_sections.Count(); }

ReferenceTarget* Kx2RailSweepSurface::ReferenceSlotTarget(int i) {
  const int base = Base();
  if (i < base) return KxSurface::ReferenceSlotTarget(i);
  if (i == base + kRail1Slot) return IdOf(m_rail1);
  if (i == base + kRail2Slot) return IdOf(m_rail2);
  return IdOf(GetCurve(i - base - kFirstSectionSlot));
}

void Kx2RailSweepSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int base = Base();
  if (i < base) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  KxCurve* c = CurveOf(target);
  if (target != nullptr && c == nullptr) return;  // not a curve: refused
  if (i == base + kRail1Slot) {
    m_rail1 = c;
  } else if (i == base + kRail2Slot) {
    m_rail2 = c;
  } else {
    KxAssignSection(m_sections, i - base - kFirstSectionSlot, c);
  }
}

// --- Class identity ----------------------------------------------------------------------------------

HostClassId Kx2RailSweepSurface::ClassID() { return KxClassIdOf(Kx::Kx2RailSweepSurfaceType); }
WStr Kx2RailSweepSurface::ClassName() { return WStr(L"Kx2RailSweepSurface"); }
uint32_t Kx2RailSweepSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshots ----------------------------------------------------------------------------

IOResult Kx2RailSweepSurface::WriteBody(ISave* isave) const {
  const int32_t n = m_reverse.Count();
  IOResult result = KxWriteRaws(isave, m_parallel, m_scale, m_snap, n);
  for (int k = 0; k < n && result == IOResultOk; ++k) {
    const double start = k < m_start.Count() ? m_start[k] : 0.0;
    result = KxWriteRaws(isave, m_reverse[k], start);
  }
  return result;
}

IOResult Kx2RailSweepSurface::ReadBody(ILoad* iload, unsigned short id, Stored& read) const {
  IOResult result = KxReadRaws(iload, read.parallel, read.scale);
  if (result == IOResultOk && id == kKx2RailSweepChunk) result = KxReadRaw(iload, read.snap);
  int32_t n = 0;
  if (result != IOResultOk || KxReadInt32(iload, n) != IOResultOk) return IOResultError;
  const uint64_t bytes = id == kKx2RailSweepOldestChunk ? kOldestRecordBytes : kRecordBytes;
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / bytes) return IOResultError;
  if (read.reverse.SetCount(n) != n || read.start.SetCount(n) != n) return IOResultError;
  for (int k = 0; k < n; ++k) {
    if (KxReadInt32(iload, read.reverse[k]) != IOResultOk) return IOResultError;
    if (id == kKx2RailSweepOldestChunk) continue;
    double start = 0.0;
    if (KxReadRaw(iload, start) != IOResultOk) return IOResultError;
    // A start outside [0, 1] (a damaged file) is clamped as the setter would.
    read.start[k] = KxClampedStartFraction(start);
  }
  return IOResultOk;
}

void Kx2RailSweepSurface::Take(Stored& read) {
  m_parallel = read.parallel;
  m_scale = read.scale;
  m_snap = read.snap;
  m_reverse = std::move(read.reverse);
  m_start = std::move(read.start);
}

IOResult Kx2RailSweepSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKx2RailSweepChunk);
  result = WriteBody(isave);
  isave->FinishChunk();
  return result;
}

IOResult Kx2RailSweepSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  const bool known =
      id == kKx2RailSweepChunk || id == kKx2RailSweepOlderChunk || id == kKx2RailSweepOldestChunk;
  Stored read;
  if (known) result = ReadBody(iload, id, read);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  if (known) {
    const int n = read.reverse.Count();
    if (m_sections.SetCount(n) != n) return IOResultError;
    for (int k = 0; k < n; ++k) m_sections[k] = nullptr;
    Take(read);
    ClearCaches();
  }
  // Also without a sweep chunk: slots may still name sections, which then need their attributes.
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult Kx2RailSweepSurface::SaveState(ISave* isave, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  return WriteBody(isave);
}

IOResult Kx2RailSweepSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (!callBase) return IOResultOk;
  const IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  Stored read;
  if (ReadBody(iload, kKx2RailSweepChunk, read) != IOResultOk) return IOResultError;
  // The section entries are the host's reference records' to restore; the list only takes the count.
  const int n = read.reverse.Count();
  const int before = m_sections.Count();
  if (m_sections.SetCount(n) != n) return IOResultError;
  for (int k = before; k < n; ++k) m_sections[k] = nullptr;
  Take(read);
  return IOResultOk;
}
