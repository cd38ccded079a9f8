// KxObjectIdSet: insertion-ordered id set with its optional open-addressing index.
//
// The index is a list of slots: slots 0 .. bucketCount-1 are buckets, the slots after them an overflow
// area. A slot holds a position in the id list or kEmptySlot. An id goes to its home slot (hash mod
// bucket count), else the next slot, else a new overflow slot; lookups probe in the same order and
// compare through the id list, so a slot never needs to be cleared when an entry is overwritten.
#include "core/KxObjectIdSet.h"

#include "core/KxIdChunks.h"
#include "core/KxIdHash.h"

namespace {
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
}  // namespace

KxObjectIdSet::KxObjectIdSet(int hashThreshold, int minBuckets)
    : m_hashThreshold(hashThreshold), m_minBuckets(minBuckets) {}

KxObjectIdSet::KxObjectIdSet(const KxObjectIdSet& other)
    : m_hashThreshold(other.m_hashThreshold), m_minBuckets(other.m_minBuckets), m_ids(other.m_ids) {
  RefreshIndex();
}

KxObjectIdSet& KxObjectIdSet::operator=(const KxObjectIdSet& other) {
  if (this == &other) return *this;
  m_hashThreshold = other.m_hashThreshold;
  m_minBuckets = other.m_minBuckets;
  m_ids = other.m_ids;
  RefreshIndex();
  return *this;
}

KxObjectIdSet& KxObjectIdSet::operator+=(const KxObjectIdSet& other) {
  // Copy first: other may be this set.
  const Tab<ReferenceTarget*> incoming(other.m_ids);
  for (ReferenceTarget* id : incoming) {
    if (Lookup(id) < 0) FAdd(id);
  }
  RefreshIndex();
  return *this;
}

KxObjectIdSet::~KxObjectIdSet() = default;

void KxObjectIdSet::Clear() {
  m_ids.ZeroCount();
  DropIndex();
}

ReferenceTarget* KxObjectIdSet::GetFirstId() {
  m_cursor = 0;
  if (m_ids.Count() == 0) return nullptr;
  m_cursor = 1;
  return m_ids[0];
}

ReferenceTarget* KxObjectIdSet::GetNextId() {
  if (m_cursor < 0 || m_cursor >= m_ids.Count()) return nullptr;
  return m_ids[m_cursor++];
}

ReferenceTarget* KxObjectIdSet::GetIdByIndex(int i) const {
  if (i >= m_ids.Count()) return nullptr;
  return m_ids[i];
}

Kx::Status KxObjectIdSet::SetIdByIndex(int i, ReferenceTarget* id) {
  if (i >= m_ids.Count()) return Kx::Failure;
  m_ids[i] = id;
  // The old id's slot now compares unequal through the list; the new id needs a slot of its own.
  if (m_index.Count() > 0) RefreshIndex();
  return Kx::Success;
}

int KxObjectIdSet::Lookup(ReferenceTarget* id) const {
  if (m_index.Count() > 0) return IndexedLookup(id);
  for (int p = 0; p < m_ids.Count(); ++p) {
    if (m_ids[p] == id) return p;
  }
  return -1;
}

Kx::Status KxObjectIdSet::Add(ReferenceTarget* id) {
  if (Lookup(id) >= 0) return Kx::Success;
  return FAdd(id);
}

Kx::Status KxObjectIdSet::FAdd(ReferenceTarget* id) {
  if (m_ids.Append(1, &id) < 0) return Kx::Failure;
  IndexPosition(m_ids.Count() - 1);
  return Kx::Success;
}

Kx::Status KxObjectIdSet::Remove(ReferenceTarget* id) {
  const int p = Lookup(id);
  if (p < 0) return Kx::Failure;
  m_ids.Delete(p, 1);
  RefreshIndex();
  return Kx::Success;
}

Kx::Status KxObjectIdSet::RemoveAt(int i) {
  if (i < 0 || i >= m_ids.Count()) return Kx::Failure;
  m_ids.Delete(i, 1);
  RefreshIndex();
  return Kx::Success;
}

