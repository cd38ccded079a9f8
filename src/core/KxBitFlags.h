// KxBitFlags: the 32-bit flag word every referenceable object carries, and the meaning of its bits.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/HostTypes.h"

class KX_API KxBitFlags {
 public:
  // The bits in use; the others stay 0.
  enum Bit : int {
    kDeletePending = 0,  // the host asked for destruction while the object was busy
    kNeverHeld = 1,      // records no undo and is deleted at once by Kill
    kVisitMark = 2,      // mark of the connected-curve and connected-surface walks
    kAutoCreated = 3,    // made by another object for its own use
    kVisible = 4,        // set at construction
    kRenderable = 5,     // set at construction
    kAboutToBeDeleted = 6,
    kFused = 7,  // control vertices and points
  };

  KxBitFlags() = default;
  explicit KxBitFlags(uint32_t word) : m_word(word) {}

  // Sets (on non-zero) or clears bit (bit mod 32).
  void SetBit(int bit, BOOL on) {
    const uint32_t mask = 1u << (static_cast<unsigned>(bit) & 31u);
    m_word = on ? (m_word | mask) : (m_word & ~mask);
  }
  // 1 when bit (bit mod 32) is set, else 0.
  int GetBit(int bit) const { return (m_word >> (static_cast<unsigned>(bit) & 31u)) & 1u ? 1 : 0; }

  // The whole word, as saved and restored.
  uint32_t Word() const { return m_word; }
  void SetWord(uint32_t word) { m_word = word; }

 private:
  uint32_t m_word = 0;
};
