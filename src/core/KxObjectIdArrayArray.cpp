// KxObjectIdArrayArray: the jagged id list, its flat and per-list edits and its saved layout.
#include "core/KxObjectIdArrayArray.h"

#include <climits>
#include <vector>

#include "core/KxIdChunks.h"
#include "host/Streams.h"

namespace {
// A position known to lie below the flat count as a Tab index; a negative one stays negative, so the
// container refuses it.
int ToIndex(int64_t k) { return k < INT_MIN ? INT_MIN : static_cast<int>(k); }
}  // namespace

KxObjectIdArrayArray::KxObjectIdArrayArray(int arrayCount) {
  m_counts.SetCount(arrayCount < 0 ? 0 : arrayCount);
}

KxObjectIdArrayArray::~KxObjectIdArrayArray() = default;

int64_t KxObjectIdArrayArray::Position(int i, int j) const {
  // A negative i reaches the counts and is refused there.
  if (i >= m_counts.Count()) return -1;
  (void)m_counts[i];
  // The sum is 64-bit so that adding counts to j cannot wrap. With counts {3, 2, 4}, element (2,
  // 1) lies at 3 + 2 + 1 = 6.
  int64_t k = j;
  for (int a = 0; a < i; ++a) k += m_counts[a];
  return k;
}

int KxObjectIdArrayArray::ElementCount(int i) const {
  if (i >= m_counts.Count()) return 0;
  return m_counts[i];
}

