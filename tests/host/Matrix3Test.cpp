// Matrix3 arithmetic on row vectors (products, inverses of rotations, scales and mirrors), its raw
// save layout, and the transform packet's fixed layout and the two packets the library builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/ChunkStream.h"
#include "host/Matrix3.h"
#include "host/SetXFormPacket.h"

namespace {

// Single precision: cosines and sines of its fractions land near 0 or 1, not on them, so rotated
// results are compared with a tolerance.
constexpr float kPi = 3.14159265358979f;

// Compares each component by absolute difference. A mismatch is non-fatal and is reported per
// axis, so one call can fail up to three times.
void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct InverseCase {
  const char* name;
  Matrix3 m;
  // Expected sign of the determinant: true when the matrix flips handedness, which makes the
  // determinant negative.
  bool mirrors;
};

std::vector<InverseCase> InverseCases() {
  // The translation row plays no part in the determinant: 1*(2*-3 - 0.25*0) - 0.5*(0*-3 -
  // 0.25*0.1) = -5.9875, so this case counts as mirroring.
  Matrix3 skewed(Point3(1, 0.5, 0), Point3(0, 2, 0.25), Point3(0.1, 0, -3), Point3(4, -5, 6));
  return {
      {"identity", Matrix3(), false},
      {"rotX30", RotateXMatrix(kPi / 6), false},
      {"rotY90", RotateYMatrix(kPi / 2), false},
      {"rotZ-135", RotateZMatrix(-3 * kPi / 4), false},
      {"scale", ScaleMatrix(Point3(2, 3, 0.5)), false},
      {"mirrorX", ScaleMatrix(Point3(-1, 1, 1)), true},
      {"rotScaleMove", RotateZMatrix(0.3f) * ScaleMatrix(Point3(1, 4, 2)) * TransMatrix(Point3(1, 2, 3)),
       false},
      {"mirrorRotMove", ScaleMatrix(Point3(1, -2, 1)) * RotateXMatrix(1.1f) * TransMatrix(Point3(-7, 0, 2)),
       true},
      {"skewed", skewed, true},
  };
}

TEST(Matrix3, InverseUndoesRotationsScalesAndMirrors) {
  const Point3 probes[] = {Point3(0, 0, 0), Point3(1, 2, 3), Point3(-4, 0.5, 9)};
  for (const InverseCase& c : InverseCases()) {
    Matrix3 inv;
    // Fatal, because the checks below would only measure an unset result. It ends the whole test,
    // so later cases don't run.
    ASSERT_TRUE(c.m.GetInverse(inv)) << c.name;
    EXPECT_TRUE((c.m * inv).Equals(Matrix3(), 1e-5f)) << c.name;
    EXPECT_TRUE((inv * c.m).Equals(Matrix3(), 1e-5f)) << c.name;
    EXPECT_EQ(c.m.Determinant() < 0, c.mirrors) << c.name;
    // Evaluated left to right: the point goes through the matrix, then back through the inverse.
    // The tolerance is ten times looser since rounding scales with coordinates as large as 9 and
    // passes through two transforms.
    for (const Point3& p : probes) ExpectNear(p * c.m * inv, p, 1e-4f);
  }
}

TEST(Matrix3, ProductAppliesTheLeftMatrixFirst) {
  const Matrix3 r = RotateZMatrix(kPi / 2);
  const Matrix3 t = TransMatrix(Point3(1, 2, 3));
  const Point3 p(1, 0, 0);
  ExpectNear(p * r, Point3(0, 1, 0));
  ExpectNear(p * (r * t), Point3(1, 3, 3));
  // Moving first gives (2, 2, 3). The quarter turn about Z then maps (x, y) to (-y, x), giving
  // (-2, 2, 3), while turning first gave (1, 3, 3).
  ExpectNear(p * (t * r), Point3(-2, 2, 3));
  ExpectNear((p * r) * t, p * (r * t));
  ExpectNear(Point3(0, 0, 1) * RotateXMatrix(kPi / 2), Point3(0, -1, 0));
  ExpectNear(Point3(1, 0, 0) * RotateYMatrix(kPi / 2), Point3(0, 0, -1));
  // Directions ignore the translation row, so a pure move leaves the vector as it was.
  ExpectNear(t.VectorTransform(Point3(1, 1, 1)), Point3(1, 1, 1));
}

TEST(Matrix3, SingularMatrixHasNoInverse) {
  const Matrix3 flat = ScaleMatrix(Point3(1, 0, 1));
  // A recognisable value that is neither identity nor zero, so a failed inversion that wrote to
  // its output would show.
  Matrix3 out = TransMatrix(Point3(5, 5, 5));
  EXPECT_FALSE(flat.GetInverse(out));
  EXPECT_EQ(out, TransMatrix(Point3(5, 5, 5)));
  // Unlike GetInverse, the value-returning form has no way to report failure and falls back to
  // identity.
  EXPECT_TRUE(Inverse(flat).IsIdentity());
  EXPECT_FALSE(Matrix3::Zero().GetInverse(out));
  // Invertible in doubles, but the inverse lies past the float range; NaN entries have none.
  EXPECT_FALSE(ScaleMatrix(Point3(1e-39, 1e-39, 1e-39)).GetInverse(out));
  // The NaN sits only in the translation; the axes alone have determinant 1, so a test of the
  // determinant would not reject this matrix.
  EXPECT_FALSE(Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(NAN, 0, 0)).GetInverse(out));
  EXPECT_EQ(out, TransMatrix(Point3(5, 5, 5)));
}

