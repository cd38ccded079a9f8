// The host's transform packet, the value handed to a Matrix3 controller. Its 156 bytes are stored
// raw in scene files and undo snapshots, so the layout below is fixed and checked field by field.
// Only the command value XFormAssignCommand has a meaning of its own here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/HostExport.h"
#include "host/Matrix3.h"
#include "host/Point3.h"

// Command of a packet that assigns axisMatrix as the value.
constexpr int32_t XFormAssignCommand = 3;

// Default construction is deterministic: everything zero except the two identity matrices and the
// identity quaternion.
struct KX_HOST_API SetXFormPacket {
  static constexpr size_t kRawBytes = 156;

  int32_t command = 0;
  Matrix3 parentMatrix;
  Matrix3 axisMatrix;
  Point3 point;
  Quat quat;
  AngleAxis angleAxis;
  int32_t originFlag = 0;

  // Byte-exact comparison of every field.
  bool operator==(const SetXFormPacket& o) const;
  bool operator!=(const SetXFormPacket& o) const { return !(*this == o); }
  // Whether every number the packet carries is finite.
  bool IsFinite() const;
};

static_assert(std::is_standard_layout<SetXFormPacket>::value, "fixed file layout");
static_assert(std::is_trivially_copyable<SetXFormPacket>::value, "stored raw");
static_assert(offsetof(SetXFormPacket, command) == 0, "file layout");
static_assert(offsetof(SetXFormPacket, parentMatrix) == 4, "file layout");
static_assert(offsetof(SetXFormPacket, axisMatrix) == 56, "file layout");
static_assert(offsetof(SetXFormPacket, point) == 108, "file layout");
static_assert(offsetof(SetXFormPacket, quat) == 120, "file layout");
static_assert(offsetof(SetXFormPacket, angleAxis) == 136, "file layout");
static_assert(offsetof(SetXFormPacket, originFlag) == 152, "file layout");
static_assert(sizeof(SetXFormPacket) == SetXFormPacket::kRawBytes, "file layout");

// The assign packet: command XFormAssignCommand, parentMatrix identity, axisMatrix = axis, the
// identity quaternion, every other field as a default packet has it.
KX_HOST_API SetXFormPacket MakeAssignPacket(const Matrix3& axis);
// The identity packet: command 0, both matrices identity, point (0, 0, 0), the identity quaternion,
// originFlag 0.
KX_HOST_API SetXFormPacket MakeIdentityPacket();

// The raw 156 bytes, little-endian, fields in layout order.
KX_HOST_API void PacketToBytes(const SetXFormPacket& packet, unsigned char out[SetXFormPacket::kRawBytes]);
// From raw bytes; false, packet untouched, when fewer than 156 bytes are given.
KX_HOST_API bool PacketFromBytes(const unsigned char* in, size_t size, SetXFormPacket& packet);
