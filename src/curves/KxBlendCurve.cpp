// The blend curve family: construction, the family's operations, the rebuild, the connected-curve
// walk, references, chunks with the older layout's post-load conversion, and the trimmed form's
// hand-over to its input.
#include "curves/KxBlendCurve.h"

#include <memory>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "params/KxReal.h"

namespace {

// Builds a blend between one end of each of two input curves, shaped by two tension parameters,
// and keeps it editable, saved and undoable. The whole form holds the inputs, ends and tensions in
// four reference slots plus two end ids, and ComputeCurve evaluates them through the kernel; the
// trimmed form passes the family's operations on to its input blend. Edits hold for undo first,
// then change, then invalidate. Files with end parameters instead of end ids are converted by a
// callback after loading, because the inputs must be able to give kernel curves first.
ReferenceTarget* MakeLoadingWholeBlend() { return new KxWholeBlendCurve(); }
ReferenceTarget* MakeLoadingTrimmedBlend() { return new KxTrimmedBlendCurve(); }

struct BlendClassRegistration {
  BlendClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxWholeBlendCurveType), kKxSuperClassId, &MakeLoadingWholeBlend);
    ClassRegistry::Register(KxClassIdOf(Kx::KxTrimmedBlendCurveType), kKxSuperClassId,
                            &MakeLoadingTrimmedBlend);
  }
};
// Constructed during static initialisation, which registers both factories before a file can ask
// for these class ids.
const BlendClassRegistration g_blendClassRegistration;

constexpr int kTension1String = 11;
constexpr int kTension2String = 12;

KxReal* NewTension(KxModel* model, int stringId, const wchar_t* fallback) {
  const wchar_t* name = GetString(stringId);
  // Starts at 1.0, the value ComputeCurve also uses for an empty tension slot.
  return new KxReal(model, name != nullptr ? name : fallback, 1.0, 0, KxBounds(KxBoundsPositive));
}

ReferenceTarget* IdOf(KxObject* object) { return object != nullptr ? object->ObjectId() : nullptr; }

// The end of input's kernel curve at time 0 that parameter belongs to; false without a kernel curve.
bool EndAt(KxCurve* input, double parameter, ZqCurveEndId& end) {
  if (input == nullptr) return false;
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* curve = input->GetCurve(0, scratch);
  if (curve == nullptr) return false;
  // A local result, so the caller's end stays as it was when the kernel finds none.
  ZqCurveEndId found;
  if (curve->GetEndId(parameter, found) != ZqI::eOk) return false;
  end = found;
  return true;
}

}  // namespace

uint32_t KxBlendCurve::SuperClassID() { return kKxSuperClassId; }

// --- KxWholeBlendCurve ------------------------------------------------------------------------------

// Converts an older file's end parameters once every object of the file exists. The curve and the
// callback know each other, so whichever goes first tells the other.
class KxWholeBlendCurve::PostLoad : public PostLoadCallback {
 public:
  PostLoad(KxWholeBlendCurve* curve, double from, double to) : m_curve(curve), m_from(from), m_to(to) {}
  ~PostLoad() override {
    // Covers a callback deleted without being run, as an undo replay does: the curve must not keep
    // a pointer to it.
    if (m_curve != nullptr) m_curve->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_curve != nullptr) {
      KxWholeBlendCurve* curve = m_curve;
      // Both links are cut before the conversion, so the destructor run by delete this finds
      // m_curve null and leaves the curve alone.
      curve->m_postLoad = nullptr;
      m_curve = nullptr;
      curve->SetEndsFromParameters(m_from, m_to);
    }
    delete this;
  }
  // Called by a curve that is going away or queuing a newer conversion; RunAfterLoad then only
  // deletes the callback.
  void Forget() { m_curve = nullptr; }

 private:
  KxWholeBlendCurve* m_curve;
  double m_from;
  double m_to;
};

KxWholeBlendCurve::KxWholeBlendCurve() = default;

// A null input leaves its slot empty, and ComputeCurve then gives no curve. The tensions are
// created here, one new object for each slot.
KxWholeBlendCurve::KxWholeBlendCurve(KxModel* model, KxCurve* from, ZqCurveEndId fromEnd, KxCurve* to,
                                     ZqCurveEndId toEnd)
    : Base(model, KxCurveRegistrationCode(Kx::KxWholeBlendCurveType)) {
  ReplaceReferenceAndNotify(kFromSlot, IdOf(from));
  ReplaceReferenceAndNotify(kToSlot, IdOf(to));
  ReplaceReferenceAndNotify(kTension1Slot, IdOf(NewTension(model, kTension1String, L"Tension 1")));
  ReplaceReferenceAndNotify(kTension2Slot, IdOf(NewTension(model, kTension2String, L"Tension 2")));
  m_fromEnd = fromEnd;
  m_toEnd = toEnd;
}

