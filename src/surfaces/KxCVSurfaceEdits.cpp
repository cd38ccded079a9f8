// KxCVSurface: the edits. Each runs the kernel on a copy of the surface of the time it works on and only
// a copy the kernel accepted, with the counts it promised, changes the surface, after the undo record.
// So a refused edit changes nothing and records nothing, and grid and record always agree.
#include <cmath>
#include <utility>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "surfaces/KxCVSurface.h"

// --- Shared steps ------------------------------------------------------------------------------------

std::unique_ptr<ZqCVSurface> KxCVSurface::CopyAt(int t) {
  // GetSurface hands out the surface's own current build, so the edit works on a duplicate: had it
  // changed the build directly, a refusal halfway would leave an altered surface behind. Null
  // covers a surface that cannot be built, a failed allocation and a copy the kernel calls
  // invalid, and callers treat all three alike.
  Interval valid = InfiniteTimeInterval;
  const ZqCVSurface* surface = ZqCVSurface::Cast(GetSurface(t, valid));
  if (surface == nullptr) return nullptr;
  std::unique_ptr<ZqCVSurface> copy(new (std::nothrow) ZqCVSurface(*surface));
  return copy != nullptr && copy->IsValid() ? std::move(copy) : nullptr;
}

// A value outside the three leaves the knots as they are and counts as success, so callers need no
// test of their own; false means only that the kernel refused the spacing.
bool KxCVSurface::SpaceKnots(ZqCVSurface& s, int parameterization) {
  switch (parameterization) {
    case Kx::ChordLength:
      return s.SetChordLengthKnots() == ZqI::eOk;
    case Kx::Centripetal:
      return s.SetCentripetalKnots() == ZqI::eOk;
    case Kx::Uniform:
      return s.SetUniformKnots() == ZqI::eOk;
    default:
      return true;
  }
}

bool KxCVSurface::SpaceKnotsByMode(ZqCVSurface& s, int mode) {
  if (mode < Kx::AutoReParamChordLength || mode > Kx::AutoReParamUniform) return true;
  // The modes stand one above the parameterizations, as off takes the first place. Both
  // enumerations must keep the same order, or a mode would select another spacing.
  return SpaceKnots(s, mode - 1);
}

void KxCVSurface::Release(const Entry& entry) {
  KxModel* model = Model();
  // Resolve takes the link by non-const reference, so it gets a copy. An id that no longer
  // resolves to a vertex of the model is passed over, not deleted.
  Link link = entry.link;
  if (model != nullptr && Resolve(entry.id, link) != nullptr) model->DeleteObject(0, entry.id, this, 1);
}

void KxCVSurface::ReleaseAll() {
  // A vertex at several positions is released once.
  KxObjectIdSet seen;
  std::vector<Entry> entries;
  for (int k = 0; k < Count(); ++k) {
    const Entry entry = EntryAt(k);
    if (entry.id == nullptr || seen.Contains(entry.id)) continue;
    seen.Add(entry.id);
    entries.push_back(entry);
  }
  // The entries are collected first because this clears them, and the grid is emptied before the
  // first delete so that it never names a vertex that is already gone.
  ResizeGrid(0, 0);
  for (const Entry& entry : entries) Release(entry);
}

