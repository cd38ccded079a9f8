// The shared reference release and restore of container-held inputs, and the count-only read of a
// saved container.
#include "surfaces/KxListReferences.h"

#include "core/KxIdChunks.h"
#include "core/KxReferenceable.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"

// Keeps a surface's reference slots in step with the lists that hold its inputs. A container edit
// is bracketed by two calls: the release runs while flat entry k still sits at base + k, the lists
// are then changed, and the restore takes the slots again by the new positions. Loading first
// reads and checks the saved counts, then makes empty lists of those sizes for the entries to come
// back into. Section lists do the whole exchange in one call.
void KxReleaseListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base) {
  for (int k = 0; k < lists.ElementCount(); ++k) {
    ReferenceTarget* id = nullptr;
    lists.Get(k, id);
    owner.DeleteReferenceAndNotify(base + k);
    // Dropping the reference can empty the entry through the owner's slot setter, so the id read
    // before is written back for the restore.
    lists.Set(k, id);
  }
}

void KxRestoreListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base) {
  for (int k = 0; k < lists.ElementCount(); ++k) {
    ReferenceTarget* id = nullptr;
    lists.Get(k, id);
    // The entry is emptied first, so the slot does not already show the id it is about to take.
    lists.Set(k, nullptr);
    owner.ReplaceReferenceAndNotify(base + k, id);
  }
}

bool KxReadListCounts(ILoad* iload, int arrayCount, std::vector<int32_t>& counts) {
  if (iload->EnterChunk() != IOResultOk) return false;
  int32_t lists = 0, flat = 0;
  std::vector<int32_t> read, ids;
  bool ok = KxReadInt32(iload, lists) == IOResultOk && KxReadInt32(iload, flat) == IOResultOk &&
            lists == arrayCount && flat >= 0 && KxReadReferenceIds(iload, lists, read);
  int64_t sum = 0;
  for (size_t a = 0; ok && a < read.size(); ++a) {
    ok = read[a] >= 0;
    // Counts {2, 0, 3} need a flat count of 5, and five ids are then consumed; the sum is 64-bit
    // so large counts cannot wrap into a match.
    sum += read[a];
  }
  ok = ok && sum == flat && KxReadReferenceIds(iload, flat, ids);
  const IOResult left = iload->LeaveChunk();
  if (!ok || left != IOResultOk) return false;
  counts = read;
  return true;
}

bool KxMakeSizedLists(const std::vector<int32_t>& counts, KxObjectIdArrayArray& lists) {
  KxObjectIdArrayArray sized(static_cast<int>(counts.size()));
  for (size_t a = 0; a < counts.size(); ++a) {
    if (sized.SetElementCount(static_cast<int>(a), counts[a]) != Kx::Success) return false;
  }
  sized.Clear();
  lists = sized;
  return true;
}

void KxRereferenceSections(KxReferenceable& owner, Tab<KxCurve*>& curves, int first,
                           const Tab<KxCurve*>& order) {
  // order may be a copy of curves taken before: it is read only after curves changed.
  const int old = curves.Count();
  for (int k = 0; k < old; ++k) owner.DeleteReferenceAndNotify(first + k);
  curves.SetCount(order.Count());
  for (int k = 0; k < curves.Count(); ++k) curves[k] = nullptr;
  for (int j = 0; j < order.Count(); ++j) {
    KxCurve* c = order[j];
    owner.ReplaceReferenceAndNotify(first + j, c != nullptr ? c->ObjectId() : nullptr);
  }
}

void KxAssignSection(Tab<KxCurve*>& curves, int k, KxCurve* target) {
  if (k < 0) return;
  if (k >= curves.Count()) {
    if (target == nullptr) return;
    const int before = curves.Count();
    if (curves.SetCount(k + 1) != k + 1) return;
    // With two entries and k = 4, entries 2 and 3 become null and 4 takes the target.
    for (int j = before; j < k; ++j) curves[j] = nullptr;
  }
  curves[k] = target;
}

double KxClampedStartFraction(double p) {
  if (!(p > 0.0)) return 0.0;  // NaN as well
  return p > 1.0 ? 1.0 : p;
}

double KxMappedStart(const ZqCurve& curve, double fraction) {
  double start = 0.0, end = 0.0;
  curve.ParameterRange(start, end);
  // A range of [2, 6] and a fraction of 0.25 give 3.
  return start + (end - start) * fraction;
}
