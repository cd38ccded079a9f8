// KxFitPointSurface: construction, the point grid and its editable points, the build and the error
// display, the transform, connected surfaces, references, chunks and the undo snapshot, and the class
// registration. The edits are in KxFitPointSurfaceEdits.cpp.
#include "surfaces/KxFitPointSurface.h"

#include <algorithm>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxTransform.h"
#include "surfaces/KxTextureChannelSet.h"
#include "ui/KxUIFitPointSurface.h"

namespace {

constexpr int kTransformStringId = 16;

// The registry gets this factory, which makes the loading form. That form belongs to no model yet
// and takes its contents from Load and from the reference slots assigned to it.
ReferenceTarget* MakeLoadingFitPointSurface() { return new KxFitPointSurface(); }

struct FitPointSurfaceRegistration {
  FitPointSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxFitPointSurfaceType), kKxSuperClassId,
                            &MakeLoadingFitPointSurface);
  }
};
// The object exists only for its constructor, which registers the class during static
// initialisation. Nothing else refers to it, but without it the class id would have no factory.
const FitPointSurfaceRegistration g_fitPointSurfaceRegistration;

// The name falls back to a fixed literal because GetString may give null, so the transform is
// never constructed with a null name.
KxTransform* NewTransform(KxModel* model, const SetXFormPacket& packet) {
  const wchar_t* name = GetString(kTransformStringId);
  return new KxTransform(model, name != nullptr ? name : L"Transform", packet);
}

// The cast goes in two steps because a host reference can be an object of another class. Null and
// foreign objects leave the dynamic_cast as null, and the callers test the result before they use
// it as a point.
KxPoint* PointOf(ReferenceTarget* id) { return KxPoint::Cast(dynamic_cast<KxRuntimeTypeable*>(id)); }

// Narrows to the single precision of the host's mesh and shape classes. It serves only the error
// displays; the fit itself keeps the doubles.
Point3 ToPoint3(const TqGePoint3d& p) {
  return Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

KxFitPointSurface::KxFitPointSurface() = default;

// Checks each id before the grid sees it. With nU 3 and nV 4 but only 10 ids, the 12 places cannot
// be filled, ids stays empty and Construct makes a 0 x 0 grid. An id that is not a point leaves a
// null at its own place, so the entries after it do not shift.
KxFitPointSurface::KxFitPointSurface(KxModel* model, int nU, int nV, const KxObjectIdArray& points)
    : KxSurface(model, Kx::KxFitPointSurfaceType) {
  std::vector<ReferenceTarget*> ids;
  // Counts beyond the ids given (or any grid the model could hold) make an empty grid.
  if (nU > 0 && nV > 0 &&
      static_cast<long long>(nU) * nV <= std::min<long long>(points.Count(), kMaxLoadedPoints))
    ids.resize(static_cast<size_t>(nU) * static_cast<size_t>(nV), nullptr);
  for (int k = 0; k < static_cast<int>(ids.size()); ++k) {
    ReferenceTarget* id = nullptr;
    if (points.Get(k, id) == Kx::Success && PointOf(id) != nullptr) ids[static_cast<size_t>(k)] = id;
  }
  Construct(nU, nV, ids);
}

KxFitPointSurface::KxFitPointSurface(KxModel* model, int nU, int nV, const TqArray<TqGePoint3d>& positions)
    : KxSurface(model, Kx::KxFitPointSurfaceType) {
  std::vector<ReferenceTarget*> ids;
  if (nU > 0 && nV > 0 && static_cast<long long>(nU) * nV <= positions.length()) {
    ids.resize(static_cast<size_t>(nU) * static_cast<size_t>(nV), nullptr);
    // Positions run U-major, the grid U first.
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) {
        // The two orders differ, so the index is computed twice. With nU 2 and nV 3, position 4 is
        // (1, 1), which goes to flat place 1 + 1 * 2 = 3.
        auto* point = new KxNonDependentPoint(model, positions[i * nV + j]);
        ids[static_cast<size_t>(i) + static_cast<size_t>(j) * nU] = point->ObjectId();
      }
  }
  Construct(nU, nV, ids);
}