TEST(Matrix3, RawLayoutIsRowsThenFlagWordLittleEndian) {
  Matrix3 m = TransMatrix(Point3(1, 2, 3));
  // Four different bytes, so a swapped byte order can't go unnoticed.
  m.SetFlags(0x01020304);
  unsigned char bytes[Matrix3::kRawBytes];
  m.ToBytes(bytes);
  const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
  const unsigned char three[4] = {0x00, 0x00, 0x40, 0x40};
  EXPECT_EQ(std::memcmp(bytes, one, 4), 0);         // X axis x
  // A row is three 4-byte floats, so the Y axis starts at 12 and its y is at 16. The translation
  // row starts at 36, its z is at 44, and the flag word follows at 48.
  EXPECT_EQ(std::memcmp(bytes + 16, one, 4), 0);    // Y axis y
  EXPECT_EQ(std::memcmp(bytes + 44, three, 4), 0);  // translation z
  const unsigned char flags[4] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(bytes + 48, flags, 4), 0);

  // Starts from zero rather than identity, so axis entries that were not loaded would differ from
  // m.
  Matrix3 back = Matrix3::Zero();
  ASSERT_TRUE(back.FromBytes(bytes, sizeof bytes));
  EXPECT_EQ(back, m);
  Matrix3 untouched;
  EXPECT_FALSE(untouched.FromBytes(bytes, sizeof bytes - 1));
  EXPECT_TRUE(untouched.IsIdentity());
}

TEST(Matrix3, SaveAndLoadThroughAChunk) {
  const Matrix3 m = RotateYMatrix(0.7f) * TransMatrix(Point3(-1, 8, 2.5));
  ChunkWriter w;
  w.StartChunk(9001);
  ASSERT_EQ(m.Save(&w), IOResultOk);
  w.FinishChunk();
  w.StartChunk(9001);
  // The chunk holds 4 bytes, so Load has to fail inside it and leave the matrix at identity.
  w.WriteInt32(0);  // too short for a matrix
  w.FinishChunk();
  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  Matrix3 back;
  ASSERT_EQ(back.Load(&r), IOResultOk);
  EXPECT_EQ(back, m);
  // The first chunk must be left before the second one can be entered as its sibling.
  r.LeaveChunk();
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  Matrix3 shortOne;
  EXPECT_NE(shortOne.Load(&r), IOResultOk);
  EXPECT_TRUE(shortOne.IsIdentity());
}

TEST(SetXFormPacket, DefaultPacketBytesAreDeterministic) {
  const SetXFormPacket p;
  unsigned char bytes[SetXFormPacket::kRawBytes];
  PacketToBytes(p, bytes);
  // This build is little-endian, so the struct's memory is its file layout.
  EXPECT_EQ(std::memcmp(bytes, &p, sizeof bytes), 0);
  unsigned char expected[SetXFormPacket::kRawBytes] = {};
  const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F};
  for (size_t matrix : {size_t(4), size_t(56)}) {
    // The diagonal of a matrix lies 16 bytes apart: 12 for a row plus 4 for one column. For the
    // matrix at 4 that is 4, 20 and 36.
    for (int axis = 0; axis < 3; ++axis) std::memcpy(expected + matrix + axis * 16, one, 4);
  }
  std::memcpy(expected + 132, one, 4);  // quaternion w
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  EXPECT_EQ(MakeIdentityPacket(), p);
}

TEST(SetXFormPacket, AssignPacketCarriesTheAxisMatrix) {
  const Matrix3 axis = RotateXMatrix(0.4f) * TransMatrix(Point3(3, 2, 1));
  const SetXFormPacket p = MakeAssignPacket(axis);
  EXPECT_EQ(p.command, XFormAssignCommand);
  // Pins the number as well as the name, since the number is what goes into the packet's bytes.
  EXPECT_EQ(p.command, 3);
  EXPECT_EQ(p.axisMatrix, axis);
  EXPECT_TRUE(p.parentMatrix.IsIdentity());
  EXPECT_TRUE(p.quat.IsIdentity());
  EXPECT_EQ(p.point, Point3());
  EXPECT_EQ(p.angleAxis, AngleAxis());
  EXPECT_EQ(p.originFlag, 0);
}

TEST(SetXFormPacket, RawBytesRoundTripEveryField) {
  SetXFormPacket p;
  p.command = 7;
  p.parentMatrix = TransMatrix(Point3(1, 2, 3));
  p.parentMatrix.SetFlags(-2);
  p.axisMatrix = ScaleMatrix(Point3(2, 2, 2));
  p.point = Point3(0.5, 0.25, 0.125);
  p.quat = Quat(0.1, 0.2, 0.3, 0.9);
  p.angleAxis = AngleAxis(Point3(0, 0, 1), 1.5);
  p.originFlag = 1;
  unsigned char bytes[SetXFormPacket::kRawBytes];
  PacketToBytes(p, bytes);
  EXPECT_EQ(bytes[152], 1);
  SetXFormPacket back;
  ASSERT_TRUE(PacketFromBytes(bytes, sizeof bytes, back));
  EXPECT_EQ(back, p);
  SetXFormPacket untouched;
  // 155 bytes reach past the start of originFlag at 152, yet the read is refused whole and no
  // field is filled in.
  EXPECT_FALSE(PacketFromBytes(bytes, 155, untouched));
  EXPECT_EQ(untouched, SetXFormPacket());
}

}  // namespace
