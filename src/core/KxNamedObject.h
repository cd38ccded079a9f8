// KxNamedObject: the model object users see. It has a name (by default the model's base name followed
// by the object's id), a validity interval over which its cached geometry is up to date, the set of its
// owners (the objects that made it or use it as a part) and one cached facade that it owns. The
// validity interval cuts the invalidation walk short: an object that is already invalid does not tell
// its dependents again. Display-only changes are told to the model's dependents, not the object's.
#pragma once

#include <new>

#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "core/KxReferencedObject.h"
#include "host/Interval.h"
#include "host/WStr.h"

class KxUIObject;

class KX_API KxNamedObject : public KxReferencedObject {
  KX_RUNTIME_TYPE(KxNamedObject, KxReferencedObject, Kx::KxNamedObjectType)

 public:
  // Loading form: invalid, no owners, empty name, no facade, no registration.
  KxNamedObject();
  // Default name (the model's base name and the id in decimal; the id alone without a model), then,
  // with a model, KxModel::AddObject(this, type).
  KxNamedObject(KxModel* model, Kx::Types type);
  // With a model, KxModel::AddObject(this, type) first, then the given name.
  KxNamedObject(KxModel* model, Kx::Types type, const wchar_t* name);
  // KxObject copy; name and owners copied; invalid; no facade; no registration.
  KxNamedObject(const KxNamedObject& other);
  // Deletes the facade.
  ~KxNamedObject() override;

  // KxObject::AssignFrom with includeBase; then name and owners from other, invalid, and the facade
  // deleted (the next request makes a new one).
  void AssignFrom(const KxNamedObject& other, BOOL includeBase);

  // The cached validity interval (EmptyTimeInterval when the cached geometry is out of date).
  using KxObject::ValidityInterval;
  Interval ValidityInterval() const { return m_validity; }
  // Whether the geometry built for the validity interval is held for t: t lies in the interval and
  // the caches were not dropped since that build. A held null (a build that failed) counts.
  bool HoldsCacheAt(int t) const { return !m_cacheDropped && m_validity.InInterval(t); }

  // The cached facade, whatever the kind asked; null until a class made one.
  virtual KxUIObject* UIObject(int kind);
  // Deletes the cached facade (if any) and caches facade.
  void SetUIObject(KxUIObject* facade);
  // The cached facade, made as a Facade of owner on first request: the UIObject of each kind. Null,
  // nothing cached, when the facade cannot be allocated.
  template <class Facade, class Owner>
  KxUIObject* CachedUIObject(Owner* owner) {
    if (m_facade == nullptr) SetUIObject(new (std::nothrow) Facade(owner));
    return m_facade;
  }

  // --- KxObject protocol. ---
  const wchar_t* Name() override;
  // Replaces the name; no undo record, no notification.
  void SetName(const wchar_t* name) override;
  // Record undo, add (no duplicate) / remove (order kept), display invalidation.
  void AddOwner(ReferenceTarget* owner) override;
  void RemoveOwner(ReferenceTarget* owner) override;
  int OwnerCount() const override;
  // Owner i in insertion order; null at or beyond the count.
  ReferenceTarget* OwnerId(int i) const override;
  int IsOwnedBy(ReferenceTarget* owner) const override;
  int AutoCreated() const override;
  // Record undo, AutoCreated := 1 and creator added to the owners, geometry invalidation.
  void SetAutoCreated(KxObject* creator) override;
  // Record undo, AutoCreated := flag, geometry invalidation.
  void SetAutoCreated(int flag) override;

  // Stops when already invalid and stopIfInvalid is set; else becomes invalid (unless about to be
  // deleted) and tells its dependents.
  void Invalidate(int stopIfInvalid) override;
  // A valid object with a model has the model tell the model's dependents; otherwise nothing.
  void InvalidateDisplay() override;

  bool SvCanSetName(IGraphObjectManager* manager, GraphNode* node) override;
  // Sets the name and tells the model's listeners to refresh.
  bool SvSetName(IGraphObjectManager* manager, GraphNode* node, const WStr& name) override;

  const KxObjectIdSet& Owners() const { return m_owners; }

  // --- Saved data (KxNamedObjectChunks.cpp). ---

  // Chunks 2000 and 3000, then chunk 4000 with the name (chunk 5010, UTF-16, when the stream's
  // TargetFileVersion is 0 or at least 14900; else chunk 5000 in the stream's narrow code page, with
  // '?' for characters the page lacks) and the owner set. The name is cut to 255 characters (narrow:
  // bytes), never inside a character. IOResultOk or the stream's error.
  IOResult Save(ISave* isave) override;
  // Reads that layout or the older chunk 1010/1011; the object becomes invalid. A damaged name chunk
  // (count negative, odd for UTF-16, or beyond the chunk's bytes; a short chunk) gives IOResultError
  // and keeps the old name; entering or leaving errors are the stream's.
  IOResult Load(ILoad* iload) override;
  // KxObject's state when callBase is set; then the model pointer (full width), the int32 byte count
  // and the whole UTF-16 name with its terminating zero (snapshots are not cut), and the owner set.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  // Reads what SaveState wrote; the owner set and the name are replaced by those read.
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Narrowed by subclasses when they rebuild their geometry.
  void SetValidity(const Interval& validity) { m_validity = validity; }
  // The caches were dropped while the geometry stands. The validity interval stays: it says that
  // dependents may hold what was built from this object, so a change must still reach them.
  void MarkCacheDropped() { m_cacheDropped = true; }
  // A build has filled the caches again (with a null result too).
  void MarkCacheHeld() { m_cacheDropped = false; }

 private:
  void SetDefaultName(KxModel* model);
  IOResult LoadCurrentLayout(ILoad* iload);
  IOResult LoadOlderLayout(ILoad* iload);
  // Inside chunk 4000: the name sub-chunk, then the owner set.
  IOResult LoadNamedChunkBody(ILoad* iload);
  // Inside a name sub-chunk of the given id: the model reference and, for 5000 or 5010, the name.
  IOResult LoadNameSubChunk(ILoad* iload, unsigned short id);
  // Inside the older layout's first sub-chunk: flags, model reference and the 256-byte name.
  IOResult LoadOlderSubChunk(ILoad* iload);

  Interval m_validity = EmptyTimeInterval;
  bool m_cacheDropped = false;
  KxObjectIdSet m_owners{0, 19};
  WStr m_name;
  KxUIObject* m_facade = nullptr;
};