KxWholeBlendCurve::KxWholeBlendCurve(KxModel* model, KxCurve* from, double fromParameter, KxCurve* to,
                                     double toParameter)
    : KxWholeBlendCurve(model, from, ZqCurveEndId(), to, ZqCurveEndId()) {
  // Needs the input slots already filled by the delegated constructor. If either end cannot be
  // found, both stay default-constructed.
  SetEndsFromParameters(fromParameter, toParameter);
}

// The copy names the same inputs and tension objects as the source. m_postLoad is not taken along,
// since a callback knows only one curve.
KxWholeBlendCurve::KxWholeBlendCurve(const KxWholeBlendCurve& other)
    : Base(other),
      m_from(other.m_from),
      m_to(other.m_to),
      m_tension1(other.m_tension1),
      m_tension2(other.m_tension2),
      m_fromEnd(other.m_fromEnd),
      m_toEnd(other.m_toEnd) {}

KxWholeBlendCurve& KxWholeBlendCurve::operator=(const KxWholeBlendCurve& other) {
  if (this == &other) return *this;
  AssignFrom(other, 1);
  m_from = other.m_from;
  m_to = other.m_to;
  m_tension1 = other.m_tension1;
  m_tension2 = other.m_tension2;
  m_fromEnd = other.m_fromEnd;
  m_toEnd = other.m_toEnd;
  return *this;
}

KxWholeBlendCurve::~KxWholeBlendCurve() { DetachPostLoad(); }

void KxWholeBlendCurve::DetachPostLoad() {
  // The callback is told to forget, not deleted: the load stream may still hold it, and it deletes
  // itself when run.
  if (m_postLoad != nullptr) m_postLoad->Forget();
  m_postLoad = nullptr;
}

KxRuntimeTypeable* KxWholeBlendCurve::Copy() const { return new KxWholeBlendCurve(*this); }

// Looks up the ends on the inputs' kernel curves at time 0, whatever time is being edited. It
// neither holds for undo nor invalidates; a caller that needs those must do them itself.
Kx::Status KxWholeBlendCurve::SetEndsFromParameters(double fromParameter, double toParameter) {
  ZqCurveEndId fromEnd, toEnd;
  // Both or neither: a blend whose input cannot be built at time 0 keeps the ends it has.
  if (!EndAt(m_from, fromParameter, fromEnd) || !EndAt(m_to, toParameter, toEnd)) return Kx::Failure;
  m_fromEnd = fromEnd;
  m_toEnd = toEnd;
  return Kx::Success;
}

