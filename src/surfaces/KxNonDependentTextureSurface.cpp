// KxNonDependentTextureSurface: construction, the control points and their controllers, the map handed
// out, the edits, references, chunks with the older layouts and their post-load step, the undo snapshot
// and the class registration.
#include "surfaces/KxNonDependentTextureSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/Streams.h"
#include "kernel/ZqITextureSurfaces.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTextureSurface.h"
#include "surfaces/KxSurface.h"
#include "ui/KxUITextureSurface.h"

namespace {

// GetString ids for the names of the two slots a point has; ControllerSubAnimName falls back to
// fixed English text when the lookup gives null.
constexpr int kPointStringId = 19;
constexpr int kWeightStringId = 20;
constexpr unsigned short kOlderSizeChunk = 2000;

// The registry calls this while a file is read: the object starts without a model or a map, and
// Load and the restored references fill it in.
ReferenceTarget* MakeLoadingTextureSurface() { return new KxNonDependentTextureSurface(); }

struct TextureSurfaceRegistration {
  TextureSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxNonDependentTextureSurfaceType), kKxSuperClassId,
                            &MakeLoadingTextureSurface);
  }
};
// Its constructor runs during static initialisation, so the class is known to the registry without
// an explicit call.
const TextureSurfaceRegistration g_textureSurfaceRegistration;

// The kernel's map made from s; the identity when it makes none, so that the object always has a map.
std::unique_ptr<ZqTextureSurface> MapOf(const ZqSurface* s) {
  // Stays null when s is null or the kernel makes no map, which is what the fallback below tests;
  // the returned pointer owns whichever object results.
  ZqTextureSurface* made = nullptr;
  if (s != nullptr) ZqI::CreateTextureSurface(s, made);
  return std::unique_ptr<ZqTextureSurface>(made != nullptr ? made : ZqTextureSurface::Identity());
}

// Null in gives null out, unlike MapOf, so a caller can tell that there was nothing to copy and
// choose another source.
std::unique_ptr<ZqTextureSurface> CopyOf(const ZqTextureSurface* s) {
  return std::unique_ptr<ZqTextureSurface>(s != nullptr ? ZqTextureSurface::Cast(s->Copy()) : nullptr);
}

WStr StringOr(int id, const wchar_t* fallback) {
  const wchar_t* text = GetString(id);
  return WStr(text != nullptr ? text : fallback);
}

}  // namespace

// Runs once every reference of the file is restored: the controllers the older version may not keep go.
class KxNonDependentTextureSurface::PostLoad : public PostLoadCallback {
 public:
  // The callback and the surface point at each other. Whichever goes first has to clear the
  // other's pointer, or a later access would reach a deleted object.
  PostLoad(KxNonDependentTextureSurface* surface, int version) : m_surface(surface), m_version(version) {}
  ~PostLoad() override {
    // Covers a callback destroyed without having run: the surface would otherwise call Forget on
    // freed memory in its own destructor.
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      KxNonDependentTextureSurface* surface = m_surface;
      // Both links are cut before the work starts, so the destructor reached through delete this
      // no longer touches the surface.
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->DropOlderControllers(m_version);
    }
    // The callback is allocated with new in Load and ends its own life here, even when the surface
    // has gone and there was nothing to do. No member may be used after this line.
    delete this;
  }
  int RunOrder() override { return 5; }
  void Forget() { m_surface = nullptr; }

 private:
  KxNonDependentTextureSurface* m_surface;
  int m_version;
};

KxNonDependentTextureSurface::KxNonDependentTextureSurface() = default;

