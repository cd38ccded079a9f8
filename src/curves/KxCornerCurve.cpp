// KxCornerCore: the parts of the chamfer and fillet whole forms that do not depend on the family: the
// rebuild's preparation and settling of sides, the trim-point answer, the trim operation, error
// points, copy and transform sets, the connected-curve walk, chunks and the undo snapshot.
#include "curves/KxCornerCurve.h"

#include <utility>

#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"

namespace {

KxCurve* CurveOf(ReferenceTarget* target) { return KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target)); }

// The side's successor when it cuts asked, else null.
KxCurve* SuccessorCutting(KxCurve& self, KxCornerSide& side, KxCurve* asked) {
  // The link alone is not enough: a successor may since have been given another base curve, and
  // then this corner's trim point does not apply to it.
  KxCurve* trimmed = side.trimmed.Get(self);
  return trimmed != nullptr && trimmed->BaseCurve() == asked ? trimmed : nullptr;
}

void AddSuccessor(KxCurve& self, KxCornerSide& side, KxObjectIdSet& set) {
  KxCurve* trimmed = side.trimmed.Get(self);
  // The set doubles as the visited list. The id is added before the successor is asked for its own
  // additions, so a chain that leads back here ends instead of recursing forever.
  if (trimmed == nullptr || set.Contains(trimmed->ObjectId())) return;
  set.Add(trimmed->ObjectId());
  trimmed->CopyAlsoIdSet(set);
}

void RemapSuccessor(KxCornerSide& side, KxIdToIdMap& map, ReferenceTarget* source) {
  // The source is used once. Clearing it first makes a second remap return at the null test below
  // and leave the link already mapped alone.
  side.copySource = nullptr;
  if (source == nullptr) return;
  ReferenceTarget* mapped = nullptr;
  if (map.Map(source, mapped) == Kx::Success && mapped != nullptr) {
    side.trimmed.Set(CurveOf(mapped));
  } else {
    // The successor was not copied along. Keeping the link would leave the copy pointing at the
    // original curve's successor, so it is dropped.
    side.trimmed.Clear();
  }
}

IOResult LoadPoints(ILoad* iload, ZqCurveTrimPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    if (points[i].Load(iload) != IOResultOk) return IOResultError;
  }
  return IOResultOk;
}

// Inside chunk 1030 or 1020: the inner chunk (whatever its id) with the types, and the reference ids
// in the current layout.
IOResult LoadInner(ILoad* iload, bool withLinks, int32_t* types, int32_t* links) {
  const IOResult entered = iload->EnterChunk();
  // Running out of chunks here means the required inner chunk is absent, so it counts as an error
  // and not as a normal end.
  if (entered != IOResultOk) return entered == IOResultEnd ? IOResultError : entered;
  IOResult read = KxReadInt32(iload, types[0]);
  if (read == IOResultOk) read = KxReadInt32(iload, types[1]);
  if (read == IOResultOk && withLinks) read = KxReadInt32(iload, links[0]);
  if (read == IOResultOk && withLinks) read = KxReadInt32(iload, links[1]);
  // The chunk is left even after a failed read, so that the caller's own LeaveChunk closes the
  // outer chunk and not this one.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  // The types are checked before the caller casts them to the enum, so a number that is no trim
  // type rejects the chunk.
  return Kx::IsTrimType(types[0]) && Kx::IsTrimType(types[1]) ? IOResultOk : IOResultError;
}

}  // namespace

uint32_t KxCornerCurve::SuperClassID() { return kKxSuperClassId; }

bool KxCornerCore::Prepare(KxCornerSide& from, KxCornerSide& to, int t, Interval& own, ZqCurve*& fromCurve,
                           ZqCurve*& toCurve) {
  // Both inputs are evaluated through the same interval, which ends up no longer than either
  // curve's validity. A false return means that at least one input has no curve at t, and then
  // neither seed has been touched.
  fromCurve = from.input != nullptr ? from.input->GetCurve(t, own) : nullptr;
  if (fromCurve == nullptr) return false;
  toCurve = to.input != nullptr ? to.input->GetCurve(t, own) : nullptr;
  if (toCurve == nullptr) return false;
  // The clamped seeds are kept: they are what later rebuilds and the file see.
  from.seed.SetParameter(Kx::CurveParameterInRange(from.seed.Parameter(), fromCurve));
  to.seed.SetParameter(Kx::CurveParameterInRange(to.seed.Parameter(), toCurve));
  return true;
}

