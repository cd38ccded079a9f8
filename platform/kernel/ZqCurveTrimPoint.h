// ZqCurveTrimPoint: where and on which side a curve is cut: a parameter of the curve and the side kept
// (1 keeps [start, parameter], 2 keeps [parameter, end], 0 unset: the neutral point). Saves itself as a
// chunk of its own (0x5A01) inside the caller's chunk.
#pragma once

#include <cstdint>

#include "host/HostTypes.h"
#include "kernel/ZqExport.h"

class ISave;
class ILoad;

class KX_KERNEL_API ZqCurveTrimPoint {
 public:
  enum TrimDirection : int32_t { kUnset = 0, kKeepBefore = 1, kKeepAfter = 2 };

  // The neutral point: parameter 0.0, side unset.
  ZqCurveTrimPoint() = default;
  ZqCurveTrimPoint(double parameter, TrimDirection side) : m_parameter(parameter), m_side(side) {}

  double Parameter() const { return m_parameter; }
  void SetParameter(double parameter) { m_parameter = parameter; }
  TrimDirection Side() const { return m_side; }
  void SetSide(TrimDirection side) { m_side = side; }

  bool operator==(const ZqCurveTrimPoint& o) const {
    return m_parameter == o.m_parameter && m_side == o.m_side;
  }
  bool operator!=(const ZqCurveTrimPoint& o) const { return !(*this == o); }

  // One chunk {f64 parameter; int32 side}.
  IOResult Save(ISave* isave) const;
  // Reads the next chunk; IOResultError (point unchanged) for a missing or damaged one.
  IOResult Load(ILoad* iload);

 private:
  double m_parameter = 0.0;
  TrimDirection m_side = kUnset;
};
