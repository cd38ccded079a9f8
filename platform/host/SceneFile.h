// Scene files: saving the reference graph below a root object to bytes or to disk, and loading it
// back. The chunk layout itself is ChunkStream's; this holds the container around the objects.
//
// A file is the 8-byte magic "KXSCENE1", a uint32 format version (1), then top-level chunks: a header
// {uint32 target version; uint32 narrow code page; int32 object count; int32 root id} and one record
// per object, numbered by reference id in depth-first pre-order from the root through
// ReferenceSlotTarget (root 0): {class {uint32 class a, class b, super class}; body {what the object's
// Save wrote}; slots {int32 n; n int32 reference ids, -1 = null}}.
//
// Loading never trusts the file. The container is checked whole before any object exists (counts
// against bytes present, classes known to ClassRegistry, slot ids in range, every object reachable
// from the root). Objects are then made by their factories and loaded in post-order (each after the
// targets of its slots, the root last), references restored (linked and assigned, neither notified nor
// recorded), pointer fix-ups run in request order and post-load callbacks by RunOrder, with theHold
// suspended throughout. Any failure destroys every object made so far and every callback that never
// ran, and answers null with a text: nothing half-linked reaches the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostTypes.h"

class ReferenceTarget;

constexpr char kSceneMagic[] = "KXSCENE1";  // the first 8 bytes (no terminating zero in the file)
constexpr uint32_t kSceneFormatVersion = 1;
// Container chunk ids; they appear only at the top level and inside object records.
constexpr unsigned short kSceneHeaderChunk = 0x0001;
constexpr unsigned short kSceneObjectChunk = 0x0002;
constexpr unsigned short kSceneClassChunk = 0x0003;
constexpr unsigned short kSceneBodyChunk = 0x0004;
constexpr unsigned short kSceneSlotsChunk = 0x0005;

// How a scene is written (outside SceneFile so it can be a default argument of its members).
struct SceneFileOptions {
  uint32_t targetVersion = 0;       // ISave::TargetFileVersion during the save; 0 = current
  unsigned narrowCodePage = 65001;  // ISave/ILoad::NarrowCodePage
};

class SceneFile {
 public:
  using Options = SceneFileOptions;

  // Writes root and every object reachable from it into out (replaced). False, with a text in error,
  // when an object's Save fails or leaves chunks open, or refers to an object outside the graph.
  static bool Save(ReferenceTarget* root, std::vector<uint8_t>& out, const Options& options = {},
                   std::string* error = nullptr);
  // Recreates the saved graph; returns its root, not linked by anyone (hold it through a reference).
  // Null, with a text in error, when the data is not a sound scene.
  static ReferenceTarget* Load(const std::vector<uint8_t>& in, std::string* error = nullptr);

  // Save to path atomically: a temporary file in the same folder is written, flushed, synced and
  // renamed over path. On any failure the temporary file is removed and a previous file at path is
  // left as it was.
  static bool SaveFile(ReferenceTarget* root, const std::string& path, const Options& options = {},
                       std::string* error = nullptr);
  // Reads path whole and loads it as Load does.
  static ReferenceTarget* LoadFile(const std::string& path, std::string* error = nullptr);

  // A hand-made object record, for tests of older or damaged layouts: body holds the chunks the
  // object's Save would write (a ChunkWriter's bytes), slots the reference ids of its slots.
  struct RawObject {
    HostClassId classId;
    uint32_t superClass = HostReferenceTargetSuperClass;
    std::vector<uint8_t> body;
    std::vector<int32_t> slots;
  };
  // A scene file holding objects (reference id = position) with the given root id, exactly as written;
  // nothing is checked, so damaged containers can be made too.
  static std::vector<uint8_t> Compose(const std::vector<RawObject>& objects, const Options& options = {},
                                      int32_t rootId = 0);

  // Test hook: makes the next SaveFile fail at the given step, as a full disk or a crash would.
  enum class SaveFault { None, MidWrite, Sync, Rename };
  static void InjectSaveFaultForTesting(SaveFault fault);
};
