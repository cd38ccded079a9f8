// Shared fixtures of the surface tests: a wavy bicubic CV surface with non-uniform knots built through
// the NURBS-data builder, a flat Bezier square, and save/load through memory chunk streams.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/ChunkStream.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqObject.h"
#include "ZqPersistTestUtil.h"

namespace zqtest {

// The raw data of the wavy surface: 6 x 5 CVs, orders 4 x 3, some weights off 1.
struct WavyData {
  int nU = 6, nV = 5, orderU = 4, orderV = 3;
  std::vector<double> ku = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1};
  std::vector<double> kv = {0, 0, 0, 0.4, 0.7, 1, 1, 1};
  std::vector<std::vector<ZqControlVertex>> rows;
  std::vector<const ZqControlVertex*> rowPtrs;
  explicit WavyData(bool rational = true) {
    for (int i = 0; i < nU; ++i) {
      rows.emplace_back();
      for (int j = 0; j < nV; ++j)
        rows.back().emplace_back(2.0 * i, 1.5 * j, std::sin(0.9 * i) * std::cos(0.8 * j),
                                 rational && (i + j) % 3 == 1 ? 0.7 : 1.0);
    }
    for (auto& r : rows) rowPtrs.push_back(r.data());
  }
};

inline std::unique_ptr<ZqSurface> MakeWavy(bool rational = true) {
  WavyData d(rational);
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
                d.nU, d.nV, d.rowPtrs.data(), d.orderU, d.orderV, static_cast<int>(d.ku.size()),
                static_cast<int>(d.kv.size()), d.ku.data(), d.kv.data(), 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// A flat bicubic Bezier square [0, size]^2 in z = 0 over the parameter square [0, 1]^2; evenly spaced
// poles make the map linear: (u, v) -> (size u, size v, 0).
inline std::unique_ptr<ZqSurface> MakeFlatSquare(double size) {
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(size * i / 3.0, size * j / 3.0, 0.0);
    ptrs.push_back(rows[i].data());
  }
  const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k, k, 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

}  // namespace zqtest
