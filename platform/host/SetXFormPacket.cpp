// The two packets the library builds, packet comparison and the raw byte layout.
#include "host/SetXFormPacket.h"

#include <cstring>

namespace {

void PutU32(unsigned char* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t GetU32(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

void PutFloat(unsigned char* out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  PutU32(out, u);
}

float GetFloat(const unsigned char* in) {
  const uint32_t u = GetU32(in);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

}  // namespace

bool SetXFormPacket::operator==(const SetXFormPacket& o) const {
  unsigned char a[kRawBytes];
  unsigned char b[kRawBytes];
  PacketToBytes(*this, a);
  PacketToBytes(o, b);
  return std::memcmp(a, b, kRawBytes) == 0;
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

void PacketToBytes(const SetXFormPacket& packet, unsigned char out[SetXFormPacket::kRawBytes]) {
  PutU32(out + offsetof(SetXFormPacket, command), static_cast<uint32_t>(packet.command));
  packet.parentMatrix.ToBytes(out + offsetof(SetXFormPacket, parentMatrix));
  packet.axisMatrix.ToBytes(out + offsetof(SetXFormPacket, axisMatrix));
  unsigned char* p = out + offsetof(SetXFormPacket, point);
  for (int i = 0; i < 3; ++i) PutFloat(p + 4 * i, packet.point[i]);
  unsigned char* q = out + offsetof(SetXFormPacket, quat);
  PutFloat(q, packet.quat.x);
  PutFloat(q + 4, packet.quat.y);
  PutFloat(q + 8, packet.quat.z);
  PutFloat(q + 12, packet.quat.w);
  unsigned char* aa = out + offsetof(SetXFormPacket, angleAxis);
  for (int i = 0; i < 3; ++i) PutFloat(aa + 4 * i, packet.angleAxis.axis[i]);
  PutFloat(aa + 12, packet.angleAxis.angle);
  PutU32(out + offsetof(SetXFormPacket, originFlag), static_cast<uint32_t>(packet.originFlag));
}

bool PacketFromBytes(const unsigned char* in, size_t size, SetXFormPacket& packet) {
  if (in == nullptr || size < SetXFormPacket::kRawBytes) return false;
  SetXFormPacket r;
  r.command = static_cast<int32_t>(GetU32(in + offsetof(SetXFormPacket, command)));
  r.parentMatrix.FromBytes(in + offsetof(SetXFormPacket, parentMatrix), Matrix3::kRawBytes);
  r.axisMatrix.FromBytes(in + offsetof(SetXFormPacket, axisMatrix), Matrix3::kRawBytes);
  const unsigned char* p = in + offsetof(SetXFormPacket, point);
  for (int i = 0; i < 3; ++i) r.point[i] = GetFloat(p + 4 * i);
  const unsigned char* q = in + offsetof(SetXFormPacket, quat);
  r.quat = Quat(GetFloat(q), GetFloat(q + 4), GetFloat(q + 8), GetFloat(q + 12));
  const unsigned char* aa = in + offsetof(SetXFormPacket, angleAxis);
  for (int i = 0; i < 3; ++i) r.angleAxis.axis[i] = GetFloat(aa + 4 * i);
  r.angleAxis.angle = GetFloat(aa + 12);
  r.originFlag = static_cast<int32_t>(GetU32(in + offsetof(SetXFormPacket, originFlag)));
  packet = r;
  return true;
}