Kx::Status KxCVSurface::ReplaceAll(const ZqCVSurface& edited) {
  // The undo record must come first: it stores the grid, mode and record that the next call
  // discards along with the vertices.
  HoldForUndo(0, 0);
  RebuildFromKernelSurface(edited);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Record only: the degrees ------------------------------------------------------------------------

Kx::Status KxCVSurface::SetDegree(bool inU, int degree) {
  const int n = inU ? NumU() : NumV();
  // With 4 vertices in the direction, degrees 2 and 3 pass. Without a record n is 0 and every
  // degree is refused.
  if (degree < (inU ? MinimumDegreeInU() : MinimumDegreeInV()) || degree > n - 1) return Kx::Failure;
  std::unique_ptr<ZqCVSurface> edited = CopyAt(0);
  if (edited == nullptr) return Kx::Failure;
  const int nU = NumU(), nV = NumV();
  const ZqI::errCode code = inU ? edited->ChangeUDegree(degree) : edited->ChangeVDegree(degree);
  // The vertex objects stay where they are, so the kernel must keep both counts.
  if (code != ZqI::eOk || edited->NumberOfCVInU() != nU || edited->NumberOfCVInV() != nV) return Kx::Failure;
  SpaceKnotsByMode(*edited, m_autoReParam);
  HoldForUndo(0, 0);
  // Only the record is taken from the copy. Places the kernel may have computed for the vertices
  // are dropped, and the next build reads the existing vertex objects with the new degree and
  // knots.
  m_record = std::make_unique<NurbsSurfaceData>(*edited, 0);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCVSurface::SetDegreeInU(int degree) { return SetDegree(true, degree); }
Kx::Status KxCVSurface::SetDegreeInV(int degree) { return SetDegree(false, degree); }

// --- Local: rows and columns -------------------------------------------------------------------------

Kx::Status KxCVSurface::InsertLine(bool inU, int t, double at) {
  const int nU = NumU(), nV = NumV();
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  // The old entries are read below with nU as stride, so the grid must really hold nU x nV of
  // them.
  if (edited == nullptr || Count() != nU * nV) return Kx::Failure;
  int index = -1;
  const ZqI::errCode code = inU ? edited->InsertUCVs(at, index) : edited->InsertVCVs(at, index);
  const int nU2 = edited->NumberOfCVInU(), nV2 = edited->NumberOfCVInV();
  const bool counts = inU ? nU2 == nU + 1 && nV2 == nV : nU2 == nU && nV2 == nV + 1;
  // index is the kernel's answer to where the new line went. It may equal the old count, which
  // appends the line at the end.
  if (code != ZqI::eOk || !counts || index < 0 || index > (inU ? nU : nV)) return Kx::Failure;
  HoldForUndo(0, 0);
  // Ids and links are copied out before ResizeGrid clears them. A row inserted in U also changes
  // the stride, so entries could not simply stay at their flat index.
  std::vector<Entry> old;
  for (int k = 0; k < Count(); ++k) old.push_back(EntryAt(k));
  m_record = std::make_unique<NurbsSurfaceData>(*edited, 0);
  ResizeGrid(nU2, nV2);
  for (int i = 0; i < nU2; ++i) {
    for (int j = 0; j < nV2; ++j) {
      const int line = inU ? i : j;
      Entry entry;
      if (line == index) {
        entry = NewVertex(edited->ControlVertex(i, j));
      } else {
        // Lines after the new one come from one place earlier. Inserting row 2 into a 4 x 4 grid
        // gives 5 x 4: new (3, 1) at flat index 8 takes old (2, 1) at 2 + 1 * 4 = 6, while (2, 1)
        // at 7 gets a new vertex.
        const int oi = inU && i > index ? i - 1 : i;
        const int oj = !inU && j > index ? j - 1 : j;
        entry = old[static_cast<size_t>(oi + oj * nU)];
      }
      SetEntry(i + j * nU2, entry);
    }
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCVSurface::InsertUCV(int t, double u) { return InsertLine(true, t, u); }
Kx::Status KxCVSurface::InsertVCV(int t, double v) { return InsertLine(false, t, v); }

Kx::Status KxCVSurface::RemoveLine(bool inU, int index) {
  const int nU = NumU(), nV = NumV();
  std::unique_ptr<ZqCVSurface> edited = CopyAt(0);
  if (edited == nullptr || Count() != nU * nV) return Kx::Failure;
  // The range of index is not tested here; the edit relies on the kernel's code and on the counts
  // checked next.
  const ZqI::errCode code =
      inU ? edited->RemoveControlPointsInU(index) : edited->RemoveControlPointsInV(index);
  const int nU2 = edited->NumberOfCVInU(), nV2 = edited->NumberOfCVInV();
  const bool counts = inU ? nU2 == nU - 1 && nV2 == nV : nU2 == nU && nV2 == nV - 1;
  if (code != ZqI::eOk || !counts) return Kx::Failure;
  HoldForUndo(0, 0);
  std::vector<Entry> old;
  for (int k = 0; k < Count(); ++k) old.push_back(EntryAt(k));
  m_record = std::make_unique<NurbsSurfaceData>(*edited, 0);
  ResizeGrid(nU2, nV2);
  for (int i = 0; i < nU2; ++i) {
    for (int j = 0; j < nV2; ++j) {
      // Lines from the removed one on come from one place later. Removing row 2 of a 5 x 4 grid,
      // new (2, 1) at flat index 6 takes old (3, 1) at 3 + 1 * 5 = 8.
      const int oi = inU && i >= index ? i + 1 : i;
      const int oj = !inU && j >= index ? j + 1 : j;
      SetEntry(i + j * nU2, old[static_cast<size_t>(oi + oj * nU)]);
    }
  }
  // The removed line's vertices go unless a kept position still holds them (each once).
  KxObjectIdSet released;
  const int length = inU ? nV : nU;
  for (int m = 0; m < length; ++m) {
    // Removed row 2 of a 5 x 4 grid is old entries 2, 7, 12 and 17; removed column 1 is 5 to 9.
    // CVUseCount looks at the new grid, so this loop has to follow the one that fills it.
    const Entry& entry = old[static_cast<size_t>(inU ? index + m * nU : m + index * nU)];
    if (entry.id == nullptr || released.Contains(entry.id) || CVUseCount(entry.id) != 0) continue;
    released.Add(entry.id);
    Release(entry);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCVSurface::RemoveUCV(int i) { return RemoveLine(true, i); }
Kx::Status KxCVSurface::RemoveVCV(int j) { return RemoveLine(false, j); }

// --- Full: every vertex replaced ---------------------------------------------------------------------

Kx::Status KxCVSurface::RefineUCV(int t, double u) {
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  // A new knot changes the vertex count and may move neighbouring vertices, so the old objects
  // cannot be kept in place as InsertLine does.
  if (edited == nullptr || edited->AddUKnot(u) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::RefineVCV(int t, double v) {
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  if (edited == nullptr || edited->AddVKnot(v) != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::Rebuild(int t, int nU, int nV, Kx::Parameterization p) {
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  // The refit runs before the spacing, which works on the knots and vertices the refit made.
  // Counts other than those asked for are a refusal, even when the kernel reports success.
  if (edited == nullptr || edited->RedistributeControlPoints(nU, nV) != ZqI::eOk ||
      edited->NumberOfCVInU() != nU || edited->NumberOfCVInV() != nV || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::Rebuild(int t, double value, Kx::Parameterization p) {
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  // Here the kernel chooses the counts, so none are checked; ReplaceAll sizes the grid from the
  // result.
  if (edited == nullptr || edited->RedistributeControlPoints(value) != ZqI::eOk || !SpaceKnots(*edited, p))
    return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::Reparameterize(int t, Kx::Parameterization p) {
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  if (edited == nullptr || !SpaceKnots(*edited, p)) return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::AutoReparameterize(int t, Kx::AutoReParam mode) {
  if (mode == m_autoReParam) return Kx::Success;
  if (mode < Kx::AutoReParamOff || mode > Kx::AutoReParamUniform) return Kx::Failure;
  // The copy is taken while the old mode still holds. When there is none, or the spacing is
  // refused, the mode is stored all the same and the vertices stay.
  std::unique_ptr<ZqCVSurface> edited = mode != Kx::AutoReParamOff ? CopyAt(t) : nullptr;
  // ReplaceAll is not used because the snapshot includes the mode: undo has to be held before the
  // mode changes, and also when no vertex is replaced.
  HoldForUndo(0, 0);
  m_autoReParam = mode;
  // Every later build spaces the knots by the mode again, so a refusal here needs no undoing.
  if (edited != nullptr && SpaceKnotsByMode(*edited, mode)) RebuildFromKernelSurface(*edited);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCVSurface::SetClosed(bool inU, int closed) {
  // Any nonzero value means closed, so 5 compares equal to a stored 1 and returns early. Without a
  // record, opening succeeds at once and closing fails at the copy.
  const int want = closed != 0 ? 1 : 0;
  if (want == (inU ? IsClosedInU() : IsClosedInV())) return Kx::Success;
  std::unique_ptr<ZqCVSurface> edited = CopyAt(0);
  if (edited == nullptr) return Kx::Failure;
  ZqI::errCode code = ZqI::eOk;
  if (inU) {
    code = want != 0 ? edited->ChangeToPeriodicInU() : edited->ChangeToOpenInU();
  } else {
    code = want != 0 ? edited->ChangeToPeriodicInV() : edited->ChangeToOpenInV();
  }
  if (code != ZqI::eOk) return Kx::Failure;
  return ReplaceAll(*edited);
}

Kx::Status KxCVSurface::SetClosedInU(int closed) { return SetClosed(true, closed); }
Kx::Status KxCVSurface::SetClosedInV(int closed) { return SetClosed(false, closed); }

Kx::Status KxCVSurface::Extend(int t, TqGePoint2d uv, double distance) {
  // No vertex may go beyond the largest coordinate the model keeps.
  if (!std::isfinite(distance) || std::abs(distance) > kZqMaxCoordinate) return Kx::Failure;
  std::unique_ptr<ZqCVSurface> edited = CopyAt(t);
  ZqSurfaceEdgeId edge;
  // The order of the tests matters: NearestEdge fills edge, which Extend then reads, and neither
  // runs without a copy.
  if (edited == nullptr || edited->NearestEdge(uv, edge) != ZqI::eOk ||
      edited->Extend(edge, distance) != ZqI::eOk)
    return Kx::Failure;
  return ReplaceAll(*edited);
}
