// Host class identifiers of the library's classes. Every concrete model-object and facade class has
// (kKxClassIdFirst, kKxClassIdOffset + its Kx::Types code) and super class 16; the model and the two
// undo records have fixed pairs of their own. Abstract classes keep the host's answers.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "host/HostTypes.h"

constexpr uint32_t kKxClassIdFirst = 0x91919191u;
constexpr uint32_t kKxClassIdOffset = 0x1DEB05C2u;
// Super-class id of every library class.
constexpr uint32_t kKxSuperClassId = HostReferenceTargetSuperClass;

// The class id of the concrete class with type code code.
constexpr HostClassId KxClassIdOf(Kx::Types code) {
  return HostClassId(kKxClassIdFirst, kKxClassIdOffset + static_cast<uint32_t>(code));
}

constexpr HostClassId kKxModelClassId(0x26F80B86u, 0x1DEB05C7u);
constexpr HostClassId kKxDefaultRestoreClassId(0x39D4619Eu, 0x27555F60u);
constexpr HostClassId kKxHoldInMemoryRestoreClassId(0x30220FE0u, 0x3B151255u);