KxNonDependentTextureSurface::KxNonDependentTextureSurface(KxModel* model, KxSurface* surface, int channel)
    : KxTextureSurface(model, Kx::KxNonDependentTextureSurfaceType) {
  Interval scratch = InfiniteTimeInterval;
  // Asked at time 0, with the interval thrown away: the shape serves just to pick the starting
  // map, and no link to the surface is kept.
  const ZqSurface* g = surface != nullptr ? surface->GetSurface(0, scratch) : nullptr;
  // A surface without a shape at 0 has no default of its own: the identity is every surface's default.
  std::unique_ptr<ZqTextureSurface> initial(g != nullptr ? g->DefaultTextureSurface(channel)
                                                         : ZqTextureSurface::Identity());
  m_defining = MapOf(initial.get());
  // The tables are still empty at this point, so this deletes nothing and merely sizes them for
  // the new map.
  ResetTables();
}

KxNonDependentTextureSurface::KxNonDependentTextureSurface(KxModel* model, const ZqSurface* textureSurface,
                                                           int)
    : KxTextureSurface(model, Kx::KxNonDependentTextureSurfaceType) {
  // The cast picks out a source that already is a texture surface, which is copied as it stands.
  // For another kind it gives null, CopyOf passes the null on, and the next line has the kernel
  // build a map instead.
  m_defining = CopyOf(ZqTextureSurface::Cast(textureSurface));
  if (m_defining == nullptr) m_defining = MapOf(textureSurface);
  ResetTables();
}

KxNonDependentTextureSurface::KxNonDependentTextureSurface(KxModel* model, const ZqSurface* surface)
    : KxTextureSurface(model, Kx::KxNonDependentTextureSurfaceType), m_defining(MapOf(surface)) {
  ResetTables();
}

KxNonDependentTextureSurface::KxNonDependentTextureSurface(const KxNonDependentTextureSurface& other)
    : KxTextureSurface(other), m_defining(CopyOf(other.m_defining.get())) {
  // The point controllers are taken over raw, as every copy takes its controllers, so that the model's
  // copy clones them (a light copy leaves them out): a copied model keeps its texture animation.
  if (other.Model() == nullptr || other.Model()->IsShallowCopy() == 0) m_controllers = other.m_controllers;
  // Runs after the controllers are taken over, so they keep their slots. When they were left out,
  // the table becomes 2 * nU * nV empty slots. The point caches start empty either way.
  ResizeTables();
}

KxNonDependentTextureSurface& KxNonDependentTextureSurface::operator=(
    const KxNonDependentTextureSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_defining = CopyOf(other.m_defining.get());
  m_cache.reset();
  m_controllers.clear();
  ResizeTables();
  return *this;
}

KxNonDependentTextureSurface::~KxNonDependentTextureSurface() {
  // A callback still waiting in the load queue outlives this surface; without this it would later
  // run DropOlderControllers on a deleted object.
  if (m_postLoad != nullptr) m_postLoad->Forget();
}

KxRuntimeTypeable* KxNonDependentTextureSurface::Copy() const {
  return new KxNonDependentTextureSurface(*this);
}

// --- Grid and points ---------------------------------------------------------------------------------

int KxNonDependentTextureSurface::UCVCount() const {
  return m_defining != nullptr ? m_defining->NumberOfTextureCVInU() : 0;
}

int KxNonDependentTextureSurface::VCVCount() const {
  return m_defining != nullptr ? m_defining->NumberOfTextureCVInV() : 0;
}

int KxNonDependentTextureSurface::CVsOverUMinimum() const {
  if (m_defining == nullptr) return 0;
  // Held at 0 from below, unlike ControlPointsOverUMinimum: with a kernel minimum of 2, five
  // points give 3 and a single point gives 0.
  const int over = UCVCount() - m_defining->MinimumTextureCVs();
  return over > 0 ? over : 0;
}

int KxNonDependentTextureSurface::CVsOverVMinimum() const {
  if (m_defining == nullptr) return 0;
  const int over = VCVCount() - m_defining->MinimumTextureCVs();
  return over > 0 ? over : 0;
}

