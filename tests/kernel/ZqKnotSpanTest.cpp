// Knot spans the evaluator's arithmetic cannot take: the basis derivatives divide by span widths, so a
// span of about 1e-310 (found by fuzzing kernel records, data/*-tiny-span.zqrec) gave infinite
// derivatives and NaN mesh vertices. Such records are refused at load, the builders refuse such knots,
// and narrow spans the arithmetic resolves still build curves and surfaces on their control points.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "host/ChunkStream.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"

namespace {

std::vector<uint8_t> ReadRecord(const char* name) {
  std::ifstream f(std::string(KX_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(ZqKnotSpans, RecordsWithVanishingSpansAreRefusedAtLoad) {
  // The kind sits after the kernel chunk header (10 bytes) and the layout version.
  constexpr size_t kKindAt = 14;
  for (const char* name : {"kernel-surface-tiny-span.zqrec", "kernel-texture-surface-tiny-span.zqrec"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = ReadRecord(name);
    ASSERT_GT(bytes.size(), kKindAt + 4);
    int32_t kind = 0;
    std::memcpy(&kind, &bytes[kKindAt], 4);
    std::unique_ptr<ZqObject> object(ZqI::Factory(kind));
    ASSERT_NE(object, nullptr) << kind;
    ChunkReader r(bytes);
    EXPECT_NE(object->Load(&r), IOResultOk);
    EXPECT_FALSE(object->IsValid());
  }
}

// A bilinear patch over [0, w]^2 with the given knots; null when the builder refuses.
ZqSurface* Patch(const double (&k)[4]) {
  const ZqControlVertex r0[2] = {{0, 0, 0, 1}, {0, 1, 0, 1}};
  const ZqControlVertex r1[2] = {{1, 0, 0, 1}, {1, 1, 1, 1}};
  const ZqControlVertex* rows[2] = {r0, r1};
  ZqSurface* out = nullptr;
  if (ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(2, 2, rows, 2, 2, 4, 4, k, k, 0, 0, out) != ZqI::eOk)
    return nullptr;
  return out;
}

TEST(ZqKnotSpans, BuildersRefuseSpansTheArithmeticCannotResolve) {
  struct Case {
    const char* what;
    double knots[4];
    bool builds;
  };
  const Case cases[] = {
      {"a span of 1e-310 (a subnormal width)", {0, 0, 1e-310, 1e-310}, false},
      {"a span of 1e-120", {0, 0, 1e-120, 1e-120}, false},
      {"a span of one rounding of knots near 1e6", {1e6, 1e6, 1e6 + 1e-10, 1e6 + 1e-10}, false},
      {"a span of 1e-9 near 0", {0, 0, 1e-9, 1e-9}, true},
      {"a span of 1e-6 near 1e6", {1e6, 1e6, 1e6 + 1e-6, 1e6 + 1e-6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ZqSurface> s(Patch(c.knots));
    ASSERT_EQ(s != nullptr, c.builds);
    if (!s) continue;
    // The bilinear patch's centre is the mean of its four corners.
    const double mid = (c.knots[1] + c.knots[2]) / 2;
    TqGePoint3d p;
    ASSERT_EQ(s->Evaluate(mid, mid, p), ZqI::eOk);
    EXPECT_NEAR(p.x, 0.5, 1e-6);
    EXPECT_NEAR(p.y, 0.5, 1e-6);
    EXPECT_NEAR(p.z, 0.25, 1e-6);
  }
  // A CV curve with such a span is no valid curve either.
  const ZqControlVertex cvs[2] = {{0, 0, 0, 1}, {1, 0, 0, 1}};
  const double tiny[4] = {0, 0, 1e-310, 1e-310};
  EXPECT_FALSE(ZqCVCurve(1, 2, cvs, 4, tiny, false).IsValid());
  const double fine[4] = {0, 0, 1e-9, 1e-9};
  ZqCVCurve line(1, 2, cvs, 4, fine, false);
  ASSERT_TRUE(line.IsValid());
  TqGePoint3d p;
  ASSERT_EQ(line.Evaluate(0.5e-9, p), ZqI::eOk);
  EXPECT_NEAR(p.x, 0.5, 1e-9);
}

}  // namespace
