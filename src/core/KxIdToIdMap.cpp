// KxIdToIdMap: chained hash buckets from old to new ids, mirrored into a host clone directory.
#include "core/KxIdToIdMap.h"

#include <climits>
#include <new>

#include "core/KxIdHash.h"
#include "host/Reference.h"

KxIdToIdMap::KxIdToIdMap() : m_directory(NewRemapDir()), m_ownsDirectory(1) {
  if (m_directory == nullptr) m_ownsDirectory = 0;
  SetSize(kDefaultBuckets - 1);
}

KxIdToIdMap::KxIdToIdMap(RemapDir* directory) : m_directory(directory), m_ownsDirectory(0) {
  SetSize(kDefaultBuckets - 1);
}

KxIdToIdMap::~KxIdToIdMap() {
  FreeNodes();
  if (m_ownsDirectory && m_directory != nullptr) m_directory->DestroySelf();
}

void KxIdToIdMap::FreeNodes() {
  for (Node*& head : m_buckets) {
    while (head != nullptr) {
      Node* next = head->next;
      delete head;
      head = next;
    }
  }
}

void KxIdToIdMap::SetSize(int n) {
  FreeNodes();
  if (n < 0) n = 0;
  // Always an odd bucket count.
  const int count = (n % 2 == 0) ? (n < INT_MAX ? n + 1 : n) : (n < INT_MAX - 1 ? n + 2 : n);
  m_buckets.ZeroCount();
  if (m_buckets.SetCount(count) != count) m_buckets.SetCount(kDefaultBuckets);
}

int KxIdToIdMap::BucketOf(ReferenceTarget* id) const {
  const uint32_t h = KxIdHash(id) % 0xFFFFFFF0u;
  return static_cast<int>(h % static_cast<uint32_t>(m_buckets.Count()));
}

Kx::Status KxIdToIdMap::AddMapping(ReferenceTarget* from, ReferenceTarget* to) {
  if (m_buckets.Count() == 0) return Kx::Failure;
  Node* node = new (std::nothrow) Node{from, to, nullptr};
  if (node == nullptr) return Kx::Failure;
  if (m_directory != nullptr) m_directory->RecordClone(from, to);
  Node*& head = m_buckets[BucketOf(from)];
  node->next = head;
  head = node;
  return Kx::Success;
}

Kx::Status KxIdToIdMap::Map(ReferenceTarget* from, ReferenceTarget*& to) const {
  to = nullptr;
  if (m_buckets.Count() == 0) return Kx::Failure;
  for (const Node* node = m_buckets[BucketOf(from)]; node != nullptr; node = node->next) {
    if (node->from == from) {
      to = node->to;
      return Kx::Success;
    }
  }
  return Kx::Failure;
}
