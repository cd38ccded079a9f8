// KxSurfaceApprox: copies, comparison and chunks of the surface tessellation settings, and the preset
// accessors.
#include "core/KxSurfaceApprox.h"

#include <utility>

#include "core/KxIdChunks.h"
#include "host/Streams.h"

namespace {

// Holds up to three optional tessellation records and moves them to and from chunks, or fills them
// from shared presets. Load works on a copy of the object: each chunk it enters goes through
// LoadEnteredChunk, which either reads a record or copies a preset into place, and the copy
// replaces the object once the whole level has been read. Preset chunks reach GetPreset, which
// refreshes the process-wide record from the configuration store before it is copied. Save writes
// the first three ids below; the two preset ids are only read.
constexpr unsigned short kViewChunk = 10000;
constexpr unsigned short kRenderChunk = 10001;
constexpr unsigned short kDisplacementChunk = 10002;
constexpr unsigned short kViewPresetChunk = 10003;
constexpr unsigned short kRenderPresetChunk = 10004;

// Curve view (0) is left out although KxBuiltInTessRecord has a record for it, so that default
// cannot be read or changed through GetPreset and SetPreset.
bool IsPresetKind(KxApproxType type) { return type >= KxApproxCurveRend && type <= KxApproxSurfDisp; }

// Takes a plain integer because LoadEnteredChunk's numbers come from a stream and must be checked
// before they are cast to the enumeration.
bool IsPresetNumber(int32_t preset) { return preset >= KxTessPreset1 && preset <= KxTessPreset3; }

// record := a copy of the preset of (type, preset). False without memory.
bool SetFromPreset(KxTessRecord& record, KxApproxType type, KxTessellationPreset preset) {
  const TessApprox* value = KxSurfaceApprox::GetPreset(type, preset);
  // A pair without a preset counts as success and leaves record alone; false is kept for a failed
  // allocation.
  if (value == nullptr) return true;
  // The shared record is copied, so later preset changes do not reach this object.
  KxTessRecord made = KxMakeTessRecord(*value);
  if (!made) return false;
  record = std::move(made);
  return true;
}

// Inside chunk 10003 or 10004: the stored preset number. Numbers that name no preset (3, custom,
// or anything a damaged file holds) leave preset at -1.
IOResult ReadPresetNumber(ILoad* iload, int32_t& preset) {
  int32_t stored = 0;
  const IOResult r = KxReadInt32(iload, stored);
  // A failed read also gives -1, so the caller has to look at r to tell it from a number that
  // names no preset.
  preset = r == IOResultOk && IsPresetNumber(stored) ? stored : -1;
  return r;
}

}  // namespace

KxSurfaceApprox::KxSurfaceApprox() = default;

KxSurfaceApprox::KxSurfaceApprox(const KxSurfaceApprox& other)
    : m_view(KxCopyTessRecord(other.m_view)),
      m_render(KxCopyTessRecord(other.m_render)),
      m_displacement(KxCopyTessRecord(other.m_displacement)) {}

KxSurfaceApprox& KxSurfaceApprox::operator=(const KxSurfaceApprox& other) {
  if (this == &other) return *this;
  m_view = KxCopyTessRecord(other.m_view);
  m_render = KxCopyTessRecord(other.m_render);
  m_displacement = KxCopyTessRecord(other.m_displacement);
  return *this;
}

KxSurfaceApprox::KxSurfaceApprox(KxSurfaceApprox&& other) noexcept = default;
KxSurfaceApprox& KxSurfaceApprox::operator=(KxSurfaceApprox&& other) noexcept = default;
KxSurfaceApprox::~KxSurfaceApprox() = default;

bool KxSurfaceApprox::operator==(const KxSurfaceApprox& o) const {
  return KxTessRecordsEqual(m_view, o.m_view) && KxTessRecordsEqual(m_render, o.m_render);
}

bool KxSurfaceApprox::SetView(const TessApprox& value) { return KxSetTessRecord(m_view, value); }

bool KxSurfaceApprox::SetRender(const TessApprox& value) { return KxSetTessRecord(m_render, value); }

bool KxSurfaceApprox::SetDisplacement(const TessApprox& value) {
  return KxSetTessRecord(m_displacement, value);
}

IOResult KxSurfaceApprox::Save(ISave* isave) const {
  if (isave == nullptr) return IOResultError;
  // A missing record answers IOResultOk without writing, so the chain goes on to the next one and
  // stops only at a real error.
  IOResult r = KxSaveTessRecord(isave, kViewChunk, m_view);
  if (r == IOResultOk) r = KxSaveTessRecord(isave, kRenderChunk, m_render);
  if (r == IOResultOk) r = KxSaveTessRecord(isave, kDisplacementChunk, m_displacement);
  return r;
}

IOResult KxSurfaceApprox::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // Read into a copy so a damaged stream leaves this object as it was.
  KxSurfaceApprox loaded(*this);
  // Chunks take effect in stream order: 10000 followed by 10003 holding 1 ends with the
  // surface-view preset 1 as the view record.
  const IOResult r = KxLoadEachChunk(iload, [&] { return loaded.LoadEnteredChunk(iload); });
  // Success replaces all three records, even those without a chunk, so pointers taken earlier from
  // View, Render or Displacement dangle afterwards.
  if (r == IOResultOk) *this = std::move(loaded);
  return r;
}

IOResult KxSurfaceApprox::LoadEnteredChunk(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  const unsigned short id = iload->EnteredChunkId();
  switch (id) {
    case kViewChunk:
      return KxLoadTessRecord(iload, m_view);
    case kRenderChunk:
      return KxLoadTessRecord(iload, m_render);
    case kDisplacementChunk:
      return KxLoadTessRecord(iload, m_displacement);
    case kViewPresetChunk:
    case kRenderPresetChunk:
      break;
    default:
      return IOResultOk;
  }
  int32_t preset = -1;
  const IOResult r = ReadPresetNumber(iload, preset);
  // A stored 3 arrives here as -1 with IOResultOk, so the load succeeds and changes nothing; a
  // stored 2 goes on as KxTessPreset3.
  if (r != IOResultOk || preset < 0) return r;
  const KxTessellationPreset number = static_cast<KxTessellationPreset>(preset);
  if (id == kViewPresetChunk)
    return SetFromPreset(m_view, KxApproxSurfView, number) ? IOResultOk : IOResultError;
  // Both records or neither.
  KxTessRecord render, displacement;
  if (!SetFromPreset(render, KxApproxSurfRend, number) ||
      !SetFromPreset(displacement, KxApproxSurfDisp, number))
    return IOResultError;
  // Moving the pointers cannot fail, so no error can come between the two assignments.
  m_render = std::move(render);
  m_displacement = std::move(displacement);
  return IOResultOk;
}

TessApprox* KxSurfaceApprox::GetPreset(KxApproxType type, KxTessellationPreset preset) {
  if (!IsPresetKind(type) || !IsPresetNumber(preset)) return nullptr;
  TessApprox* record = KxBuiltInTessRecord(type, preset);
  if (record == nullptr) return nullptr;
  // Updates the shared record in place, so pointers returned by earlier calls for the same pair
  // show the new values too.
  ReadTessPreset(type, preset, *record);
  return record;
}

void KxSurfaceApprox::SetPreset(KxApproxType type, KxTessellationPreset preset, const TessApprox& value) {
  if (!IsPresetKind(type) || !IsPresetNumber(preset)) return;
  TessApprox* record = KxBuiltInTessRecord(type, preset);
  if (record == nullptr) return;
  *record = value;
  WriteTessPreset(type, preset, *record);
}
