// KxBlendSurface: construction and copies, the setters, the four builds, the edge fix-up when an input
// surface is replaced, the connected-surface walk, references, chunks (with the two older layouts), the
// undo snapshot and the class registration.
#include "surfaces/KxBlendSurface.h"

#include <cmath>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "ui/KxUIBlendSurface.h"

namespace {

// Joins two inputs, each a surface edge or a curve, with a blend shaped by two tensions and by
// flags. In the paired fields index 0 is the from side and 1 the to side. Setters validate, record
// undo, store and invalidate the geometry; ComputeSurface then picks one of four kernel calls by
// the runtime types of the inputs. Inputs and tensions are objects held in four reference slots
// after the base surface's, while edges, flags and start parameters are plain fields saved in the
// chunk.
ReferenceTarget* MakeLoadingBlendSurface() { return new KxBlendSurface(); }

struct BlendSurfaceRegistration {
  BlendSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxBlendSurfaceType), kKxSuperClassId, &MakeLoadingBlendSurface);
  }
};
// Its constructor runs during static initialisation and ties the class id to the loading factory,
// so a file can create the object by id.
const BlendSurfaceRegistration g_blendSurfaceRegistration;

constexpr int kTension1String = 11;
constexpr int kTension2String = 12;

// Each tension starts at 1.0, which is also what ComputeSurface uses when a tension is missing.
// The bounds keep it positive, up to 1e30. The fallback name is used when the string lookup gives
// null.
KxReal* NewTension(KxModel* model, int stringId, const wchar_t* fallback) {
  const wchar_t* name = GetString(stringId);
  return new KxReal(model, name != nullptr ? name : fallback, 1.0, 0, KxBounds(KxBoundsPositive, 0, 1e30));
}

ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

// Null is neither a surface nor a curve. ComputeSurface relies on this: with an input missing,
// none of its four branches is taken.
bool IsSurface(KxObject* o) { return o != nullptr && o->IsKindOf(Kx::KxSurfaceType); }
bool IsCurve(KxObject* o) { return o != nullptr && o->IsKindOf(Kx::KxCurveType); }

// The point of a curve's range at the normalised start.
double RangeAt(const ZqCurve& curve, double start) {
  double c0 = 0.0, c1 = 0.0;
  // Without a readable range the start cannot be mapped, so c0 is returned unscaled.
  if (curve.ParameterRange(c0, c1) != ZqI::eOk) return c0;
  // For a range of 2 to 10 and a start of 0.25 this gives 2 + 8 * 0.25 = 4. Start 0 gives the low
  // end and 1 the high end.
  return c0 + (c1 - c0) * start;
}

}  // namespace

KxBlendSurface::KxBlendSurface() = default;

// The casts to KxObject select the general constructor, which does the work for all four pairings.
// That one takes both inputs first and then both edges, an order unlike the one here. Curve sides
// pass a default edge id, which the build does not read.
KxBlendSurface::KxBlendSurface(KxModel* model, KxSurface* from, ZqSurfaceEdgeId fromEdge, KxSurface* to,
                               ZqSurfaceEdgeId toEdge)
    : KxBlendSurface(model, static_cast<KxObject*>(from), static_cast<KxObject*>(to), fromEdge, toEdge) {}

KxBlendSurface::KxBlendSurface(KxModel* model, KxCurve* from, KxCurve* to)
    : KxBlendSurface(model, static_cast<KxObject*>(from), static_cast<KxObject*>(to), ZqSurfaceEdgeId(),
                     ZqSurfaceEdgeId()) {}

KxBlendSurface::KxBlendSurface(KxModel* model, KxSurface* from, ZqSurfaceEdgeId fromEdge, KxCurve* to)
    : KxBlendSurface(model, static_cast<KxObject*>(from), static_cast<KxObject*>(to), fromEdge,
                     ZqSurfaceEdgeId()) {}

KxBlendSurface::KxBlendSurface(KxModel* model, KxCurve* from, KxSurface* to, ZqSurfaceEdgeId toEdge)
    : KxBlendSurface(model, static_cast<KxObject*>(from), static_cast<KxObject*>(to), ZqSurfaceEdgeId(),
                     toEdge) {}

