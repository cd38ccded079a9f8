// KxFitPointSurface: the edits. Rows and columns are inserted where the kernel finds them on the fitted
// surface and removed by index, the surface is extended by a larger surface that replaces it, points
// are unfused, and a break's two grids are handed out. The kernel is asked before the undo record, so
// a refused edit records nothing. Re-laying the grid drops every point reference before any point is
// released, so the surface is no longer a dependent of a point it lets go.
#include <cmath>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "surfaces/KxFitPointSurface.h"

void KxFitPointSurface::Relay(int nU, int nV, const std::vector<ReferenceTarget*>& ids,
                              const std::vector<ReferenceTarget*>& released) {
  const int first = FirstPointSlot();
  for (int k = 0; k < Count(); ++k)
    if (ReferenceSlotTarget(first + k) != nullptr) DeleteReferenceAndNotify(first + k);
  // Undo replays the reference changes last to first and the snapshots among them: this one, undone
  // after the new references went and before the old ones return, gives the grid its old size for
  // them; redone, the new size before the new references arrive.
  HoldForUndo(0, TRUE);
  if (KxModel* model = Model()) {
    for (ReferenceTarget* id : released) model->DeleteObject(id, this);
  }
  m_points.SetSize(nU, nV);
  m_points.Clear();
  m_resolvedStale = true;
  m_editable.MarkStale();
  for (int k = 0; k < static_cast<int>(ids.size()); ++k)
    if (ids[static_cast<size_t>(k)] != nullptr)
      ReplaceReferenceAndNotify(first + k, ids[static_cast<size_t>(k)]);
  HoldForUndo(0, TRUE);
}

int KxFitPointSurface::PointsOverUMinimum() const { return NumU() >= 2 ? NumU() - 2 : 0; }
int KxFitPointSurface::PointsOverVMinimum() const { return NumV() >= 2 ? NumV() - 2 : 0; }

int KxFitPointSurface::PointUseCount(ReferenceTarget* point) const {
  if (point == nullptr) return 0;
  int uses = 0;
  for (int k = 0; k < Count(); ++k) uses += m_points.Ids()[k] == point ? 1 : 0;
  return uses;
}

