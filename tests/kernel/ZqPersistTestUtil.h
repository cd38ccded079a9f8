// Save and load of a kernel object through the memory chunk streams, shared by the curve and surface
// tests (one definition: test programs link both kinds of suites).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/ChunkStream.h"
#include "kernel/ZqObject.h"

namespace zqtest {

// Saves the object inside an outer chunk (the caller's) and returns the bytes.
inline std::vector<uint8_t> SaveToBytes(const ZqObject& object) {
  ChunkWriter w;
  w.StartChunk(1000);
  EXPECT_EQ(object.Save(&w), IOResultOk);
  w.FinishChunk();
  EXPECT_FALSE(w.HasError());
  return w.TakeBytes();
}

// Loads bytes written by SaveToBytes (or damaged copies of them) into object; the result of Load.
inline IOResult LoadFromBytes(const std::vector<uint8_t>& bytes, ZqObject& object) {
  ChunkReader r(bytes);
  if (r.EnterChunk() != IOResultOk) return IOResultError;
  const IOResult result = object.Load(&r);
  r.LeaveChunk();
  return result;
}

}  // namespace zqtest