// The base is constructed with the model first, and the fields have their defaults before the body
// runs. The body then sets inputs and tensions through the slots, so the references are registered
// and AssignReferenceSlot fills the members.
KxBlendSurface::KxBlendSurface(KxModel* model, KxObject* from, KxObject* to, ZqSurfaceEdgeId fromEdge,
                               ZqSurfaceEdgeId toEdge)
    : KxSurface(model, Kx::KxBlendSurfaceType), m_fromEdge(fromEdge), m_toEdge(toEdge) {
  const int b = FromSlot();
  // The slot order is from, to, tension 1, tension 2. ReferenceSlotTarget and AssignReferenceSlot
  // use the same offsets, so a change here has to be made in all three.
  ReplaceReferenceAndNotify(b, IdOf(from));
  ReplaceReferenceAndNotify(b + 1, IdOf(to));
  ReplaceReferenceAndNotify(b + 2, IdOf(NewTension(model, kTension1String, L"Tension 1")));
  ReplaceReferenceAndNotify(b + 3, IdOf(NewTension(model, kTension2String, L"Tension 2")));
}

// Inputs and tensions are copied as pointers, so the copy uses the same tension objects as its
// source and takes no references of its own.
KxBlendSurface::KxBlendSurface(const KxBlendSurface& other)
    : KxSurface(other),
      m_from(other.m_from),
      m_to(other.m_to),
      m_tension1(other.m_tension1),
      m_tension2(other.m_tension2),
      m_fromEdge(other.m_fromEdge),
      m_toEdge(other.m_toEdge),
      m_start{other.m_start[0], other.m_start[1]},
      m_reverseInput{other.m_reverseInput[0], other.m_reverseInput[1]},
      m_reverseTangent{other.m_reverseTangent[0], other.m_reverseTangent[1]} {}

KxBlendSurface& KxBlendSurface::operator=(const KxBlendSurface& other) {
  if (this == &other) return *this;
  // Assigns the surface part alone; the fields of this class follow one by one, so a new field has
  // to be added here and in the copy constructor.
  AssignFrom(other, 1);
  m_from = other.m_from;
  m_to = other.m_to;
  m_tension1 = other.m_tension1;
  m_tension2 = other.m_tension2;
  m_fromEdge = other.m_fromEdge;
  m_toEdge = other.m_toEdge;
  for (int i = 0; i < 2; ++i) {
    m_start[i] = other.m_start[i];
    m_reverseInput[i] = other.m_reverseInput[i];
    m_reverseTangent[i] = other.m_reverseTangent[i];
  }
  // Clears the UI object held from before the assignment, so that UIObject(0) does not go on
  // serving it.
  SetUIObject(nullptr);
  return *this;
}

KxBlendSurface::~KxBlendSurface() = default;

KxRuntimeTypeable* KxBlendSurface::Copy() const { return new KxBlendSurface(*this); }

// --- Setters. ---

bool KxBlendSurface::CanTake(KxObject* candidate) {
  // Null is accepted because it clears an input.
  if (candidate == nullptr) return true;
  if (!IsSurface(candidate) && !IsCurve(candidate)) return false;
  // Refuses this surface itself and anything that refers to it, since either would make the blend
  // depend on its own result.
  return candidate != this && candidate->RefersTo(ObjectId()) == 0;
}

