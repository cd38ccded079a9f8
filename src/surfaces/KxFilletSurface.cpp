// KxFilletSurface: construction and copies, the setters, the build with its trim curves, the trim
// protocol (trimming and untrimming the inputs through the model, the curve for a trimmed surface),
// corner points, the connected-surface walk, copies of trimmed fillets, references, the chunk, the
// undo snapshot and the class registration.
#include "surfaces/KxFilletSurface.h"

#include <cmath>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "surfaces/KxTrimmedSurface.h"
#include "ui/KxUIFilletSurface.h"

namespace {

ReferenceTarget* MakeLoadingFilletSurface() { return new KxFilletSurface(); }

// Runs once, through the object defined below, during static initialization. The ids must agree
// with ClassID and SuperClassID, and the factory returns the loading form.
struct FilletSurfaceRegistration {
  FilletSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxFilletSurfaceType), kKxSuperClassId, &MakeLoadingFilletSurface);
  }
};
const FilletSurfaceRegistration g_filletSurfaceRegistration;

constexpr int kRadiusString = 24;

// Makes a radius with the bounds type KxBoundsPositive and the limits 0 to 1e30. The name comes
// from the string table, or is the English word when the table has none.
KxReal* NewRadius(KxModel* model, double r) {
  const wchar_t* name = GetString(kRadiusString);
  return new KxReal(model, name != nullptr ? name : L"Radius", r, 1, KxBounds(KxBoundsPositive, 0, 1e30));
}

// Lets callers pass a missing object straight on: null gives a null id, which empties a reference
// slot.
ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

// Reduces a surface to the id of its whole surface. ComputeSurface stores this for both inputs and
// SurfaceTrimCurve applies it to the surface that asks, so a trimmed surface and the input it was
// made from can be matched although their own ids differ.
ReferenceTarget* WholeIdOf(KxSurface* s) {
  KxSurface* whole = s != nullptr ? s->WholeSurface() : nullptr;
  return whole != nullptr ? whole->ObjectId() : nullptr;
}

}  // namespace

KxFilletSurface::KxFilletSurface() = default;

KxFilletSurface::KxFilletSurface(KxModel* model, KxSurface* s1, TqGePoint2d seed1, double r1, KxSurface* s2,
                                 TqGePoint2d seed2, double r2)
    : KxSurface(model, Kx::KxFilletSurfaceType), m_seed{seed1, seed2} {
  // The slot order from here is input 0, input 1, radius 0, radius 1. ReferenceSlotTarget and
  // AssignReferenceSlot rely on the same order, so a change has to be made in all three.
  const int b = InputSlot();
  ReplaceReferenceAndNotify(b, IdOf(s1));
  ReplaceReferenceAndNotify(b + 1, IdOf(s2));
  ReplaceReferenceAndNotify(b + 2, IdOf(NewRadius(model, r1)));
  ReplaceReferenceAndNotify(b + 3, IdOf(NewRadius(model, r2)));
}

// The trim curves and whole ids are not copied, because they belong to a build and ComputeSurface
// sets them again. The trimmed ids still name the other fillet's trimmed surfaces until
// RemapReferences replaces them; TrimmedSurface ignores them meanwhile, since their generator is
// not this object.
KxFilletSurface::KxFilletSurface(const KxFilletSurface& other)
    : KxSurface(other),
      m_trimmed{other.m_trimmed[0], other.m_trimmed[1]},
      m_trimType{other.m_trimType[0], other.m_trimType[1]},
      m_input{other.m_input[0], other.m_input[1]},
      m_radius{other.m_radius[0], other.m_radius[1]},
      m_seed{other.m_seed[0], other.m_seed[1]},
      m_cubic(other.m_cubic) {}

KxFilletSurface& KxFilletSurface::operator=(const KxFilletSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  for (int i = 0; i < 2; ++i) {
    m_trimmed[i] = other.m_trimmed[i];
    m_trimType[i] = other.m_trimType[i];
    m_input[i] = other.m_input[i];
    m_radius[i] = other.m_radius[i];
    m_seed[i] = other.m_seed[i];
    // Results of this object's last build say nothing about the inputs just taken over, so they
    // are dropped until the next build.
    m_trimCurve[i].reset();
    m_wholeId[i] = nullptr;
  }
  m_cubic = other.m_cubic;
  SetUIObject(nullptr);
  return *this;
}

KxFilletSurface::~KxFilletSurface() = default;

KxRuntimeTypeable* KxFilletSurface::Copy() const { return new KxFilletSurface(*this); }

