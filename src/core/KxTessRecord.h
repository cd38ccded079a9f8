// The owned, optional TessApprox records that the settings classes (KxSurfaceApprox, KxCurveApprox)
// are made of: deep copy (a missing record stays missing), comparison of two optional records, and
// the record's chunk form, one chunk holding the host's TessApprox chunks; and the walk over the
// chunks of one level that every settings class loads with.
#pragma once

#include <functional>
#include <memory>

#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/TessApprox.h"

class ISave;
class ILoad;

using KxTessRecord = std::unique_ptr<TessApprox>;

// A new record holding value; null without memory.
KX_API KxTessRecord KxMakeTessRecord(const TessApprox& value);
// A deep copy of from (null for null, or without memory).
KX_API KxTessRecord KxCopyTessRecord(const KxTessRecord& from);
// to := value, creating the record when missing. False (to unchanged) without memory.
KX_API bool KxSetTessRecord(KxTessRecord& to, const TessApprox& value);
// Equal when both are missing, or both are present with equal values.
KX_API bool KxTessRecordsEqual(const KxTessRecord& a, const KxTessRecord& b);

// Writes chunk id { record's TessApprox::Save } when the record is present; nothing otherwise.
KX_API IOResult KxSaveTessRecord(ISave* isave, unsigned short id, const KxTessRecord& record);
// Inside an entered chunk: to := a default record loaded by TessApprox::Load. On failure the error,
// to unchanged.
KX_API IOResult KxLoadTessRecord(ILoad* iload, KxTessRecord& to);

// Enters each chunk of the current level in turn, runs loadEntered inside it and leaves it, until no
// chunk is left (IOResultOk). The first error of entering, loading or leaving ends the walk.
KX_API IOResult KxLoadEachChunk(ILoad* iload, const std::function<IOResult()>& loadEntered);
