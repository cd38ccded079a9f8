// The surface-parameter curve family: the conversions of the family, the whole class's construction
// with its position, the rebuild through the kernel's flow lines with the position's bounds following
// the surface, the trim of the surface, the seed and position carried over a replaced surface,
// references, chunks and snapshot, the trimmed class's hand-on, and the class registrations.
#include "curves/KxSurfaceParameterCurve.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaceCurves.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "surfaces/KxSurface.h"

namespace {

// String id of the position's display name; the constructor uses the literal "Position" when the
// lookup gives null.
constexpr int kPositionStringId = 40;

// Both factories use the loading constructors, so the host gets an empty object whose references
// and chunks are filled in afterwards.
ReferenceTarget* MakeLoadingWholeParameterCurve() { return new KxWholeSurfaceParameterCurve(); }
ReferenceTarget* MakeLoadingTrimmedParameterCurve() { return new KxTrimmedSurfaceParameterCurve(); }

struct SurfaceParameterCurveRegistration {
  SurfaceParameterCurveRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeSurfaceParameterCurveType), kKxSuperClassId,
                            &MakeLoadingWholeParameterCurve);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedSurfaceParameterCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedParameterCurve);
  }
};
// Constructed during static initialization, which is what enters both classes in the registry;
// nothing else refers to it.
const SurfaceParameterCurveRegistration g_surfaceParameterCurveRegistration;

}  // namespace

// --- KxSurfaceParameterCurve -------------------------------------------------------------------------

ReferenceTarget* KxSurfaceParameterCurve::ConvertToSurfaceCVCurve(int t, int cvCount) {
  // InputSurface is virtual, so a trimmed curve finds the surface through its chain of inputs and
  // needs no conversion code of its own. The same holds for the fit-point conversion below.
  return CreateSurfaceCVCurve(t, cvCount, InputSurface(), 1);
}

ReferenceTarget* KxSurfaceParameterCurve::ConvertToSurfaceFitPointCurve(int t, int pointCount) {
  return CreateSurfaceFitPointCurve(t, pointCount, InputSurface(), 1);
}

// --- KxWholeSurfaceParameterCurve --------------------------------------------------------------------

KxWholeSurfaceParameterCurve::KxWholeSurfaceParameterCurve() = default;

// Without a given seed the point (0.5, 0.5) is used. It need not lie in the surface's parameter
// range, because ComputeCurve brings the seed into range at each rebuild that has a surface.
KxWholeSurfaceParameterCurve::KxWholeSurfaceParameterCurve(KxModel* model, Kx::SurfDirection direction,
                                                           KxSurface* surface, double position)
    : KxWholeSurfaceParameterCurve(model, direction, surface, position, TqGePoint2d(0.5, 0.5)) {}

// An unusable seed is silently replaced by (0.5, 0.5) here, whereas SetSeedPoint refuses it, since
// a constructor has no status to return. A null surface leaves the slot empty; the position object
// is created in either case.
KxWholeSurfaceParameterCurve::KxWholeSurfaceParameterCurve(KxModel* model, Kx::SurfDirection direction,
                                                           KxSurface* surface, double position,
                                                           TqGePoint2d seed)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeSurfaceParameterCurveType)), m_direction(direction) {
  if (surface != nullptr) ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
  // A surface parameter, not a length: unit rescaling leaves it alone.
  const wchar_t* name = GetString(kPositionStringId);
  auto* real = new KxReal(model, name != nullptr ? name : L"Position", position, 0);
  ReplaceReferenceAndNotify(kPositionSlot, real);
  m_seed = KxUsablePoint2d(seed) ? seed : TqGePoint2d(0.5, 0.5);
}

// The surface and position pointers are taken over as they stand, so both curves share one KxReal
// until the references are re-pointed. The trim is copied too and is re-pointed separately, in
// RemapReferences.
KxWholeSurfaceParameterCurve::KxWholeSurfaceParameterCurve(const KxWholeSurfaceParameterCurve& other)
    : Base(other),
      m_direction(other.m_direction),
      m_position(other.m_position),
      m_surface(other.m_surface),
      m_trim(other.m_trim),
      m_seed(other.m_seed) {}