void KxCornerCore::Settle(KxCornerSide& from, KxCornerSide& to) {
  // Later rebuilds ask the kernel for the side it chose the first time.
  for (KxCornerSide* side : {&from, &to}) {
    // This must come before the flip below. The seed has to remember the side the kernel chose;
    // taken after the flip, it would hold the opposite side for a TrimKeepOther input and the next
    // rebuild would ask for the wrong corner.
    if (side->seed.Side() == ZqCurveTrimPoint::kUnset) side->seed.SetSide(side->result.Side());
  }
  for (KxCornerSide* side : {&from, &to}) {
    if (side->type == Kx::TrimKeepOther) {
      // Only the result is turned round, since it is what the trimmed successor reads. The seed
      // keeps describing the corner itself.
      side->result.SetSide(KxTrimSuccessor::SideFor(side->result.Side(), Kx::TrimKeepOther));
    }
  }
}

ZqCurveTrimPoint KxCornerCore::TrimPoint(KxCurve& self, KxCornerSide& from, KxCornerSide& to, int t,
                                         ReferenceTarget* curve, Interval& valid) {
  // Building the corner brings the results up to date and leaves this curve valid, so its next change
  // reaches the trimmed successors again.
  if (self.GetCurve(t, valid) == nullptr) return ZqCurveTrimPoint();
  // The answer depends on who asks: the curve is matched against the base curve of each side's
  // successor, the from side first. A default trim point means that no successor here cuts it.
  KxCurve* asked = CurveOf(curve);
  if (asked == nullptr) return ZqCurveTrimPoint();
  if (SuccessorCutting(self, from, asked) != nullptr) return from.result;
  if (SuccessorCutting(self, to, asked) != nullptr) return to.result;
  return ZqCurveTrimPoint();
}

