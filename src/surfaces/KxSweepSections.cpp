// KxSweepSections: the sweeps' section list, its edits and reference rebuild, kernel section curves,
// corner points, the refining section and the saved records.
#include "surfaces/KxSweepSections.h"

#include <memory>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Interval.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxListReferences.h"
#include "surfaces/KxSurface.h"

namespace {

// One record is an int32 flag and a double, 12 bytes. The older form has the flag alone, 4 bytes.
// ReadRecords divides the bytes left by these sizes to bound the count.
constexpr uint64_t kRecordBytes = 4 + 8;
constexpr uint64_t kReverseOnlyBytes = 4;

// The ends are the points at the two limits of the curve's own parameter range. When the first
// evaluation fails the second isn't tried, so neither point may be used after false.
bool EndPoints(const ZqCurve& g, TqGePoint3d& first, TqGePoint3d& last) {
  double start = 0.0, end = 0.0;
  g.ParameterRange(start, end);
  return g.Evaluate(start, first) == ZqI::eOk && g.Evaluate(end, last) == ZqI::eOk;
}

}  // namespace

KxCurve* KxSweepSections::Get(int i) const { return i >= 0 && i < m_curves.Count() ? m_curves[i] : nullptr; }

// With at 3 and lists of one entry, both are first set to three entries and the insert then makes
// four, the new one at index 3. Both lists are sized by m_reverse's count, so they must be kept at
// equal length.
void KxSweepSections::InsertDefaults(int at) {
  // Lists shorter than at (a damaged file's) are padded first, so the new entry lands at at.
  if (m_reverse.Count() < at) {
    m_reverse.SetCount(at);
    m_start.SetCount(at);
  }
  const int32_t reverse = 0;
  const double start = 0.0;
  m_reverse.Insert(at, 1, &reverse);
  m_start.Insert(at, 1, &start);
}

// Only lengthens the attribute lists, never cuts them, so records already read survive when fewer
// curves have arrived so far.
void KxSweepSections::Pad() {
  if (m_reverse.Count() < m_curves.Count()) {
    m_reverse.SetCount(m_curves.Count());
    m_start.SetCount(m_curves.Count());
  }
}

// The curve enters m_curves through the owner's reference slot, not here: with first 1 and two
// sections it becomes reference 3. By the time the defaults are added m_curves may already count
// it, so their place is taken from m_reverse's own count.
void KxSweepSections::Append(KxSurface& owner, int first, KxCurve* c) {
  owner.ReplaceReferenceAndNotify(first + m_curves.Count(), c != nullptr ? c->ObjectId() : nullptr);
  InsertDefaults(m_reverse.Count());
}

// The wanted order is built in a copy, because m_curves itself changes while the owner's
// references are set again. index isn't checked here; HeldInsert does that.
void KxSweepSections::Insert(KxSurface& owner, int first, KxCurve* c, int index) {
  Tab<KxCurve*> order(m_curves);
  order.Insert(index, 1, &c);
  KxRereferenceSections(owner, m_curves, first, order);
  InsertDefaults(index);
}

// The flag and start at index go with the curve, so that every later section keeps its own
// attributes after moving down by one.
void KxSweepSections::Delete(KxSurface& owner, int first, int index) {
  Tab<KxCurve*> order(m_curves);
  order.Delete(index, 1);
  KxRereferenceSections(owner, m_curves, first, order);
  m_reverse.Delete(index, 1);
  m_start.Delete(index, 1);
}