Kx::Status KxWholeBlendCurve::SetInput(int slot, KxCurve* curve, ZqCurveEndId end) {
  // Refused before HoldForUndo, so a cycle leaves no undo record and no change. A null curve
  // passes and empties the slot.
  if (curve != nullptr && WouldDependOnItself(curve->ObjectId())) return Kx::Failure;
  // Must come before both changes, because the snapshot made by SaveState includes the end ids.
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(slot, IdOf(curve));
  (slot == kFromSlot ? m_fromEnd : m_toEnd) = end;
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Kx::Status KxWholeBlendCurve::SetInputFromCurve(KxCurve* curve, ZqCurveEndId end) {
  return SetInput(kFromSlot, curve, end);
}

Kx::Status KxWholeBlendCurve::SetInputToCurve(KxCurve* curve, ZqCurveEndId end) {
  return SetInput(kToSlot, curve, end);
}

KxReal* KxWholeBlendCurve::Tension(int i) const {
  if (i == 0) return m_tension1;
  if (i == 1) return m_tension2;
  return nullptr;
}

// An index other than 0 or 1 answers Success and changes nothing. A NaN, or a value beyond the
// float range, is a Failure.
Kx::Status KxWholeBlendCurve::SetTension(int t, int i, double v) {
  KxReal* tension = Tension(i);
  if (tension == nullptr) return Kx::Success;
  if (!KxUsableRealValue(v)) return Kx::Failure;
  Interval scratch = InfiniteTimeInterval;
  // Setting the value already held, such as 1.0 over 1.0 at t, returns here without an undo record
  // or invalidation.
  if (tension->GetReal(t, scratch) == v) return Kx::Success;
  HoldForUndo(0, 0);
  tension->SetReal(t, v);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

double KxWholeBlendCurve::GetTension(int t, int i) {
  KxReal* tension = Tension(i);
  if (tension == nullptr) return 0.0;
  Interval scratch = InfiniteTimeInterval;
  return tension->GetReal(t, scratch);
}

ReferenceTarget* KxWholeBlendCurve::GetTensionId(int i) { return IdOf(Tension(i)); }

ZqCurve* KxWholeBlendCurve::ComputeCurve(int t, Interval& valid) {
  // Collects the validity of whatever is evaluated below. It starts infinite and is combined into
  // valid only at the end, so the curve's own validity does not depend on what the caller passed
  // in.
  Interval own = InfiniteTimeInterval;
  ZqCurve* from = m_from != nullptr ? m_from->GetCurve(t, own) : nullptr;
  // The second input is evaluated only when the first gave a curve; a failure of the first is
  // therefore valid for the first input's interval alone.
  ZqCurve* to = from != nullptr && m_to != nullptr ? m_to->GetCurve(t, own) : nullptr;
  if (from == nullptr || to == nullptr) {
    // A missing curve has a validity too: it is stored and reported just as for a built one.
    SetValidity(own);
    valid &= own;
    return nullptr;
  }
  const double tension1 = m_tension1 != nullptr ? m_tension1->GetReal(t, own) : 1.0;
  const double tension2 = m_tension2 != nullptr ? m_tension2->GetReal(t, own) : 1.0;
  // Starts null, so a kernel call that sets nothing makes this method answer null.
  ZqCurve* out = nullptr;
  ZqI::CreateBlendCurve(from, to, m_fromEnd, m_toEnd, tension1, tension2, out);
  SetValidity(own);
  valid &= own;
  return out;
}

// Adds both inputs and then whatever they add themselves, so a chain of blends is followed to its
// sources. The blend's own id is not added here.
Kx::Status KxWholeBlendCurve::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_from != nullptr) set.Add(m_from->ObjectId());
  if (m_to != nullptr) set.Add(m_to->ObjectId());
  if (m_from != nullptr) m_from->AppendTransformAlsoIdSet(set);
  if (m_to != nullptr) m_to->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

// Grows set across connections in both directions. If set holds A and this blend joins A to B, the
// blend and B are added, then the walk goes on through both inputs and through the curves reached
// by NotifyCollectConnectedCurves.
void KxWholeBlendCurve::CollectConnectedCurves(KxObjectIdSet& set) {
  KxBitFlags& flags = BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  // Marked before the recursion, which ends loops between connected curves. The mark is not
  // cleared here, so it must be clear before a new walk starts.
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  const bool reached = set.Contains(ObjectId()) || (m_from != nullptr && set.Contains(m_from->ObjectId())) ||
                       (m_to != nullptr && set.Contains(m_to->ObjectId()));
  if (!reached) return;
  set.Add(ObjectId());
  if (m_from != nullptr) set.Add(m_from->ObjectId());
  if (m_to != nullptr) set.Add(m_to->ObjectId());
  if (m_from != nullptr) m_from->CollectConnectedCurves(set);
  if (m_to != nullptr) m_to->CollectConnectedCurves(set);
  NotifyCollectConnectedCurves(set);
}

// Hands out object ids while the members are typed pointers; the slot numbers must match those in
// AssignReferenceSlot, which turns a target back into its typed pointer.
ReferenceTarget* KxWholeBlendCurve::ReferenceSlotTarget(int i) {
  switch (i) {
    case kFromSlot:
      return IdOf(m_from);
    case kToSlot:
      return IdOf(m_to);
    case kTension1Slot:
      return IdOf(m_tension1);
    case kTension2Slot:
      return IdOf(m_tension2);
    default:
      return nullptr;
  }
}

void KxWholeBlendCurve::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of another kind (a damaged file) leaves the slot empty.
  auto* typed = dynamic_cast<KxRuntimeTypeable*>(target);
  switch (i) {
    case kFromSlot:
      m_from = KxCurve::Cast(typed);
      break;
    case kToSlot:
      m_to = KxCurve::Cast(typed);
      break;
    case kTension1Slot:
      m_tension1 = KxReal::Cast(typed);
      break;
    case kTension2Slot:
      m_tension2 = KxReal::Cast(typed);
      break;
    default:
      break;
  }
}

// Must stay the id registered for MakeLoadingWholeBlend, or a saved curve would not be recreated
// as this class.
HostClassId KxWholeBlendCurve::ClassID() { return KxClassIdOf(Kx::KxWholeBlendCurveType); }

WStr KxWholeBlendCurve::ClassName() { return WStr(L"KxWholeBlendCurve"); }

IOResult KxWholeBlendCurve::Save(ISave* isave) {
  const IOResult result = KxBlendCurve::Save(isave);
  if (result != IOResultOk) return result;
  // Follows the base class's chunks, which is where Load looks for it. It is finished even when an
  // end fails to write, keeping the chunk nesting balanced.
  isave->StartChunk(kKxBlendEndsChunk);
  IOResult written = m_fromEnd.Save(isave);
  if (written == IOResultOk) written = m_toEnd.Save(isave);
  isave->FinishChunk();
  return written;
}

