// KxCapSurface: construction and copies, the setters, the boundary of a curve or a surface edge, the
// build and corner points, the edge fix-up when the input surface is replaced, the connected-surface
// walk, references, chunks (with the two older layouts), the undo snapshot and the class registration.
#include "surfaces/KxCapSurface.h"

#include <cmath>
#include <memory>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSheetTrims.h"
#include "ui/KxUICapSurface.h"

namespace {

// Builds a surface that closes the boundary given by one input object, either a curve or one edge
// of a surface. Boundary turns that input into a kernel curve at a time t, and both the build and
// the corner points start from it and release it only when it was made for them. The setters take
// an undo record first, then change the input, edge id or start, then invalidate the geometry. The
// input travels through the one reference slot after the base's, while chunks and snapshots carry
// just the start and the edge id.
ReferenceTarget* MakeLoadingCapSurface() { return new KxCapSurface(); }

struct CapSurfaceRegistration {
  CapSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxCapSurfaceType), kKxSuperClassId, &MakeLoadingCapSurface);
  }
};
// Constructing this object during static initialisation performs the registration, so no explicit
// call is needed.
const CapSurfaceRegistration g_capSurfaceRegistration;

// Null passes through as null, so a constructor or setter given no input can still hand the result
// to the reference call.
ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

bool IsSurface(KxObject* o) { return o != nullptr && o->IsKindOf(Kx::KxSurfaceType); }
bool IsCurve(KxObject* o) { return o != nullptr && o->IsKindOf(Kx::KxCurveType); }

// Maps -0.2 to 0 and 1.3 to 1. A NaN fails both comparisons and comes back unchanged, which is why
// callers test isfinite first.
double Clamped(double p) { return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p); }

}  // namespace

KxCapSurface::KxCapSurface() = default;

KxCapSurface::KxCapSurface(KxModel* model, KxSurface* surface, ZqSurfaceEdgeId edge)
    : KxSurface(model, Kx::KxCapSurfaceType), m_edge(edge) {
  // InputSlot names the base's slot count with its class, so it needs no virtual dispatch and is
  // usable during construction. The edge id is already stored when the notification goes out.
  ReplaceReferenceAndNotify(InputSlot(), IdOf(surface));
}

KxCapSurface::KxCapSurface(KxModel* model, KxCurve* curve) : KxSurface(model, Kx::KxCapSurfaceType) {
  ReplaceReferenceAndNotify(InputSlot(), IdOf(curve));
}

KxCapSurface::KxCapSurface(const KxCapSurface& other)
    : KxSurface(other), m_input(other.m_input), m_edge(other.m_edge), m_start(other.m_start) {}

KxCapSurface& KxCapSurface::operator=(const KxCapSurface& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_input = other.m_input;
  m_edge = other.m_edge;
  m_start = other.m_start;
  // Lets go of the facade cached before the assignment; UIObject(0) supplies one again on request.
  SetUIObject(nullptr);
  return *this;
}

KxCapSurface::~KxCapSurface() = default;

KxRuntimeTypeable* KxCapSurface::Copy() const { return new KxCapSurface(*this); }

// --- Inputs and setters. ---

KxCurve* KxCapSurface::InputCurve() const { return IsCurve(m_input) ? KxCurve::Cast(m_input) : nullptr; }

// The edge id is written even when the result is null, so the returned pointer, not edge, tells
// whether a surface is the input.
KxSurface* KxCapSurface::InputSurface(ZqSurfaceEdgeId& edge) const {
  edge = m_edge;
  return IsSurface(m_input) ? KxSurface::Cast(m_input) : nullptr;
}

