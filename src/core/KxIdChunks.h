// The saved layouts shared by the id containers. An id is written as the stream's reference id of the object
// (-1 for null) and comes back through the stream's pointer fix-ups, so a container must not grow or move its
// storage between a Load and the moment the stream runs its fix-ups.
//
//   id list (KxObjectIdSet, KxObjectIdArray):  chunk 2410 { chunk 2700 { int32 count };
//                                               count x chunk 2300 { int32 reference id } }
//   older id list, read only:                   chunk 2400 { chunk 2300 { int32 reference id } ... }
//   grid (KxObjectId2dArray):                   chunk 1234 { int32 size1; int32 size2; ids }
//   jagged (KxObjectIdArrayArray):              chunk 1234 { int32 lists; int32 flat; counts; ids }
#pragma once

#include <cstdint>
#include <vector>

#include "core/KxExport.h"
#include "core/KxValueIo.h"
#include "host/HostTypes.h"
#include "host/Tab.h"

class ReferenceTarget;
class ISave;
class ILoad;

constexpr unsigned short kKxIdListChunk = 2410;
constexpr unsigned short kKxIdListOlderChunk = 2400;
constexpr unsigned short kKxIdCountChunk = 2700;
constexpr unsigned short kKxIdEntryChunk = 2300;
constexpr unsigned short kKxIdGridChunk = 1234;

// Bytes one entry chunk of an id list takes: header and one int32.
constexpr uint64_t kKxIdEntryChunkBytes = 10 + 4;

// Writes ids in the id-list layout.
KX_API IOResult KxSaveIdList(ISave* isave, const Tab<ReferenceTarget*>& ids);
// Empties ids, then reads one id-list chunk (current or older layout; any other chunk id is skipped
// and leaves ids empty) and asks for the fix-ups of its entries. A damaged chunk (count negative,
// beyond the chunk's bytes or below the number of entries, a short entry) gives IOResultError with ids
// empty and no fix-up requested.
KX_API IOResult KxLoadIdList(ILoad* iload, Tab<ReferenceTarget*>& ids);

// Writes the reference ids of ids, in order, into the current chunk.
KX_API IOResult KxWriteReferenceIds(ISave* isave, const Tab<ReferenceTarget*>& ids);
// Reads n reference ids (n checked against the bytes left in the chunk first). False on a short body.
KX_API bool KxReadReferenceIds(ILoad* iload, int64_t n, std::vector<int32_t>& refIds);
// The same into refIds[0..n), which the caller sized for n; n is checked against the chunk all the same.
KX_API bool KxReadReferenceIds(ILoad* iload, int64_t n, int32_t* refIds);
// The same bytes as KxWriteReferenceIds in one write, and their read in one read: for a layout whose
// every writer and reader (scene save and load, undo snapshot and replay) uses these two, as an undo
// stream replays each write as one value.
KX_API IOResult KxWriteReferenceIdRun(ISave* isave, const Tab<ReferenceTarget*>& ids);
KX_API bool KxReadReferenceIdRun(ILoad* iload, int64_t n, int32_t* refIds);
// Sets ids[first + k] to null and asks the stream to fix it up from refIds[k], for every k.
KX_API void KxRequestIdFixups(ILoad* iload, const std::vector<int32_t>& refIds, Tab<ReferenceTarget*>& ids,
                              int first = 0);
// The same for the n ids at refIds.
KX_API void KxRequestIdFixups(ILoad* iload, const int32_t* refIds, size_t n, Tab<ReferenceTarget*>& ids,
                              int first = 0);