void KxFitPointSurface::Construct(int nU, int nV, const std::vector<ReferenceTarget*>& points) {
  ReplaceReferenceAndNotify(TransformSlot(), NewTransform(Model(), MakeIdentityPacket())->ObjectId());
  if (points.empty()) nU = nV = 0;
  // The grid must have its size before any point is referenced: ReplaceReferenceAndNotify works
  // through the reference slots, and AssignReferenceSlot keeps nothing for a slot past the grid.
  // An empty points list makes both counts 0 here, whatever was asked.
  m_points.SetSize(nU, nV);
  m_points.Clear();
  m_resolvedStale = true;
  for (int k = 0; k < static_cast<int>(points.size()); ++k) {
    KxPoint* point = PointOf(points[static_cast<size_t>(k)]);
    // A missing point is skipped, not closed up, so k stays the flat place of every later point.
    // Positions then answers false, and the surface has no shape until the place is filled.
    if (point == nullptr) continue;
    point->SetAutoCreated(this);
    ReplaceReferenceAndNotify(FirstPointSlot() + k, point->ObjectId());
  }
}

KxFitPointSurface::KxFitPointSurface(const KxFitPointSurface& other) : KxSurface(other) {
  // The base copy constructor has already taken the surface part, hence deep 0; assignment passes
  // 1 because there nothing has copied it yet.
  AssignFrom(other, 0);
}

KxFitPointSurface& KxFitPointSurface::operator=(const KxFitPointSurface& other) {
  if (this != &other) AssignFrom(other, 1);
  return *this;
}

KxFitPointSurface::~KxFitPointSurface() = default;

void KxFitPointSurface::AssignFrom(const KxFitPointSurface& source, int deep) {
  if (deep != 0) KxSurface::AssignFrom(source, 1);
  m_transform = source.m_transform;
  m_closedU = source.m_closedU;
  m_closedV = source.m_closedV;
  m_editable.MarkStale();
  m_points = source.m_points;
  // The looked-up point pointers and the positions read belong to the previous grid. The flag
  // makes the next Resolved call replace the pointers and drop the positions.
  m_resolvedStale = true;
}

KxRuntimeTypeable* KxFitPointSurface::Copy() const { return new KxFitPointSurface(*this); }

// --- The grid ----------------------------------------------------------------------------------------

int KxFitPointSurface::NumU() const {
  long nU = 0, nV = 0;
  m_points.GetSize(nU, nV);
  return static_cast<int>(nU);
}

int KxFitPointSurface::NumV() const {
  long nU = 0, nV = 0;
  m_points.GetSize(nU, nV);
  return static_cast<int>(nV);
}

Kx::Status KxFitPointSurface::GetPointArray(KxObjectId2dArray& out) const {
  out = m_points;
  return Kx::Success;
}

ReferenceTarget* KxFitPointSurface::PointIdAt(int i, int j) const {
  ReferenceTarget* id = nullptr;
  if (i < 0 || i >= NumU() || j < 0 || j >= NumV() || m_points.Get(i, j, id) != Kx::Success) return nullptr;
  return id;
}

ReferenceTarget* KxFitPointSurface::GetTransformId() const {
  return m_transform != nullptr ? m_transform->ObjectId() : nullptr;
}

// Looks up the point objects once per grid and keeps them in flat order, with null where an entry
// is not a point. This holds only as long as whatever writes to m_points also sets
// m_resolvedStale. The place maps and the known positions are indexed by flat place, so they are
// dropped together with the old pointers.
const std::vector<KxPoint*>& KxFitPointSurface::Resolved() {
  if (m_resolvedStale) {
    const Tab<ReferenceTarget*>& ids = m_points.Ids();
    m_resolved.resize(static_cast<size_t>(ids.Count()));
    for (int k = 0; k < ids.Count(); ++k) m_resolved[static_cast<size_t>(k)] = PointOf(ids[k]);
    m_resolvedStale = false;
    m_placeOf.clear();
    m_repeated.clear();
    ForgetPositions();
  }
  return m_resolved;
}