KxWholeSurfaceParameterCurve& KxWholeSurfaceParameterCurve::operator=(
    const KxWholeSurfaceParameterCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_direction = other.m_direction;
  m_position = other.m_position;
  m_surface = other.m_surface;
  m_trim = other.m_trim;
  m_seed = other.m_seed;
  return *this;
}

KxRuntimeTypeable* KxWholeSurfaceParameterCurve::Copy() const {
  return new KxWholeSurfaceParameterCurve(*this);
}

// The position's bounds are not refreshed here. ComputeCurve sets them from the surface at the
// next rebuild, before it reads the value.
Kx::Status KxWholeSurfaceParameterCurve::SetParameter(int t, double v) {
  return KxSetRealIfChanged(m_position, t, v);
}

double KxWholeSurfaceParameterCurve::GetParameter(int t) { return KxRealValue(m_position, t); }

ReferenceTarget* KxWholeSurfaceParameterCurve::GetParameterId() {
  return m_position != nullptr ? m_position->ObjectId() : nullptr;
}

// The dependency test comes before any change, so a refused surface leaves the curve, its trim and
// the undo record untouched. Null is accepted and detaches the curve from its surface.
Kx::Status KxWholeSurfaceParameterCurve::SetInputSurface(KxSurface* surface) {
  if (surface != nullptr && WouldDependOnItself(surface->ObjectId())) return Kx::Failure;
  HoldForUndo(0, 0);
  // A trimming curve moves its trim to the new surface.
  const Kx::TrimType was = m_trim.Type();
  // TrimSurface works on whatever m_surface points to, so the trim has to be released while that
  // is still the old surface and applied again only after the reference has moved. In the other
  // order the old surface would stay trimmed by a curve that no longer lies on it. The type is
  // remembered in was because releasing resets it.
  if (was != Kx::TrimNone) TrimSurface(Kx::TrimNone);
  ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
  if (was != Kx::TrimNone) TrimSurface(was);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Load and LoadState reject a seed by the same test. The parameter range is not checked here, as
// the seed is moved into it at the next rebuild.
Kx::Status KxWholeSurfaceParameterCurve::SetSeedPoint(TqGePoint2d seed) {
  // A seed that is no number would save a file that never loads.
  if (!KxUsablePoint2d(seed)) return Kx::Failure;
  HoldForUndo(0, 0);
  m_seed = seed;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// m_trim keeps the type and does the work on the present surface. SetInputSurface calls this twice
// to carry a trim from one surface to another.
Kx::Status KxWholeSurfaceParameterCurve::TrimSurface(Kx::TrimType type) {
  return m_trim.Trim(*this, m_surface, type);
}

ZqCurve* KxWholeSurfaceParameterCurve::ComputeCurve(int t, Interval& valid) {
  // Collects the validity of the surface and of the position only. It is kept apart from valid so
  // that SetValidity does not receive limits that come from the caller.
  Interval own = InfiniteTimeInterval;
  ZqSurface* s = m_surface != nullptr ? m_surface->GetSurface(t, own) : nullptr;
  ZqCurve* line = nullptr;
  // Load casts the stored integer to a direction without checking it, so a value other than U or V
  // can get this far. It yields no curve, where a plain else branch would treat it as V.
  const bool along = m_direction == Kx::SurfDirectionU || m_direction == Kx::SurfDirectionV;
  if (s != nullptr && along) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->ParameterRange(u0, u1, v0, v1);
    // The bounds follow the surface before the position is read, so a position outside the range is
    // clamped at this very rebuild.
    const bool isU = m_direction == Kx::SurfDirectionU;
    // A U line runs along u at a fixed v, so its position is a v value and is bounded by the v
    // range; a V line is the reverse. With u in 0..10 and v in 0..4, a U line at position 6 gets
    // the bounds 0..4 and is built at v = 4, while a V line at 6 stays at u = 6.
    if (m_position != nullptr)
      m_position->GetBounds().SetBounds(KxBoundsClosed, isU ? v0 : u0, isU ? v1 : u1);
    const double p = m_position != nullptr ? m_position->GetReal(t, own) : 0.0;
    // The adjusted seed is written back to the member, so later rebuilds, saves and snapshots use
    // the point in range and not the one first given.
    m_seed = Kx::SurfaceParameterPointInRange(m_seed, s);
    const ZqI::errCode code =
        isU ? ZqI::CreateUFlowLineCurve(s, p, m_seed, line) : ZqI::CreateVFlowLineCurve(s, p, m_seed, line);
    // Every kernel failure ends as no curve. Anything the kernel left in line is freed, and the
    // pointer is cleared so that it cannot be returned.
    if (code != ZqI::eOk) {
      delete line;
      line = nullptr;
    }
  }
  // Also runs when no line was built, so a null result carries the interval over which it holds.
  SetValidity(own);
  valid &= own;
  return line;
}

// The surface passed in is the one being asked about; m_surface and the stored trim type are
// handed over beside it, so that KxSurfaceTrim can decide whether this curve trims it.
ZqCurve* KxWholeSurfaceParameterCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                        Interval& valid) {
  return KxSurfaceTrim::TrimCurve(*this, m_surface, m_trim.Type(), t, surface, type, valid);
}