Kx::Status KxObjectIdSet::FInsertAt(int i, ReferenceTarget* id) {
  if (i < 0) return Kx::Failure;
  if (i >= m_ids.Count()) return FAdd(id);
  if (m_ids.Insert(i, 1, &id) < 0) return Kx::Failure;
  RefreshIndex();
  return Kx::Success;
}

Kx::Status KxObjectIdSet::Replace(ReferenceTarget* oldId, ReferenceTarget* newId) {
  // Looked up before anything changes, so a failed replace leaves the set as it was.
  int at = Lookup(oldId);
  if (at < 0) return Kx::Failure;
  if (oldId == newId) return Kx::Success;
  const int present = Lookup(newId);
  if (present >= 0) {
    m_ids.Delete(present, 1);
    if (present < at) --at;
  }
  m_ids[at] = newId;
  RefreshIndex();
  return Kx::Success;
}

IOResult KxObjectIdSet::Save(ISave* isave) const { return KxSaveIdList(isave, m_ids); }

IOResult KxObjectIdSet::Load(ILoad* iload) {
  // The index is rebuilt by the next Add or FAdd, once the fix-ups have filled the ids.
  DropIndex();
  return KxLoadIdList(iload, m_ids);
}

bool KxObjectIdSet::IndexWanted() const { return m_hashThreshold != 0 && m_ids.Count() >= m_hashThreshold; }

void KxObjectIdSet::DropIndex() {
  m_index.ZeroCount();
  m_bucketCount = 0;
}

void KxObjectIdSet::RefreshIndex() {
  DropIndex();
  if (!IndexWanted()) return;
  const int count = m_ids.Count();
  BuildIndex(count >= m_minBuckets ? count + count / 8 : m_minBuckets);
}

void KxObjectIdSet::BuildIndex(int bucketCount) {
  if (bucketCount < 1) bucketCount = 1;
  m_index.ZeroCount();
  if (m_index.SetCount(bucketCount) != bucketCount) {
    // No memory for an index: lookups scan the list.
    DropIndex();
    return;
  }
  for (uint32_t& slot : m_index) slot = kEmptySlot;
  m_bucketCount = bucketCount;
  for (int p = 0; p < m_ids.Count(); ++p) {
    if (IndexedLookup(m_ids[p]) < 0) InsertSlot(p);
  }
}

void KxObjectIdSet::IndexPosition(int p) {
  if (!IndexWanted()) return;
  if (m_index.Count() == 0) {
    // Builds over every id, p included.
    RefreshIndex();
    return;
  }
  const int slots = m_index.Count();
  if (slots - m_bucketCount > slots / 4) {
    BuildIndex(slots + slots / 8);
    return;
  }
  if (IndexedLookup(m_ids[p]) < 0) InsertSlot(p);
}

void KxObjectIdSet::InsertSlot(int p) {
  const int home = static_cast<int>(KxIdHash(m_ids[p]) % static_cast<uint32_t>(m_bucketCount));
  const uint32_t position = static_cast<uint32_t>(p);
  if (m_index[home] == kEmptySlot) {
    m_index[home] = position;
  } else if (home + 1 < m_index.Count() && m_index[home + 1] == kEmptySlot) {
    m_index[home + 1] = position;
  } else if (m_index.Append(1, &position) < 0) {
    // No memory for another slot: fall back to scanning.
    DropIndex();
  }
}

int KxObjectIdSet::IndexedLookup(ReferenceTarget* id) const {
  const int count = m_ids.Count();
  auto matches = [&](int slot) {
    const uint32_t p = m_index[slot];
    return p != kEmptySlot && static_cast<int>(p) < count && m_ids[static_cast<int>(p)] == id;
  };
  const int home = static_cast<int>(KxIdHash(id) % static_cast<uint32_t>(m_bucketCount));
  if (matches(home)) return static_cast<int>(m_index[home]);
  if (home + 1 < m_index.Count() && matches(home + 1)) return static_cast<int>(m_index[home + 1]);
  for (int slot = m_bucketCount; slot < m_index.Count(); ++slot) {
    if (matches(slot)) return static_cast<int>(m_index[slot]);
  }
  return -1;
}