// Clearing the flag is enough: m_known keeps its storage, and Positions does not trust its
// contents while m_knownAll is false.
void KxFitPointSurface::ForgetPositions() {
  m_knownAll = false;
  m_changed.clear();
}

// Turns a change message into a place to read again. When no positions are known, or the grid has
// changed since the lookup, there is nothing to note, because the next build reads every point
// anyway.
void KxFitPointSurface::NotePointChange(ReferenceTarget* sender) {
  if (!m_knownAll || m_resolvedStale) return;
  // Neither the placement nor the texture channels move a point.
  if (sender == GetTransformId() || sender == static_cast<ReferenceTarget*>(TextureChannelSet())) return;
  // The map is filled on the first change after a lookup, so a grid whose points never move does
  // not pay for it. For a point at places 2 and 7, m_placeOf keeps 2, the second emplace fails,
  // and the point goes into m_repeated.
  if (m_placeOf.empty()) {
    for (int k = 0; k < static_cast<int>(m_resolved.size()); ++k) {
      const ReferenceTarget* id = m_resolved[static_cast<size_t>(k)];
      if (id != nullptr && !m_placeOf.emplace(id, k).second) m_repeated.emplace(id, k);
    }
  }
  const auto place = m_placeOf.find(sender);
  // One noted place is not enough for a repeated point, since its other places would keep the old
  // position. A sender that is not in the grid cannot be tied to a place at all. Both cases fall
  // back to a full read.
  if (place == m_placeOf.end() || m_repeated.count(sender) != 0) {
    ForgetPositions();
    return;
  }
  // A point that sends several changes before the next build is listed several times; it is then
  // simply read again for each entry.
  m_changed.push_back(place->second);
}

RefResult KxFitPointSurface::HandleReferenceMessage(Interval changeInt, ReferenceTarget* sender,
                                                    ChangePart& part, MessageCode message) {
  // The change is noted before the base class handles the message, so a build started from within
  // that handling already reads the moved point again.
  if (message == HostChangeMessage && part != 1) NotePointChange(sender);
  return KxSurface::HandleReferenceMessage(changeInt, sender, part, message);
}

KxPoint* KxFitPointSurface::PointAt(int k) {
  const std::vector<KxPoint*>& points = Resolved();
  return k >= 0 && k < static_cast<int>(points.size()) ? points[static_cast<size_t>(k)] : nullptr;
}

bool KxFitPointSurface::PositionOf(ReferenceTarget* id, int t, TqGePoint3d& position) {
  KxPoint* point = PointOf(id);
  Interval scratch = InfiniteTimeInterval;
  // The scratch interval means the caller learns nothing about how long the position holds. The
  // builds, which must report validity, read through Positions instead.
  TqGePoint3d* p = point != nullptr ? point->GetPoint(t, scratch) : nullptr;
  if (p == nullptr) return false;
  position = *p;
  return true;
}

