// KxCurveApprox: the curve tessellation settings, the viewport and render records of the curves that
// surfaces draw, with two lock flags. The model holds the defaults; a surface may hold its own record,
// and a missing TessApprox record means that the model's setting applies. The locks decide whether
// the model answers its curve records at all (KxModel::GetTess).
//
// Saved at the current level: chunk 10000 {view TessApprox} when there is a view record, chunk 10001
// {render TessApprox} when there is one, then always chunk 20002 {int32 render lock} and chunk 20003
// {int32 view lock}.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxTessRecord.h"
#include "host/HostTypes.h"

class ISave;
class ILoad;

class KX_API KxCurveApprox {
 public:
  // No records; both locks 1.
  KxCurveApprox();
  // Deep copies: a missing record stays missing; both locks copied.
  KxCurveApprox(const KxCurveApprox& other);
  KxCurveApprox& operator=(const KxCurveApprox& other);
  KxCurveApprox(KxCurveApprox&& other) noexcept;
  KxCurveApprox& operator=(KxCurveApprox&& other) noexcept;
  ~KxCurveApprox();

  // Equal when the view records are equal and the render records are equal, a missing record equal
  // only to a missing one. The locks are not compared.
  bool operator==(const KxCurveApprox& o) const;
  bool operator!=(const KxCurveApprox& o) const { return !(*this == o); }

  // The records, owned by this object; null when missing.
  TessApprox* View() const { return m_view.get(); }
  TessApprox* Render() const { return m_render.get(); }
  // Sets a record to value, creating it when missing. False, unchanged, without memory.
  bool SetView(const TessApprox& value);
  bool SetRender(const TessApprox& value);
  // Deletes a record (it becomes missing).
  void ClearView() { m_view.reset(); }
  void ClearRender() { m_render.reset(); }

  int32_t RenderLock() const { return m_renderLock; }
  int32_t ViewLock() const { return m_viewLock; }
  void SetRenderLock(int32_t lock) { m_renderLock = lock; }
  void SetViewLock(int32_t lock) { m_viewLock = lock; }

  // Writes the chunks of the file comment. IOResultOk, or the stream's error.
  IOResult Save(ISave* isave) const;
  // Reads the chunks of the current level in any order until none is left: 10000 and 10001 replace
  // the view or render record by a default one loaded from the chunk, 20002 and 20003 read the locks,
  // other ids are skipped; a record whose chunk is absent stays as it was. IOResultOk; on a damaged
  // chunk the stream's error with this object as it was.
  IOResult Load(ILoad* iload);
  // Reads the chunk the stream has just entered into this object as Load does (ids other than 10000,
  // 10001, 20002 and 20003 are left unread); the stream stays inside the chunk. For a loader that
  // splits one level holding the chunks of several records. IOResultOk; on a damaged chunk the
  // stream's error with this object as it was.
  IOResult LoadEnteredChunk(ILoad* iload);

 private:
  KxTessRecord m_view;
  KxTessRecord m_render;
  int32_t m_renderLock = 1;
  int32_t m_viewLock = 1;
};
