// KxIdToIdMap: the map from old to new object ids used while objects are copied. Host-side remapping
// (controllers) sees the same pairs through a host clone directory: the map's own one finds them in
// the map itself, so each pair is stored once; a directory the caller gives is told every mapping.
// Chained hash buckets over one array of mappings (a copy of a whole model adds one per object, so
// they are stored in a row rather than allocated one by one); a later mapping of the same id shadows
// the earlier one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Kx.h"
#include "core/KxExport.h"

class ReferenceTarget;
class RemapDir;

class KX_API KxIdToIdMap {
 public:
  // Makes and owns its own clone directory, which finds the clones it records and every mapping.
  KxIdToIdMap();
  // Uses directory without owning it (null: mappings are not told to any directory).
  explicit KxIdToIdMap(RemapDir* directory);
  // Frees every mapping; an owned directory destroys itself.
  ~KxIdToIdMap();
  KxIdToIdMap(const KxIdToIdMap&) = delete;
  KxIdToIdMap& operator=(const KxIdToIdMap&) = delete;

  // Drops every mapping and makes n + 1 (n even) or n + 2 (n odd) empty buckets. An unsized map has
  // kDefaultBuckets buckets.
  void SetSize(int n);
  int BucketCount() const { return static_cast<int>(m_buckets.size()); }

  // Maps from to to (shadowing an earlier mapping of from), told to a directory the caller gave.
  // Failure only without memory.
  Kx::Status AddMapping(ReferenceTarget* from, ReferenceTarget* to);
  // to := the latest mapping of from, Success; none: to := null, Failure.
  Kx::Status Map(ReferenceTarget* from, ReferenceTarget*& to) const;

  RemapDir* Directory() const { return m_directory; }

  static constexpr int kDefaultBuckets = 17;

 private:
  // A mapping; next is the index of the next one of its bucket, or kNoNode.
  struct Node {
    ReferenceTarget* from;
    ReferenceTarget* to;
    int32_t next;
  };
  static constexpr int32_t kNoNode = -1;

  class OwnDirectory;

  int BucketOf(ReferenceTarget* id) const;

  RemapDir* m_directory;
  // The first mapping of each bucket (an index into m_nodes), kNoNode when empty.
  std::vector<int32_t> m_buckets;
  std::vector<Node> m_nodes;
  int m_ownsDirectory;
};