// Brings m_known up to date for t, then lays it out for the kernel. It either patches the places
// in m_changed or reads the whole grid. On failure out is untouched, but own is still narrowed, so
// the caller knows how long the missing shape holds.
bool KxFitPointSurface::Positions(int t, Interval& own, TqArray<TqGePoint3d>& out, bool closeU, bool closeV) {
  const int nU = NumU(), nV = NumV();
  if (nU <= 0 || nV <= 0 || Count() != nU * nV) return false;
  const std::vector<KxPoint*>& points = Resolved();
  const size_t count = points.size();
  // The kept positions serve only times inside the interval over which all of them hold. A request
  // for a time outside it reads the whole grid again.
  if (m_knownAll && m_known.size() == count && m_knownValid.InInterval(t)) {
    // Only the points that sent a change are read again; the others hold over m_knownValid. A change
    // sent while they are read is noted for the next build.
    std::vector<int> changed;
    // The list is moved out before the loop because GetPoint can lead to NotePointChange, which
    // appends to m_changed; walking that vector directly could then use invalid iterators.
    changed.swap(m_changed);
    for (int k : changed) {
      Interval read = InfiniteTimeInterval;
      KxPoint* point = points[static_cast<size_t>(k)];
      TqGePoint3d* p = point != nullptr ? point->GetPoint(t, read) : nullptr;
      if (p == nullptr) {
        // The list of changed places is already emptied, so after a failed read nothing records
        // which of them are still old. Everything must be forgotten.
        ForgetPositions();
        own &= read;
        return false;
      }
      m_known[static_cast<size_t>(k)] = *p;
      // Patching can only shrink the interval. If the positions held over 0 to 100 and the moved
      // point holds over 0 to 40, the grid now holds over 0 to 40, and a request at 60 takes the
      // full read.
      m_knownValid &= read;
    }
  } else {
    m_changed.clear();
    // Set before the loop, not after it: NotePointChange ignores messages while the flag is false,
    // so a change sent during the read would otherwise be lost.
    m_knownAll = true;
    m_known.resize(count);
    Interval read = InfiniteTimeInterval;
    for (size_t k = 0; k < count; ++k) {
      TqGePoint3d* p = points[k] != nullptr ? points[k]->GetPoint(t, read) : nullptr;
      if (p == nullptr) {
        ForgetPositions();
        own &= read;
        return false;
      }
      m_known[k] = *p;
    }
    m_knownValid = read;
  }
  own &= m_knownValid;
  const int rows = closeU ? nU + 1 : nU, columns = closeV ? nV + 1 : nV;
  out.setLogicalLength(rows * columns);
  TqGePoint3d* at = out.asArrayPtr();
  // Point (i, j) sits at i + j * nU in the grid and at i * columns + j in the U-major output.
  for (int j = 0; j < nV; ++j) {
    const TqGePoint3d* column = m_known.data() + static_cast<size_t>(j) * nU;
    for (int i = 0; i < nU; ++i) at[static_cast<size_t>(i) * columns + j] = column[i];
  }
  // Closing repeats column 0 after the last column, then row 0 after the last row.
  if (closeV)
    for (int i = 0; i < nU; ++i)
      at[static_cast<size_t>(i) * columns + nV] = at[static_cast<size_t>(i) * columns];
  // Runs after the columns are closed and copies the widened row, so the far corner is filled too.
  // For a 3 x 2 grid closed both ways, columns is 3 and the output has 12 entries; entry 2 repeats
  // entry 0, then entry 11 repeats entry 2, which is point (0, 0) again.
  if (closeU)
    for (int j = 0; j < columns; ++j) at[static_cast<size_t>(nU) * columns + j] = at[j];
  return true;
}

ReferenceTarget* KxFitPointSurface::NewPoint(const TqGePoint3d& position) {
  auto* point = new KxNonDependentPoint(Model(), position);
  point->SetAutoCreated(this);
  return point->ObjectId();
}

TqGePoint3d KxFitPointSurface::Placed(int t, const TqGePoint3d& p) {
  if (m_transform == nullptr) return p;
  Interval scratch = InfiniteTimeInterval;
  const TqGeMatrix3d placement = m_transform->GetTransform(t, scratch);
  // transformBy changes the point it is called on, so the work is done on a copy.
  TqGePoint3d q = p;
  return placement.isIdentity() ? q : q.transformBy(placement);
}

bool KxFitPointSurface::Unplace(int t, TqArray<TqGePoint3d>& positions) {
  if (m_transform == nullptr) return true;
  Interval scratch = InfiniteTimeInterval;
  const TqGeMatrix3d placement = m_transform->GetTransform(t, scratch);
  if (placement.isIdentity()) return true;
  // A placement that flattens space, such as a zero scale along one axis, has no inverse. The
  // positions are left as they were, and the caller has to give up its edit.
  if (placement.isSingular()) return false;
  const TqGeMatrix3d inverse = placement.inverse();
  for (int k = 0; k < positions.length(); ++k) positions[k].transformBy(inverse);
  return true;
}

