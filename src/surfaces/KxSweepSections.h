// KxSweepSections: the section list of the one-rail and two-rail sweeps, the part the two kinds share:
// the section curves (held at the owner's references first + i), their reverse flags and start
// fractions, the list edits with their reference rebuild, the kernel section curves, corner points,
// the parent-deletion compaction, the refining section and the saved records. The owner supplies its
// undo records and invalidation around the edits that are not whole operations here.
//
// The curve list alone grows through the reference slots; the two attribute lists are sized by the
// edits, loading and the undo snapshot (whose count is theirs), so undo and redo of an edit put both
// back in step. Pad() gives sections a file named beyond its records their defaults.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "host/Tab.h"

class ILoad;
class ISave;
class Interval;
class KxCurve;
class KxObjectIdSet;
class KxSurface;
class TqGePoint3d;
class ZqCurve;

class KX_API KxSweepSections {
 public:
  int Count() const { return m_curves.Count(); }
  // Section i; null outside the list.
  KxCurve* Get(int i) const;
  const Tab<KxCurve*>& Curves() const { return m_curves; }
  const Tab<int32_t>& ReverseFlags() const { return m_reverse; }
  // An index outside the list raises the host table's range exception.
  int32_t& Reverse(int i) { return m_reverse[i]; }
  int32_t Reverse(int i) const { return m_reverse[i]; }
  double& Start(int i) { return m_start[i]; }
  double Start(int i) const { return m_start[i]; }

  // The list edits of owner, whose section i is its reference first + i; each adds the defaults
  // (reverse 0, start 0.0) or removes the attributes with the curve. The caller checks c and index and
  // records undo first.
  void Append(KxSurface& owner, int first, KxCurve* c);
  void Insert(KxSurface& owner, int first, KxCurve* c, int index);
  void Delete(KxSurface& owner, int first, int index);
  // The same edits as a sweep's callers see them: the index checked (Failure, nothing changed, outside
  // the list), undo recorded, owner invalidated. c is checked by the caller.
  Kx::Status HeldAppend(KxSurface& owner, int first, KxCurve* c);
  Kx::Status HeldInsert(KxSurface& owner, int first, KxCurve* c, int index);
  Kx::Status HeldDelete(KxSurface& owner, int first, int index);
  // Section i's reverse flag and start (clamped to [0, 1]) set under undo; an index outside the list
  // raises the host table's range exception before anything is recorded.
  void HeldSetReverse(KxSurface& owner, int i, int flag);
  Kx::Status HeldSetStart(KxSurface& owner, int i, double p);
  // Every occurrence of gone leaves the list with its attributes (re-referenced when any did). The
  // number of sections left.
  int Drop(KxSurface& owner, int first, KxCurve* gone);
  // Whether gone is one of the sections.
  bool Holds(const KxCurve* gone) const;
  // The slot setter's part for section k (KxAssignSection).
  void AssignSlot(int k, KxCurve* c);

  // Each section's kernel curve at t and its start mapped onto its range. Failure at the first section
  // without geometry, with what was appended so far left in the tables. valid is narrowed by every
  // section, also those after a failure.
  Kx::Status KernelCurves(int t, Interval& valid, Tab<ZqCurve*>& curves, Tab<double>& params) const;
  // p1, p4 the first section's ends, p2, p3 the last's. 0 without sections or when one has no geometry.
  int CornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) const;
  // Adds every section's id, and with also the ids of what each one moves with.
  void AddIds(KxObjectIdSet& set, bool also) const;
  // The refining section of owner's sweep at t and U parameter param, inserted as a new CV curve of
  // the model where the kernel places it among the sections with geometry (index := its place in the
  // whole list); with one section the new one goes to index 1 and the sweep's end section is added
  // last, so that its shape is kept. Failure, nothing changed, when the sweep has no shape at t, no
  // section has geometry or the kernel refuses. Records undo and invalidates.
  Kx::Status InsertRefine(KxSurface& owner, int first, int t, double param, int& index);

  // n records of {int32 reverse; f64 start} (withStart 0: {int32 reverse}), n the attribute count.
  IOResult WriteRecords(ISave* isave) const;
  // Reads n records into reverse and start (starts clamped; 0.0 without them). Counts are checked
  // against the chunk's bytes. Nothing is changed on failure.
  static IOResult ReadRecords(ILoad* iload, int32_t n, bool withStart, Tab<int32_t>& reverse,
                              Tab<double>& start);
  // The attributes read take the lists' place; the curve list gets that count, its entries null
  // (loading) or kept (undo: the host's reference records restore them).
  void TakeLoaded(Tab<int32_t>& reverse, Tab<double>& start, bool keepCurves);
  int AttributeCount() const { return m_reverse.Count(); }
  // Defaults for sections past the records.
  void Pad();

 private:
  void InsertDefaults(int at);
  // Narrows valid by the kernel curves at t of sections from on.
  [[gnu::cold]] void NarrowByCurves(int from, int t, Interval& valid) const;

  Tab<KxCurve*> m_curves;
  Tab<int32_t> m_reverse;
  Tab<double> m_start;
};
