// The two packets the library builds, packet comparison and the raw byte layout.
#include "host/SetXFormPacket.h"

#include <cmath>
#include <cstring>

#include "host/ByteOrder.h"

// Builds transform packets, checks them for finite numbers, and converts them to and from a fixed
// little-endian byte image. Equality runs through the same image: both sides are written with
// PacketToBytes and compared as bytes, so a field left out of the writer would also escape
// comparison. With floats kept bit for bit, 0.0 and -0.0 differ while identical NaNs match.
bool SetXFormPacket::operator==(const SetXFormPacket& o) const {
  unsigned char a[kRawBytes];
  unsigned char b[kRawBytes];
  PacketToBytes(*this, a);
  PacketToBytes(o, b);
  return std::memcmp(a, b, kRawBytes) == 0;
}

namespace {

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Tests the four rows, 12 floats in all, and stops at the first row holding a NaN or infinity.
bool Finite(const Matrix3& m) {
  for (int r = 0; r < 4; ++r)
    if (!Finite(m.GetRow(r))) return false;
  return true;
}

}  // namespace

bool SetXFormPacket::IsFinite() const {
  return Finite(parentMatrix) && Finite(axisMatrix) && Finite(point) && std::isfinite(quat.x) &&
         std::isfinite(quat.y) && std::isfinite(quat.z) && std::isfinite(quat.w) && Finite(angleAxis.axis) &&
         std::isfinite(angleAxis.angle);
}

SetXFormPacket MakeAssignPacket(const Matrix3& axis) {
  SetXFormPacket p;
  p.command = XFormAssignCommand;
  p.parentMatrix = Matrix3();
  p.axisMatrix = axis;
  p.quat = Quat();
  return p;
}

SetXFormPacket MakeIdentityPacket() {
  SetXFormPacket p;
  p.command = 0;
  p.parentMatrix = Matrix3();
  p.axisMatrix = Matrix3();
  p.point = Point3();
  p.quat = Quat();
  p.originFlag = 0;
  return p;
}

// Offsets come from the struct, whose asserted layout has no gaps, so these writes fill all 156
// bytes; operator== relies on that because its buffers start uninitialized.
void PacketToBytes(const SetXFormPacket& packet, unsigned char out[SetXFormPacket::kRawBytes]) {
  PutI32LE(out + offsetof(SetXFormPacket, command), packet.command);
  packet.parentMatrix.ToBytes(out + offsetof(SetXFormPacket, parentMatrix));
  packet.axisMatrix.ToBytes(out + offsetof(SetXFormPacket, axisMatrix));
  unsigned char* p = out + offsetof(SetXFormPacket, point);
  for (int i = 0; i < 3; ++i) PutF32LE(p + 4 * i, packet.point[i]);
  unsigned char* q = out + offsetof(SetXFormPacket, quat);
  PutF32LE(q, packet.quat.x);
  PutF32LE(q + 4, packet.quat.y);
  PutF32LE(q + 8, packet.quat.z);
  PutF32LE(q + 12, packet.quat.w);
  // The axis takes bytes 136 to 147 and the angle 148 to 151, ending where originFlag starts at
  // 152.
  unsigned char* aa = out + offsetof(SetXFormPacket, angleAxis);
  for (int i = 0; i < 3; ++i) PutF32LE(aa + 4 * i, packet.angleAxis.axis[i]);
  PutF32LE(aa + 12, packet.angleAxis.angle);
  PutI32LE(out + offsetof(SetXFormPacket, originFlag), packet.originFlag);
}

// Bytes beyond the first 156 are ignored. Non-finite numbers are accepted here; IsFinite is the
// separate test for them.
bool PacketFromBytes(const unsigned char* in, size_t size, SetXFormPacket& packet) {
  if (in == nullptr || size < SetXFormPacket::kRawBytes) return false;
  SetXFormPacket r;
  r.command = GetI32LE(in + offsetof(SetXFormPacket, command));
  r.parentMatrix.FromBytes(in + offsetof(SetXFormPacket, parentMatrix), Matrix3::kRawBytes);
  r.axisMatrix.FromBytes(in + offsetof(SetXFormPacket, axisMatrix), Matrix3::kRawBytes);
  const unsigned char* p = in + offsetof(SetXFormPacket, point);
  for (int i = 0; i < 3; ++i) r.point[i] = GetF32LE(p + 4 * i);
  const unsigned char* q = in + offsetof(SetXFormPacket, quat);
  // Same x, y, z, w order as PacketToBytes writes, at bytes 120, 124, 128 and 132.
  r.quat = Quat(GetF32LE(q), GetF32LE(q + 4), GetF32LE(q + 8), GetF32LE(q + 12));
  const unsigned char* aa = in + offsetof(SetXFormPacket, angleAxis);
  for (int i = 0; i < 3; ++i) r.angleAxis.axis[i] = GetF32LE(aa + 4 * i);
  r.angleAxis.angle = GetF32LE(aa + 12);
  r.originFlag = GetI32LE(in + offsetof(SetXFormPacket, originFlag));
  packet = r;
  return true;
}