Kx::Status KxBlendSurface::SetInput(int which, KxObject* input, ZqSurfaceEdgeId edge) {
  if (!CanTake(input)) return Kx::Failure;
  HoldForUndo(0, 0);
  // which is not checked here and must be 0 or 1. A 2 would address the first tension's slot. Both
  // callers pass a constant.
  ReplaceReferenceAndNotify(FromSlot() + which, IdOf(input));
  (which == 0 ? m_fromEdge : m_toEdge) = edge;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxBlendSurface::SetInputFromSurface(KxObject* input, ZqSurfaceEdgeId edge) {
  return SetInput(0, input, edge);
}

Kx::Status KxBlendSurface::SetInputToSurface(KxObject* input, ZqSurfaceEdgeId edge) {
  return SetInput(1, input, edge);
}

Kx::Status KxBlendSurface::SetInputStartParameter(int i, double p) {
  // NaN and infinities are refused before the clamp, because NaN fails both comparisons and would
  // be stored as it is.
  if ((i != 0 && i != 1) || !std::isfinite(p)) return Kx::Failure;
  HoldForUndo(0, 0);
  // Finite values outside the range are clamped and still succeed: -0.2 is stored as 0.0 and 1.4
  // as 1.0.
  m_start[i] = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxBlendSurface::InputStartParameter(int i) const { return i == 0 || i == 1 ? m_start[i] : 0.0; }

KxReal* KxBlendSurface::Tension(int i) const {
  if (i == 0) return m_tension1;
  if (i == 1) return m_tension2;
  return nullptr;
}

Kx::Status KxBlendSurface::SetTension(int t, int i, double v) {
  KxReal* tension = Tension(i);
  // Tension gives null for an index other than 0 and 1 as well as for an empty slot, so this one
  // test covers both.
  if (tension == nullptr || !KxUsableRealValue(v)) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  // Setting the value it already has at t succeeds without an undo record or a rebuild. The
  // interval is needed for the call but its result is not used.
  if (tension->GetReal(t, scratch) == v) return Kx::Success;
  HoldForUndo(0, 0);
  tension->SetReal(t, v);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxBlendSurface::GetTension(int t, int i) {
  KxReal* tension = Tension(i);
  // A missing tension reads as 0.0 here, although the build uses 1.0 in its place.
  if (tension == nullptr) return 0.0;
  Interval scratch = InfiniteTimeInterval;
  return tension->GetReal(t, scratch);
}

ReferenceTarget* KxBlendSurface::GetTensionId(int i) const { return IdOf(Tension(i)); }

// Takes the flag by reference, so the caller must have checked the index before choosing the
// element. Values are compared and stored as they come: going from 1 to 2 counts as a change and
// is recorded.
Kx::Status KxBlendSurface::SetFlag(int32_t& flag, int value) {
  if (flag == value) return Kx::Success;
  HoldForUndo(0, 0);
  flag = value;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxBlendSurface::SetReverseInputDirection(int i, int flag) {
  if (i != 0 && i != 1) return Kx::Failure;
  return SetFlag(m_reverseInput[i], flag);
}

Kx::Status KxBlendSurface::SetReverseTangentDirection(int i, int flag) {
  if (i != 0 && i != 1) return Kx::Failure;
  return SetFlag(m_reverseTangent[i], flag);
}

int KxBlendSurface::ReverseInputDirection(int i) const { return i == 0 || i == 1 ? m_reverseInput[i] : 0; }

int KxBlendSurface::ReverseTangentDirection(int i) const {
  return i == 0 || i == 1 ? m_reverseTangent[i] : 0;
}

// --- Build. ---

ZqSurface* KxBlendSurface::ComputeSurface(int t, Interval& valid) {
  // Gathers the validity of all that is read during this build, and is merged into valid once at
  // the end.
  Interval own = InfiniteTimeInterval;
  ZqSurface* out = nullptr;
  // Reading a tension narrows own, so the branches involving a curve call this after the geometry
  // they need has been found. In that way an animated tension does not shorten the validity of a
  // null result there.
  const auto tensions = [&](double& t1, double& t2) {
    t1 = m_tension1 != nullptr ? m_tension1->GetReal(t, own) : 1.0;
    t2 = m_tension2 != nullptr ? m_tension2->GetReal(t, own) : 1.0;
  };
  double t1 = 1.0, t2 = 1.0;
  // Two surfaces need an edge on each side and no start parameter. The casts here and in the other
  // branches rest on the type tests just made.
  if (IsSurface(m_from) && IsSurface(m_to)) {
    ZqSurface* from = static_cast<KxSurface*>(m_from)->GetSurface(t, own);
    ZqSurface* to = static_cast<KxSurface*>(m_to)->GetSurface(t, own);
    tensions(t1, t2);
    if (from != nullptr && to != nullptr)
      ZqI::CreateBlendSurface(from, to, m_fromEdge, m_toEdge, m_reverseInput[0], m_reverseInput[1],
                              m_reverseTangent[0], m_reverseTangent[1], t1, t2, out);
  } else if (IsSurface(m_from) && IsCurve(m_to)) {
    ZqSurface* from = static_cast<KxSurface*>(m_from)->GetSurface(t, own);
    ZqCurve* to = static_cast<KxCurve*>(m_to)->GetCurve(t, own);
    if (to != nullptr) tensions(t1, t2);
    // With a curve on the to side, m_toEdge is not used. The start parameter of index 1 is mapped
    // onto the curve's range instead, to place its seam.
    if (from != nullptr && to != nullptr)
      ZqI::CreateBlendSurface(from, to, m_fromEdge, m_reverseInput[0], m_reverseInput[1], m_reverseTangent[0],
                              m_reverseTangent[1], t1, t2, RangeAt(*to, m_start[1]), out);
  } else if (IsCurve(m_from) && IsSurface(m_to)) {
    ZqCurve* from = static_cast<KxCurve*>(m_from)->GetCurve(t, own);
    // The second input is not read when the first has no geometry, so the null depends on the
    // first input alone.
    ZqSurface* to = from != nullptr ? static_cast<KxSurface*>(m_to)->GetSurface(t, own) : nullptr;
    if (to != nullptr) {
      tensions(t1, t2);
      // The kernel takes the surface side first: the to input's flags and tension lead.
      ZqI::CreateBlendSurface(to, from, m_toEdge, m_reverseInput[1], m_reverseInput[0], m_reverseTangent[1],
                              m_reverseTangent[0], t2, t1, RangeAt(*from, m_start[0]), out);
    }
  } else if (IsCurve(m_from) && IsCurve(m_to)) {
    ZqCurve* from = static_cast<KxCurve*>(m_from)->GetCurve(t, own);
    ZqCurve* to = from != nullptr ? static_cast<KxCurve*>(m_to)->GetCurve(t, own) : nullptr;
    if (to != nullptr) {
      tensions(t1, t2);
      // Two curves have no edges, so each side gives a start point instead, mapped onto its own
      // range.
      ZqI::CreateBlendSurface(from, to, m_reverseInput[0], m_reverseInput[1], m_reverseTangent[0],
                              m_reverseTangent[1], t1, t2, RangeAt(*from, m_start[0]),
                              RangeAt(*to, m_start[1]), out);
    }
  }
  // Also a build that failed on a missing input narrows valid: its null holds only as long as what it
  // read, so an input that can be built at another time is asked again then.
  valid &= own;
  return out;
}

// --- Messages. ---

void KxBlendSurface::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  if (old == nullptr) return;
  // Compares with the current input, so this must run while the slot still holds the old object.
  const bool isFrom = m_from != nullptr && old == m_from->ObjectId();
  const bool isTo = !isFrom && m_to != nullptr && old == m_to->ObjectId();
  KxModel* model = Model();
  if ((!isFrom && !isTo) || model == nullptr) return;
  KxSurface* oldSurface = KxSurface::Cast(model->GetObject(old));
  KxSurface* newSurface = KxSurface::Cast(model->GetObject(successor));
  // Both objects must be surfaces: a curve has no edge to carry over, so replacing one, or
  // replacing a surface with a curve, leaves the stored edge alone.
  if (oldSurface == nullptr || newSurface == nullptr) return;
  Interval scratchOld = InfiniteTimeInterval, scratchNew = InfiniteTimeInterval;
  // Both surfaces are built at the same time t, as the kernel matches the edge by comparing the
  // two shapes. Without either shape there is nothing to compare.
  ZqSurface* oldKernel = oldSurface->GetSurface(t, scratchOld);
  ZqSurface* newKernel = newSurface->GetSurface(t, scratchNew);
  if (oldKernel == nullptr || newKernel == nullptr) return;
  ZqSurfaceEdgeId edge;
  int reversed = 0;
  // When no matching edge is found the old edge id is kept and nothing is recorded for undo.
  if (newKernel->CorrespondingEdge(isFrom ? m_fromEdge : m_toEdge, oldKernel, edge, reversed) != ZqI::eOk)
    return;
  HoldForUndo(0, 0);
  (isFrom ? m_fromEdge : m_toEdge) = edge;
  InvalidateForEdit(Kx::EditGeometry);
}

void KxBlendSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  // The mark ends the walk when it comes back here through an input or a dependent. It is not
  // cleared in this method, so it has to be cleared before another walk can pass through.
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  const bool reached = set.Contains(ObjectId()) || (m_from != nullptr && set.Contains(m_from->ObjectId())) ||
                       (m_to != nullptr && set.Contains(m_to->ObjectId()));
  // The walk goes on when this surface or one of its inputs is already in the set. With just the
  // from surface in it, this surface and the to surface are added and both inputs are walked.
  if (!reached) return;
  set.Add(ObjectId());
  // Curves are not added, as the set collects surfaces, but they are still walked below because
  // they may lead to further ones.
  if (IsSurface(m_from)) set.Add(m_from->ObjectId());
  if (IsSurface(m_to)) set.Add(m_to->ObjectId());
  if (m_from != nullptr) m_from->CollectConnectedSurfaces(set);
  if (m_to != nullptr) m_to->CollectConnectedSurfaces(set);
  NotifyCollectConnectedSurfaces(set);
  // Removed last. A blend that uses this surface as an input looks for its id in the set to decide
  // whether it is reached, so an earlier removal would break the chain.
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

Kx::Status KxBlendSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  // Both inputs are added themselves, surfaces and curves alike, before each adds what it depends
  // on.
  if (m_from != nullptr) set.Add(m_from->ObjectId());
  if (m_to != nullptr) set.Add(m_to->ObjectId());
  if (m_from != nullptr) m_from->AppendTransformAlsoIdSet(set);
  if (m_to != nullptr) m_to->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

KxUIObject* KxBlendSurface::UIObject(int kind) {
  if (kind == 0) return CachedUIObject<KxUIBlendSurface>(this);
  return KxSurface::UIObject(kind);
}

// --- References. ---

int KxBlendSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 4; }

ReferenceTarget* KxBlendSurface::ReferenceSlotTarget(int i) {
  const int b = FromSlot();
  if (i < b) return KxSurface::ReferenceSlotTarget(i);
  if (i == b) return IdOf(m_from);
  if (i == b + 1) return IdOf(m_to);
  if (i == b + 2) return IdOf(m_tension1);
  if (i == b + 3) return IdOf(m_tension2);
  return nullptr;
}

void KxBlendSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  const int b = FromSlot();
  if (i < b) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  auto* object = dynamic_cast<KxObject*>(target);
  // An object that is neither surface nor curve becomes null, so the wrong type clears an input
  // slot instead of leaving its old value.
  if (object != nullptr && !IsSurface(object) && !IsCurve(object)) object = nullptr;
  auto* typed = dynamic_cast<KxRuntimeTypeable*>(target);
  if (i == b) m_from = object;
  if (i == b + 1) m_to = object;
  // Tension slots use the typed pointer, since the filter above has already turned a KxReal into
  // null in object. Anything other than a KxReal clears the slot.
  if (i == b + 2) m_tension1 = KxReal::Cast(typed);
  if (i == b + 3) m_tension2 = KxReal::Cast(typed);
}

HostClassId KxBlendSurface::ClassID() { return KxClassIdOf(Kx::KxBlendSurfaceType); }
WStr KxBlendSurface::ClassName() { return WStr(L"KxBlendSurface"); }
uint32_t KxBlendSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshot. ---

IOResult KxBlendSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxBlendSurfaceChunk);
  isave->StartChunk(kKxBlendSurfaceFlagsChunk);
  // The order must match the reads in Load. Inputs and tensions are absent because they come back
  // through the reference slots.
  IOResult written = KxWriteRaws(isave, m_reverseInput[0], m_reverseInput[1], m_reverseTangent[0],
                                 m_reverseTangent[1], m_start[0], m_start[1]);
  // The inner chunk is closed even after a failed write, so the outer one can be closed properly.
  // The edges follow in the outer chunk, outside the flags chunk.
  isave->FinishChunk();
  if (written == IOResultOk) written = m_fromEdge.Save(isave);
  if (written == IOResultOk) written = m_toEdge.Save(isave);
  isave->FinishChunk();
  return written;
}

