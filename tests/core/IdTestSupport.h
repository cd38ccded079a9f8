// Helpers of the id-container tests: distinct fake object ids (never dereferenced by the containers)
// and a save-then-load round trip through the memory chunk streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ChunkStream.h"

class ReferenceTarget;

inline ReferenceTarget* FakeId(uintptr_t n) { return reinterpret_cast<ReferenceTarget*>(n * 16); }

// Saves from into a chunk buffer, loads it into to and runs the fix-ups against the same objects.
// Returns the load's result; fixupsOk tells whether the fix-ups ran cleanly.
template <class From, class To>
IOResult SaveAndLoad(const From& from, To& to, bool* fixupsOk = nullptr) {
  ChunkWriter writer;
  from.Save(&writer);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  ChunkReader reader(bytes);
  reader.SetReferenceTable(writer.ReferenceTable());
  const IOResult r = to.Load(&reader);
  const bool ok = reader.RunPointerFixups();
  if (fixupsOk) *fixupsOk = ok;
  return r;
}

// Loads to from hand-written bytes; the reference table maps id k to FakeId(k + 1). Returns the load
// result; pendingFixups receives how many fix-ups the load requested.
template <class To>
IOResult LoadBytes(const std::vector<uint8_t>& bytes, To& to, size_t* pendingFixups = nullptr) {
  ChunkReader reader(bytes);
  std::vector<ReferenceTarget*> table;
  for (uintptr_t k = 0; k < 64; ++k) table.push_back(FakeId(k + 1));
  reader.SetReferenceTable(table);
  const IOResult r = to.Load(&reader);
  if (pendingFixups) *pendingFixups = reader.PendingFixups().size();
  reader.RunPointerFixups();
  return r;
}
