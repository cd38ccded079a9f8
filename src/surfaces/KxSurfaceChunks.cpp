// KxSurface: the chunk of this level in scene files (1009), the older layouts that are still read
// (1002 to 1008) with the texture record they leave on the surface, the post-load callback that turns
// that record into a channel set, and the undo snapshot of this level.
//
// Older layouts (raw data read straight from the chunk):
//   1002, 1003  8 bytes (the first 4 the int32 material id); int32 flip normal; int32 show normals;
//               the texture vertex block (16 float32: per vertex i = 0..3, u of channels 0 and 1, then
//               v of channels 0 and 1); the coordinates-on block (int32 per channel)
//   1004        as 1003, then the use-texture-surface block (int32 per channel)
//   1005        as 1004, then int32 has been trimmed
//   1006        as 1005, then the settings chunks as sub-chunks
//   1007        as 1005 in chunk 1007; the next chunk holds the surface settings, the one after it the
//               curve settings
//   1008        as 1005 in the first sub-chunk, then the settings chunks as sub-chunks
// Short raw data is damage and fails the load (the fields keep what they had).
#include <cstring>
#include <memory>
#include <new>

#include "core/KxModel.h"
#include "core/KxTessRecord.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "surfaces/KxLegacyTextureRecord.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxSurfacePostLoad.h"
#include "surfaces/KxTextureChannelSet.h"

namespace {

constexpr unsigned short kLegacy1002 = 1002;
constexpr unsigned short kLegacy1003 = 1003;
constexpr unsigned short kLegacy1004 = 1004;
constexpr unsigned short kLegacy1005 = 1005;
constexpr unsigned short kLegacy1006 = 1006;
constexpr unsigned short kLegacy1007 = 1007;
constexpr unsigned short kLegacy1008 = 1008;
// Wrappers of the settings records in the undo snapshot.
constexpr unsigned short kStateSurfaceSettings = 5000;
constexpr unsigned short kStateCurveSettings = 6000;

constexpr unsigned short kSurfaceViewChunk = 10000;
constexpr unsigned short kLastSurfaceChunk = 10004;

enum Flag { kMaterial = 0, kFlip = 1, kShow = 2, kTrimmed = 3 };

// Bytes of the raw data of an older layout.
uint64_t LegacyRawBytes(unsigned short id) {
  const uint64_t base = 8 + 4 + 4 + 64 + 8;
  if (id <= kLegacy1003) return base;
  if (id == kLegacy1004) return base + 8;
  return base + 8 + 4;
}

// The base reference count an older file saved.
int LegacyBaseCount(int version) {
  if (version == kLegacy1002) return 8;
  if (version == kLegacy1008) return 12;
  return 10;
}

}  // namespace

// --- Saving. ---

IOResult KxSurface::SaveFlags(ISave* isave) const {
  isave->StartChunk(kKxSurfaceFlagsChunk);
  const IOResult result = KxWriteRaws(isave, m_materialId, m_flipNormal, m_showNormals, m_hasBeenTrimmed);
  isave->FinishChunk();
  return result;
}

IOResult KxSurface::Save(ISave* isave) {
  IOResult result = KxGeometry::Save(isave);
  if (result != IOResultOk) return result;
  isave->StartChunk(kKxSurfaceChunk);
  result = SaveFlags(isave);
  if (result == IOResultOk) result = m_surfaceApprox.Save(isave);
  if (result == IOResultOk) result = m_curveApprox.Save(isave);
  isave->FinishChunk();
  return result;
}

// --- Loading. ---

IOResult KxSurface::LoadFlags(ILoad* iload, int32_t (&flags)[4]) const {
  return KxReadRaws(iload, flags[kMaterial], flags[kFlip], flags[kShow], flags[kTrimmed]);
}

IOResult KxSurface::LoadSettingsLevel(ILoad* iload, KxSurfaceApprox& surface, KxCurveApprox& curve) const {
  // Both records use ids 10000 and 10001 at one level: the surface record's chunks come first, in
  // ascending order, so the first id that does not ascend (or a lock) begins the curve record's.
  bool inSurface = true;
  unsigned short last = 0;
  return KxLoadEachChunk(iload, [&]() -> IOResult {
    const unsigned short id = iload->EnteredChunkId();
    if (inSurface && id >= kSurfaceViewChunk && id <= kLastSurfaceChunk && id > last) {
      last = id;
      return surface.LoadEnteredChunk(iload);
    }
    inSurface = false;
    return curve.LoadEnteredChunk(iload);
  });
}

