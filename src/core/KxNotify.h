// KxNotify: the listener interface a client implements and registers with a model
// (KxModel::EnableNotification) to hear of objects added, deleted, replaced, trimmed and untrimmed, of
// selections and renames in the host's graph view, and to answer whether an object is selected. Every
// operation has an empty default; KxObjectIsSelected answers 0.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"

class KxModel;
class ReferenceTarget;

class KX_API KxNotify {
 public:
  virtual void KxObjectAdded(KxModel* model, ReferenceTarget* id, Kx::Types type);
  virtual void KxObjectDeleted(KxModel* model, ReferenceTarget* id);
  virtual void KxObjectReplaced(KxModel* model, ReferenceTarget* old, ReferenceTarget* successor);
  virtual void KxObjectTrimReplaced(KxModel* model, ReferenceTarget* trimmed, ReferenceTarget* whole);
  virtual void KxObjectUnTrimReplaced(KxModel* model, ReferenceTarget* whole, ReferenceTarget* trimmed);
  virtual void KxObjectSelected(ReferenceTarget* id);
  virtual void KxUndoHappened();
  virtual void KxRedoHappened();
  virtual void KxUpdateUI();
  // Non-zero when the client shows id as selected.
  virtual int KxObjectIsSelected(ReferenceTarget* id);

 protected:
  // The model never owns or deletes a listener.
  ~KxNotify() = default;
};