Kx::Status KxFitPointSurface::UnFusePoint(int t, ReferenceTarget* point) {
  TqGePoint3d position;
  if (PointUseCount(point) == 0 || !PositionOf(point, t, position)) return Kx::Failure;
  HoldForUndo(0, 0);
  const int first = FirstPointSlot();
  for (int k = 0; k < Count(); ++k) {
    if (m_points.Ids()[k] != point) continue;
    ReferenceTarget* own = NewPoint(position);
    DeleteReferenceAndNotify(first + k);
    ReplaceReferenceAndNotify(first + k, own);
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxFitPointSurface::InsertLine(bool inU, int t, double at) {
  const int nU = NumU(), nV = NumV();
  if (nU < 2 || nV < 2 || Count() != nU * nV) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* s = GetSurface(t, scratch);
  if (s == nullptr) return Kx::Failure;
  TqArray<TqGePoint3d> positions;
  int index = -1;
  const ZqI::errCode code = inU ? ZqI::GenerateAdditionalSurfaceUFitPoints(at, s, positions, index)
                                : ZqI::GenerateAdditionalSurfaceVFitPoints(at, s, positions, index);
  const int lines = inU ? nU : nV, length = inU ? nV : nU;
  // A closed direction fits its first line again after the last: a new line in that closing span
  // (index == lines) goes last, and a line across a closed direction ends with that repeated point.
  if (code != ZqI::eOk || index < 1 || index > lines || positions.length() < length) return Kx::Failure;
  positions.setLogicalLength(length);
  // The kernel's points lie on the placed surface; the points live in the frame before the transform.
  if (!Unplace(t, positions)) return Kx::Failure;
  HoldForUndo(0, 0);
  const int nU2 = inU ? nU + 1 : nU, nV2 = inU ? nV : nV + 1;
  std::vector<ReferenceTarget*> ids(static_cast<size_t>(nU2) * static_cast<size_t>(nV2), nullptr);
  for (int i = 0; i < nU2; ++i)
    for (int j = 0; j < nV2; ++j) {
      const int line = inU ? i : j;
      ReferenceTarget*& slot = ids[static_cast<size_t>(i) + static_cast<size_t>(j) * nU2];
      if (line == index) {
        slot = NewPoint(positions[inU ? j : i]);
      } else {
        const int oi = inU && i > index ? i - 1 : i, oj = !inU && j > index ? j - 1 : j;
        slot = m_points.Ids()[oi + oj * nU];
      }
    }
  Relay(nU2, nV2, ids, {});
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxFitPointSurface::InsertUPoint(int t, double u) { return InsertLine(true, t, u); }
Kx::Status KxFitPointSurface::InsertVPoint(int t, double v) { return InsertLine(false, t, v); }

Kx::Status KxFitPointSurface::RemoveLine(bool inU, int index) {
  const int nU = NumU(), nV = NumV();
  const int lines = inU ? nU : nV;
  // Two lines are the minimum in each direction.
  if (lines < 3 || index < 0 || index >= lines || Count() != nU * nV) return Kx::Failure;
  HoldForUndo(0, 0);
  const int nU2 = inU ? nU - 1 : nU, nV2 = inU ? nV : nV - 1;
  std::vector<ReferenceTarget*> ids(static_cast<size_t>(nU2) * static_cast<size_t>(nV2), nullptr);
  KxObjectIdSet kept;
  for (int i = 0; i < nU2; ++i)
    for (int j = 0; j < nV2; ++j) {
      const int oi = inU && i >= index ? i + 1 : i, oj = !inU && j >= index ? j + 1 : j;
      ReferenceTarget* id = m_points.Ids()[oi + oj * nU];
      ids[static_cast<size_t>(i) + static_cast<size_t>(j) * nU2] = id;
      if (id != nullptr) kept.Add(id);
    }
  // The removed line's points go unless a kept position still holds them (each once).
  std::vector<ReferenceTarget*> released;
  KxObjectIdSet seen;
  for (int m = 0; m < (inU ? nV : nU); ++m) {
    ReferenceTarget* id = m_points.Ids()[inU ? index + m * nU : m + index * nU];
    if (id == nullptr || kept.Contains(id) || seen.Contains(id)) continue;
    seen.Add(id);
    released.push_back(id);
  }
  Relay(nU2, nV2, ids, released);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxFitPointSurface::RemoveUPoint(int i) { return RemoveLine(true, i); }
Kx::Status KxFitPointSurface::RemoveVPoint(int j) { return RemoveLine(false, j); }

Kx::Status KxFitPointSurface::Extend(int t, TqGePoint2d uv, double distance) {
  KxModel* model = Model();
  if (model == nullptr || IsAboutToBeDeleted()) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* s = GetSurface(t, scratch);
  ZqSurfaceEdgeId edge;
  if (s == nullptr || s->NearestEdge(uv, edge) != ZqI::eOk) return Kx::Failure;
  int nU2 = 0, nV2 = 0;
  TqArray<TqGePoint3d> positions;
  if (ZqI::GenerateExtendedSurfaceFitPoints(s, edge, distance, nU2, nV2, positions) != ZqI::eOk)
    return Kx::Failure;
  HoldForUndo(0, 0);
  // The positions come from the placed surface: the new surface keeps the shape where it was with an
  // identity transform.
  auto* extended = new KxFitPointSurface(model, nU2, nV2, positions);
  const WStr name(Name());
  extended->SetName(name.data());
  extended->CopySurfaceProperties(this);
  ReferenceTarget* extendedId = extended->ObjectId();
  if (model->ReplaceObject(t, this, extended) != Kx::Success) {
    model->DeleteObject(t, extendedId, nullptr, 1);
    return Kx::Failure;
  }
  return Kx::Success;
}

int KxFitPointSurface::BreakPoints(bool inU, int t, double at, TqArray<TqGePoint3d>& first, int& nU1,
                                   int& nV1, TqArray<TqGePoint3d>& second, int& nU2, int& nV2) {
  const int nU = NumU(), nV = NumV();
  if (nU < 2 || nV < 2 || Count() != nU * nV) return 0;
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* s = GetSurface(t, scratch);
  if (s == nullptr) return 0;
  TqArray<TqGePoint3d> row;
  int index = -1;
  const ZqI::errCode code = inU ? ZqI::GenerateAdditionalSurfaceUFitPoints(at, s, row, index)
                                : ZqI::GenerateAdditionalSurfaceVFitPoints(at, s, row, index);
  const int lines = inU ? nU : nV, length = inU ? nV : nU;
  // Both grids need two lines: the break lies strictly between the first and the last line (not in
  // a closed direction's closing span).
  if (code != ZqI::eOk || index < 1 || index >= lines || row.length() < length) return 0;
  // Old points in world space, like the kernel's row: the grids go to surfaces with identity transforms.
  std::vector<TqGePoint3d> placed(static_cast<size_t>(nU) * static_cast<size_t>(nV));
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      TqGePoint3d p;
      if (!PositionOf(m_points.Ids()[i + j * nU], t, p)) return 0;
      placed[static_cast<size_t>(i) * nV + j] = Placed(t, p);
    }
  const int a1 = inU ? index + 1 : nU, b1 = inU ? nV : index + 1;
  const int a2 = inU ? nU - index + 1 : nU, b2 = inU ? nV : nV - index + 1;
  TqArray<TqGePoint3d> one(a1 * b1), two(a2 * b2);
  one.setLogicalLength(a1 * b1);
  two.setLogicalLength(a2 * b2);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const TqGePoint3d& p = placed[static_cast<size_t>(i) * nV + j];
      const int line = inU ? i : j;
      if (line < index) {
        one[i * b1 + j] = p;
      } else if (inU) {
        two[(i - index + 1) * b2 + j] = p;
      } else {
        two[i * b2 + j - index + 1] = p;
      }
    }
  // The new line ends the first grid and starts the second.
  for (int m = 0; m < length; ++m) {
    if (inU) {
      one[index * b1 + m] = row[m];
      two[m] = row[m];
    } else {
      one[m * b1 + index] = row[m];
      two[m * b2] = row[m];
    }
  }
  first = one;
  second = two;
  nU1 = a1;
  nV1 = b1;
  nU2 = a2;
  nV2 = b2;
  return 1;
}

int KxFitPointSurface::BreakPointsInU(int t, double u, TqArray<TqGePoint3d>& first, int& nU1, int& nV1,
                                      TqArray<TqGePoint3d>& second, int& nU2, int& nV2) {
  return BreakPoints(true, t, u, first, nU1, nV1, second, nU2, nV2);
}

int KxFitPointSurface::BreakPointsInV(int t, double v, TqArray<TqGePoint3d>& first, int& nU1, int& nV1,
                                      TqArray<TqGePoint3d>& second, int& nU2, int& nV2) {
  return BreakPoints(false, t, v, first, nU1, nV1, second, nU2, nV2);
}