Kx::Status KxCapSurface::SetInput(KxObject* input, const ZqSurfaceEdgeId* edge) {
  // An input that depends on this cap would close a loop: building the cap asks the input for its
  // geometry, which would ask the cap again. The test comes before the undo record, so a refusal
  // leaves no trace. Null is accepted and empties the slot.
  if (input != nullptr && (input == this || input->RefersTo(ObjectId()) != 0)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(InputSlot(), IdOf(input));
  // A null edge pointer means the caller has a curve, for which the stored id plays no part.
  if (edge != nullptr) m_edge = *edge;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxCapSurface::SetInputCurve(KxCurve* curve) { return SetInput(curve, nullptr); }

Kx::Status KxCapSurface::SetInputSurface(KxSurface* surface, ZqSurfaceEdgeId edge) {
  return SetInput(surface, &edge);
}

Kx::Status KxCapSurface::SetInputStartParameter(double p) {
  if (!std::isfinite(p)) return Kx::Failure;
  HoldForUndo(0, 0);
  m_start = Clamped(p);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

// --- Build. ---

ZqCurve* KxCapSurface::Boundary(int t, Interval& valid, bool& owned) {
  owned = false;
  if (IsCurve(m_input)) return KxCurve::Cast(m_input)->GetCurve(t, valid);
  if (!IsSurface(m_input)) return nullptr;
  ZqSurface* g = KxSurface::Cast(m_input)->GetSurface(t, valid);
  if (g == nullptr) return nullptr;
  ZqCurve* edge = nullptr;
  // Ownership follows the pointer: when no curve comes out, edge is still null and the caller sees
  // a missing boundary with nothing to delete.
  ZqI::CreateEdgeCurve(g, m_edge, edge);
  owned = edge != nullptr;
  return edge;
}

ZqSurface* KxCapSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  bool owned = false;
  ZqCurve* boundary = Boundary(t, own, owned);
  // A null narrows valid too: it holds only as long as the input it read.
  valid &= own;
  if (boundary == nullptr) return nullptr;
  // Frees an edge curve on every return below. For a borrowed input curve it holds null and
  // deletes nothing, since that curve belongs to the input.
  std::unique_ptr<ZqCurve> made(owned ? boundary : nullptr);
  double c0 = 0.0, c1 = 0.0;
  boundary->ParameterRange(c0, c1);
  ZqSurface* out = nullptr;
  // The normalised start is mapped onto the curve's own range: with a range of 2 to 10 and a start
  // of 0.25 the seam lies at 2 + 8 * 0.25 = 4.
  if (ZqI::CreateCapSurface(boundary, c0 + (c1 - c0) * m_start, out) != ZqI::eOk) {
    delete out;
    return nullptr;
  }
  return out;
}

int KxCapSurface::GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) {
  Interval own = InfiniteTimeInterval;
  bool owned = false;
  ZqCurve* boundary = Boundary(t, own, owned);
  if (boundary == nullptr) return 0;
  std::unique_ptr<ZqCurve> made(owned ? boundary : nullptr);
  double c0 = 0.0, c1 = 0.0;
  boundary->ParameterRange(c0, c1);
  // For a range of 0 to 10 the step is 2 and the points lie at 2, 4, 6 and 8. Both ends are left
  // out because on a closed boundary they are the same point.
  const double d = (c1 - c0) * 0.2;
  TqGePoint3d* points[4] = {&p1, &p2, &p3, &p4};
  for (int k = 0; k < 4; ++k) boundary->Evaluate(c0 + (k + 1) * d, *points[k]);
  return 1;
}

// --- Messages. ---

void KxCapSurface::ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) {
  KxModel* model = Model();
  // Only the replacement of the current input surface matters. A curve input has no edge id to
  // carry over.
  if (old == nullptr || m_input == nullptr || old != m_input->ObjectId() || !IsSurface(m_input) ||
      model == nullptr)
    return;
  KxSurface* newSurface = KxSurface::Cast(model->GetObject(successor));
  if (newSurface == nullptr) return;
  Interval scratchOld = InfiniteTimeInterval, scratchNew = InfiniteTimeInterval;
  // m_input still refers to the old surface here, and its kernel shape is needed beside the new
  // one to match the edges.
  ZqSurface* oldKernel = KxSurface::Cast(m_input)->GetSurface(t, scratchOld);
  ZqSurface* newKernel = newSurface->GetSurface(t, scratchNew);
  if (oldKernel == nullptr || newKernel == nullptr) return;
  ZqSurfaceEdgeId edge;
  int reversed = 0;
  // Without a matching edge the stored id stays and no undo record is taken.
  if (newKernel->CorrespondingEdge(m_edge, oldKernel, edge, reversed) != ZqI::eOk) return;
  HoldForUndo(0, 0);
  m_edge = edge;
  InvalidateForEdit(Kx::EditGeometry);
}

void KxCapSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  // The mark ends the walk when surfaces lead back to each other; without it the calls through
  // input and dependents could recurse forever.
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  if (!set.Contains(ObjectId()) && (m_input == nullptr || !set.Contains(m_input->ObjectId()))) return;
  set.Add(ObjectId());
  if (IsSurface(m_input)) {
    set.Add(m_input->ObjectId());
    m_input->CollectConnectedSurfaces(set);
  }
  NotifyCollectConnectedSurfaces(set);
  // Removal comes last, so dependents reached by the notification still find this cap in the set
  // and join it.
  if (HasBeenTrimmed() != 0) set.Remove(ObjectId());
}

// The cap's shape follows its input, so the input is named as well, and the call goes on to
// whatever the input itself depends on.
Kx::Status KxCapSurface::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  return m_input->AppendTransformAlsoIdSet(set);
}