IOResult KxSurface::LoadLegacyRaw(ILoad* iload, unsigned short id, KxLegacyTextureRecord& record,
                                  int32_t (&flags)[4]) {
  const uint64_t size = LegacyRawBytes(id);
  if (iload->BytesLeftInChunk() < size) return IOResultError;
  uint8_t raw[8 + 4 + 4 + 64 + 8 + 8 + 4] = {};
  if (iload->ReadBytes(raw, static_cast<unsigned long>(size), nullptr) != IOResultOk) return IOResultError;
  // Fields in the order of the file comment; the stored bytes are little-endian, as this build is.
  size_t at = 0;
  const auto take = [&](void* out, size_t bytes) {
    std::memcpy(out, raw + at, bytes);
    at += bytes;
  };
  int32_t material[2] = {1, 0};
  float vertices[16];
  take(material, sizeof(material));
  take(&flags[kFlip], 4);
  take(&flags[kShow], 4);
  take(vertices, sizeof(vertices));
  take(record.coordinatesOn, sizeof(record.coordinatesOn));
  if (id >= kLegacy1004) take(record.useTextureSurface, sizeof(record.useTextureSurface));
  if (id >= kLegacy1005) take(&flags[kTrimmed], 4);
  flags[kMaterial] = material[0];
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 2; ++k) {
      record.vertex[i][k][0] = vertices[4 * i + k];
      record.vertex[i][k][1] = vertices[4 * i + 2 + k];
    }
  }
  return IOResultOk;
}

