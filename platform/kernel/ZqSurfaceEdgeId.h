// ZqSurfaceEdgeId: names one edge of a kernel surface: 0 none (the default), 1 u-low, 2 u-high, 3 v-low,
// 4 v-high boundary of the untrimmed parameter box, 5 + k trim edge k of a sheet's face. 8 bytes, a
// plain value (it sits inside the client's pick record); saves itself as a chunk of its own (0x5A03).
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/HostTypes.h"
#include "kernel/ZqExport.h"

class ISave;
class ILoad;

class KX_KERNEL_API ZqSurfaceEdgeId {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kULow = 1;
  static constexpr int32_t kUHigh = 2;
  static constexpr int32_t kVLow = 3;
  static constexpr int32_t kVHigh = 4;
  static constexpr int32_t kFirstTrimEdge = 5;

  ZqSurfaceEdgeId() = default;
  explicit ZqSurfaceEdgeId(int32_t edge) : m_edge(edge) {}

  int32_t Edge() const { return m_edge; }
  void SetEdge(int32_t edge) { m_edge = edge; }
  bool IsNone() const { return m_edge == kNone; }

  bool operator==(const ZqSurfaceEdgeId& o) const { return m_edge == o.m_edge; }
  bool operator!=(const ZqSurfaceEdgeId& o) const { return !(*this == o); }

  // One chunk {int32 edge; int32 reserved}.
  IOResult Save(ISave* isave) const;
  // Reads the next chunk; IOResultError (id unchanged) for a missing or damaged one (a negative edge).
  IOResult Load(ILoad* iload);

 private:
  int32_t m_edge = kNone;
  int32_t m_reserved = 0;
};

static_assert(sizeof(ZqSurfaceEdgeId) == 8, "ZqSurfaceEdgeId is 8 bytes");
static_assert(std::is_standard_layout<ZqSurfaceEdgeId>::value, "ZqSurfaceEdgeId is a plain value");