Kx::Status KxFitPointSurface::SetClosedInU(int closed) {
  // Any non-zero value counts as 1, so passing 5 to a closed surface changes nothing and records
  // no undo.
  const int32_t want = closed != 0 ? 1 : 0;
  if (want == m_closedU) return Kx::Success;
  // The undo record is taken before the store, so that it holds the old flag.
  HoldForUndo(0, 0);
  m_closedU = want;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxFitPointSurface::SetClosedInV(int closed) {
  const int32_t want = closed != 0 ? 1 : 0;
  if (want == m_closedV) return Kx::Success;
  HoldForUndo(0, 0);
  m_closedV = want;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

const KxEditablePointSet& KxFitPointSurface::Editable() {
  if (!m_editable.IsCurrent()) {
    // U outer, V inner: the grid's flat order (i + j * nU) walked by rows.
    const int nU = NumU(), nV = NumV();
    // The callback turns a row-by-row counter into a grid index. With nU 2 and nV 3, k 4 gives row
    // 1, column 1. With an empty grid the count is 0.
    m_editable.RebuildInOrder(
        nU * nV, [&](int k) { return PointIdAt(k / nV, k % nV); }, PointOf);
  }
  return m_editable;
}

int KxFitPointSurface::EditablePointCount() { return Editable().Count(); }

ReferenceTarget* KxFitPointSurface::EditablePointId(int k) { return Editable().Id(k); }

TqGePoint3d KxFitPointSurface::EditablePoint(int t, int k) {
  TqGePoint3d position(0, 0, 0);
  ReferenceTarget* id = EditablePointId(k);
  if (id != nullptr) PositionOf(id, t, position);
  return position;
}

void KxFitPointSurface::Invalidate(int stopIfInvalid) {
  m_editable.MarkStale();
  KxSurface::Invalidate(stopIfInvalid);
}

// --- The build and the error display -----------------------------------------------------------------

ZqSurface* KxFitPointSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  TqArray<TqGePoint3d> positions;
  const bool closeU = m_closedU != 0, closeV = m_closedV != 0;
  if (!Positions(t, own, positions, closeU, closeV)) {
    // The interval is narrowed on failure as well, so a null surface is not taken as the answer
    // for all times when a point is missing only for a while.
    valid &= own;
    return nullptr;
  }
  ZqSurface* out = nullptr;
  // The counts must match the array from Positions: a 4 x 5 grid closed in U is passed as 5 x 5.
  ZqI::CreateFitPntSurface(closeU ? NumU() + 1 : NumU(), closeV ? NumV() + 1 : NumV(), positions, out);
  if (out != nullptr && m_transform != nullptr) {
    const TqGeMatrix3d placement = m_transform->GetTransform(t, own);
    // An unplaced surface would be in the wrong position, so when the kernel cannot transform it,
    // it is deleted and the build counts as failed.
    if (!placement.isIdentity() && out->Transform(placement) != ZqI::eOk) {
      delete out;
      out = nullptr;
    }
  }
  valid &= own;
  return out;
}

ZqMesh* KxFitPointSurface::ComputeErrorMesh(int t) {
  Interval scratch = InfiniteTimeInterval;
  TqArray<TqGePoint3d> grid;
  if (!Positions(t, scratch, grid, false, false)) return nullptr;
  const int nU = NumU(), nV = NumV();
  auto* mesh = new (std::nothrow) ZqMesh();
  // The face count is two for each of the (nU - 1) * (nV - 1) cells, 12 for a 3 x 4 grid. A single
  // row or column gives 0 faces and keeps its vertices. The delete also covers a failed
  // allocation, as deleting null does nothing.
  if (mesh == nullptr || !mesh->SetNumVerts(nU * nV) || !mesh->SetNumFaces((2 * nU - 2) * (nV - 1))) {
    delete mesh;
    return nullptr;
  }
  for (int k = 0; k < nU * nV; ++k) mesh->SetVert(k, ToPoint3(grid[k]));
  int f = 0;
  for (int i = 0; i + 1 < nU; ++i)
    for (int j = 0; j + 1 < nV; ++j) {
      // v is the cell's first corner in U-major order, and its neighbour in the next row is v +
      // nV. For cell (1, 2) of a 3 x 4 grid, v is 6 and the faces are (7, 6, 11) and (10, 11, 6),
      // which share the diagonal from 6 to 11 and wind the same way.
      const int v = i * nV + j;
      mesh->Face(f).SetVerts(v + 1, v, v + nV + 1);
      mesh->Face(f + 1).SetVerts(v + nV, v + nV + 1, v);
      for (int g = f; g < f + 2; ++g) {
        mesh->Face(g).SetEdgeVisFlags(true, true, false);
        mesh->Face(g).SetSmGroup(1);
      }
      f += 2;
    }
  return mesh;
}

PolyShape* KxFitPointSurface::ComputeErrorIsoLinePolyShape(int t) {
  Interval scratch = InfiniteTimeInterval;
  TqArray<TqGePoint3d> grid;
  if (!Positions(t, scratch, grid, false, false)) return nullptr;
  const int nU = NumU(), nV = NumV();
  auto* shape = new (std::nothrow) PolyShape();
  if (shape == nullptr) return nullptr;
  for (int i = 0; i < nU; ++i) {
    PolyLine line;
    for (int j = 0; j < nV; ++j) line.Append(PolyPt(ToPoint3(grid[i * nV + j]), 0));
    shape->Append(line);
  }
  for (int j = 0; j < nV; ++j) {
    PolyLine line;
    for (int i = 0; i < nU; ++i) line.Append(PolyPt(ToPoint3(grid[i * nV + j]), 0));
    shape->Append(line);
  }
  return shape;
}

// --- Transform ---------------------------------------------------------------------------------------

Kx::Status KxFitPointSurface::SetTransform(int t, const SetXFormPacket& packet) {
  HoldForUndo(0, 0);
  if (m_transform != nullptr) {
    m_transform->SetTransform(t, packet);
  } else {
    // A surface can be without a transform, for example after loading a file whose slot held
    // something else. The new one starts from the packet itself.
    ReplaceReferenceAndNotify(TransformSlot(), NewTransform(Model(), packet)->ObjectId());
  }
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGeMatrix3d KxFitPointSurface::GetTransform(int t, Interval& valid) {
  return m_transform != nullptr ? m_transform->GetTransform(t, valid) : TqGeMatrix3d::kIdentity;
}

Kx::Status KxFitPointSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (int k = 0; k < Count(); ++k) {
    KxPoint* point = PointAt(k);
    if (point != nullptr && point->Type() == Kx::KxNonDependentPointType) set.Add(point->ObjectId());
  }
  return Kx::Success;
}

// --- Connected surfaces ------------------------------------------------------------------------------

int KxFitPointSurface::EdgeSharedWith(ReferenceTarget* other, int edge) {
  KxModel* model = Model();
  KxObject* otherObject = model != nullptr ? model->GetObject(other) : nullptr;
  if (otherObject == nullptr || !otherObject->IsKindOf(Kx::KxSurfaceType)) return 0;
  const int nU = NumU(), nV = NumV();
  if (nU <= 0 || nV <= 0 || Count() != nU * nV) return 0;
  // Each edge is a range of rows and columns, with one of the two fixed. For nU 4 and nV 3, edge 1
  // fixes row 3 and visits flat places 3, 7 and 11. The zero defaults leave just point (0, 0) for
  // any other number.
  int iLo = 0, iHi = 0, jLo = 0, jHi = 0;
  switch (edge) {
    case 0:
      jHi = nV - 1;
      break;
    case 1:
      iLo = iHi = nU - 1;
      jHi = nV - 1;
      break;
    case 2:
      iHi = nU - 1;
      break;
    case 3:
      iHi = nU - 1;
      jLo = jHi = nV - 1;
      break;
    default:
      break;
  }
  for (int i = iLo; i <= iHi; ++i)
    for (int j = jLo; j <= jHi; ++j) {
      KxPoint* point = PointAt(i + j * nU);
      // One point that is missing, has a single owner or is not owned by other is enough to refuse
      // the edge; touching at a corner does not count as sharing.
      if (point == nullptr || point->OwnerCount() < 2 || point->IsOwnedBy(other) == 0) return 0;
    }
  return 1;
}

// Walks from surface to surface across shared edges, adding each neighbour before going into it. A
// surface does not add itself: the start of the walk must already be in the set, otherwise the
// last steps are skipped.
void KxFitPointSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  // The mark stops two neighbours from calling each other without end. It is left set on return,
  // so a walk that begins with it still set does nothing here.
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  KxModel* model = Model();
  const int n = Count();
  // Two opposite corners are enough: place 0 lies on row 0 and column 0, place n - 1 on the last
  // row and last column. Any surface sharing a whole edge of this one therefore owns one of these
  // two points.
  for (int k : {0, n - 1}) {
    KxPoint* point = n > 0 && model != nullptr ? PointAt(k) : nullptr;
    if (point == nullptr) continue;
    // The owners are read first: the walk below stays off the point's owner list.
    std::vector<ReferenceTarget*> owners;
    for (int o = 0; o < point->OwnerCount(); ++o) owners.push_back(point->OwnerId(o));
    for (ReferenceTarget* ownerId : owners) {
      if (ownerId == ObjectId() || model->ObjectListPosition(ownerId) < 0) continue;
      auto* owner = KxFitPointSurface::Cast(model->GetObject(ownerId));
      if (owner == nullptr) continue;
      for (int edge = 0; edge < 4; ++edge) {
        // Both sides are asked because the shared edge may be complete on one surface only, as
        // when a short edge of one runs along part of a longer edge of the other.
        if (EdgeSharedWith(ownerId, edge) == 0 && owner->EdgeSharedWith(ObjectId(), edge) == 0) continue;
        set.Add(ownerId);
        owner->CollectConnectedSurfaces(set);
        break;
      }
    }
    if (n == 1) break;
  }
  if (!set.Contains(ObjectId())) return;
  NotifyCollectConnectedSurfaces(set);
  // Removal comes last, since a surface that is no longer in the set would have skipped the
  // notification above.
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

KxUIObject* KxFitPointSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIFitPointSurface>(this);
  return KxSurface::UIObject(which);
}

