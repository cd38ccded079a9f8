// KxIdToIdMap: chained hash buckets from old to new ids over one array of mappings, mirrored into a
// host clone directory.
#include "core/KxIdToIdMap.h"

#include <climits>
#include <new>

#include "host/Reference.h"

// The directory a map makes for itself: the clones recorded in it (controllers), else the map's
// mappings.
class KxIdToIdMap::OwnDirectory : public RemapDir {
 public:
  explicit OwnDirectory(const KxIdToIdMap& map) : m_map(map) {}
  ReferenceTarget* FindClone(ReferenceTarget* from) const override {
    if (ReferenceTarget* clone = RemapDir::FindClone(from)) return clone;
    ReferenceTarget* to = nullptr;
    m_map.Map(from, to);
    return to;
  }

 private:
  const KxIdToIdMap& m_map;
};

KxIdToIdMap::KxIdToIdMap() : m_directory(new OwnDirectory(*this)), m_ownsDirectory(1) {
  if (m_directory == nullptr) m_ownsDirectory = 0;
  SetSize(kDefaultBuckets - 1);
}

KxIdToIdMap::KxIdToIdMap(RemapDir* directory) : m_directory(directory), m_ownsDirectory(0) {
  SetSize(kDefaultBuckets - 1);
}

KxIdToIdMap::~KxIdToIdMap() {
  if (m_ownsDirectory && m_directory != nullptr) m_directory->DestroySelf();
}

void KxIdToIdMap::SetSize(int n) {
  m_nodes.clear();
  if (n < 0) n = 0;
  // Always an odd bucket count.
  const int count = (n % 2 == 0) ? (n < INT_MAX ? n + 1 : n) : (n < INT_MAX - 1 ? n + 2 : n);
  try {
    m_buckets.assign(static_cast<size_t>(count), kNoNode);
  } catch (const std::bad_alloc&) {
    m_buckets.assign(static_cast<size_t>(kDefaultBuckets), kNoNode);
    return;
  }
  // Sized for n mappings, the copy's objects, so filling the map moves nothing; a map that cannot
  // have the room grows as it fills.
  try {
    m_nodes.reserve(static_cast<size_t>(n));
    if (m_directory != nullptr && !m_ownsDirectory) m_directory->Reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
  }
}

int KxIdToIdMap::BucketOf(ReferenceTarget* id) const {
  // The address in 128-byte units, modulo the (odd) bucket count: objects made one after another lie
  // side by side, and a copy maps and then looks them up in that order, so neighbours fall into
  // neighbouring buckets and a large copy walks the bucket array instead of jumping all over it.
  // Every id is an object wider than half a unit, so a unit starts at most two; addresses further
  // apart than the array spans wrap around it at offsets the odd count spreads like any hash.
  const uint64_t unit = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id)) >> 7;
  return static_cast<int>(unit % m_buckets.size());
}

Kx::Status KxIdToIdMap::AddMapping(ReferenceTarget* from, ReferenceTarget* to) {
  if (m_buckets.empty() || m_nodes.size() >= static_cast<size_t>(INT32_MAX)) return Kx::Failure;
  int32_t& head = m_buckets[static_cast<size_t>(BucketOf(from))];
  try {
    m_nodes.push_back(Node{from, to, head});
  } catch (const std::bad_alloc&) {
    return Kx::Failure;
  }
  if (m_directory != nullptr && !m_ownsDirectory) m_directory->RecordClone(from, to);
  head = static_cast<int32_t>(m_nodes.size() - 1);
  return Kx::Success;
}

Kx::Status KxIdToIdMap::Map(ReferenceTarget* from, ReferenceTarget*& to) const {
  to = nullptr;
  if (m_buckets.empty()) return Kx::Failure;
  for (int32_t i = m_buckets[static_cast<size_t>(BucketOf(from))]; i != kNoNode; i = m_nodes[i].next) {
    const Node& node = m_nodes[static_cast<size_t>(i)];
    if (node.from == from) {
      to = node.to;
      return Kx::Success;
    }
  }
  return Kx::Failure;
}