IOResult KxBlendSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  // Loaded values go into copies of the current fields. What an older layout lacks keeps its
  // present value, and a failed read changes nothing.
  int32_t reverseInput[2] = {m_reverseInput[0], m_reverseInput[1]};
  int32_t reverseTangent[2] = {m_reverseTangent[0], m_reverseTangent[1]};
  double start[2] = {m_start[0], m_start[1]};
  ZqSurfaceEdgeId fromEdge = m_fromEdge, toEdge = m_toEdge;
  IOResult read = IOResultOk;
  if (id == kKxBlendSurfaceChunk || id == kKxBlendSurfaceOlderChunk) {
    read = iload->EnterChunk();
    if (read == IOResultOk) {
      const unsigned short inner = iload->EnteredChunkId();
      // The inner id is accepted only under its matching outer id. An unknown inner chunk is
      // skipped and the edges are still read after it.
      if (id == kKxBlendSurfaceChunk && inner == kKxBlendSurfaceFlagsChunk) {
        read = KxReadRaws(iload, reverseInput[0], reverseInput[1], reverseTangent[0], reverseTangent[1],
                          start[0], start[1]);
      } else if (id == kKxBlendSurfaceOlderChunk && inner == kKxBlendSurfaceOlderReverseChunk) {
        // This layout holds the two input flags alone, so the tangent flags and both start
        // parameters keep the values copied above.
        read = KxReadRaws(iload, reverseInput[0], reverseInput[1]);
      } else if (id == kKxBlendSurfaceOlderChunk && inner == kKxBlendSurfaceOlderFlagsChunk) {
        read = KxReadRaws(iload, reverseInput[0], reverseInput[1], reverseTangent[0], reverseTangent[1]);
      }
      // The inner chunk has to be left before the edges are read, as they lie after it in the
      // outer one.
      const IOResult leftInner = iload->LeaveChunk();
      if (read == IOResultOk) read = leftInner;
    }
    if (read == IOResultOk) read = fromEdge.Load(iload);
    if (read == IOResultOk) read = toEdge.Load(iload);
  } else if (id == kKxBlendSurfaceOldestChunk) {
    // The oldest layout has four integers that are read and dropped. Both edges are then set to
    // the low U edge, and the flags and starts stay as they were.
    int32_t dropped[4] = {0, 0, 0, 0};
    read = KxReadRaws(iload, dropped[0], dropped[1], dropped[2], dropped[3]);
    fromEdge = ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow);
    toEdge = ZqSurfaceEdgeId(ZqSurfaceEdgeId::kULow);
  }
  const IOResult left = iload->LeaveChunk();
  // Checked after the outer chunk is left, so the stream is balanced on failure too. Whatever the
  // read returned is reported as IOResultError.
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  for (int i = 0; i < 2; ++i) {
    m_reverseInput[i] = reverseInput[i];
    m_reverseTangent[i] = reverseTangent[i];
    // A damaged start would reach the kernel as a seam outside the curve.
    m_start[i] = std::isfinite(start[i]) ? std::fmin(std::fmax(start[i], 0.0), 1.0) : 0.0;
  }
  m_fromEdge = fromEdge;
  m_toEdge = toEdge;
  return IOResultOk;
}

