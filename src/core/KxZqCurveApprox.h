// KxZqCurveApprox: the kernel's curve-linearisation controls, one record per model, used by every
// curve's poly-line. Three int32 in this order: the mode, the plain flag and the steps. With the plain
// flag 1 the kernel's plain linearisation is used; otherwise the steps and the mode are passed to its
// parameterised linearisation, in that order.
//
// Saved as chunk 2500 {int32 mode}, chunk 2501 {int32 plain flag}, chunk 2502 {int32 steps}, at the
// current level.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/HostTypes.h"

class ISave;
class ILoad;

class KX_API KxZqCurveApprox {
 public:
  // Mode 0, plain flag 1, steps 8.
  KxZqCurveApprox() = default;
  KxZqCurveApprox(int32_t mode, int32_t plain, int32_t steps)
      : m_mode(mode), m_plain(plain), m_steps(steps) {}

  // Equal when all three values are.
  bool operator==(const KxZqCurveApprox& o) const {
    return m_mode == o.m_mode && m_plain == o.m_plain && m_steps == o.m_steps;
  }
  bool operator!=(const KxZqCurveApprox& o) const { return !(*this == o); }

  int32_t Mode() const { return m_mode; }
  int32_t Plain() const { return m_plain; }
  int32_t Steps() const { return m_steps; }
  void SetMode(int32_t mode) { m_mode = mode; }
  void SetPlain(int32_t plain) { m_plain = plain; }
  void SetSteps(int32_t steps) { m_steps = steps; }

  // Writes the three chunks. IOResultOk, or the stream's error.
  IOResult Save(ISave* isave) const;
  // Reads the chunks of the current level in any order until none is left: 2500, 2501 and 2502 set
  // their value, other ids are skipped. IOResultOk; on a damaged chunk (short value, bad header,
  // failing close) the stream's error with the record as it was.
  IOResult Load(ILoad* iload);

 private:
  int32_t m_mode = 0;
  int32_t m_plain = 1;
  int32_t m_steps = 8;
};
