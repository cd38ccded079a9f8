// The chunks that begin every model object's saved data, written by the base levels before each class
// writes its own, all side by side at one nesting level:
//
//   KxObject                     chunk 2000 { int32 AutoCreated; int32 Renderable; int32 Visible;
//                                             int32 reference id of the model; uint32 persistent id }
//   referenced, non-referenced   chunk 2000, then an empty chunk 3000
//   KxNamedObject, KxGeometry    chunk 2000; empty chunk 3000; chunk 4000 { name chunk; owner set (id list) }
//     name chunk, current files  chunk 5010 { int32 model reference id; int32 byte count = 2 x length + 2;
//                                             UTF-16LE name with its terminating zero }
//     name chunk, versions 1 to  chunk 5000 { int32 model reference id; int32 byte count = length + 1;
//     14899                                   the name in the stream's narrow code page, zero-terminated }
//   older named layout, read     chunk 1010 or 1011 { sub-chunk { int32 AutoCreated; int32 Renderable;
//   only                                            int32 Visible; int32 model reference id;
//                                                   256 bytes of narrow name, zero-padded }; owner set }
//
// Names are saved cut to kKxSavedNameLimit characters (UTF-16 code units, or bytes of narrow text).
#pragma once

#include <cstdint>

constexpr unsigned short kKxObjectChunk = 2000;
constexpr unsigned short kKxBranchChunk = 3000;
constexpr unsigned short kKxNamedChunk = 4000;
constexpr unsigned short kKxNarrowNameChunk = 5000;
constexpr unsigned short kKxWideNameChunk = 5010;
constexpr unsigned short kKxOlderNamedChunk = 1010;
constexpr unsigned short kKxOlderNamedChunkAlt = 1011;

// The first file version whose named objects carry the UTF-16 name chunk (0 also means current).
constexpr unsigned long kKxWideNameFileVersion = 14900;
// Longest name a file holds, without the terminating zero.
constexpr int kKxSavedNameLimit = 255;
// Bytes of the narrow name field of the older layout.
constexpr int kKxOlderNameBytes = 256;