Kx::Status KxSweepSections::HeldAppend(KxSurface& owner, int first, KxCurve* c) {
  owner.HoldForUndo(0, 0);
  Append(owner, first, c);
  owner.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// index may equal the count, which puts c after the last section. HeldDelete is stricter, since
// there is no section at that index to remove.
Kx::Status KxSweepSections::HeldInsert(KxSurface& owner, int first, KxCurve* c, int index) {
  if (index < 0 || index > m_curves.Count()) return Kx::Failure;
  owner.HoldForUndo(0, 0);
  Insert(owner, first, c, index);
  owner.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxSweepSections::HeldDelete(KxSurface& owner, int first, int index) {
  if (index < 0 || index >= m_curves.Count()) return Kx::Failure;
  owner.HoldForUndo(0, 0);
  Delete(owner, first, index);
  owner.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The slot is looked up first, so an index outside the list throws before an undo record exists.
// The reference is then held across HoldForUndo, which must therefore not resize the list.
void KxSweepSections::HeldSetReverse(KxSurface& owner, int i, int flag) {
  int32_t& slot = Reverse(i);
  owner.HoldForUndo(0, 0);
  slot = flag;
  owner.InvalidateForEdit(Kx::EditGeometry);
}

// Same order as HeldSetReverse. A fraction out of range isn't refused but brought to the nearer
// limit: 1.3 is stored as 1.0, and the status is still Success.
Kx::Status KxSweepSections::HeldSetStart(KxSurface& owner, int i, double p) {
  double& slot = Start(i);
  const double clamped = KxClampedStartFraction(p);
  owner.HoldForUndo(0, 0);
  slot = clamped;
  owner.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

bool KxSweepSections::Holds(const KxCurve* gone) const {
  for (int k = 0; k < m_curves.Count(); ++k) {
    if (m_curves[k] == gone) return true;
  }
  return false;
}

// Collects the survivors with their attributes in separate tables before touching any reference.
// Sections A, B, A with starts 0.1, 0.2, 0.3 and gone A leave B with 0.2, and 1 is returned. A
// section beyond the attribute lists gets 0 and 0.0.
int KxSweepSections::Drop(KxSurface& owner, int first, KxCurve* gone) {
  Tab<KxCurve*> order;
  Tab<int32_t> reverse;
  Tab<double> start;
  for (int k = 0; k < m_curves.Count(); ++k) {
    KxCurve* c = m_curves[k];
    if (c == gone) continue;
    const int32_t r = k < m_reverse.Count() ? m_reverse[k] : 0;
    const double s = k < m_start.Count() ? m_start[k] : 0.0;
    order.Append(1, &c);
    reverse.Append(1, &r);
    start.Append(1, &s);
  }
  // Equal counts mean gone wasn't in the list, so the references and attributes stay untouched.
  if (order.Count() == m_curves.Count()) return order.Count();
  KxRereferenceSections(owner, m_curves, first, order);
  m_reverse = reverse;
  m_start = start;
  return order.Count();
}

void KxSweepSections::AssignSlot(int k, KxCurve* c) { KxAssignSection(m_curves, k, c); }

// Appends to curves and params in step, so entry k of both belongs to section k as long as no
// section has failed.
Kx::Status KxSweepSections::KernelCurves(int t, Interval& valid, Tab<ZqCurve*>& curves,
                                         Tab<double>& params) const {
  const int n = m_curves.Count();
  for (int k = 0; k < n; ++k) {
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, valid) : nullptr;
    if (g == nullptr) {
      // The sections after the failing one are still asked for their curves, so valid also ends
      // where one of them changes. Stopping here would report the failure as valid for longer than
      // it may be.
      NarrowByCurves(k + 1, t, valid);
      return Kx::Failure;
    }
    const double mapped = KxMappedStart(*g, k < m_start.Count() ? m_start[k] : 0.0);
    curves.Append(1, &g);
    params.Append(1, &mapped);
  }
  return Kx::Success;
}

// The curves returned are dropped on purpose; the calls are made for their narrowing of valid.
void KxSweepSections::NarrowByCurves(int from, int t, Interval& valid) const {
  for (int k = from; k < m_curves.Count(); ++k) {
    if (m_curves[k] != nullptr) m_curves[k]->GetCurve(t, valid);
  }
}

// With a single section both end cases apply to the same curve, so p1 equals p2 and p4 equals p3.
// The sections between the first and last add no point, but one without geometry still makes the
// result 0.
int KxSweepSections::CornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                  TqGePoint3d& p4) const {
  const int n = m_curves.Count();
  // Without sections there is nothing to draw the error display from.
  if (n == 0) return 0;
  for (int k = 0; k < n; ++k) {
    Interval scratch = InfiniteTimeInterval;
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, scratch) : nullptr;
    if (g == nullptr) return 0;
    if (k == 0 && !EndPoints(*g, p1, p4)) return 0;
    if (k == n - 1 && !EndPoints(*g, p2, p3)) return 0;
  }
  return 1;
}

void KxSweepSections::AddIds(KxObjectIdSet& set, bool also) const {
  for (int k = 0; k < m_curves.Count(); ++k) {
    KxCurve* c = m_curves[k];
    if (c == nullptr) continue;
    set.Add(c->ObjectId());
    if (also) c->AppendTransformAlsoIdSet(set);
  }
}

// Everything that can fail, including the second kernel curve of the one-section case, is done
// before HoldForUndo. A failure so leaves the list, the undo record and index as they were.
Kx::Status KxSweepSections::InsertRefine(KxSurface& owner, int first, int t, double param, int& index) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* surface = owner.GetSurface(t, scratch);
  if (surface == nullptr) return Kx::Failure;
  // Sections without geometry are left out of the kernel's list; kept[k] is where the kernel's k-th
  // curve stands in the whole list.
  Tab<ZqCurve*> curves;
  // If section 1 of four has no geometry, kept holds 0, 2, 3, and the kernel's position 1 means
  // section 2 of the whole list.
  Tab<int> kept;
  for (int k = 0; k < m_curves.Count(); ++k) {
    ZqCurve* g = m_curves[k] != nullptr ? m_curves[k]->GetCurve(t, scratch) : nullptr;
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
  // The generated kernel curves are owned here and freed on every return, including the failure of
  // the second call below.
  std::unique_ptr<ZqCurve> generated(made);
  std::unique_ptr<ZqCurve> end;
  int full = 0;
  if (m_curves.Count() == 1) {
    // One section is carried along the whole sweep: the new one goes after it, and the sweep's end
    // section keeps the part beyond the new one as it was. The end is that of U (U runs along the rail).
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
    // A negative position counts as the front. With kept 0, 2, 3, position 1 gives index 2, and
    // position 3, past the kernel's last curve, gives 3 + 1 = 4. kept can't be empty, as that case
    // returned above.
    if (at < 0) at = 0;
    full = at < kept.Count() ? kept[at] : kept[kept.Count() - 1] + 1;
  }
  owner.HoldForUndo(0, 0);
  Insert(owner, first, new KxWholeCVCurve(owner.Model(), *generated), full);
  // The count is read after the first insert, so with one original section the new curve stands at
  // 1 and the end section at 2.
  if (end != nullptr) Insert(owner, first, new KxWholeCVCurve(owner.Model(), *end), m_curves.Count());
  owner.InvalidateForEdit(Kx::EditGeometry);
  index = full;
  return Kx::Success;
}

// Writes one record per attribute entry, not per curve, and no count. The reader needs that
// number, AttributeCount(), from elsewhere.
IOResult KxSweepSections::WriteRecords(ISave* isave) const {
  IOResult result = IOResultOk;
  for (int k = 0; k < m_reverse.Count() && result == IOResultOk; ++k) {
    const double start = k < m_start.Count() ? m_start[k] : 0.0;
    result = KxWriteRaws(isave, m_reverse[k], start);
  }
  return result;
}

IOResult KxSweepSections::ReadRecords(ILoad* iload, int32_t n, bool withStart, Tab<int32_t>& reverse,
                                      Tab<double>& start) {
  const uint64_t bytes = withStart ? kRecordBytes : kReverseOnlyBytes;
  // Dividing the bytes left avoids an overflow that multiplying n could cause, and stops a huge
  // count before memory is asked for. With 30 bytes left and full records 30 / 12 = 2, so n = 3 is
  // refused.
  if (n < 0 || static_cast<uint64_t>(n) > iload->BytesLeftInChunk() / bytes) return IOResultError;
  Tab<int32_t> r;
  Tab<double> s;
  if (r.SetCount(n) != n || s.SetCount(n) != n) return IOResultError;
  for (int k = 0; k < n; ++k) {
    if (KxReadInt32(iload, r[k]) != IOResultOk) return IOResultError;
    if (!withStart) continue;
    double value = 0.0;
    if (KxReadRaw(iload, value) != IOResultOk) return IOResultError;
    // A start outside [0, 1] (a damaged file) is clamped as the setter would.
    s[k] = KxClampedStartFraction(value);
  }
  // The caller's tables are replaced only once all records are read, which keeps them whole on
  // every failure above.
  reverse = std::move(r);
  start = std::move(s);
  return IOResultOk;
}

void KxSweepSections::TakeLoaded(Tab<int32_t>& reverse, Tab<double>& start, bool keepCurves) {
  // The count is taken before the tables are moved from. With keepCurves, two curves and four
  // records, entries 0 and 1 stay and 2 and 3 become null; without it all four are null until the
  // references are restored.
  const int n = reverse.Count();
  const int before = keepCurves ? m_curves.Count() : 0;
  m_curves.SetCount(n);
  for (int k = before; k < m_curves.Count(); ++k) m_curves[k] = nullptr;
  m_reverse = std::move(reverse);
  m_start = std::move(start);
}
