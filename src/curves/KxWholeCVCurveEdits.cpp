// KxWholeCVCurve: the edits. Each runs the kernel on a copy (of the curve of time t, or of the template
// as it stands for the edits that take no time) and only a copy the kernel accepted, with the vertex
// count it promised, becomes the template, after the undo record. So a refused edit changes nothing and
// records nothing, and the vertex grid always matches the template.
#include <utility>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxWholeCVCurve.h"
#include "kernel/ZqCVCurve.h"

// --- Shared steps ------------------------------------------------------------------------------------

ZqCVCurve* KxWholeCVCurve::TemplateAt(int t) {
  // The interval is only there because GetCurve takes one; nothing reads it afterwards. GetCurve's
  // own result is dropped too, since what is wanted is m_template as that call leaves it. The
  // curve keeps ownership of the pointer handed back, and the pointer may be null.
  Interval valid = InfiniteTimeInterval;
  GetCurve(t, valid);
  return m_template.get();
}

// Goes through GetCurve, so the copy has the shape at t, unlike TemplateCopy, which takes
// m_template as it stands. Null means there is no curve at t, it is not a CV curve, memory ran out
// or the copy is not valid; each caller turns that into Failure.
std::unique_ptr<ZqCVCurve> KxWholeCVCurve::CopyAt(int t) {
  Interval valid = InfiniteTimeInterval;
  const ZqCVCurve* curve = ZqCVCurve::Cast(GetCurve(t, valid));
  if (curve == nullptr) return nullptr;
  std::unique_ptr<ZqCVCurve> copy(new (std::nothrow) ZqCVCurve(*curve));
  // std::move is needed inside the conditional: a unique_ptr cannot be copied into its result.
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

std::unique_ptr<ZqCVCurve> KxWholeCVCurve::TemplateCopy() const {
  if (m_template == nullptr) return nullptr;
  std::unique_ptr<ZqCVCurve> copy(new (std::nothrow) ZqCVCurve(*m_template));
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

std::unique_ptr<ZqCVCurve> KxWholeCVCurve::TemplateShare() const {
  if (m_template == nullptr) return nullptr;
  std::unique_ptr<ZqCVCurve> copy(m_template->SharingCopy());
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

// A value outside the three cases leaves the knots alone and still counts as success, so false
// only ever means that the kernel refused.
bool KxWholeCVCurve::SpaceKnots(ZqCVCurve& curve, int parameterization) {
  switch (parameterization) {
    case Kx::ChordLength:
      return curve.SetChordLengthKnots() == ZqI::eOk;
    case Kx::Centripetal:
      return curve.SetCentripetalKnots() == ZqI::eOk;
    case Kx::Uniform:
      return curve.SetUniformKnots() == ZqI::eOk;
    default:
      return true;
  }
}

// A mode outside the chord-length to uniform range asks for no spacing and succeeds. The shift by
// one relies on both enumerations listing the spacings in the same order, with the modes one
// higher; reordering either would pick the wrong spacing.
bool KxWholeCVCurve::SpaceKnotsByMode(ZqCVCurve& curve, int mode) {
  if (mode < Kx::AutoReParamChordLength || mode > Kx::AutoReParamUniform) return true;
  return SpaceKnots(curve, mode - 1);
}

// Passes this curve to DeleteObject as the holder giving the vertex up. An entry that no longer
// resolves is skipped.
void KxWholeCVCurve::Release(const Entry& entry) {
  KxModel* model = Model();
  if (model != nullptr && Resolve(entry) != nullptr) model->DeleteObject(0, entry.id, this, 1);
}

void KxWholeCVCurve::ReleaseAll() {
  // A vertex fused at several positions is released once.
  KxObjectIdSet seen;
  // The entries are gathered first and released afterwards, so no deletion runs while the grid is
  // being walked.
  std::vector<Entry> entries;
  for (int i = 0; i < CVCount(); ++i) {
    const Entry entry = EntryAt(i);
    if (entry.id == nullptr || seen.Contains(entry.id)) continue;
    seen.Add(entry.id);
    entries.push_back(entry);
  }
  for (const Entry& entry : entries) Release(entry);
}

// Expects a non-null, accepted curve. The order matters: the undo record precedes every change,
// and ReleaseAll must read the old grid before ResizeCVs and SetEntry overwrite it. Vertex ids
// read before the edit no longer name vertices of this curve.
Kx::Status KxWholeCVCurve::ReplaceAll(std::unique_ptr<ZqCVCurve> edited) {
  HoldForUndo(0, 0);
  ReleaseAll();
  m_template = std::move(edited);
  m_written.clear();
  const int n = m_template->NumberOfCV();
  ResizeCVs(n);
  // Reads from m_template because edited was moved from above and is null by now.
  for (int i = 0; i < n; ++i) SetEntry(i, NewVertex(*m_template, i));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The caller must pass exactly one entry per vertex of edited, in the kernel's order, since the
// grid is sized from entries and not from the curve. No vertex is released here: one left out of
// entries is the caller's concern.
Kx::Status KxWholeCVCurve::ReplaceKeeping(std::unique_ptr<ZqCVCurve> edited,
                                          const std::vector<Entry>& entries) {
  HoldForUndo(0, 0);
  m_template = std::move(edited);
  m_written.clear();
  ResizeCVs(static_cast<int>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) SetEntry(static_cast<int>(i), entries[i]);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Edits that replace every vertex -----------------------------------------------------------------

Kx::Status KxWholeCVCurve::MakeFirst(int t, double u) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  // An open curve is refused before the kernel is asked to move the start.
  if (edited == nullptr || !edited->IsClosed() || edited->MakeParameterStart(u) != ZqI::eOk)
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || edited->EditCurveByPositionAndTangent(u, p, v) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::Extend(int t, double u, TqGePoint3d p) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || edited->Extend(u, p) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::Close(int t) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  // A curve the kernel could not close (too few vertices) stays as it is: closing it did not happen.
  if (edited == nullptr || edited->ChangeToPeriodic() != ZqI::eOk || !edited->IsClosed()) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::Open(int t) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || edited->ChangeToOpen() != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

// Adding a knot moves neighbouring control points to keep the shape, so all vertices are made
// anew, whereas InsertCV keeps the existing objects.
Kx::Status KxWholeCVCurve::RefineCV(int t, double u) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || edited->AddKnot(u) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::Rebuild(int t, double d, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  // The knots are spaced last, for the redistributed vertices. Any resulting count is accepted
  // here; the overload taking a count insists on getting it.
  if (edited == nullptr || edited->RedistributeControlPoints(d) != ZqI::eOk || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWholeCVCurve::Rebuild(int t, int count, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || edited->RedistributeControlPoints(count) != ZqI::eOk ||
      edited->NumberOfCV() != count || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

// --- Edits that keep the vertex objects --------------------------------------------------------------

Kx::Status KxWholeCVCurve::InsertCV(int t, double u) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  const int n = CVCount();
  int k = -1;
  // k is set by the kernel to the new vertex's position. It may equal n, which means after the
  // last one.
  if (edited == nullptr || edited->InsertCV(u, k) != ZqI::eOk || edited->NumberOfCV() != n + 1 || k < 0 ||
      k > n)
    return Kx::Failure;
  // The undo record is taken before NewVertex runs; the one inside ReplaceKeeping would come after
  // it.
  HoldForUndo(0, 0);
  const Entry added = NewVertex(*edited, k);
  std::vector<Entry> entries;
  // With n = 4 and k = 2 the entries become 0, 1, added, 2, 3. With k = 4 the loop never meets k,
  // and the line after it appends the vertex.
  for (int i = 0; i < n; ++i) {
    if (i == k) entries.push_back(added);
    entries.push_back(EntryAt(i));
  }
  if (k == n) entries.push_back(added);
  return ReplaceKeeping(std::move(edited), entries);
}

Kx::Status KxWholeCVCurve::RemoveCV(int i) {
  const int n = CVCount();
  if (i < 0 || i >= n || CVsOverMinimum() <= 0) return Kx::Failure;
  std::unique_ptr<ZqCVCurve> edited = TemplateCopy();
  if (edited == nullptr || edited->RemoveControlPoint(i) != ZqI::eOk || edited->NumberOfCV() != n - 1)
    return Kx::Failure;
  // Copied now because ReplaceKeeping overwrites the grid. The use count is taken after that call,
  // so it counts only the positions that remain.
  const Entry removed = EntryAt(i);
  std::vector<Entry> entries;
  for (int j = 0; j < n; ++j) {
    if (j != i) entries.push_back(EntryAt(j));
  }
  ReplaceKeeping(std::move(edited), entries);
  // A vertex fused at another position of this curve stays.
  if (CVUseCount(removed.id) == 0) Release(removed);
  return Kx::Success;
}

// Removes every position holding cv from a copy and fills kept with the other entries in order.
// Null when cv is null, is not held here, or the kernel refuses any one removal.
std::unique_ptr<ZqCVCurve> KxWholeCVCurve::WithoutCV(ReferenceTarget* cv, std::vector<Entry>& kept) const {
  kept.clear();
  const int n = CVCount();
  std::unique_ptr<ZqCVCurve> edited = cv != nullptr ? TemplateCopy() : nullptr;
  if (edited == nullptr) return nullptr;
  // From the last position to the first, so each index still names the position it was read at.
  int left = n;
  // With five vertices and cv at 1 and 3, position 3 goes first and leaves 4, then position 1,
  // still in place, leaves 3.
  for (int i = n - 1; i >= 0; --i) {
    if (CVId(i) != cv) continue;
    if (edited->RemoveControlPoint(i) != ZqI::eOk || edited->NumberOfCV() != --left) return nullptr;
  }
  if (left == n) return nullptr;
  for (int i = 0; i < n; ++i) {
    if (CVId(i) != cv) kept.push_back(EntryAt(i));
  }
  return edited;
}

// Makes the whole trial removal and throws it away, so the answer comes from the same steps DropCV
// takes.
int KxWholeCVCurve::CanDropCV(ReferenceTarget* cv) {
  std::vector<Entry> kept;
  return WithoutCV(cv, kept) != nullptr ? 1 : 0;
}

// The vertex object itself is not released here, unlike in RemoveCV.
Kx::Status KxWholeCVCurve::DropCV(ReferenceTarget* cv) {
  std::vector<Entry> kept;
  std::unique_ptr<ZqCVCurve> edited = WithoutCV(cv, kept);
  if (edited == nullptr) return Kx::Failure;
  return ReplaceKeeping(std::move(edited), kept);
}

Kx::Status KxWholeCVCurve::Reverse() {
  std::unique_ptr<ZqCVCurve> edited = TemplateCopy();
  const int n = CVCount();
  if (edited == nullptr || edited->Reverse() != ZqI::eOk || edited->NumberOfCV() != n) return Kx::Failure;
  std::vector<Entry> entries;
  // The objects must turn round with the kernel's vertices: with n = 4 the entries become 3, 2, 1,
  // 0.
  for (int j = n - 1; j >= 0; --j) entries.push_back(EntryAt(j));
  return ReplaceKeeping(std::move(edited), entries);
}

Kx::Status KxWholeCVCurve::SetDegree(int degree) {
  if (degree < 1 || degree > MaximumDegree()) return Kx::Failure;
  std::unique_ptr<ZqCVCurve> edited = TemplateCopy();
  const int n = CVCount();
  // The vertex objects are kept, so the kernel must keep the count.
  if (edited == nullptr || edited->ChangeDegree(degree) != ZqI::eOk || edited->NumberOfCV() != n)
    return Kx::Failure;
  std::vector<Entry> entries;
  for (int j = 0; j < n; ++j) entries.push_back(EntryAt(j));
  return ReplaceKeeping(std::move(edited), entries);
}

// Spacing knots adds no vertex, so the grid is carried over as it is. A p that SpaceKnots does not
// know still records an undo step.
Kx::Status KxWholeCVCurve::Reparameterize(int t, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurve> edited = CopyAt(t);
  if (edited == nullptr || !SpaceKnots(*edited, p)) return Kx::Failure;
  std::vector<Entry> entries;
  for (int j = 0; j < CVCount(); ++j) entries.push_back(EntryAt(j));
  return ReplaceKeeping(std::move(edited), entries);
}

Kx::Status KxWholeCVCurve::AutoReparameterize(int t, Kx::AutoReParam mode) {
  // This is the live template, not a copy, and it is fetched before the undo record and the mode
  // change.
  ZqCVCurve* shape = TemplateAt(t);
  HoldForUndo(0, 0);
  // Must be compared before the assignment below. Setting the same mode again leaves the knots
  // alone but still records and invalidates.
  const bool changed = mode != m_autoReParam;
  m_autoReParam = mode;
  // Every later rebuild spaces the knots by the mode again, so a refusal here needs no undoing.
  if (changed && shape != nullptr) SpaceKnotsByMode(*shape, mode);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}