IOResult KxWholeBlendCurve::Load(ILoad* iload) {
  IOResult result = KxBlendCurve::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // No further chunk is accepted: the ends keep the values they had.
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  IOResult read = IOResultOk;
  // Read into copies, so a failure in the second end or in closing the chunk leaves both members
  // unchanged.
  ZqCurveEndId fromEnd = m_fromEnd, toEnd = m_toEnd;
  double fromParameter = 0.0, toParameter = 0.0;
  const unsigned short id = iload->EnteredChunkId();
  if (id == kKxBlendEndsChunk) {
    read = fromEnd.Load(iload);
    if (read == IOResultOk) read = toEnd.Load(iload);
  } else if (id == kKxBlendParametersChunk) {
    read = KxReadRaws(iload, fromParameter, toParameter);
  }
  // Leaves the chunk before judging the read. A chunk with another id is passed over this way, its
  // contents unread.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  if (id == kKxBlendEndsChunk) {
    m_fromEnd = fromEnd;
    m_toEnd = toEnd;
  } else if (id == kKxBlendParametersChunk) {
    // A repeated load may find an earlier callback still waiting; it is cut off so that only the
    // newest parameters are applied.
    DetachPostLoad();
    // Stored before queuing, because a stream may delete the callback at once, and its destructor
    // then resets m_postLoad to null.
    m_postLoad = new PostLoad(this, fromParameter, toParameter);
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

// Writes the base state, then the from end and the to end without the chunk Save puts around them.
// LoadState must read in exactly this order, since replay goes by position.
IOResult KxWholeBlendCurve::SaveState(ISave* isave, BOOL callBase) {
  IOResult result = KxBlendCurve::SaveState(isave, callBase);
  if (result == IOResultOk) result = m_fromEnd.Save(isave);
  if (result == IOResultOk) result = m_toEnd.Save(isave);
  return result;
}

IOResult KxWholeBlendCurve::LoadState(ILoad* iload, BOOL callBase) {
  IOResult result = KxBlendCurve::LoadState(iload, callBase);
  if (result == IOResultOk) result = m_fromEnd.Load(iload);
  if (result == IOResultOk) result = m_toEnd.Load(iload);
  return result;
}

// --- KxTrimmedBlendCurve ----------------------------------------------------------------------------

KxCurve* KxTrimmedBlendCurve::InputFromCurve() {
  // Every getter of the trimmed form needs an input blend; without one the answers are null, a
  // default end or 0.0.
  return Input() != nullptr ? Input()->InputFromCurve() : nullptr;
}

ZqCurveEndId KxTrimmedBlendCurve::InputFromEnd() {
  return Input() != nullptr ? Input()->InputFromEnd() : ZqCurveEndId();
}

// Edits the input blend itself, so its cycle check, undo hold and invalidation apply. Without an
// input nothing can change, hence Failure.
Kx::Status KxTrimmedBlendCurve::SetInputFromCurve(KxCurve* curve, ZqCurveEndId end) {
  return Input() != nullptr ? Input()->SetInputFromCurve(curve, end) : Kx::Failure;
}

KxCurve* KxTrimmedBlendCurve::InputToCurve() {
  return Input() != nullptr ? Input()->InputToCurve() : nullptr;
}

ZqCurveEndId KxTrimmedBlendCurve::InputToEnd() {
  return Input() != nullptr ? Input()->InputToEnd() : ZqCurveEndId();
}

Kx::Status KxTrimmedBlendCurve::SetInputToCurve(KxCurve* curve, ZqCurveEndId end) {
  return Input() != nullptr ? Input()->SetInputToCurve(curve, end) : Kx::Failure;
}

// A wrong index is Success here as well when an input exists, because the whole form decides; only
// a missing input adds a Failure.
Kx::Status KxTrimmedBlendCurve::SetTension(int t, int i, double v) {
  return Input() != nullptr ? Input()->SetTension(t, i, v) : Kx::Failure;
}

double KxTrimmedBlendCurve::GetTension(int t, int i) {
  return Input() != nullptr ? Input()->GetTension(t, i) : 0.0;
}

ReferenceTarget* KxTrimmedBlendCurve::GetTensionId(int i) {
  return Input() != nullptr ? Input()->GetTensionId(i) : nullptr;
}

// Differs from the whole form's id, so a load creates the trimmed class through its own registered
// factory.
HostClassId KxTrimmedBlendCurve::ClassID() { return KxClassIdOf(Kx::KxTrimmedBlendCurveType); }

WStr KxTrimmedBlendCurve::ClassName() { return WStr(L"KxTrimmedBlendCurve"); }