// --- References --------------------------------------------------------------------------------------

int KxFitPointSurface::ReferenceSlotCount() { return FirstPointSlot() + Count(); }

ReferenceTarget* KxFitPointSurface::ReferenceSlotTarget(int i) {
  if (i < TransformSlot()) return KxSurface::ReferenceSlotTarget(i);
  if (i == TransformSlot()) return GetTransformId();
  ReferenceTarget* id = nullptr;
  // If the base class had 2 references, slot 2 would be the transform and slot 3 point (0, 0);
  // with nU 4, slot 12 would be flat place 9, point (1, 2). A slot past the grid reads as null.
  return m_points.Get(i - FirstPointSlot(), id) == Kx::Success ? id : nullptr;
}

void KxFitPointSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < TransformSlot()) {
    KxSurface::AssignReferenceSlot(i, target);
  } else if (i == TransformSlot()) {
    // Anything but a transform (a damaged file) leaves none.
    m_transform = KxTransform::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  } else {
    // A slot past the grid (a damaged file) names no position: nothing is kept.
    m_points.Set(i - FirstPointSlot(), target);
    // Every reference change to a point passes here, so this is where the looked-up pointers
    // become old. A pointer kept past this would still name the replaced or deleted point.
    m_resolvedStale = true;
    m_editable.MarkStale();
  }
}

