// KxTrimmedCurveCore: the parts of the trimmed classes that do not depend on the family: the trimmed
// rebuild, the error points, the handling of a parent's deletion, the connected-curve walk, the
// generator checks and the trimmed class's chunk.
#include "curves/KxTrimmedCurve.h"

#include <memory>

#include "core/KxModelMembers.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

constexpr unsigned short kTrimmedCurveChunk = 1000;

const KxCurveFamily kUnlistedRow = {Kx::KxCurveType, Kx::KxCurveType,
                                    Kx::KxCurveType, Kx::KxCurveType,
                                    Kx::KxCurveType, KxTrimmedRebuild::Standard,
                                    false,           true};

}  // namespace

const KxCurveFamily& KxTrimmedCurveCore::RowOf(Kx::Types trimmedCode) {
  const KxCurveFamily* row = KxFindCurveFamily(trimmedCode);
  return row != nullptr ? *row : kUnlistedRow;
}

ZqCurve* KxTrimmedCurveCore::Rebuild(KxCurve* input, ReferenceTarget* generator, int t, Interval& own,
                                     KxTrimmedRebuild /*form*/) {
  own = InfiniteTimeInterval;
  ZqCurve* g = input != nullptr ? input->GetCurve(t, own) : nullptr;
  // No input curve: nothing to cut, for as long as the input stays unbuildable (its validity, now in
  // own). A validity that leaves out t itself would free what this build hands out at the next request
  // at the same t.
  if (g == nullptr) return nullptr;
  // A trimmed input keeps its own trim points: the copy carries them and gets one more.
  std::unique_ptr<ZqCurve> working(g->Kind() == ZqKind::kTrimmedCurve ? ZqCurve::Cast(g->Copy())
                                                                      : ZqI::CreateTrimmedCurve(g));
  ZqTrimmedCurve* trimmed = ZqTrimmedCurve::Cast(working.get());
  if (trimmed == nullptr) return nullptr;
  // The immediate input is asked about, not the root of the chain: each link's generator answers for
  // the curve it cut.
  auto* source = dynamic_cast<KxObject*>(generator);
  const ZqCurveTrimPoint point =
      source != nullptr ? source->CurveTrimPoint(t, input->ObjectId(), own) : ZqCurveTrimPoint();
  // A point without a side (a generator that declines) cuts nothing: the input stays whole.
  trimmed->AddATrimPoint(point);
  // A cut at an end of what is kept (a parameter point clamped to 0) leaves a piece of no length, which
  // nothing can evaluate: the curve has no geometry then and shows its error display.
  if (trimmed->IsEmpty()) return nullptr;
  return working.release();
}

TqArray<TqGePoint3d>* KxTrimmedCurveCore::InputErrorPoints(KxCurve* input, int t) {
  if (input == nullptr) return nullptr;
  Interval scratch = InfiniteTimeInterval;
  if (input->GetCurve(t, scratch) != nullptr) return nullptr;
  return input->ComputeErrorPoints(t);
}

void KxTrimmedCurveCore::ParentBeingDeleted(KxCurve& self, KxCurve* input, ReferenceTarget* generator, int t,
                                            ReferenceTarget* parent, bool inputFirst) {
  if (self.IsAboutToBeDeleted()) return;
  if (inputFirst && input != nullptr && input->IsAboutToBeDeleted()) {
    self.MakeNonDependent(t);
    return;
  }
  if (parent != nullptr && parent == generator) {
    // The trim goes with its generator.
    KxModel* model = self.Model();
    if (model != nullptr && input != nullptr) model->TrimReplaceCurve(&self, input);
    return;
  }
  self.MakeNonDependent(t);
}

void KxTrimmedCurveCore::CollectConnected(KxCurve& self, ReferenceTarget* generator, KxObjectIdSet& set) {
  KxBitFlags& flags = self.BitFlags();
  if (flags.GetBit(KxBitFlags::kVisitMark)) return;
  flags.SetBit(KxBitFlags::kVisitMark, 1);
  if (set.Contains(self.ObjectId())) {
    if (generator != nullptr) {
      set.Add(generator);
      if (auto* other = dynamic_cast<KxReferenceable*>(generator)) other->CollectConnectedCurves(set);
    }
    self.NotifyCollectConnectedCurves(set);
  } else if (generator != nullptr && set.Contains(generator)) {
    set.Add(self.ObjectId());
    self.NotifyCollectConnectedCurves(set);
  }
}

bool KxTrimmedCurveCore::AcceptsGenerator(KxCurve& self, ReferenceTarget* generator) {
  // A generator built on this very curve would be asked for its trim point while the curve rebuilds
  // itself.
  return generator != nullptr && self.WouldDependOnItself(generator) == 0;
}

bool KxTrimmedCurveCore::CanTrim(KxCurve& curve, ReferenceTarget* generator) {
  KxModel* model = curve.Model();
  return model != nullptr && generator != nullptr && generator != curve.ObjectId() &&
         kxmodel::ListPosition(*model, curve.ObjectId()) >= 0;
}

IOResult KxTrimmedCurveCore::SaveTail(ISave* isave) { return KxWriteEmptyChunk(isave, kTrimmedCurveChunk); }

IOResult KxTrimmedCurveCore::LoadTail(ILoad* iload) { return KxSkipChunk(iload); }