// --- Setters. ---

KxSurface* KxFilletSurface::InputSurface(int i) const { return i == 0 || i == 1 ? m_input[i] : nullptr; }

// Swaps an input and carries its trim over to the new surface. The order matters: the old input is
// untrimmed while it is still in the slot, then the slot changes, then the new input is trimmed
// with the remembered type. With a null surface the side simply stays untrimmed.
Kx::Status KxFilletSurface::SetInputSurface(int i, KxSurface* s) {
  if (i != 0 && i != 1) return Kx::Failure;
  // The fillet itself, or a surface that already refers to it, would close a loop of references in
  // which each needs the other to be built.
  if (s != nullptr && (s == this || s->RefersTo(ObjectId()) != 0)) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::TrimType previous = m_trimType[i];
  if (previous != Kx::TrimNone) TrimSurface(i, Kx::TrimNone);
  ReplaceReferenceAndNotify(InputSlot() + i, IdOf(s));
  // The side is at TrimNone by now, so this call makes a new trimmed surface rather than just
  // changing the type.
  if (previous != Kx::TrimNone && s != nullptr) TrimSurface(i, previous);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqGePoint2d KxFilletSurface::SeedPoint(int i) const { return i == 0 || i == 1 ? m_seed[i] : TqGePoint2d(); }

Kx::Status KxFilletSurface::SetSeedPoint(int i, TqGePoint2d p) {
  // Checked before the undo record, so a refused point leaves no trace. The point is in the
  // input's own u and v and is not tested against its parameter range.
  if ((i != 0 && i != 1) || !std::isfinite(p.x) || !std::isfinite(p.y)) return Kx::Failure;
  HoldForUndo(0, 0);
  m_seed[i] = p;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Any nonzero value selects the cubic blend, and it only has an effect while the two radii differ.
Kx::Status KxFilletSurface::SetCubic(int c) {
  HoldForUndo(0, 0);
  m_cubic = c;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

KxReal* KxFilletSurface::Radius(int i) const { return i == 0 || i == 1 ? m_radius[i] : nullptr; }

Kx::Status KxFilletSurface::SetRadius(int t, int i, double r) {
  KxReal* radius = Radius(i);
  if (radius == nullptr || !KxUsableRealValue(r)) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  // Setting the value the radius already has at t succeeds without an undo record or a rebuild.
  if (radius->GetReal(t, scratch) == r) return Kx::Success;
  HoldForUndo(0, 0);
  radius->SetReal(t, r);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxFilletSurface::GetRadius(int t, int i) {
  KxReal* radius = Radius(i);
  if (radius == nullptr) return 0.0;
  Interval scratch = InfiniteTimeInterval;
  return radius->GetReal(t, scratch);
}

ReferenceTarget* KxFilletSurface::GetRadiusId(int i) const { return IdOf(Radius(i)); }

// --- Build. ---

ZqSurface* KxFilletSurface::ComputeSurface(int t, Interval& valid) {
  // Collects the validity of both inputs and both radii, and is merged into the caller's interval
  // on every way out.
  Interval own = InfiniteTimeInterval;
  ZqSurface* g1 = m_input[0] != nullptr ? m_input[0]->GetSurface(t, own) : nullptr;
  ZqSurface* g2 = m_input[1] != nullptr ? m_input[1]->GetSurface(t, own) : nullptr;
  // Stored before the null check, so the ids belong to the same build as the curves even when that
  // build fails.
  m_wholeId[0] = WholeIdOf(m_input[0]);
  m_wholeId[1] = WholeIdOf(m_input[1]);
  // The trim curves answer for this build only: without one a trimmed surface gets none.
  m_trimCurve[0].reset();
  m_trimCurve[1].reset();
  if (g1 == nullptr || g2 == nullptr) {
    // The null holds only as long as the inputs it read.
    valid &= own;
    return nullptr;
  }
  // A missing radius object counts as a tiny positive radius instead of zero. If both are missing,
  // the two values are equal and the fillet is constant.
  const double r1 = m_radius[0] != nullptr ? m_radius[0]->GetReal(t, own) : 1e-30;
  const double r2 = m_radius[1] != nullptr ? m_radius[1]->GetReal(t, own) : 1e-30;
  ZqI::VariableFilletType type = ZqI::kFilletConstant;
  // Radii 2 and 2 give a constant fillet; 2 and 3 give a linear one, or a cubic one when m_cubic
  // is set. The comparison is exact, so even the smallest difference leaves the constant type.
  if (!(r1 == r2)) type = m_cubic != 0 ? ZqI::kFilletCubic : ZqI::kFilletLinear;
  ZqSurface* out = nullptr;
  ZqCurve* trim1 = nullptr;
  ZqCurve* trim2 = nullptr;
  ZqI::CreateFilletSurface(g1, m_seed[0], g2, m_seed[1], r1, r2, 0, type, out, trim1, trim2);
  // The fillet takes ownership of both curves, whether or not a surface came out. SurfaceTrimCurve
  // hands out plain pointers to them, which end with the next build.
  m_trimCurve[0].reset(trim1);
  m_trimCurve[1].reset(trim2);
  valid &= own;
  return out;
}

// For each input, gives the point at its seed and the point at the middle of its untrimmed
// parameter range: p1 and p2 on the first, p3 and p4 on the second. Returns 0, with the points
// left alone, unless both inputs have a kernel surface at t.
int KxFilletSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3,
                                     TqGePoint3d& p4) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* g1 = m_input[0] != nullptr ? m_input[0]->GetSurface(t, scratch) : nullptr;
  ZqSurface* g2 = m_input[1] != nullptr ? m_input[1]->GetSurface(t, scratch) : nullptr;
  if (g1 == nullptr || g2 == nullptr) return 0;
  const auto middle = [t](KxSurface* s, const ZqSurface& g, TqGePoint3d& p) {
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    // The untrimmed range is used, so trimming an input does not move its middle point. A u range
    // of 0 to 4 and a v range of 0 to 1 give the point at (2, 0.5).
    s->GetUntrimmedParameterRange(t, uLo, uHi, vLo, vHi);
    g.Evaluate((uLo + uHi) / 2.0, (vLo + vHi) / 2.0, p);
  };
  g1->Evaluate(m_seed[0].x, m_seed[0].y, p1);
  middle(m_input[0], *g1, p2);
  g2->Evaluate(m_seed[1].x, m_seed[1].y, p3);
  middle(m_input[1], *g2, p4);
  return 1;
}

// --- The trim protocol. ---

Kx::TrimType KxFilletSurface::TrimType(int side) const { return m_trimType[side == 1 ? 1 : 0]; }

int KxFilletSurface::CanTrim(int) const { return 1; }

KxSurface* KxFilletSurface::TrimmedSurface(int side) const {
  if ((side != 0 && side != 1) || m_trimmed[side] == nullptr || Model() == nullptr) return nullptr;
  // Known by id: one removed by another path (its own deletion, an undo) is simply no longer found.
  auto* trimmed = KxTrimmedSurface::Cast(Model()->GetObject(m_trimmed[side]));
  // The id may name a surface whose trim curve now comes from something else, and that one no
  // longer counts as this fillet's.
  if (trimmed == nullptr || trimmed->TrimCurveGenerator() != this) return nullptr;
  return trimmed;
}

// Brings one side to the given trim type. There are three cases: TrimNone gives up the trimmed
// surface, a side without one gets a new one from the model, and a change between two trimming
// types keeps the existing trimmed surface and only stores the new type.
Kx::Status KxFilletSurface::TrimSurface(int side, Kx::TrimType type) {
  if (side != 0 && side != 1) return Kx::Failure;
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  if (m_trimType[side] == type) return Kx::Success;
  if (CanTrim(side) == 0) return Kx::Failure;
  KxModel* model = Model();
  if (model == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  if (type == Kx::TrimNone) {
    // A trimmed surface that is already gone needs no replacing, but its id is still cleared
    // below.
    if (KxSurface* trimmed = TrimmedSurface(side)) model->TrimReplaceSurface(trimmed, 0);
    m_trimmed[side] = nullptr;
  } else if (m_trimType[side] == Kx::TrimNone || TrimmedSurface(side) == nullptr) {
    // Also reached when the side has a trim type but its trimmed surface can no longer be found,
    // so a change of type makes a new one.
    ReferenceTarget* made = nullptr;
    if (m_input[side] == nullptr || model->UnTrimReplaceSurface(m_input[side], this, made) != Kx::Success)
      return Kx::Failure;
    m_trimmed[side] = made;
  }
  // Stored only after the model's part succeeded, so a failed trim keeps the earlier type.
  m_trimType[side] = type;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// Answers a surface that asks where this fillet cuts it, with the side's trim type as an extra
// when the caller wants it. The curve stays owned by the fillet and may be null when the build
// gave none for that side.
ZqCurve* KxFilletSurface::SurfaceTrimCurve(int t, ReferenceTarget* surfaceId, int* type, Interval& valid) {
  KxModel* model = Model();
  KxSurface* asked = model != nullptr ? KxSurface::Cast(model->GetObject(surfaceId)) : nullptr;
  if (asked == nullptr) return nullptr;
  // Called for its effect, not its result: a needed rebuild runs ComputeSurface, which fills the
  // curves and whole ids read below, and the validity is narrowed on the way.
  KxSurface::GetSurface(t, valid);
  ReferenceTarget* w = WholeIdOf(asked);
  for (int side = 0; side < 2; ++side) {
    // A missing input leaves a null whole id, so without the first test a surface that has no
    // whole surface would match that empty side.
    if (w == nullptr || w != m_wholeId[side]) continue;
    if (type != nullptr) *type = m_trimType[side];
    return m_trimCurve[side].get();
  }
  return nullptr;
}

// --- Walks and copies. ---

void KxFilletSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  // Set before the walk goes on, because the inputs and trimmed surfaces may lead back to this
  // fillet and the recursion would not end.
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  KxSurface* related[4] = {m_input[0], m_input[1], TrimmedSurface(0), TrimmedSurface(1)};
  // The fillet joins only if it, one of its inputs or one of its trimmed surfaces is already in
  // the set; otherwise it adds nothing. Once it joins, all four related surfaces come in with it
  // and pass the walk on.
  bool reached = set.Contains(ObjectId());
  for (KxSurface* s : related) reached = reached || (s != nullptr && set.Contains(s->ObjectId()));
  if (!reached) return;
  set.Add(ObjectId());
  for (KxSurface* s : related)
    if (s != nullptr) set.Add(s->ObjectId());
  for (KxSurface* s : related)
    if (s != nullptr) s->CollectConnectedSurfaces(set);
  NotifyCollectConnectedSurfaces(set);
  // Left until last: during the walk the fillet has to be in the set so that its neighbours find
  // themselves connected, but once trimmed it is not part of the result.
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

// The trimmed surfaces are not reference slots, so copying the fillet would not bring them along.
// Adding them here gives RemapReferences a copy to map each of them to.
Kx::Status KxFilletSurface::CopyAlsoIdSet(KxObjectIdSet& set) {
  for (int side = 0; side < 2; ++side) {
    if (KxSurface* trimmed = TrimmedSurface(side)) {
      set.Add(trimmed->ObjectId());
      trimmed->CopyAlsoIdSet(set);
    }
  }
  return KxSurface::CopyAlsoIdSet(set);
}

// Points a copied fillet at the copies of its trimmed surfaces. If both sides are trimmed and only
// side 0's trimmed surface was copied, side 0 gets the new id and side 1 ends with a null id and
// TrimNone.
int KxFilletSurface::RemapReferences(KxIdToIdMap& map, BOOL notify) {
  for (int side = 0; side < 2; ++side) {
    ReferenceTarget* mapped = nullptr;
    if (m_trimmed[side] != nullptr) map.Map(m_trimmed[side], mapped);
    m_trimmed[side] = mapped;
    // An unmapped side (its trimmed surface not copied) is untrimmed in the copy.
    if (mapped == nullptr) m_trimType[side] = Kx::TrimNone;
  }
  // The base is given the same map for the references; the trimmed ids had to be handled above
  // because they are not among them.
  KxSurface::RemapReferences(map, notify);
  return 1;
}

// Both inputs go in before either is asked for more, so each of them already sees the other in the
// set.
Kx::Status KxFilletSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  for (KxSurface* s : m_input)
    if (s != nullptr) set.Add(s->ObjectId());
  for (KxSurface* s : m_input)
    if (s != nullptr) s->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

KxUIObject* KxFilletSurface::UIObject(int kind) {
  if (kind == 0) return CachedUIObject<KxUIFilletSurface>(this);
  return KxSurface::UIObject(kind);
}

// --- References. ---

int KxFilletSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 4; }

// Slots below InputSlot belong to the base. With b as the first own slot, b + 1 is input 1 and b +
// 3 is radius 1 (index 3 - 2).
ReferenceTarget* KxFilletSurface::ReferenceSlotTarget(int i) {
  const int b = InputSlot();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b || i == b + 1) return IdOf(m_input[i - b]);
  if (i == b + 2 || i == b + 3) return IdOf(m_radius[i - b - 2]);
  return nullptr;
}

void KxFilletSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = InputSlot();
  if (i < b) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  // A target of another type, or a null one, ends as a null pointer in the slot, which the build
  // and the getters test for.
  auto* typed = dynamic_cast<KxRuntimeTypeable*>(target);
  if (i == b || i == b + 1) m_input[i - b] = KxSurface::Cast(typed);
  if (i == b + 2 || i == b + 3) m_radius[i - b - 2] = KxReal::Cast(typed);
}

HostClassId KxFilletSurface::ClassID() { return KxClassIdOf(Kx::KxFilletSurfaceType); }
WStr KxFilletSurface::ClassName() { return WStr(L"KxFilletSurface"); }
uint32_t KxFilletSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunk and snapshot. ---

IOResult KxFilletSurface::Save(ISave* isave) {
  // The base's chunks come first, and Load reads them in the same order.
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxFilletSurfaceChunk);
  // Only trims the model still holds are written: a stale id would name nothing in the file.
  const int32_t ref0 = isave->ReferenceIdOf(TrimmedSurface(0) != nullptr ? m_trimmed[0] : nullptr);
  const int32_t ref1 = isave->ReferenceIdOf(TrimmedSurface(1) != nullptr ? m_trimmed[1] : nullptr);
  // The inputs and radii are not written here, being references. The order of the values has to
  // match the read in Load exactly.
  const IOResult written = KxWriteRaws(isave, m_seed[0].x, m_seed[0].y, m_seed[1].x, m_seed[1].y,
                                       m_trimType[0], m_trimType[1], ref0, ref1, m_cubic);
  // The chunk is closed even when a write failed, so that it is never left open.
  isave->FinishChunk();
  return written;
}

