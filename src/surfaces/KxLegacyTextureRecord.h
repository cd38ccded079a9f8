// KxLegacyTextureRecord: the texture mapping an older surface chunk (1002 to 1008) kept on the surface
// itself, for two channels side by side. A surface loaded from such a chunk carries the record until
// its post-load callback turns it into a channel set; meanwhile the surface's base references are the
// record's twelve objects:
//   0 to 3   channel 0's U tile, V tile, U offset, V offset
//   4 to 7   channel 1's U tile, V tile, U offset, V offset
//   8, 9     the texture surfaces of channels 0 and 1
//   10, 11   the angles of channels 0 and 1
// The slots are stored untyped: while the kind's references of an older file are moved up to their
// current places they pass through slots 8 to 11.
#pragma once

#include <cstdint>


class ReferenceTarget;

class KxLegacyTextureRecord {
 public:
  static constexpr int kSlotCount = 12;

  // The objects of the slot table; null outside 0 to 11.
  ReferenceTarget* Slot(int i) const { return i >= 0 && i < kSlotCount ? m_slots[i] : nullptr; }
  void SetSlot(int i, ReferenceTarget* target) {
    if (i >= 0 && i < kSlotCount) m_slots[i] = target;
  }
  // Channel k's parameter p (0 U tile, 1 V tile, 2 U offset, 3 V offset), texture surface and angle.
  ReferenceTarget* Parameter(int k, int p) const { return Slot(4 * k + p); }
  ReferenceTarget* TextureSurface(int k) const { return Slot(8 + k); }
  ReferenceTarget* Angle(int k) const { return Slot(10 + k); }

  int32_t coordinatesOn[2] = {0, 0};
  // vertex[i][k] = (u, v) of texture vertex i of channel k.
  float vertex[4][2][2] = {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}};
  int32_t useTextureSurface[2] = {0, 0};

 private:
  ReferenceTarget* m_slots[kSlotCount] = {};
};