IOResult KxBlendSurface::SaveState(ISave* isave, BOOL callBase) {
  const IOResult base = KxSurface::SaveState(isave, callBase);
  if (base != IOResultOk) return base;
  // Written raw, without chunk ids, so LoadState must read the same values in the same order.
  // These fields are written whatever callBase is; that argument is passed on to the base class.
  IOResult result = KxWriteRaws(isave, m_reverseInput[0], m_reverseInput[1], m_reverseTangent[0],
                                m_reverseTangent[1], m_start[0], m_start[1]);
  if (result == IOResultOk) result = m_fromEdge.Save(isave);
  if (result == IOResultOk) result = m_toEdge.Save(isave);
  return result;
}

IOResult KxBlendSurface::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult base = KxSurface::LoadState(iload, callBase);
  if (base != IOResultOk) return base;
  // Values go straight into the members and are not clamped again, since the snapshot was written
  // from fields that the setter and Load had already limited.
  IOResult result = KxReadRaws(iload, m_reverseInput[0], m_reverseInput[1], m_reverseTangent[0],
                               m_reverseTangent[1], m_start[0], m_start[1]);
  if (result == IOResultOk) result = m_fromEdge.Load(iload);
  if (result == IOResultOk) result = m_toEdge.Load(iload);
  return result;
}