IOResult KxFilletSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Without a chunk of its own the fillet still loads and keeps its default values.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  IOResult read = IOResultOk;
  // The values are read into locals and stored only when the whole chunk has proved good, so a
  // short or invalid one leaves the fields unchanged.
  double seeds[4] = {0, 0, 0, 0};
  int32_t types[2] = {0, 0};
  int32_t refs[2] = {-1, -1};
  int32_t cubic = 0;
  const bool ours = iload->EnteredChunkId() == kKxFilletSurfaceChunk;
  if (ours) {
    read = KxReadRaws(iload, seeds[0], seeds[1], seeds[2], seeds[3], types[0], types[1], refs[0], refs[1],
                      cubic);
    // The types are checked as plain integers, before the cast below turns them into the enum.
    if (read == IOResultOk && (!Kx::IsTrimType(types[0]) || !Kx::IsTrimType(types[1]))) read = IOResultError;
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  // An unknown chunk is skipped without an error, and the fields are kept.
  if (!ours) return IOResultOk;
  for (int i = 0; i < 2; ++i) {
    m_seed[i] = TqGePoint2d(seeds[2 * i], seeds[2 * i + 1]);
    m_trimType[i] = static_cast<Kx::TrimType>(types[i]);
    m_trimmed[i] = nullptr;
    // The file holds a reference id, not a pointer, so the loader is given the member's address to
    // fill in; until then the side has a null id and TrimmedSurface finds nothing.
    iload->RequestPointerFixup(refs[i], reinterpret_cast<void**>(&m_trimmed[i]));
  }
  m_cubic = cubic;
  return IOResultOk;
}

IOResult KxFilletSurface::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  // The trimmed surfaces go as ids, found again through the model when used.
  return KxWriteRaws(isave, m_seed[0].x, m_seed[0].y, m_seed[1].x, m_seed[1].y, m_trimType[0], m_trimType[1],
                     m_trimmed[0], m_trimmed[1], m_cubic);
}

// Reads back exactly what SaveState wrote, in the same order. Here the trimmed ids are the
// pointers themselves, so unlike the file chunk they need no fixup.
IOResult KxFilletSurface::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  double seeds[4] = {0, 0, 0, 0};
  result = KxReadRaws(iload, seeds[0], seeds[1], seeds[2], seeds[3], m_trimType[0], m_trimType[1],
                      m_trimmed[0], m_trimmed[1], m_cubic);
  m_seed[0] = TqGePoint2d(seeds[0], seeds[1]);
  m_seed[1] = TqGePoint2d(seeds[2], seeds[3]);
  // The whole ids describe the build before the undo. With them cleared, SurfaceTrimCurve matches
  // no side until ComputeSurface has run on the restored values.
  m_wholeId[0] = m_wholeId[1] = nullptr;
  Invalidate(1);
  return result;
}
