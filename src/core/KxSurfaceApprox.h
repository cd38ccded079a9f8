// KxSurfaceApprox: the surface tessellation settings, a viewport, a render and a displacement record.
// The model holds the defaults; a surface may hold its own record, and a missing TessApprox record
// means that the model's setting applies. The class also answers and sets the built-in presets
// (KxTessPresets.h), re-read from the configuration store on every request.
//
// Saved at the current level: chunks 10000 {view}, 10001 {render} and 10002 {displacement}, each
// holding a TessApprox and written only when that record is present. Older data may hold chunk 10003
// {int32 view preset number} and chunk 10004 {int32 render preset number} instead.
#pragma once

#include "core/KxExport.h"
#include "core/KxTessPresets.h"
#include "core/KxTessRecord.h"
#include "host/HostTypes.h"

class ISave;
class ILoad;

class KX_API KxSurfaceApprox {
 public:
  // No records.
  KxSurfaceApprox();
  // Deep copies: a missing record stays missing.
  KxSurfaceApprox(const KxSurfaceApprox& other);
  KxSurfaceApprox& operator=(const KxSurfaceApprox& other);
  KxSurfaceApprox(KxSurfaceApprox&& other) noexcept;
  KxSurfaceApprox& operator=(KxSurfaceApprox&& other) noexcept;
  ~KxSurfaceApprox();

  // Equal when the view records are equal and the render records are equal, a missing record equal
  // only to a missing one. The displacement records are not compared.
  bool operator==(const KxSurfaceApprox& o) const;
  bool operator!=(const KxSurfaceApprox& o) const { return !(*this == o); }

  // The records, owned by this object; null when missing.
  TessApprox* View() const { return m_view.get(); }
  TessApprox* Render() const { return m_render.get(); }
  TessApprox* Displacement() const { return m_displacement.get(); }
  // Sets a record to value, creating it when missing. False, unchanged, without memory.
  bool SetView(const TessApprox& value);
  bool SetRender(const TessApprox& value);
  bool SetDisplacement(const TessApprox& value);
  // Deletes a record (it becomes missing).
  void ClearView() { m_view.reset(); }
  void ClearRender() { m_render.reset(); }
  void ClearDisplacement() { m_displacement.reset(); }

  // Writes the chunks of the file comment. IOResultOk, or the stream's error.
  IOResult Save(ISave* isave) const;
  // Reads the chunks of the current level in any order until none is left: 10000, 10001 and 10002
  // replace their record by a default one loaded from the chunk; 10003 n replaces the view record by
  // the surface-view preset n, 10004 n the render and displacement records by the surface-render and
  // displacement presets n, unless n is 3 (custom) or no preset number at all; other ids are skipped.
  // A record whose chunk is absent stays as it was. IOResultOk; on a damaged chunk the stream's error
  // with this object as it was.
  IOResult Load(ILoad* iload);
  // Reads the chunk the stream has just entered into this object as Load does (ids other than 10000
  // to 10004 are left unread); the stream stays inside the chunk. For a loader that splits one level
  // holding the chunks of several records. IOResultOk; on a damaged chunk the stream's error with
  // this object as it was.
  IOResult LoadEnteredChunk(ILoad* iload);

  // The built-in record of (type, preset) for types 1 to 4 and presets 0 to 2, first re-read from the
  // configuration store; the process-wide record itself, not a copy. Null for type 0 and for every
  // other pair.
  static TessApprox* GetPreset(KxApproxType type, KxTessellationPreset preset);
  // For types 1 to 4 and presets 0 to 2: the built-in record := value, then written to the store.
  // Nothing for any other pair.
  static void SetPreset(KxApproxType type, KxTessellationPreset preset, const TessApprox& value);

 private:
  KxTessRecord m_view;
  KxTessRecord m_render;
  KxTessRecord m_displacement;
};
