// Copy, comparison and chunk form of the settings classes' optional TessApprox records.
#include "core/KxTessRecord.h"

#include <new>
#include <utility>

#include "host/Streams.h"

// Treats a null pointer as a missing record throughout: copying keeps it missing, saving writes
// nothing and loading creates it. Records are allocated without throwing, so lack of memory shows
// as null, false or IOResultError.
KxTessRecord KxMakeTessRecord(const TessApprox& value) {
  return KxTessRecord(new (std::nothrow) TessApprox(value));
}

KxTessRecord KxCopyTessRecord(const KxTessRecord& from) {
  return from ? KxMakeTessRecord(*from) : KxTessRecord();
}

bool KxSetTessRecord(KxTessRecord& to, const TessApprox& value) {
  // An existing record is overwritten in place, so pointers to it stay valid and no new record is
  // allocated.
  if (to) {
    *to = value;
    return true;
  }
  to = KxMakeTessRecord(value);
  return to != nullptr;
}

bool KxTessRecordsEqual(const KxTessRecord& a, const KxTessRecord& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

IOResult KxSaveTessRecord(ISave* isave, unsigned short id, const KxTessRecord& record) {
  if (!record) return IOResultOk;
  isave->StartChunk(id);
  const IOResult r = record->Save(isave);
  // The chunk is closed even when saving failed, which keeps starts and finishes paired.
  isave->FinishChunk();
  return r;
}

IOResult KxLoadTessRecord(ILoad* iload, KxTessRecord& to) {
  TessApprox loaded;
  const IOResult r = loaded.Load(iload);
  if (r != IOResultOk) return r;
  KxTessRecord made = KxMakeTessRecord(loaded);
  if (!made) return IOResultError;
  to = std::move(made);
  return IOResultOk;
}

IOResult KxLoadEachChunk(ILoad* iload, const std::function<IOResult()>& loadEntered) {
  for (;;) {
    const IOResult entered = iload->EnterChunk();
    if (entered == IOResultEnd) return IOResultOk;
    if (entered != IOResultOk) return entered;
    IOResult r = loadEntered();
    // The chunk is left even after a failed load, so the nesting stays balanced; the load's error
    // takes precedence over the one from leaving.
    const IOResult left = iload->LeaveChunk();
    if (r == IOResultOk) r = left;
    if (r != IOResultOk) return r;
  }
}
