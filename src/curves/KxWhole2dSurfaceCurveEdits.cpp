// KxWhole2dSurfaceCurve: the edits. Each runs the kernel on a copy (of the curve of time t, or of the
// template as it stands for the edits that take no time) and only a copy the kernel accepted, with the
// vertex count it promised, becomes the template, after the undo record. So a refused edit changes
// nothing and records nothing, and the vertex list always matches the template.
#include <new>
#include <utility>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "params/Kx2dCV.h"

// --- Shared steps ------------------------------------------------------------------------------------

std::unique_ptr<ZqCVCurveOnSurface> KxWhole2dSurfaceCurve::CopyAt(int t) {
  // GetCurve gives the curve built for time t. The caller's edit runs on a copy of it, so a
  // refused edit leaves that curve as it was.
  Interval valid = InfiniteTimeInterval;
  const ZqCVCurveOnSurface* curve = ZqCVCurveOnSurface::Cast(GetCurve(t, valid));
  if (curve == nullptr) return nullptr;
  std::unique_ptr<ZqCVCurveOnSurface> copy(ZqCVCurveOnSurface::Cast(curve->Copy()));
  // The move is required: a conditional that names the unique_ptr itself would try to copy it,
  // which does not compile. Null covers a failed copy as well as an invalid one, so callers need a
  // single test.
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

// Unlike CopyAt this evaluates nothing at a time, which lets the const WithoutCV use it.
std::unique_ptr<ZqCVCurveOnSurface> KxWhole2dSurfaceCurve::TemplateCopy() const {
  if (m_template == nullptr) return nullptr;
  std::unique_ptr<ZqCVCurveOnSurface> copy(ZqCVCurveOnSurface::Cast(m_template->Copy()));
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

bool KxWhole2dSurfaceCurve::SpaceKnots(ZqCVCurveOnSurface& curve, int parameterization) {
  switch (parameterization) {
    case Kx::ChordLength:
      return curve.UVSetChordLengthKnots() == ZqI::eOk;
    case Kx::Centripetal:
      return curve.UVSetCentripetalKnots() == ZqI::eOk;
    case Kx::Uniform:
      return curve.UVSetUniformKnots() == ZqI::eOk;
    default:
      // Any other value leaves the knots as they are and counts as success, so Rebuild and
      // Reparameterize still go ahead with it.
      return true;
  }
}

// The spacing values lie one below the mode values: chord length is mode 1 and is passed on as 0.
// Off and values out of range succeed without touching the knots.
bool KxWhole2dSurfaceCurve::SpaceKnotsByMode(ZqCVCurveOnSurface& curve, int mode) {
  if (mode < Kx::AutoReParamChordLength || mode > Kx::AutoReParamUniform) return true;
  return SpaceKnots(curve, mode - 1);
}

// Deletes the vertex object only if the entry still resolves to one. The lookup works on a local
// copy of the link, so the caller's entry stays unchanged.
void KxWhole2dSurfaceCurve::Release(const Entry& entry) {
  KxModel* model = Model();
  Link link = entry.link;
  if (model != nullptr && KxResolveCV(model, entry.id, link) != nullptr)
    model->DeleteObject(0, entry.id, this, 1);
}

void KxWhole2dSurfaceCurve::ReleaseAll() {
  // A vertex fused at several positions is released once.
  KxObjectIdSet seen;
  // The entries are copied out before the first deletion, so the scan never depends on what a
  // deletion does to the list. Positions holding A, B, A give two entries, A and B.
  std::vector<Entry> entries;
  for (int i = 0; i < CVCount(); ++i) {
    const Entry entry = EntryAt(i);
    if (entry.id == nullptr || seen.Contains(entry.id)) continue;
    seen.Add(entry.id);
    entries.push_back(entry);
  }
  for (const Entry& entry : entries) Release(entry);
}

// The order matters: the undo record needs the old state, and the old vertices can be found only
// while the list still names them. After SetTemplate the edited pointer is empty, so the count and
// the new vertices are read through m_template. Callers must pass a non-null curve they have
// already checked, since nothing here can refuse it.
Kx::Status KxWhole2dSurfaceCurve::ReplaceAll(std::unique_ptr<ZqCVCurveOnSurface> edited) {
  HoldForUndo(0, 0);
  ReleaseAll();
  SetTemplate(std::move(edited));
  const int n = m_template->UVNumberOfCV();
  ResizeCVs(n);
  for (int i = 0; i < n; ++i) SetEntry(i, NewVertex(*m_template, i));
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// The entries must match the edited curve's vertices one for one and in order, because the list is
// sized from them and not from the template. No vertex is deleted here; a caller that leaves one
// out decides what becomes of it.
Kx::Status KxWhole2dSurfaceCurve::ReplaceKeeping(std::unique_ptr<ZqCVCurveOnSurface> edited,
                                                 const std::vector<Entry>& entries) {
  HoldForUndo(0, 0);
  SetTemplate(std::move(edited));
  ResizeCVs(static_cast<int>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) SetEntry(static_cast<int>(i), entries[i]);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Edits that replace every vertex -----------------------------------------------------------------

Kx::Status KxWhole2dSurfaceCurve::Close(int t) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  // A kernel success alone is not enough: the copy must also report itself periodic, or m_periodic
  // would disagree with the template.
  if (edited == nullptr || edited->UVChangeToPeriodic() != ZqI::eOk || !edited->IsPeriodic())
    return Kx::Failure;
  ReplaceAll(std::move(edited));
  // Set only after ReplaceAll has taken the undo record, because the snapshot holds this flag and
  // must keep its old value.
  m_periodic = 1;
  return Kx::Success;
}

Kx::Status KxWhole2dSurfaceCurve::Open(int t) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  if (edited == nullptr || edited->UVChangeToOpen() != ZqI::eOk || edited->IsPeriodic()) return Kx::Failure;
  ReplaceAll(std::move(edited));
  m_periodic = 0;
  return Kx::Success;
}

Kx::Status KxWhole2dSurfaceCurve::MakeFirst(int t, double parameter) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  // Only a closed curve can start elsewhere. Control points may change position, so the old
  // vertices are not matched up but replaced.
  if (edited == nullptr || !edited->IsPeriodic() || edited->MakeParameterStart(parameter) != ZqI::eOk)
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWhole2dSurfaceCurve::RefineCV(int t, double parameter) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  // No vertex count is checked, since ReplaceAll takes whatever count the kernel arrived at.
  // InsertCV, which keeps the old vertices, has to be stricter.
  if (edited == nullptr || edited->UVAddKnot(parameter) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWhole2dSurfaceCurve::RemoveCV(int t, int index) {
  const int n = CVCount();
  // CVsOverMinimum is zero when the curve has just degree + 1 vertices, so a cubic with four
  // refuses here before anything is copied.
  if (index < 0 || index >= n || CVsOverMinimum() <= 0) return Kx::Failure;
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  if (edited == nullptr || edited->UVRemoveControlPoint(index) != ZqI::eOk || edited->UVNumberOfCV() != n - 1)
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWhole2dSurfaceCurve::Rebuild(int t, double amount, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  if (edited == nullptr || edited->UVRedistributeControlPoints(amount) != ZqI::eOk || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

Kx::Status KxWhole2dSurfaceCurve::Rebuild(int t, int cvCount, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  // The kernel must reach exactly the count asked for; the overload taking an amount has no count
  // to compare with. Knots are spaced last, on the redistributed points.
  if (edited == nullptr || edited->UVRedistributeControlPoints(cvCount) != ZqI::eOk ||
      edited->UVNumberOfCV() != cvCount || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(std::move(edited));
}

// --- Edits that keep the vertex objects --------------------------------------------------------------

Kx::Status KxWhole2dSurfaceCurve::InsertCV(int t, double parameter) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  const int n = CVCount();
  // Starts out of range, so an index the kernel never set is refused below. With n + 1 vertices
  // afterwards, 0 to n are all valid.
  int k = -1;
  if (edited == nullptr || edited->UVInsertCV(parameter, k) != ZqI::eOk || edited->UVNumberOfCV() != n + 1 ||
      k < 0 || k > n)
    return Kx::Failure;
  HoldForUndo(0, 0);
  const Entry added = NewVertex(*edited, k);
  std::vector<Entry> entries;
  // With n = 3 and k = 1 the entries become old 0, added, old 1, old 2. The loop stops before n,
  // so a vertex added at the very end is appended after it.
  for (int i = 0; i < n; ++i) {
    if (i == k) entries.push_back(added);
    entries.push_back(EntryAt(i));
  }
  if (k == n) entries.push_back(added);
  return ReplaceKeeping(std::move(edited), entries);
}

int KxWhole2dSurfaceCurve::CVsOverMinimum() {
  if (m_template == nullptr) return 0;
  // A cubic with six vertices gives 6 - 3 - 1 = 2; one with three would give -1, which is returned
  // as 0.
  const int over = CVCount() - m_template->UVDegree() - 1;
  return over > 0 ? over : 0;
}

// Works out the removal of cv from every position it holds without changing the curve, for
// RemoveCV, CanDropCV and DropCV alike. Null means refused, and kept is then empty.
std::unique_ptr<ZqCVCurveOnSurface> KxWhole2dSurfaceCurve::WithoutCV(ReferenceTarget* cv,
                                                                     std::vector<Entry>& kept) const {
  kept.clear();
  const int n = m_cvs.Ids().Count();
  std::unique_ptr<ZqCVCurveOnSurface> edited = cv != nullptr ? TemplateCopy() : nullptr;
  if (edited == nullptr || edited->UVNumberOfCV() != n) return nullptr;
  // From the last position to the first, so each index still names the position it was read at.
  int left = n;
  for (int i = n - 1; i >= 0; --i) {
    if (CVId(i) != cv) continue;
    // Each removal must cut the count by exactly one. With n = 5 and cv at 1 and 3, position 3
    // goes first (four left), then 1 (three left), and kept receives 0, 2 and 4.
    if (edited->UVRemoveControlPoint(i) != ZqI::eOk || edited->UVNumberOfCV() != --left) return nullptr;
  }
  // Nothing was removed, so cv is not a vertex of this curve.
  if (left == n) return nullptr;
  for (int i = 0; i < n; ++i) {
    if (CVId(i) != cv) kept.push_back(EntryAt(i));
  }
  return edited;
}

Kx::Status KxWhole2dSurfaceCurve::RemoveCV(int t, ReferenceTarget* cvId) {
  (void)t;  // the vertex objects stay, so their places need not be read
  std::vector<Entry> kept;
  std::unique_ptr<ZqCVCurveOnSurface> edited = WithoutCV(cvId, kept);
  if (edited == nullptr) return Kx::Failure;
  // Read before ReplaceKeeping, which drops the entry from the list. When cv is fused at several
  // positions the last one found serves, as they share one id.
  Entry removed;
  for (int i = 0; i < CVCount(); ++i) {
    if (CVId(i) == cvId) removed = EntryAt(i);
  }
  ReplaceKeeping(std::move(edited), kept);
  // Deleted last, when the curve no longer lists the vertex.
  Release(removed);
  return Kx::Success;
}

int KxWhole2dSurfaceCurve::CanDropCV(ReferenceTarget* cv) {
  std::vector<Entry> kept;
  // Tries the whole removal on a copy and discards it, so the answer rests on the same checks as
  // DropCV, at the cost of a template copy.
  return WithoutCV(cv, kept) != nullptr ? 1 : 0;
}

Kx::Status KxWhole2dSurfaceCurve::DropCV(ReferenceTarget* cv) {
  std::vector<Entry> kept;
  std::unique_ptr<ZqCVCurveOnSurface> edited = WithoutCV(cv, kept);
  if (edited == nullptr) return Kx::Failure;
  // The vertex object is not deleted, only taken off this curve's list; RemoveCV is the edit that
  // also releases it.
  return ReplaceKeeping(std::move(edited), kept);
}

Kx::Status KxWhole2dSurfaceCurve::Reparameterize(int t, Kx::Parameterization p) {
  std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
  if (edited == nullptr || !SpaceKnots(*edited, p)) return Kx::Failure;
  std::vector<Entry> entries;
  // Spacing knots neither adds nor moves a position, so every entry goes back where it was.
  for (int j = 0; j < CVCount(); ++j) entries.push_back(EntryAt(j));
  return ReplaceKeeping(std::move(edited), entries);
}

Kx::Status KxWhole2dSurfaceCurve::AutoReparameterize(int t, Kx::AutoReParam mode) {
  HoldForUndo(0, 0);
  // Compared before the assignment below overwrites the old mode.
  const bool changed = mode != m_autoReParam;
  m_autoReParam = mode;
  if (changed && mode != Kx::AutoReParamOff && m_template != nullptr) {
    // The template takes the knots of the curve of time t spaced by the mode; the vertices stay.
    std::unique_ptr<ZqCVCurveOnSurface> edited = CopyAt(t);
    // If the copy or the spacing fails, the template keeps its knots, yet the new mode stays set
    // and the call still succeeds. The vertex list needs no update, as only knots differ.
    if (edited != nullptr && SpaceKnotsByMode(*edited, mode)) SetTemplate(std::move(edited));
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}