void KxWholeSurfaceParameterCurve::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  // Only the replacement of the present surface matters; a replaced position object needs no
  // mapping. Passing this test also shows that m_surface still points to the old surface, which
  // the mapping below depends on.
  if (old == nullptr || m_surface == nullptr || old != m_surface->ObjectId()) return;
  KxSurface* next = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(successor));
  // Has to come before the seed is changed, so that undo brings back the seed that belonged to the
  // old surface.
  HoldForUndo(0, 0);
  if (next != nullptr) {
    m_seed = Kx::MapSurfaceParameterPoint(t, m_seed, m_surface, next);
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0, c0 = 0, c1 = 0, d0 = 0, d1 = 0;
    // The a and b pairs are the old surface's u and v ranges, c and d the new one's. The untrimmed
    // ranges are used, so a trim on either surface does not shift the position. A U line is placed
    // by v and so maps from b to d: position 1 in an old v range of 0..4 becomes 2 in a new one of
    // 0..8, a quarter of the way in both.
    m_surface->GetUntrimmedParameterRange(t, a0, a1, b0, b1);
    next->GetUntrimmedParameterRange(t, c0, c1, d0, d1);
    // The position keeps its fraction of the range across the line (an empty range keeps the value).
    if (m_position != nullptr && m_direction == Kx::SurfDirectionU) m_position->Map(b0, b1, d0, d1);
    if (m_position != nullptr && m_direction == Kx::SurfDirectionV) m_position->Map(a0, a1, c0, c1);
  }
  // Reached without a usable successor as well: the seed and position then keep their values, and
  // only the shape is marked for a rebuild.
  InvalidateForEdit(Kx::EditGeometry);
}

// The surface is added before the things it moves with. Without a surface the set is left alone,
// and the call still succeeds.
Kx::Status KxWholeSurfaceParameterCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_surface == nullptr) return Kx::Success;
  set.Add(m_surface->ObjectId());
  m_surface->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

// The trim adds its own entries because it is not among the two reference slots; the base then
// adds the rest.
Kx::Status KxWholeSurfaceParameterCurve::CopyAlsoIdSet(KxObjectIdSet& set) {
  m_trim.AddToCopySet(*this, set);
  return Base::CopyAlsoIdSet(set);
}

// The trim is not a reference slot, so it needs its own pass through the map, or a copied curve
// would keep a trim tied to the original's objects. The answer is 1 whatever the base returns.
int KxWholeSurfaceParameterCurve::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  m_trim.Remap(map);
  Base::RemapReferences(map, notify);
  return 1;
}

ReferenceTarget* KxWholeSurfaceParameterCurve::ReferenceSlotTarget(int i) {
  if (i == kSurfaceSlot) return m_surface != nullptr ? m_surface->ObjectId() : nullptr;
  if (i == kPositionSlot) return m_position != nullptr ? m_position->ObjectId() : nullptr;
  return nullptr;
}

