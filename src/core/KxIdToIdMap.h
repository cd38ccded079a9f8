// KxIdToIdMap: the map from old to new object ids used while objects are copied. Every mapping is
// also told to a host clone directory, so host-side remapping (controllers) sees the same pairs.
// Chained hash buckets; a later mapping of the same id shadows the earlier one.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/Tab.h"

class ReferenceTarget;
class RemapDir;

class KX_API KxIdToIdMap {
 public:
  // Makes and owns its own clone directory.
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
  int BucketCount() const { return m_buckets.Count(); }

  // Tells the directory, then maps from to to (shadowing an earlier mapping of from). Failure only
  // without memory.
  Kx::Status AddMapping(ReferenceTarget* from, ReferenceTarget* to);
  // to := the latest mapping of from, Success; none: to := null, Failure.
  Kx::Status Map(ReferenceTarget* from, ReferenceTarget*& to) const;

  RemapDir* Directory() const { return m_directory; }

  static constexpr int kDefaultBuckets = 17;

 private:
  struct Node {
    ReferenceTarget* from;
    ReferenceTarget* to;
    Node* next;
  };

  int BucketOf(ReferenceTarget* id) const;
  void FreeNodes();

  RemapDir* m_directory;
  Tab<Node*> m_buckets;
  int m_ownsDirectory;
};