// Points run along U first: in a grid with nU = 4 and nV = 3, point (1, 2) is k = 1 + 4 * 2 = 9,
// with its controllers in slots 18 and 19. Without a map both counts are 0 and the answer is -1,
// so a caller holding k >= 0 may use m_defining, m_points[k] and m_pointValid[k] without further
// checks.
int KxNonDependentTextureSurface::PointIndex(int i, int j) const {
  const int nU = UCVCount(), nV = VCVCount();
  if (i < 0 || j < 0 || i >= nU || j >= nV) return -1;
  const int k = i + nU * j;
  // Catches a grid that has grown past the tables, as long as ResizeTables has not run for it.
  return k < static_cast<int>(m_points.size()) ? k : -1;
}

Control* KxNonDependentTextureSurface::PointController(int k) const {
  // A negative k wraps to a huge slot here, which does no harm because k >= 0 is tested before the
  // slot is used.
  const size_t slot = 2 * static_cast<size_t>(k);
  return k >= 0 && slot < m_controllers.size() ? m_controllers[slot] : nullptr;
}

void KxNonDependentTextureSurface::EmptyPointCaches() {
  // An empty interval contains no time, so the next GetControlPoint recomputes the point. The old
  // positions in m_points may stay, since they are read only under a matching interval.
  for (Interval& valid : m_pointValid) valid = EmptyTimeInterval;
}

// Controllers keep their slot number, not their grid position. If nU goes from 4 to 5, k = 9
// changes from point (1, 2) to point (4, 1), so an edit that changes the grid has to go through
// ResetTables instead.
void KxNonDependentTextureSurface::ResizeTables() {
  const size_t points = static_cast<size_t>(UCVCount()) * static_cast<size_t>(VCVCount());
  m_controllers.resize(2 * points, nullptr);
  m_pointValid.assign(points, EmptyTimeInterval);
  m_points.assign(points, TqGePoint2d());
}

void KxNonDependentTextureSurface::ResetTables() {
  // The references are deleted while their slots still exist; clearing the vector first would lose
  // the controllers without the deletion and its notification.
  for (int i = 0; i < static_cast<int>(m_controllers.size()); ++i) {
    if (m_controllers[static_cast<size_t>(i)] != nullptr) DeleteReferenceAndNotify(i);
  }
  m_controllers.clear();
  ResizeTables();
}

// Each point is cached with its own interval, so one fast-moving controller does not force the
// others to be evaluated again.
TqGePoint2d KxNonDependentTextureSurface::GetControlPoint(int t, int i, int j) {
  const int k = PointIndex(i, j);
  if (k < 0) return TqGePoint2d();
  if (m_pointValid[k].InInterval(t)) return m_points[k];
  Control* controller = PointController(k);
  if (controller != nullptr) {
    // Starts infinite and is handed to the controller to narrow; the result tells how long
    // m_points[k] may be reused.
    Interval valid = InfiniteTimeInterval;
    const TqGePoint2d stored = m_defining->TextureControlVertex(i, j);
    // The host value is single precision, so an animated point is rounded to float, while an
    // unanimated one keeps the kernel's doubles.
    Point3 value(static_cast<float>(stored.x), static_cast<float>(stored.y), 0.0f);
    controller->EvalValue(t, &value, valid, ValueMethodAbsolute);
    m_points[k] = TqGePoint2d(value.x, value.y);
    m_pointValid[k] = valid;
  } else {
    m_points[k] = m_defining->TextureControlVertex(i, j);
    // A stored point does not depend on time, so this entry holds until it is emptied. Code that
    // moves a stored point must therefore empty m_pointValid[k], or the old position keeps being
    // returned.
    m_pointValid[k] = InfiniteTimeInterval;
  }
  return m_points[k];
}

ZqControlVertex KxNonDependentTextureSurface::GetCV(int t, int i, int j) {
  // Outside the grid the point is (0, 0), so the vertex returned is the origin with weight 1 and
  // not an error.
  const TqGePoint2d p = GetControlPoint(t, i, j);
  return ZqControlVertex(p.x, p.y, 0.0, 1.0);
}

int KxNonDependentTextureSurface::IsControlPointAnimated(int i, int j) const {
  const int k = PointIndex(i, j);
  return k >= 0 && PointController(k) != nullptr ? 1 : 0;
}

