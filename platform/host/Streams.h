// The host's stream interfaces. Scene files implement them (SceneFile), and so does the library's
// in-memory undo stream; kernel objects save and load themselves through them too.
//
// A stream is a tree of chunks: a chunk has a 16-bit id and a body that is either raw data or nested
// chunks. Values are written little-endian. Objects are never written as pointers: ReferenceIdOf gives
// the id to write in place of one, and RequestPointerFixup turns it back into an object after load.
#pragma once

#include <cstdint>

#include "host/HostExport.h"
#include "host/HostTypes.h"

class ReferenceTarget;
class ILoad;

class KX_HOST_API ISave {
 public:
  virtual ~ISave() = default;
  // Opens a nested chunk with the given id.
  virtual void StartChunk(unsigned short id) = 0;
  // Closes the innermost open chunk.
  virtual void FinishChunk() = 0;
  // Appends count raw bytes to the current chunk. written (may be null) receives what was written.
  virtual IOResult WriteBytes(const void* buf, unsigned long count, unsigned long* written) = 0;
  // The id to write (as int32) in place of a pointer to p; -1 for null.
  virtual int ReferenceIdOf(ReferenceTarget* p) = 0;
  // The file version the stream is written for; 0 means the current one.
  virtual unsigned long TargetFileVersion() = 0;
  // Code page of narrow strings written to this stream (65001 = UTF-8).
  virtual unsigned NarrowCodePage() = 0;
  // Number of chunks open.
  virtual int ChunkDepth() = 0;
};

// A callback queued during load; runs after every object is loaded, references are restored and
// pointer fix-ups are done. Callbacks with a lower RunOrder run first. A callback deletes itself at
// the end of RunAfterLoad; the stream never deletes one that has run.
class KX_HOST_API PostLoadCallback {
 public:
  virtual ~PostLoadCallback() = default;
  virtual void RunAfterLoad(ILoad* iload) = 0;
  virtual int RunOrder() { return 5; }
};

class KX_HOST_API ILoad {
 public:
  virtual ~ILoad() = default;
  // Opens the next chunk of the current level: IOResultOk when one was opened, IOResultEnd when the
  // level has none left, IOResultError when the next header is damaged (nothing is entered then).
  virtual IOResult EnterChunk() = 0;
  // Id of the chunk last entered.
  virtual unsigned short EnteredChunkId() = 0;
  // Closes the current chunk, skipping whatever of it was not read.
  virtual IOResult LeaveChunk() = 0;
  // Id of the next chunk of the current level without entering it; 0 when there is none.
  virtual unsigned short UpcomingChunkId() = 0;
  // Reads count raw bytes. Past the chunk's end the missing bytes are zero-filled and the result is
  // IOResultError. read (may be null) receives what was really read.
  virtual IOResult ReadBytes(void* buf, unsigned long count, unsigned long* read) = 0;
  // Asks that *where receive the object saved under refId (a ReferenceTarget*), once every object
  // exists and before the post-load callbacks run. refId -1 stores null.
  virtual void RequestPointerFixup(int refId, void** where, int flags = 0) = 0;
  // Queues a callback to run after the load; the stream takes it over.
  virtual void QueuePostLoadCallback(PostLoadCallback* callback) = 0;
  // Code page of the narrow strings in this stream.
  virtual unsigned NarrowCodePage() = 0;
  // Bytes left before the current chunk ends, so a loader can check a count before allocating.
  virtual uint64_t BytesLeftInChunk() = 0;
  // Lets a post-load callback refuse the load it belongs to: the loader stops running callbacks,
  // destroys what it made and answers the failure with reason. Streams that replay in-memory state
  // (undo) have no load to refuse and ignore it.
  virtual void FailLoad(const char* reason) { (void)reason; }
};