IOResult KxSurface::Load(ILoad* iload) {
  delete m_surface;
  m_surface = nullptr;
  FreeDisplayCaches();
  IOResult result = KxGeometry::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();

  int32_t flags[4] = {m_materialId, m_flipNormal, m_showNormals, m_hasBeenTrimmed};
  KxSurfaceApprox surface;
  KxCurveApprox curve;
  std::unique_ptr<KxLegacyTextureRecord> record;
  IOResult read = IOResultOk;
  if (id == kKxSurfaceChunk) {
    read = iload->EnterChunk();
    if (read == IOResultOk) {
      const IOResult fields = LoadFlags(iload, flags);
      const IOResult left = iload->LeaveChunk();
      read = fields != IOResultOk ? IOResultError : left;
    }
    if (read == IOResultOk) read = LoadSettingsLevel(iload, surface, curve);
  } else if (id >= kLegacy1002 && id <= kLegacy1008) {
    record.reset(new (std::nothrow) KxLegacyTextureRecord());
    if (record == nullptr) read = IOResultError;
    if (read == IOResultOk && id == kLegacy1008) {
      read = iload->EnterChunk();
      if (read == IOResultOk) {
        const IOResult raw = LoadLegacyRaw(iload, id, *record, flags);
        const IOResult left = iload->LeaveChunk();
        read = raw != IOResultOk ? raw : left;
      }
    } else if (read == IOResultOk) {
      read = LoadLegacyRaw(iload, id, *record, flags);
    }
    if (read == IOResultOk && (id == kLegacy1006 || id == kLegacy1008)) {
      read = LoadSettingsLevel(iload, surface, curve);
    }
    if (read == IOResultOk && id == kLegacy1007) {
      // The settings stand in the two chunks after 1007; the last of them is left below.
      read = iload->LeaveChunk();
      if (read == IOResultOk) read = iload->EnterChunk();
      if (read == IOResultOk) read = surface.Load(iload);
      if (read == IOResultOk) read = iload->LeaveChunk();
      if (read == IOResultOk) read = iload->EnterChunk();
      if (read == IOResultOk) read = curve.Load(iload);
    }
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return read == IOResultEnd ? IOResultError : read;
  if (left != IOResultOk) return left;

  // Ids below 1 (never written by this library) would wrap into the material word.
  m_materialId = flags[kMaterial] >= 1 ? flags[kMaterial] : 1;
  m_flipNormal = flags[kFlip] != 0 ? 1 : 0;
  m_showNormals = flags[kShow] != 0 ? 1 : 0;
  m_hasBeenTrimmed = flags[kTrimmed] != 0 ? 1 : 0;
  if (id == kKxSurfaceChunk || record != nullptr) {
    m_surfaceApprox = std::move(surface);
    m_curveApprox = std::move(curve);
  }
  if (record != nullptr) {
    auto* callback = new (std::nothrow) KxSurfacePostLoad(this, id);
    if (callback == nullptr) return IOResultError;
    if (m_postLoad != nullptr) m_postLoad->Forget();
    m_legacy = std::move(record);
    m_postLoad = callback;
    iload->QueuePostLoadCallback(callback);
  }
  return IOResultOk;
}

// --- The older layouts' texture record, after the load. ---

KxSurfacePostLoad::~KxSurfacePostLoad() {
  if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
}

void KxSurfacePostLoad::RunAfterLoad(ILoad*) {
  if (KxSurface* surface = m_surface) {
    m_surface = nullptr;
    surface->m_postLoad = nullptr;
    surface->ConvertLegacyRecord(m_version);
  }
  delete this;
}

void KxSurface::ConvertLegacyRecord(int version) {
  if (m_legacy == nullptr) return;
  const int base = LegacyBaseCount(version);
  // The kind's references were saved right after the file's base slots: moved up to the current
  // layout from the top down, so that no reference is overwritten before it moved.
  const int shift = KxLegacyTextureRecord::kSlotCount - base;
  if (shift > 0) {
    for (int j = ReferenceSlotCount() - 1 - shift; j >= base; --j) {
      ReferenceTarget* target = ReferenceSlotTarget(j);
      ReplaceReference(j + shift, target, TRUE);
      ReplaceReference(j, nullptr, TRUE);
    }
  }

  KxModel* model = Model();
  auto* set = new KxTextureChannelSet(model);
  if (set == nullptr) return;
  for (int k = 0; k < 2; ++k) {
    KxTextureChannel* channel = set->AddChannel(k);
    if (channel == nullptr) continue;
    for (int p = 0; p <= KxTextureChannel::kAngle; ++p) {
      ReferenceTarget* taken = p < KxTextureChannel::kAngle ? m_legacy->Parameter(k, p) : m_legacy->Angle(k);
      if (dynamic_cast<KxReal*>(taken) == nullptr) continue;
      // The channel's own new parameter gives way to the file's (files before 1008 have no angles: the
      // channel keeps its own, 0.0 and named "Angle").
      ReferenceTarget* own = channel->ReferenceSlotTarget(p);
      channel->ReplaceReferenceAndNotify(p, taken);
      if (own != nullptr && own != taken && model != nullptr) model->DeleteObject(0, own, nullptr, 1);
    }
    if (ReferenceTarget* textureSurface = m_legacy->TextureSurface(k)) {
      if (dynamic_cast<KxNamedObject*>(textureSurface) != nullptr) {
        channel->ReplaceReferenceAndNotify(KxTextureChannel::kTextureSurfaceSlot, textureSurface);
      }
    }
    for (int i = 0; i < 4; ++i) {
      channel->SetTextureVertex(i, m_legacy->vertex[i][k][0], m_legacy->vertex[i][k][1]);
    }
    channel->SetUseTextureSurface(m_legacy->useTextureSurface[k]);
    channel->SetTextureCoordinates(m_legacy->coordinatesOn[k]);
  }
  // The channels hold those objects now.
  for (int i = 0; i < base; ++i) DeleteReference(i);
  m_legacy.reset();
  m_channels = nullptr;
  ReplaceReferenceAndNotify(0, set->ObjectId());
}

// --- Undo snapshot. ---

IOResult KxSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxGeometry::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  IOResult result = KxWriteRaws(isave, m_materialId, m_flipNormal, m_showNormals, m_hasBeenTrimmed);
  // The settings are part of the snapshot: undo of a settings edit brings them back.
  if (result != IOResultOk) return result;
  isave->StartChunk(kStateSurfaceSettings);
  result = m_surfaceApprox.Save(isave);
  isave->FinishChunk();
  if (result != IOResultOk) return result;
  isave->StartChunk(kStateCurveSettings);
  result = m_curveApprox.Save(isave);
  isave->FinishChunk();
  return result;
}

IOResult KxSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxGeometry::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t flags[4] = {1, 0, 0, 0};
  if (LoadFlags(iload, flags) != IOResultOk) return IOResultError;
  KxSurfaceApprox surface;
  KxCurveApprox curve;
  IOResult result = iload->EnterChunk();
  if (result == IOResultOk) result = surface.Load(iload);
  if (result == IOResultOk) result = iload->LeaveChunk();
  if (result == IOResultOk) result = iload->EnterChunk();
  if (result == IOResultOk) result = curve.Load(iload);
  if (result == IOResultOk) result = iload->LeaveChunk();
  if (result != IOResultOk) return IOResultError;
  m_materialId = flags[kMaterial];
  m_flipNormal = flags[kFlip];
  m_showNormals = flags[kShow];
  m_hasBeenTrimmed = flags[kTrimmed];
  m_surfaceApprox = std::move(surface);
  m_curveApprox = std::move(curve);
  // The display follows the restored flags and settings (material and show normals are display state).
  FreeDisplayCaches();
  return IOResultOk;
}