// Stores the pointer and nothing more. The position's bounds are not set here but at the next
// rebuild.
void KxWholeSurfaceParameterCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything but a surface or a real in its slot (a damaged file) leaves the slot empty.
  if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  if (i == kPositionSlot) m_position = dynamic_cast<KxReal*>(target);
}

HostClassId KxWholeSurfaceParameterCurve::ClassID() {
  return KxClassIdOf(Kx::KxWholeSurfaceParameterCurveType);
}
uint32_t KxWholeSurfaceParameterCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxWholeSurfaceParameterCurve::ClassName() { return WStr(L"KxWholeSurfaceParameterCurve"); }

// The chunk holds the direction, the seed's x and y, then the trim, and Load reads them in that
// order. After a failed write the remaining ones are passed over, but FinishChunk still runs so
// that the chunk opened above is closed.
IOResult KxWholeSurfaceParameterCurve::Save(ISave* isave) {
  IOResult r = Base::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxSurfaceParameterCurveChunk);
  r = KxWriteInt32(isave, m_direction);
  if (r == IOResultOk) r = KxWriteRaws(isave, m_seed.x, m_seed.y);
  if (r == IOResultOk) r = m_trim.Save(isave, *this);
  isave->FinishChunk();
  return r;
}

IOResult KxWholeSurfaceParameterCurve::Load(ILoad* iload) {
  IOResult r = Base::Load(iload);
  if (r != IOResultOk) return r;
  r = iload->EnterChunk();
  // A file that ends after the base chunks is accepted: the curve keeps its direction, seed and
  // trim as constructed.
  if (r == IOResultEnd) return IOResultOk;
  if (r != IOResultOk) return r;
  const unsigned short id = iload->EnteredChunkId();
  IOResult read = IOResultOk;
  // The older chunk holds only the direction, so the seed is then the default-constructed point,
  // which ComputeCurve moves into the surface's range. A chunk with any other id is left unread,
  // and the members keep their values.
  if (id == kKxSurfaceParameterCurveChunk || id == kKxSurfaceParameterCurveOlderChunk) {
    int32_t direction = 0;
    TqGePoint2d seed;
    read = KxReadInt32(iload, direction);
    if (read == IOResultOk && id == kKxSurfaceParameterCurveChunk) {
      read = KxReadRaws(iload, seed.x, seed.y);
      if (read == IOResultOk && !KxUsablePoint2d(seed)) read = IOResultError;
      if (read == IOResultOk) read = m_trim.Load(iload);
    }
    // Direction and seed are taken over together and only after every read has succeeded, so a
    // damaged chunk cannot leave one new and the other old.
    if (read == IOResultOk) {
      m_direction = static_cast<Kx::SurfDirection>(direction);
      m_seed = seed;
    }
  }
  // Runs after a failed read too, because each EnterChunk needs its LeaveChunk for the stream to
  // stay in step. A read error takes precedence over the result of leaving the chunk.
  r = iload->LeaveChunk();
  return read != IOResultOk ? IOResultError : r;
}

// The snapshot has no chunk ids or older form: the values follow the base's state directly, so
// LoadState must read the same fields in the same order.
IOResult KxWholeSurfaceParameterCurve::SaveState(ISave* isave, BOOL callBase) {
  IOResult r = Base::SaveState(isave, callBase);
  if (r == IOResultOk) r = KxWriteInt32(isave, m_direction);
  if (r == IOResultOk) r = KxWriteRaws(isave, m_seed.x, m_seed.y);
  if (r == IOResultOk) r = m_trim.SaveState(isave);
  return r;
}

IOResult KxWholeSurfaceParameterCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = Base::LoadState(iload, callBase);
  int32_t direction = 0;
  TqGePoint2d seed;
  if (r == IOResultOk) r = KxReadInt32(iload, direction);
  if (r == IOResultOk) r = KxReadRaws(iload, seed.x, seed.y);
  if (r == IOResultOk && !KxUsablePoint2d(seed)) r = IOResultError;
  if (r == IOResultOk) r = m_trim.LoadState(iload);
  // The direction and seed are still in locals at this point, so a failed restore returns without
  // touching those two members.
  if (r != IOResultOk) return r;
  m_direction = static_cast<Kx::SurfDirection>(direction);
  m_seed = seed;
  return IOResultOk;
}