Kx::Status KxCornerCore::Trim(KxCurve& self, KxCornerSide& side, Kx::TrimType type) {
  // Asking for the current type returns before undo is touched, so a repeated choice in the
  // interface leaves no empty undo step.
  if (type == side.type) return Kx::Success;
  if (!Kx::IsTrimType(type)) return Kx::Failure;
  // The hold comes before Retrim because Retrim can replace the successor link, which is part of
  // the snapshot SaveState writes.
  self.HoldForUndo(0, 0);
  // Retrim needs both the old and the new type, so side.type is not updated until it has returned.
  side.trimmed.Retrim(self, side.input, side.type, type);
  // An input that declines the trim (no model, not listed) keeps this side untrimmed.
  if (side.type == Kx::TrimNone && side.trimmed.Get(self) == nullptr) return Kx::Failure;
  side.type = type;
  self.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

TqArray<TqGePoint3d>* KxCornerCore::ErrorPoints(KxCornerSide& from, KxCornerSide& to, int t) {
  // The interval is thrown away: these points are for display at t and must not shorten the
  // validity of any curve.
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* fromCurve = from.input != nullptr ? from.input->GetCurve(t, scratch) : nullptr;
  ZqCurve* toCurve = to.input != nullptr ? to.input->GetCurve(t, scratch) : nullptr;
  if (fromCurve == nullptr || toCurve == nullptr) return nullptr;
  // The array is allocated for the caller, who owns it. It holds two points, from side first.
  auto* points = new TqArray<TqGePoint3d>();
  for (const auto& [side, curve] : {std::pair<KxCornerSide*, ZqCurve*>{&from, fromCurve}, {&to, toCurve}}) {
    // Where the last build met the input; the seed (kept inside the range) where it does not lie on it.
    double u = side->result.Parameter();
    if (!curve->IsValidParameter(u)) u = Kx::CurveParameterInRange(side->seed.Parameter(), curve);
    TqGePoint3d p;
    curve->Evaluate(u, p);
    points->append(p);
  }
  return points;
}

void KxCornerCore::AppendTransformSet(KxCornerSide& from, KxCornerSide& to, KxObjectIdSet& set) {
  // Both inputs are entered before either is asked for more, so each walk already finds the other
  // input in the set.
  if (from.input != nullptr) set.Add(from.input->ObjectId());
  if (to.input != nullptr) set.Add(to.input->ObjectId());
  if (from.input != nullptr) from.input->AppendTransformAlsoIdSet(set);
  if (to.input != nullptr) to.input->AppendTransformAlsoIdSet(set);
}

void KxCornerCore::AddCopySet(KxCurve& self, KxCornerSide& from, KxCornerSide& to, KxObjectIdSet& set) {
  AddSuccessor(self, from, set);
  AddSuccessor(self, to, set);
}

void KxCornerCore::RemapSuccessors(KxCornerSide& from, KxCornerSide& to, KxIdToIdMap& map) {
  // A copy maps the successors of the curve it was copied from; a curve that is no copy keeps its own.
  RemapSuccessor(from, map, from.copySource);
  RemapSuccessor(to, map, to.copySource);
}

void KxCornerCore::CollectConnected(KxCurve& self, KxObjectIdSet& set) {
  KxBitFlags& flags = self.BitFlags();
  // The mark is set before the notification goes out, so a loop among connected curves comes back
  // to a marked curve and stops. Nothing here clears it; a new walk needs the marks reset first.
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  if (set.Contains(self.ObjectId())) self.NotifyCollectConnectedCurves(set);
}

IOResult KxCornerCore::Save(ISave* isave, KxCurve& self, KxCornerSide& from, KxCornerSide& to) {
  KxCurve* trimmedFrom = from.trimmed.Get(self);
  KxCurve* trimmedTo = to.trimmed.Get(self);
  isave->StartChunk(kKxCornerChunk);
  isave->StartChunk(kKxCornerLinksChunk);
  // The inner chunk holds both types and then both links, with -1 for a side without a successor.
  // The four points follow it in the outer chunk. LoadInner and LoadPoints read in exactly this
  // order.
  IOResult written = KxWriteInt32(isave, from.type);
  if (written == IOResultOk) written = KxWriteInt32(isave, to.type);
  if (written == IOResultOk)
    written =
        KxWriteInt32(isave, trimmedFrom != nullptr ? isave->ReferenceIdOf(trimmedFrom->ObjectId()) : -1);
  if (written == IOResultOk)
    written = KxWriteInt32(isave, trimmedTo != nullptr ? isave->ReferenceIdOf(trimmedTo->ObjectId()) : -1);
  // Both chunks are finished even when a write failed, which keeps the nesting balanced; the first
  // failure is still what is returned.
  isave->FinishChunk();
  for (const ZqCurveTrimPoint* point : {&from.seed, &to.seed, &from.result, &to.result}) {
    if (written == IOResultOk) written = point->Save(isave);
  }
  isave->FinishChunk();
  return written;
}

IOResult KxCornerCore::Load(ILoad* iload, KxCornerSide& from, KxCornerSide& to, bool& linked) {
  linked = false;
  const IOResult entered = iload->EnterChunk();
  // No further chunk is not an error: both sides simply keep the state they have.
  if (entered == IOResultEnd) return IOResultOk;
  if (entered != IOResultOk) return entered;
  const unsigned short id = iload->EnteredChunkId();
  // Everything is read into locals that start from the current state. A failure therefore changes
  // neither side, and a form that stores less keeps the rest: a results chunk fills only points 2
  // and 3 and leaves types and seeds as they were.
  int32_t types[2] = {from.type, to.type};
  int32_t links[2] = {-1, -1};
  // seed from, seed to, result from, result to
  ZqCurveTrimPoint points[4] = {from.seed, to.seed, from.result, to.result};
  IOResult read = IOResultOk;
  switch (id) {
    case kKxCornerChunk:
    case kKxCornerTypesChunk:
      // Only kKxCornerChunk carries links. For the types chunk both stay -1, so no fixup is
      // requested below.
      read = LoadInner(iload, id == kKxCornerChunk, types, links);
      if (read == IOResultOk) read = LoadPoints(iload, points, 4);
      break;
    case kKxCornerPointsChunk:
      read = LoadPoints(iload, points, 4);
      break;
    case kKxCornerResultsChunk:
      read = LoadPoints(iload, points + 2, 2);
      break;
    default:
      break;
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return read == IOResultEnd ? IOResultError : read;
  if (left != IOResultOk) return left;
  // An unknown chunk has been entered and left, which skips it. Returning here keeps it from
  // clearing the successor links below.
  if (id != kKxCornerChunk && id != kKxCornerTypesChunk && id != kKxCornerPointsChunk &&
      id != kKxCornerResultsChunk) {
    return IOResultOk;
  }
  from.type = static_cast<Kx::TrimType>(types[0]);
  to.type = static_cast<Kx::TrimType>(types[1]);
  from.seed = points[0];
  to.seed = points[1];
  from.result = points[2];
  to.result = points[3];
  KxCornerSide* sides[2] = {&from, &to};
  for (int i = 0; i < 2; ++i) {
    sides[i]->trimmed.Clear();
    sides[i]->loaded = nullptr;
    if (links[i] >= 0) {
      // The loader fills in the pointer later, so the side must stay at this address until then.
      // With links {12, -1}, the from side gets a request, the to side stays null, and linked
      // tells the caller that ResolveLoaded is needed.
      iload->RequestPointerFixup(links[i], reinterpret_cast<void**>(&sides[i]->loaded));
      linked = true;
    }
  }
  return IOResultOk;
}

void KxCornerCore::ResolveLoaded(KxCornerSide& from, KxCornerSide& to) {
  for (KxCornerSide* side : {&from, &to}) {
    // Anything but a curve (a damaged file) leaves no link.
    if (side->loaded != nullptr) side->trimmed.Set(CurveOf(side->loaded));
    side->loaded = nullptr;
  }
}

IOResult KxCornerCore::SaveState(ISave* isave, const KxCornerSide& from, const KxCornerSide& to) {
  IOResult result = KxWriteInt32(isave, from.type);
  if (result == IOResultOk) result = KxWriteInt32(isave, to.type);
  // Undo stores the successors by persistent id and not by pointer, so the snapshot holds no
  // address of an object that may be gone when it is restored. The cast keeps the bits: 0xFFFFFFFF
  // is written as -1 and LoadState turns it back.
  if (result == IOResultOk) result = KxWriteInt32(isave, static_cast<int32_t>(from.trimmed.PersistentId()));
  if (result == IOResultOk) result = KxWriteInt32(isave, static_cast<int32_t>(to.trimmed.PersistentId()));
  for (const ZqCurveTrimPoint* point : {&from.seed, &to.seed, &from.result, &to.result}) {
    if (result == IOResultOk) result = point->Save(isave);
  }
  return result;
}

IOResult KxCornerCore::LoadState(ILoad* iload, KxCornerSide& from, KxCornerSide& to) {
  // The values follow SaveState's order: two types, two successor ids, then four points. All of
  // them are read before either side is changed, so a short snapshot leaves the curve as it was.
  int32_t values[4] = {0, 0, 0, 0};
  for (int32_t& value : values) {
    if (KxReadInt32(iload, value) != IOResultOk) return IOResultError;
  }
  ZqCurveTrimPoint points[4];
  if (LoadPoints(iload, points, 4) != IOResultOk) return IOResultError;
  // An invalid type falls back to TrimNone here, whereas Load rejects the whole chunk for it.
  from.type = Kx::IsTrimType(values[0]) ? static_cast<Kx::TrimType>(values[0]) : Kx::TrimNone;
  to.type = Kx::IsTrimType(values[1]) ? static_cast<Kx::TrimType>(values[1]) : Kx::TrimNone;
  from.trimmed.SetPersistentId(static_cast<uint32_t>(values[2]));
  to.trimmed.SetPersistentId(static_cast<uint32_t>(values[3]));
  from.seed = points[0];
  to.seed = points[1];
  from.result = points[2];
  to.result = points[3];
  return IOResultOk;
}