ReferenceTarget* KxCapSurface::MakeNonDependent(int t) {
  if (IsAboutToBeDeleted() || Model() == nullptr) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  const ZqSurface* built = GetSurface(t, scratch);
  // Without a shape there is nothing to carry: the cap stays rather than being lost.
  if (built == nullptr) return nullptr;
  // Only a trimmed sheet can become a free sheet here; other shapes take the base's conversion.
  if (ZqSheetSurface::Cast(built) == nullptr) return KxSurface::MakeNonDependent(t);
  // Kept past the replacement that kills this cap and its cache.
  const std::unique_ptr<ZqSurface> shape(ZqSurface::Cast(built->Copy()));
  if (shape == nullptr) return nullptr;
  return KxMakeFreeSheet(t, this, *shape);
}

KxUIObject* KxCapSurface::UIObject(int kind) {
  if (kind == 0) return CachedUIObject<KxUICapSurface>(this);
  return KxSurface::UIObject(kind);
}

// --- References. ---

int KxCapSurface::ReferenceSlotCount() { return KxSurface::ReferenceSlotCount() + 1; }

ReferenceTarget* KxCapSurface::ReferenceSlotTarget(int i) {
  if (i < InputSlot()) return KxSurface::ReferenceSlotTarget(i);
  // With two base slots, 0 and 1 go to the base, 2 is the input and anything higher gives null.
  return i == InputSlot() ? IdOf(m_input) : nullptr;
}

void KxCapSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < InputSlot()) {
    KxSurface::AssignReferenceSlot(i, target);
    return;
  }
  if (i != InputSlot()) return;
  auto* object = dynamic_cast<KxObject*>(target);
  // Keeps m_input to null, a surface or a curve. A target that is no KxObject casts to null and
  // fails both tests.
  m_input = IsSurface(object) || IsCurve(object) ? object : nullptr;
}

HostClassId KxCapSurface::ClassID() { return KxClassIdOf(Kx::KxCapSurfaceType); }
WStr KxCapSurface::ClassName() { return WStr(L"KxCapSurface"); }
uint32_t KxCapSurface::SuperClassID() { return kKxSuperClassId; }

// --- Chunks and snapshot. ---

IOResult KxCapSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxCapSurfaceChunk);
  isave->StartChunk(kKxCapSurfaceStartChunk);
  IOResult written = KxWriteRaws(isave, m_start);
  // Each chunk is finished even after a failed write, so starts and finishes stay paired. The edge
  // id follows the inner chunk but lies inside the outer one.
  isave->FinishChunk();
  if (written == IOResultOk) written = m_edge.Save(isave);
  isave->FinishChunk();
  return written;
}

IOResult KxCapSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // A stream that ends after the base's chunks is valid and leaves the start and edge id as they
  // were.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  // Values are read into locals and stored only once everything has succeeded. An unknown chunk
  // changes neither.
  double start = m_start;
  ZqSurfaceEdgeId edge = m_edge;
  IOResult read = IOResultOk;
  if (id == kKxCapSurfaceChunk) {
    read = iload->EnterChunk();
    if (read == IOResultOk) {
      if (iload->EnteredChunkId() == kKxCapSurfaceStartChunk) read = KxReadRaws(iload, start);
      // Leaving the inner chunk, whatever its id, brings the stream to the edge id that follows
      // it.
      const IOResult leftInner = iload->LeaveChunk();
      if (read == IOResultOk) read = leftInner;
    }
    if (read == IOResultOk) read = edge.Load(iload);
  } else if (id == kKxCapSurfaceOlderChunk) {
    read = KxReadRaws(iload, start);
    if (read == IOResultOk) read = edge.Load(iload);
  } else if (id == kKxCapSurfaceOldestChunk) {
    // This layout has no start, so the seam falls at the beginning of the boundary's range.
    start = 0.0;
    read = edge.Load(iload);
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  // A damaged start would reach the kernel as a seam outside the boundary.
  m_start = std::isfinite(start) ? Clamped(start) : 0.0;
  m_edge = edge;
  return IOResultOk;
}

// Unlike Save, this writes no enclosing chunk: the edge id follows the start chunk directly, and
// LoadState must read in the same order.
IOResult KxCapSurface::SaveState(ISave* isave, BOOL callBase) {
  IOResult result = KxSurface::SaveState(isave, callBase);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxCapSurfaceStartChunk);
  result = KxWriteRaws(isave, m_start);
  isave->FinishChunk();
  if (result == IOResultOk) result = m_edge.Save(isave);
  return result;
}

IOResult KxCapSurface::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxSurface::LoadState(iload, callBase);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result != IOResultOk) return result;
  result = KxReadRaws(iload, m_start);
  // The chunk is left even when the read failed, and the first error is the one returned. The edge
  // id lies outside the chunk, so it can be read only after this.
  const IOResult left = iload->LeaveChunk();
  if (result == IOResultOk) result = left;
  if (result == IOResultOk) result = m_edge.Load(iload);
  return result;
}
