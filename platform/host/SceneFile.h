// Scene files: saving the reference graph below a root object to bytes or to disk, and loading it
// back. The chunk layout itself is ChunkStream's; this holds the container around the objects.
//
// A file is the 8-byte magic "KXSCENE1", a uint32 format version (1), then top-level chunks: a header
// {uint32 target version; uint32 narrow code page; int32 object count; int32 root id} and one record
// per object, numbered by reference id in depth-first pre-order from the root through
// ReferenceSlotTarget (root 0): {class {uint32 class a, class b, super class}; body {what the object's
// Save wrote}; slots {int32 n; n int32 reference ids, -1 = null}}.
//
// Loading never trusts the file. The container is checked whole (counts against bytes present, classes
// known to ClassRegistry, slot ids in range, every object reachable from the root, no slot leading back
// to an object it came from: reference cycles are refused, since nothing could free their objects and
// queries that follow slots would not end). Objects are made by their factories and loaded in post-order
// (each after the targets of its slots, the root last), each just after the records leading to it were
// read, so the file is read from memory once; a fault of the container met past objects already made
// fails the load as if the container had been checked before any of them existed (the same text). Then
// references are restored (linked and assigned, neither notified nor recorded; an object refusing the
// target of a saved slot fails the load), pointer fix-ups run in request order and post-load callbacks
// by RunOrder, with theHold suspended throughout. Any failure destroys every object made so far and
// every callback that never ran, and answers null with a text: nothing half-linked reaches the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostExport.h"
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
struct KX_HOST_API SceneFileOptions {
  uint32_t targetVersion = 0;       // ISave::TargetFileVersion during the save; 0 = current
  unsigned narrowCodePage = 65001;  // ISave/ILoad::NarrowCodePage
};

class KX_HOST_API SceneFile {
 public:
  using Options = SceneFileOptions;

  // Writes root and every object reachable from it into out (replaced). False, with a text in error,
  // when an object's Save fails or leaves chunks open, or refers to an object outside the graph, or
  // when options name a narrow code page this platform cannot convert (names would be lost).
  static bool Save(ReferenceTarget* root, std::vector<uint8_t>& out, const Options& options = {},
                   std::string* error = nullptr);
  // Recreates the saved graph; returns its root, not linked by anyone (hold it through a reference).
  // Null, with a text in error, when the data is not a sound scene.
  static ReferenceTarget* Load(const std::vector<uint8_t>& in, std::string* error = nullptr);

  // Save to path atomically (host/AtomicFile.h): a temporary file beside the file is written, synced
  // and renamed over it. A symbolic link stays a link and its target gets the new scene; the old
  // file's permissions are kept; other hard links to the old file keep the old scene. On any failure
  // no temporary file is left and a previous file is as it was.
  static bool SaveFile(ReferenceTarget* root, const std::string& path, const Options& options = {},
                       std::string* error = nullptr);
  // Reads path and loads it as Load does. Anything but a regular file is refused without blocking
  // (a FIFO, a device), and a file whose preamble is not a scene's is refused before the rest is read.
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
  // The objects (and, when asked, options and root id) of a scene file with a sound container, so a
  // test can change them and Compose them again; false for a damaged container. Classes need not be
  // known.
  static bool Decompose(const std::vector<uint8_t>& in, std::vector<RawObject>& objects,
                        Options* options = nullptr, int32_t* rootId = nullptr);
};