HostClassId KxFitPointSurface::ClassID() { return KxClassIdOf(Kx::KxFitPointSurfaceType); }
WStr KxFitPointSurface::ClassName() { return WStr(L"KxFitPointSurface"); }
uint32_t KxFitPointSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and the snapshot -------------------------------------------------------------------------

IOResult KxFitPointSurface::ResizeFromCounts(int32_t nU, int32_t nV) {
  // The product is formed in 64 bits: 65536 x 65536 would overflow a 32-bit int and could slip
  // under the limit. A 2048 x 2048 grid is exactly at the limit and is accepted.
  if (nU < 0 || nV < 0 || static_cast<long long>(nU) * nV > kMaxLoadedPoints) return IOResultError;
  if (m_points.SetSize(nU, nV) != Kx::Success) return IOResultError;
  m_resolvedStale = true;
  m_editable.MarkStale();
  return IOResultOk;
}

IOResult KxFitPointSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxFitPointSurfaceChunk);
  isave->StartChunk(kKxFitPointSurfaceGridChunk);
  IOResult written = KxWriteInt32(isave, NumU());
  if (written == IOResultOk) written = KxWriteInt32(isave, NumV());
  if (written == IOResultOk) written = KxWriteInt32(isave, m_closedU);
  if (written == IOResultOk) written = KxWriteInt32(isave, m_closedV);
  // Both chunks are finished even after a failed write, which keeps the nesting balanced; the
  // first error is still what the caller gets.
  isave->FinishChunk();
  isave->FinishChunk();
  return written;
}

