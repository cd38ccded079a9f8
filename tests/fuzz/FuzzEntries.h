// The entry functions of the fuzz targets, one per load path. libFuzzer binaries (FuzzerMain.cpp,
// clang builds only) wrap one each; the replay test of the normal suite runs every file of the checked-in
// corpus (corpus/<target name>/) through the same functions, so an input once found stays fixed. Each
// entry takes any bytes and aborts with a message on stderr when an invariant of the path breaks; the
// sanitizers report memory errors and leaks on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxfuzz {

// The scene container on FuzzNode objects: fix-ups, callbacks, slot shifts, nesting. A failed load
// leaves no object and no callback; a loaded graph is freed by its holder alone, saves again and loads
// again.
int SceneReader(const uint8_t* data, size_t size);
// Scene files of the library's classes (model, reals, transforms, rays, control vertices, the master
// control, host controllers), queried after load as a host does (key queries, the animation tree,
// evaluation at several times, bounding boxes), saved again and loaded again.
int SceneClasses(const uint8_t* data, size_t size);
// One kernel record of any kind (the bytes ZqObject::Load reads from a chunk reader), and the
// trim-point and id records: a loaded object evaluates, linearises or meshes within bounds, transforms,
// copies, and saves into a record that loads again.
int KernelRecord(const uint8_t* data, size_t size);
// The first byte picks one of the library's classes (see ObjectChunkClasses), the rest is read by its
// Load from a chunk reader; what loads is queried, saved and read back.
int ObjectChunks(const uint8_t* data, size_t size);
// The first byte picks a class; the rest is decoded as a state snapshot (UndoStreamCodec) and replayed
// into a live object of that class through KxUndoILoad and LoadState, then the object is queried.
int UndoStream(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the corpus folder
  int (*entry)(const uint8_t* data, size_t size);
};
// Every target, in a fixed order.
const std::vector<Target>& Targets();

// Aborts with what on stderr unless ok.
void Check(bool ok, const char* what);

}  // namespace kxfuzz
