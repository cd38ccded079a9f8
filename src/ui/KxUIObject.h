// KxUIObject: the base of the property facades through which a client's user interface reads and edits
// one model object. A facade is made by its object on first request, cached and owned by it, and keeps
// only a non-owning pointer to the object it serves. Typing is its only base, at its start, so its
// casts need no pointer adjustment.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "core/KxRuntimeTypeable.h"

class KxObject;

class KX_API KxUIObject : public KxRuntimeTypeable {
  KX_RUNTIME_TYPE(KxUIObject, KxRuntimeTypeable, Kx::KxUIObjectType)

 public:
  // A facade of object (not owned).
  explicit KxUIObject(KxObject* object);
  ~KxUIObject() override;
  KxUIObject(const KxUIObject&) = delete;
  KxUIObject& operator=(const KxUIObject&) = delete;

  // The object the facade shows.
  KxObject* Object() const { return m_object; }

 private:
  KxObject* m_object;
};
