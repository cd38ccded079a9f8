// KxZqCurveApprox: the three chunks of the kernel curve-approximation record.
#include "core/KxZqCurveApprox.h"

#include "core/KxTessRecord.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"

namespace {

constexpr unsigned short kModeChunk = 2500;
constexpr unsigned short kPlainChunk = 2501;
constexpr unsigned short kStepsChunk = 2502;

}  // namespace

IOResult KxZqCurveApprox::Save(ISave* isave) const {
  if (isave == nullptr) return IOResultError;
  IOResult r = KxWriteInt32Chunk(isave, kModeChunk, m_mode);
  if (r == IOResultOk) r = KxWriteInt32Chunk(isave, kPlainChunk, m_plain);
  if (r == IOResultOk) r = KxWriteInt32Chunk(isave, kStepsChunk, m_steps);
  return r;
}

IOResult KxZqCurveApprox::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // Read into a copy so a damaged stream leaves this record as it was.
  KxZqCurveApprox loaded(*this);
  const IOResult r = KxLoadEachChunk(iload, [&] {
    switch (iload->EnteredChunkId()) {
      case kModeChunk:
        return KxReadInt32(iload, loaded.m_mode);
      case kPlainChunk:
        return KxReadInt32(iload, loaded.m_plain);
      case kStepsChunk:
        return KxReadInt32(iload, loaded.m_steps);
      default:
        return IOResultOk;
    }
  });
  if (r == IOResultOk) *this = loaded;
  return r;
}