// --- The map -----------------------------------------------------------------------------------------

ZqSurface* KxNonDependentTextureSurface::ComputeTextureSurface(int t, const ZqSurface*, Interval& valid) {
  if (m_defining == nullptr) return nullptr;
  const int nU = UCVCount(), nV = VCVCount();
  for (int j = 0; j < nV; ++j)
    for (int i = 0; i < nU; ++i) {
      const int k = PointIndex(i, j);
      if (k < 0 || PointController(k) == nullptr) continue;
      // The animated positions are written into the defining map itself, not just into the copy.
      // After this call m_defining holds their values at t, and RemoveAnimation relies on that to
      // bake them in.
      m_defining->SetTextureControlVertex(i, j, GetControlPoint(t, i, j));
      // Has to follow GetControlPoint, which is what brings m_pointValid[k] up to date for t.
      valid &= m_pointValid[k];
    }
  // The points were changed one by one; the mapping is regenerated once after the loop and before
  // the copy, so that the copy carries it too.
  m_defining->RegenMappingSurface();
  // No message from here: the map is asked for inside a surface's mesh build, which must not be told to
  // start over.
  SetValidity(valid);
  // The caller owns the copy; GetTextureSurface keeps it in m_cache.
  return ZqSurface::Cast(m_defining->Copy());
}

ZqSurface* KxNonDependentTextureSurface::GetTextureSurface(int t, const ZqSurface* target, Interval& valid) {
  // The base overload without a time returns the interval stored by SetValidity. The overload
  // taking t would evaluate the points instead of testing the cache.
  if (KxNamedObject::ValidityInterval().InInterval(t)) {
    valid &= KxNamedObject::ValidityInterval();
    return m_cache.get();
  }
  m_cache.reset();
  // A separate interval keeps the caller's limits out of the cache. If the caller comes with [0,
  // 100] and the points hold over [0, 200], the map is stored as valid over [0, 200] and the
  // caller is left with [0, 100].
  Interval own = InfiniteTimeInterval;
  m_cache.reset(ComputeTextureSurface(t, target, own));
  // Without a defining map the caller's interval is left as it was, since nothing was evaluated.
  if (m_cache == nullptr) return nullptr;
  valid &= own;
  return m_cache.get();
}

// Evaluates the animated points but builds no map: m_defining, m_cache and the stored validity
// stay untouched, and just the point caches may be refilled.
Interval KxNonDependentTextureSurface::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  const int nU = UCVCount(), nV = VCVCount();
  for (int j = 0; j < nV; ++j)
    for (int i = 0; i < nU; ++i) {
      const int k = PointIndex(i, j);
      if (k < 0 || PointController(k) == nullptr) continue;
      // Called for its side effect on m_pointValid[k]; the position is not needed.
      GetControlPoint(t, i, j);
      valid &= m_pointValid[k];
    }
  return valid;
}

void KxNonDependentTextureSurface::EvaluateControllers(int t) {
  Interval scratch = InfiniteTimeInterval;
  // The returned map stays in m_cache. What callers such as RemoveAnimation need is the write of
  // the animated points into m_defining on the way.
  GetTextureSurface(t, nullptr, scratch);
}

void KxNonDependentTextureSurface::Invalidate(int) {
  // The cache and the validity go before the notification, so a dependent that asks for the map
  // while being told gets a new one and not a pointer about to be deleted.
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
  NotifyDisplayChange();
}

void KxNonDependentTextureSurface::InvalidateDisplay() { NotifyDisplayChange(); }
void KxNonDependentTextureSurface::DisplayChanged() { NotifyDisplayChange(); }

KxUIObject* KxNonDependentTextureSurface::UIObject(int) { return CachedUIObject<KxUITextureSurface>(this); }

// --- Edits -------------------------------------------------------------------------------------------