int KxObjectIdArrayArray::ElementCount() const {
  int64_t sum = 0;
  for (int n : m_counts) sum += n;
  return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

void KxObjectIdArrayArray::Clear() {
  const int n = ElementCount();
  // Both bounds are needed because the flat Insert and Remove leave the counts alone, so the sum
  // may be above or below the flat length. Entries past the sum keep their ids.
  for (int k = 0; k < n && k < m_ids.Count(); ++k) m_ids[k] = nullptr;
}

Kx::Status KxObjectIdArrayArray::Set(int i, int j, ReferenceTarget* id) {
  // Tested before Position, whose -1 for such a list would reach the container as a negative index
  // instead of giving Failure.
  if (i >= m_counts.Count()) return Kx::Failure;
  const int64_t k = Position(i, j);
  if (k >= m_ids.Count()) return Kx::Failure;
  m_ids[ToIndex(k)] = id;
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Get(int i, int j, ReferenceTarget*& id) const {
  if (i >= m_counts.Count()) return Kx::Failure;
  const int64_t k = Position(i, j);
  if (k >= m_ids.Count()) return Kx::Failure;
  id = m_ids[ToIndex(k)];
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Set(int k, ReferenceTarget* id) {
  if (k >= m_ids.Count()) return Kx::Failure;
  m_ids[k] = id;
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Get(int k, ReferenceTarget*& id) const {
  if (k >= m_ids.Count()) return Kx::Failure;
  id = m_ids[k];
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Insert(int k, ReferenceTarget* id) {
  if (k > m_ids.Count()) return Kx::Failure;
  // The read is there only to have the container refuse a negative position before Insert sees it.
  if (k < 0) (void)m_ids[k];
  return m_ids.Insert(k, 1, &id) >= 0 ? Kx::Success : Kx::Failure;
}

Kx::Status KxObjectIdArrayArray::Remove(int k) {
  if (k >= m_ids.Count()) return Kx::Failure;
  (void)m_ids[k];
  m_ids.Delete(k, 1);
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Insert(int i, int j, ReferenceTarget* id) {
  if (i >= m_counts.Count()) return Kx::Failure;
  // A negative j is refused on its own, since the sum could hide it: with counts {3, 2}, (1, -1)
  // would land on flat 2, inside list 0.
  if (j < 0) (void)m_ids[j];
  if (j > m_counts[i] || m_counts[i] == INT_MAX) return Kx::Failure;
  const int64_t k = Position(i, j);
  if (k > m_ids.Count()) return Kx::Failure;
  if (k < 0) (void)m_ids[ToIndex(k)];
  // The count rises only once the entry is in, so a failed insert leaves list and counts in step.
  if (m_ids.Insert(static_cast<int>(k), 1, &id) < 0) return Kx::Failure;
  ++m_counts[i];
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::Add(int i, ReferenceTarget* id) {
  if (i >= m_counts.Count()) return Kx::Failure;
  // The current count as j is the append case: with counts {2, 3}, adding to list 0 inserts at
  // flat 2 and moves list 1 up by one.
  return Insert(i, m_counts[i], id);
}

Kx::Status KxObjectIdArrayArray::Remove(int i, int j) {
  if (i >= m_counts.Count()) return Kx::Failure;
  if (j < 0) (void)m_ids[j];
  // Unlike Insert, j equal to the count is refused, as that position belongs to the next list or
  // the end.
  if (j >= m_counts[i]) return Kx::Failure;
  const int64_t k = Position(i, j);
  if (k >= m_ids.Count()) return Kx::Failure;
  (void)m_ids[ToIndex(k)];
  m_ids.Delete(static_cast<int>(k), 1);
  --m_counts[i];
  return Kx::Success;
}

Kx::Status KxObjectIdArrayArray::SetElementCount(int i, int n) {
  if (i >= m_counts.Count() || n < 0) return Kx::Failure;
  (void)m_counts[i];
  // Totals the counts as they would be with n in place, so the limit is tested before anything
  // changes.
  int64_t sum = n;
  for (int a = 0; a < m_counts.Count(); ++a) {
    if (a != i) sum += m_counts[a];
  }
  if (sum > INT_MAX) return Kx::Failure;
  // Growth and cuts happen at the flat end and entries keep their flat positions. With counts {2,
  // 3}, raising count 0 to 3 makes the old flat 2 the last element of list 0.
  if (m_ids.SetCount(static_cast<int>(sum)) != sum) return Kx::Failure;
  m_counts[i] = n;
  return Kx::Success;
}

IOResult KxObjectIdArrayArray::Save(ISave* isave) const {
  isave->StartChunk(kKxIdGridChunk);
  IOResult r = KxWriteInt32(isave, m_counts.Count());
  // Stored separately because the flat length need not equal the sum of the counts. Load reads the
  // fields in this same order.
  if (r == IOResultOk) r = KxWriteInt32(isave, m_ids.Count());
  for (int n : m_counts) {
    if (r == IOResultOk) r = KxWriteInt32(isave, n);
  }
  if (r == IOResultOk) r = KxWriteReferenceIds(isave, m_ids);
  // Reached after a failed write too, so the chunk that was started is closed.
  isave->FinishChunk();
  return r;
}

IOResult KxObjectIdArrayArray::Load(ILoad* iload) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  int32_t arrayCount = 0;
  int32_t flatCount = 0;
  bool ok = KxReadInt32(iload, arrayCount) == IOResultOk && KxReadInt32(iload, flatCount) == IOResultOk &&
            arrayCount >= 0 && arrayCount <= m_counts.Count() && flatCount >= 0;
  // Counts replace the first arrayCount counts; the others keep theirs.
  Tab<int> counts(m_counts);
  std::vector<int32_t> stored;
  // The count comparison catches a copy that ran out of memory.
  ok = ok && counts.Count() == m_counts.Count() && KxReadReferenceIds(iload, arrayCount, stored);
  int64_t sum = 0;
  for (int a = 0; ok && a < counts.Count(); ++a) {
    if (a < arrayCount) counts[a] = stored[static_cast<size_t>(a)];
    ok = counts[a] >= 0;
    // Covers replaced and kept counts alike, so the total stays within int for the whole object.
    sum += counts[a];
  }
  ok = ok && sum <= INT_MAX;
  std::vector<int32_t> refIds;
  ok = ok && KxReadReferenceIds(iload, flatCount, refIds);
  // The chunk is left even when its body was refused, before the result is judged.
  r = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (r != IOResultOk) return r;
  Tab<ReferenceTarget*> ids;
  // The last step that can fail; until here only locals have changed.
  if (ids.SetCount(flatCount) != flatCount) return IOResultError;
  m_ids = std::move(ids);
  m_counts = std::move(counts);
  // Requested after the move, so the fix-ups fill the entries of the member list and not those of
  // the temporary.
  KxRequestIdFixups(iload, refIds, m_ids);
  return IOResultOk;
}
