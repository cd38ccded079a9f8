// Reading the chunks of one level of a scene or undo stream in turn: the loop every loader of chunked
// data runs (enter, read, leave, stop at the end of the level or at the first failure). The stream
// interface itself is in Streams.h.
#pragma once

#include "host/Streams.h"

// Reads exactly count bytes of the current chunk into buf; false when the chunk holds fewer.
inline bool ReadExactly(ILoad* load, void* buf, unsigned long count) {
  unsigned long got = 0;
  return load->ReadBytes(buf, count, &got) == IOResultOk && got == count;
}

// Enters each chunk of load's current level and calls readChunk(id) inside it; readChunk answers false
// for a chunk it could not read. IOResultOk at the end of the level; IOResultError at the first
// damaged header, failed read or failed leave (the failing chunk is left first when it was entered).
template <class ReadChunk>
IOResult ForEachChunk(ILoad* load, ReadChunk readChunk) {
  for (;;) {
    const IOResult entered = load->EnterChunk();
    if (entered == IOResultEnd) return IOResultOk;
    if (entered != IOResultOk) return IOResultError;
    const bool ok = readChunk(load->EnteredChunkId());
    if (load->LeaveChunk() != IOResultOk || !ok) return IOResultError;
  }
}