// --- KxTrimmedSurfaceParameterCurve ------------------------------------------------------------------

KxTrimmedSurfaceParameterCurve::KxTrimmedSurfaceParameterCurve() = default;
KxTrimmedSurfaceParameterCurve::KxTrimmedSurfaceParameterCurve(KxModel* model, KxCurve* input)
    : Base(model, input) {}
KxTrimmedSurfaceParameterCurve::KxTrimmedSurfaceParameterCurve(const KxTrimmedSurfaceParameterCurve& other)
    : Base(other) {}

// The position belongs to the whole curve at the root of the chain, so setting it here moves the
// line under all trims cut from it. With no input the call does nothing and reports Success.
Kx::Status KxTrimmedSurfaceParameterCurve::SetParameter(int t, double v) {
  return OnInput(&KxSurfaceParameterCurve::SetParameter, Kx::Success, t, v);
}

double KxTrimmedSurfaceParameterCurve::GetParameter(int t) {
  return OnInput(&KxSurfaceParameterCurve::GetParameter, 0.0, t);
}

ReferenceTarget* KxTrimmedSurfaceParameterCurve::GetParameterId() {
  return OnInput(&KxSurfaceParameterCurve::GetParameterId, nullptr);
}

// The inherited conversions and SurfaceTrimCurve below get their surface from this override.
KxSurface* KxTrimmedSurfaceParameterCurve::InputSurface() {
  return OnInput(&KxSurfaceParameterCurve::InputSurface, nullptr);
}

Kx::Status KxTrimmedSurfaceParameterCurve::SetInputSurface(KxSurface* surface) {
  return OnInput(&KxSurfaceParameterCurve::SetInputSurface, Kx::Failure, surface);
}

// Without an input the answer is a default-constructed point, not the (0.5, 0.5) that the whole
// curve's constructor uses.
TqGePoint2d KxTrimmedSurfaceParameterCurve::SeedPoint() {
  return OnInput(&KxSurfaceParameterCurve::SeedPoint, TqGePoint2d());
}

Kx::Status KxTrimmedSurfaceParameterCurve::SetSeedPoint(TqGePoint2d seed) {
  return OnInput(&KxSurfaceParameterCurve::SetSeedPoint, Kx::Failure, seed);
}

// The trim type is stored only in the whole curve; this class keeps no copy, so the two cannot
// disagree.
Kx::TrimType KxTrimmedSurfaceParameterCurve::TrimType() {
  return OnInput(&KxSurfaceParameterCurve::TrimType, Kx::TrimNone);
}

int KxTrimmedSurfaceParameterCurve::CanTrim() { return OnInput(&KxSurfaceParameterCurve::CanTrim, 0); }

// Passes the request to the whole curve, whose m_trim does the work. With no input there is no
// surface to trim, hence Failure.
Kx::Status KxTrimmedSurfaceParameterCurve::TrimSurface(Kx::TrimType type) {
  return OnInput(&KxSurfaceParameterCurve::TrimSurface, Kx::Failure, type);
}

// Not handed on like the other operations: surface and type come from the root curve, but *this is
// passed, so the trim is made with the cut piece and not with the whole line.
ZqCurve* KxTrimmedSurfaceParameterCurve::SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type,
                                                          Interval& valid) {
  return KxSurfaceTrim::TrimCurve(*this, InputSurface(), TrimType(), t, surface, type, valid);
}

// Has to match the id registered for the trimmed factory, or loading could not recreate the
// object.
HostClassId KxTrimmedSurfaceParameterCurve::ClassID() {
  return KxClassIdOf(Kx::KxTrimmedSurfaceParameterCurveType);
}
uint32_t KxTrimmedSurfaceParameterCurve::SuperClassID() { return kKxSuperClassId; }
WStr KxTrimmedSurfaceParameterCurve::ClassName() { return WStr(L"KxTrimmedSurfaceParameterCurve"); }
