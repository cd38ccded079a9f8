// ZqCurveEndId: names one end of a kernel curve (start or end). 8 bytes, a plain value: it sits inside
// the client's pick record. Filled by ZqCurve::GetEndId; saves itself as a chunk of its own (0x5A02).
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/HostTypes.h"
#include "kernel/ZqExport.h"

class ISave;
class ILoad;

class KX_KERNEL_API ZqCurveEndId {
 public:
  enum End : int32_t { kStart = 0, kEnd = 1 };

  // The start.
  ZqCurveEndId() = default;
  explicit ZqCurveEndId(End end) : m_end(end) {}

  End GetEnd() const { return m_end; }
  void SetEnd(End end) { m_end = end; }
  bool IsStart() const { return m_end == kStart; }
  bool IsEnd() const { return m_end == kEnd; }

  bool operator==(const ZqCurveEndId& o) const { return m_end == o.m_end; }
  bool operator!=(const ZqCurveEndId& o) const { return !(*this == o); }

  // One chunk {int32 end; int32 reserved}.
  IOResult Save(ISave* isave) const;
  // Reads the next chunk; IOResultError (id unchanged) for a missing or damaged one.
  IOResult Load(ILoad* iload);

 private:
  End m_end = kStart;
  int32_t m_reserved = 0;
};

static_assert(sizeof(ZqCurveEndId) == 8, "ZqCurveEndId is 8 bytes");
static_assert(std::is_standard_layout<ZqCurveEndId>::value, "ZqCurveEndId is a plain value");
