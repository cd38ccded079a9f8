// The owned, optional TessApprox records that the settings classes (KxSurfaceApprox, KxCurveApprox)
// are made of: deep copy (a missing record stays missing), comparison of two optional records, and
// the record's chunk form, one chunk holding the host's TessApprox chunks.
#pragma once

#include <memory>

#include "host/HostTypes.h"
#include "host/TessApprox.h"

class ISave;
class ILoad;

using KxTessRecord = std::unique_ptr<TessApprox>;

// A new record holding value; null without memory.
KxTessRecord KxMakeTessRecord(const TessApprox& value);
// A deep copy of from (null for null, or without memory).
KxTessRecord KxCopyTessRecord(const KxTessRecord& from);
// to := value, creating the record when missing. False (to unchanged) without memory.
bool KxSetTessRecord(KxTessRecord& to, const TessApprox& value);
// Equal when both are missing, or both are present with equal values.
bool KxTessRecordsEqual(const KxTessRecord& a, const KxTessRecord& b);

// Writes chunk id { record's TessApprox::Save } when the record is present; nothing otherwise.
IOResult KxSaveTessRecord(ISave* isave, unsigned short id, const KxTessRecord& record);
// Inside an entered chunk: to := a default record loaded by TessApprox::Load. On failure the error,
// to unchanged.
IOResult KxLoadTessRecord(ILoad* iload, KxTessRecord& to);
