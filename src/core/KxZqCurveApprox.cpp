// KxZqCurveApprox: the three chunks of the kernel curve-approximation record.
#include "core/KxZqCurveApprox.h"

#include "core/KxIdChunks.h"
#include "host/Streams.h"

namespace {

constexpr unsigned short kModeChunk = 2500;
constexpr unsigned short kPlainChunk = 2501;
constexpr unsigned short kStepsChunk = 2502;

IOResult SaveValue(ISave* isave, unsigned short id, int32_t value) {
  isave->StartChunk(id);
  const IOResult r = KxWriteInt32(isave, value);
  isave->FinishChunk();
  return r;
}

}  // namespace

IOResult KxZqCurveApprox::Save(ISave* isave) const {
  if (isave == nullptr) return IOResultError;
  IOResult r = SaveValue(isave, kModeChunk, m_mode);
  if (r == IOResultOk) r = SaveValue(isave, kPlainChunk, m_plain);
  if (r == IOResultOk) r = SaveValue(isave, kStepsChunk, m_steps);
  return r;
}

IOResult KxZqCurveApprox::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // Read into a copy so a damaged stream leaves this record as it was.
  KxZqCurveApprox loaded(*this);
  for (;;) {
    const IOResult entered = iload->EnterChunk();
    if (entered == IOResultEnd) break;
    if (entered != IOResultOk) return entered;
    int32_t* field = nullptr;
    switch (iload->EnteredChunkId()) {
      case kModeChunk:
        field = &loaded.m_mode;
        break;
      case kPlainChunk:
        field = &loaded.m_plain;
        break;
      case kStepsChunk:
        field = &loaded.m_steps;
        break;
      default:
        break;
    }
    IOResult r = field != nullptr ? KxReadInt32(iload, *field) : IOResultOk;
    const IOResult left = iload->LeaveChunk();
    if (r == IOResultOk) r = left;
    if (r != IOResultOk) return r;
  }
  *this = loaded;
  return IOResultOk;
}