IOResult KxFitPointSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  int32_t nU = 0, nV = 0, closedU = 0, closedV = 0;
  result = iload->EnterChunk();
  // The end of the chunks is not an error: the counts stay 0 and the surface loads with an empty
  // grid.
  if (result != IOResultEnd && result != IOResultOk) return result;
  if (result == IOResultOk) {
    // The outer chunk is read whatever its id; inside it the grid chunk of either layout.
    IOResult read = IOResultOk;
    const IOResult inner = iload->EnterChunk();
    if (inner == IOResultOk) {
      const unsigned short id = iload->EnteredChunkId();
      if (id == kKxFitPointSurfaceGridChunk || id == kKxFitPointSurfaceOlderGridChunk) {
        read = KxReadInt32(iload, nU);
        if (read == IOResultOk) read = KxReadInt32(iload, nV);
      }
      // The older layout ends after the two counts. Reading further would run past its chunk, so
      // the closed flags keep their 0.
      if (read == IOResultOk && id == kKxFitPointSurfaceGridChunk) read = KxReadInt32(iload, closedU);
      if (read == IOResultOk && id == kKxFitPointSurfaceGridChunk) read = KxReadInt32(iload, closedV);
      // The chunk is left even when a read failed, so that the outer LeaveChunk closes the right
      // one. The read's own error takes precedence over the result of leaving.
      const IOResult left = iload->LeaveChunk();
      if (read == IOResultOk) read = left;
    } else if (inner != IOResultEnd) {
      read = inner;
    }
    const IOResult left = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (left != IOResultOk) return left;
  }
  if (ResizeFromCounts(nU, nV) != IOResultOk) return IOResultError;
  // Resizing can keep old entries, so they are cleared here; LoadState skips this step because its
  // entries are still wanted.
  m_points.Clear();
  m_closedU = closedU != 0 ? 1 : 0;
  m_closedV = closedV != 0 ? 1 : 0;
  return IOResultOk;
}

IOResult KxFitPointSurface::SaveState(ISave* isave, BOOL callBase) {
  IOResult result = callBase ? KxSurface::SaveState(isave, callBase) : IOResultOk;
  // The order of the four values is the format: LoadState reads them back in the same order with
  // nothing to mark them, so a change here needs the same change there.
  if (result == IOResultOk) result = KxWriteInt32(isave, NumU());
  if (result == IOResultOk) result = KxWriteInt32(isave, NumV());
  if (result == IOResultOk) result = KxWriteInt32(isave, m_closedU);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_closedV);
  return result;
}

IOResult KxFitPointSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  // The values go into locals first, so a short snapshot leaves the grid and the flags of this
  // class as they were.
  int32_t nU = 0, nV = 0, closedU = 0, closedV = 0;
  if (KxReadInt32(iload, nU) != IOResultOk || KxReadInt32(iload, nV) != IOResultOk ||
      KxReadInt32(iload, closedU) != IOResultOk || KxReadInt32(iload, closedV) != IOResultOk)
    return IOResultError;
  // Entries keep their flat places: the undo of the reference changes puts the ids back.
  if (ResizeFromCounts(nU, nV) != IOResultOk) return IOResultError;
  m_closedU = closedU != 0 ? 1 : 0;
  m_closedV = closedV != 0 ? 1 : 0;
  Invalidate(1);
  for (int k = 0; k < Count(); ++k) {
    // PointAt looks the points up again here, because the resize has just marked the old lookup as
    // stale; empty places are passed over.
    if (KxPoint* point = PointAt(k)) point->Invalidate(1);
  }
  return IOResultOk;
}