Kx::Status KxNonDependentTextureSurface::SetControlPoint(int t, int i, int j, TqGePoint2d p) {
  const int k = PointIndex(i, j);
  // NaN and infinite coordinates are refused along with bad indices, before the undo record, so a
  // failed call leaves no trace.
  if (k < 0 || !std::isfinite(p.x) || !std::isfinite(p.y)) return Kx::Failure;
  // Taken before the first change, because the snapshot has to hold the old state.
  HoldForUndo(0, 0);
  // Time 0 never creates a controller: such an edit moves the stored point, or sets a key if the
  // point is already animated.
  if (t != 0 && Animating() && PointController(k) == nullptr) {
    // Read while the point is still unanimated, so this is the stored position that becomes the
    // key at time 0.
    const ZqControlVertex old = GetCV(t, i, j);
    // Recording is off while the controller is created and given its first key. It is on again
    // before the references are replaced, so that attaching the controller can be undone.
    theHold.Suspend();
    Control* controller = NewDefaultPoint3Controller();
    if (controller != nullptr) {
      Point3 value(static_cast<float>(old.x), static_cast<float>(old.y), static_cast<float>(old.z));
      controller->StoreValue(0, &value, 1, ValueMethodAbsolute);
    }
    theHold.Resume();
    // If the host supplied no controller, the edit still succeeds: the code below finds none and
    // moves the stored point, which then holds for all times.
    if (controller != nullptr) {
      ReplaceReferenceAndNotify(2 * k, controller);
      ReplaceReferenceAndNotify(2 * k + 1, nullptr);
    }
  }
  // Looked up again so that a controller attached just above is found. A point at (0.2, 0.5) set
  // to (0.6, 0.5) at t = 480 ends up with the old position keyed at 0 and the new one at 480.
  if (Control* controller = PointController(k)) {
    Point3 value(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    controller->StoreValue(t, &value, 1, ValueMethodAbsolute);
  } else {
    m_defining->SetTextureControlVertex(i, j, p);
  }
  // Emptied before the invalidation, since a listener may read the point at once and would
  // otherwise get the position from before the edit.
  m_pointValid[k] = EmptyTimeInterval;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::SetCV(int t, int i, int j, const ZqControlVertex& cv) {
  // The z and the weight of cv are dropped: a point of the map has two coordinates.
  return SetControlPoint(t, i, j, TqGePoint2d(cv.x, cv.y));
}

Kx::Status KxNonDependentTextureSurface::RemoveControlPointAnimation(int t, int i, int j) {
  const int k = PointIndex(i, j);
  if (k < 0) return Kx::Failure;
  // Nothing to remove counts as success and records no undo step.
  if (PointController(k) == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  // The value must be read while the controller is still there; afterwards the point would fall
  // back to the older stored position.
  const TqGePoint2d p = GetControlPoint(t, i, j);
  m_defining->SetTextureControlVertex(i, j, p);
  DeleteReferenceAndNotify(2 * k);
  m_pointValid[k] = EmptyTimeInterval;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::RemoveCVAnimation(int t, int i, int j) {
  const int k = PointIndex(i, j);
  if (k < 0) return Kx::Failure;
  Control* controller = PointController(k);
  if (controller == nullptr) return Kx::Success;
  HoldForUndo(0, 0);
  Interval scratch = InfiniteTimeInterval;
  const TqGePoint2d stored = m_defining->TextureControlVertex(i, j);
  Point3 value(static_cast<float>(stored.x), static_cast<float>(stored.y), 0.0f);
  // The controller is asked directly, past GetControlPoint, because the point cache keeps x and y
  // only and this form also stores the controller's z.
  controller->EvalValue(t, &value, scratch, ValueMethodAbsolute);
  m_defining->SetControlVertex(i, j, ZqControlVertex(value.x, value.y, value.z, 1.0));
  DeleteReferenceAndNotify(2 * k);
  m_pointValid[k] = EmptyTimeInterval;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::RemoveAnimation(int t) {
  HoldForUndo(0, 0);
  // Bakes the animation in: after this m_defining holds the animated points at t, so the
  // controllers can go without the map jumping at that time. Deleting them first would leave the
  // positions of an earlier evaluation.
  EvaluateControllers(t);
  for (int i = 0; i < static_cast<int>(m_controllers.size()); ++i) {
    if (m_controllers[static_cast<size_t>(i)] != nullptr) DeleteReferenceAndNotify(i);
  }
  // The cached points still carry the limited intervals of their controllers; emptied, they are
  // read again as stored points valid for all times.
  EmptyPointCaches();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::Rebuild(int t, int nU, int nV) {
  if (m_defining == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  // The controllers must be gone before the grid changes, since their slots are numbered for the
  // old one.
  RemoveAnimation(t);
  const ZqI::errCode code = m_defining->RedistributeTextureControlPoints(nU, nV);
  // Runs after a refusal as well, because the animation has been baked in by then and the
  // dependents have to hear of it in either case.
  ResetTables();
  Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
  return code == ZqI::eOk ? Kx::Success : Kx::Failure;
}

void KxNonDependentTextureSurface::ResetToCLP(int t, int channel, KxSurface* surface) {
  HoldForUndo(0, 0);
  RemoveAnimation(t);
  Interval scratch = InfiniteTimeInterval;
  const ZqSurface* g = surface != nullptr ? surface->GetSurface(t, scratch) : nullptr;
  // By now the animation is already baked in at t; the stored map stays as it is.
  if (g == nullptr) return;
  std::unique_ptr<ZqTextureSurface> initial(g->DefaultTextureSurface(channel));
  ZqTextureSurface* made = nullptr;
  // The new map replaces the old one only once the kernel has made it, so m_defining is not lost
  // on a failure.
  if (initial == nullptr || ZqI::CreateTextureSurface(initial.get(), made) != ZqI::eOk) return;
  m_defining.reset(made);
  ResetTables();
  Invalidate(1);
  InvalidateForEdit(Kx::EditGeometry);
}

namespace {

// The common start of the four row and column edits: refuse a missing map, record the undo, bake
// the animation in, then call the kernel. The caller resets the tables only on success. The map is
// passed in because this free function cannot reach the private member.
template <class Edit>
Kx::Status GridEdit(KxNonDependentTextureSurface& self, int t, const ZqTextureSurface* defining,
                    Edit&& edit) {
  if (defining == nullptr) return Kx::Failure;
  self.HoldForUndo(0, 0);
  self.RemoveAnimation(t);
  // A refused edit returns Failure with the controllers already gone; the undo record taken above
  // covers that.
  return edit() == ZqI::eOk ? Kx::Success : Kx::Failure;
}

}  // namespace

Kx::Status KxNonDependentTextureSurface::InsertUControlPoints(int t, double u) {
  const Kx::Status status =
      GridEdit(*this, t, m_defining.get(), [&] { return m_defining->InsertUTextureCVs(u); });
  if (status != Kx::Success) return status;
  // The grid has more points now, so every index k has to be laid out afresh: going from 4 x 4 to
  // 5 x 4 takes the tables from 16 to 20 points and from 32 to 40 slots.
  ResetTables();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::InsertVControlPoints(int t, double v) {
  const Kx::Status status =
      GridEdit(*this, t, m_defining.get(), [&] { return m_defining->InsertVTextureCVs(v); });
  if (status != Kx::Success) return status;
  // As for U. The undo record and the baking were done in GridEdit, so what remains is to fit the
  // tables and tell the dependents.
  ResetTables();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::RemoveUControlPoints(int t, int index) {
  // The index is not checked here; the kernel's return code decides whether it names something
  // removable.
  const Kx::Status status =
      GridEdit(*this, t, m_defining.get(), [&] { return m_defining->RemoveTextureControlPointsInU(index); });
  if (status != Kx::Success) return status;
  ResetTables();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::RemoveVControlPoints(int t, int index) {
  const Kx::Status status =
      GridEdit(*this, t, m_defining.get(), [&] { return m_defining->RemoveTextureControlPointsInV(index); });
  if (status != Kx::Success) return status;
  // Skipping this would leave cached points and slots of the larger grid behind.
  ResetTables();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::SetTextureSurface(const ZqSurface* surface) {
  ZqTextureSurface* made = nullptr;
  // The new map is made before anything else is touched. A failure thus records no undo, and
  // surface may even be the map this object handed out, which the steps below can delete.
  if (surface == nullptr || ZqI::CreateTextureSurface(surface, made) != ZqI::eOk) return Kx::Failure;
  HoldForUndo(0, 0);
  // The baked positions are discarded with the old map; the call matters here for deleting the
  // controllers.
  RemoveAnimation(0);
  m_defining.reset(made);
  ResetTables();
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxNonDependentTextureSurface::InsertUCV(int, double) { return Kx::Failure; }
Kx::Status KxNonDependentTextureSurface::InsertVCV(int, double) { return Kx::Failure; }
Kx::Status KxNonDependentTextureSurface::RefineUCV(int, double) { return Kx::Failure; }
Kx::Status KxNonDependentTextureSurface::RefineVCV(int, double) { return Kx::Failure; }
Kx::Status KxNonDependentTextureSurface::RemoveUCV(int, int) { return Kx::Failure; }
Kx::Status KxNonDependentTextureSurface::RemoveVCV(int, int) { return Kx::Failure; }

// --- References --------------------------------------------------------------------------------------

int KxNonDependentTextureSurface::ReferenceSlotCount() { return static_cast<int>(m_controllers.size()); }

ReferenceTarget* KxNonDependentTextureSurface::ReferenceSlotTarget(int i) {
  return i >= 0 && i < static_cast<int>(m_controllers.size()) ? m_controllers[static_cast<size_t>(i)]
                                                              : nullptr;
}

void KxNonDependentTextureSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0) return;
  // A file may restore more slots than the map it has read so far has points.
  if (static_cast<size_t>(i) >= m_controllers.size()) {
    // An empty reference needs no slot, so the table is not grown for it.
    if (target == nullptr) return;
    m_controllers.resize(static_cast<size_t>(i) + 1, nullptr);
  }
  // The two slots differ in strictness: an even one takes just a Point3 controller, an odd one any
  // Control, so that the weight controller of an older file stays referenced until
  // DropOlderControllers deletes it.
  m_controllers[static_cast<size_t>(i)] =
      i % 2 == 0 ? ControlOfKind(target, kPoint3ControlSuperClass) : dynamic_cast<Control*>(target);
  // Slots 18 and 19 both belong to point 9. The test is needed because the slot table may have
  // been grown beyond the points.
  if (static_cast<size_t>(i / 2) < m_pointValid.size())
    m_pointValid[static_cast<size_t>(i / 2)] = EmptyTimeInterval;
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
}

WStr KxNonDependentTextureSurface::ControllerSubAnimName(int i) {
  return i % 2 == 0 ? StringOr(kPointStringId, L"Point") : StringOr(kWeightStringId, L"Weight");
}

void KxNonDependentTextureSurface::DropOlderControllers(int version) {
  for (int i = 0; i < static_cast<int>(m_controllers.size()); ++i) {
    const bool weight = i % 2 == 1;
    if (m_controllers[static_cast<size_t>(i)] == nullptr) continue;
    // The version is the id of the chunk that was read. For 1100, slot 18 is kept and slot 19
    // deleted; for 1000 both go.
    if (weight || version == kKxTextureSurfaceCVChunk) DeleteReferenceAndNotify(i);
  }
  EmptyPointCaches();
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
}

HostClassId KxNonDependentTextureSurface::ClassID() {
  return KxClassIdOf(Kx::KxNonDependentTextureSurfaceType);
}
uint32_t KxNonDependentTextureSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxNonDependentTextureSurface::ClassName() { return WStr(L"KxNonDependentTextureSurface"); }

// --- Chunks and snapshot -----------------------------------------------------------------------------

IOResult KxNonDependentTextureSurface::Save(ISave* isave) {
  IOResult result = KxNamedObject::Save(isave);
  if (result != IOResultOk) return result;
  // Tested before the chunk is opened, so no empty map chunk is written.
  if (m_defining == nullptr) return IOResultError;
  isave->StartChunk(kKxTextureSurfaceChunk);
  result = m_defining->Save(isave);
  // Closed even when the record failed, which keeps the chunk nesting balanced; the error is still
  // what gets returned.
  isave->FinishChunk();
  return result;
}

IOResult KxNonDependentTextureSurface::Load(ILoad* iload) {
  IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // The map's chunk is required: running out of chunks here is an error, not an object without a
  // map.
  if (result != IOResultOk) return result == IOResultEnd ? IOResultError : result;
  const unsigned short id = iload->EnteredChunkId();
  auto map = std::make_unique<ZqTextureSurface>();
  if (id == kKxTextureSurfaceCVChunk) {
    // The oldest form holds a plain CV surface, which is read as such and then turned into a map
    // by the kernel.
    std::unique_ptr<ZqObject> made(ZqI::Factory(ZqKind::kCVSurface));
    result = made != nullptr ? made->Load(iload) : IOResultError;
    ZqTextureSurface* converted = nullptr;
    if (result == IOResultOk && ZqI::CreateTextureSurface(ZqSurface::Cast(made.get()), converted) != ZqI::eOk)
      result = IOResultError;
    // On a failure converted may be null and map with it; result is then an error, so the null is
    // not adopted further down.
    map.reset(converted);
    if (result == IOResultOk) {
      result = iload->EnterChunk();
      // The sub-chunk has to be present, though one with another id is simply passed over.
      if (result == IOResultEnd) result = IOResultError;
      if (result == IOResultOk) {
        if (iload->EnteredChunkId() == kOlderSizeChunk) {
          // The two numbers are read to check the record and then dropped; the grid size comes
          // from the converted map.
          int32_t first = 0, second = 0;
          result = KxReadRaws(iload, first, second);
        }
        // The chunk is left after a failed read too, and the first error wins over the result of
        // leaving.
        const IOResult left = iload->LeaveChunk();
        if (result == IOResultOk) result = left;
      }
    }
  } else if (id == kKxTextureSurfaceOlderChunk) {
    result = map->LoadOlderLayout(iload);
  } else if (id == kKxTextureSurfaceChunk) {
    result = map->Load(iload);
  } else {
    result = IOResultError;
  }
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  // Nothing of this object's map has changed up to here, so a damaged record leaves the previous
  // one in place.
  m_defining = std::move(map);
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
  // Resized and not reset: controllers already restored into their slots have to survive, as far
  // as the new grid has points for them.
  ResizeTables();
  // A callback that is still pending is not queued a second time.
  if ((id == kKxTextureSurfaceCVChunk || id == kKxTextureSurfaceOlderChunk) && m_postLoad == nullptr) {
    // The chunk id serves as the version that DropOlderControllers tests.
    m_postLoad = new (std::nothrow) PostLoad(this, id);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult KxNonDependentTextureSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  // The record is written bare, without a chunk around it, so LoadState has to read the same parts
  // in the same order.
  return m_defining != nullptr ? m_defining->Save(isave) : IOResultError;
}

IOResult KxNonDependentTextureSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxNamedObject::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  auto map = std::make_unique<ZqTextureSurface>();
  if (map->Load(iload) != IOResultOk) return IOResultError;
  // The old map is replaced only after a complete read, so a failed restore keeps it.
  m_defining = std::move(map);
  m_cache.reset();
  SetValidity(EmptyTimeInterval);
  // The controllers stay in their slots, as they are not part of this snapshot; the point caches
  // are emptied because the stored positions may differ now.
  ResizeTables();
  return IOResultOk;
}
