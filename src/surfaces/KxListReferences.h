// The reference schemes of the surfaces built from lists of inputs. Section lists (U-loft, sweeps) hold
// curve i at the owner's reference first + i and are re-referenced as a whole when their order changes.
// The surfaces whose inputs sit in one KxObjectIdArrayArray (the UV-loft's two
// curve lists, the N-sided blend's boundary list): flat entry k of the container is the surface's
// reference base + k. Host references go by index, so inserting or removing an entry moves every later
// entry to another reference: an edit releases every input reference, changes the lists and takes
// every reference again. The saved layout of such a container is read for its counts alone, the
// entries coming back through the reference slots.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectIdArrayArray.h"
#include "host/Tab.h"

class ILoad;
class KxCurve;
class KxReferenceable;
class ZqCurve;

// Drops owner's reference to every flat entry (base + k), keeping the ids in lists.
KX_API void KxReleaseListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base);
// Takes owner's reference to every flat entry again, at base + k.
KX_API void KxRestoreListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base);
// Reads the next chunk as a container layout of arrayCount lists whose counts add up to its flat count,
// consuming its ids without any fix-up. False, counts untouched, for a missing or damaged layout.
KX_API bool KxReadListCounts(ILoad* iload, int arrayCount, std::vector<int32_t>& counts);
// A container of counts.size() lists of those counts, every entry null. False when too large.
KX_API bool KxMakeSizedLists(const std::vector<int32_t>& counts, KxObjectIdArrayArray& lists);

// The section list curves, held at owner's references first + i, becomes order: every old reference is
// dropped, the list is resized to order's count (entries null) and entry j is re-referenced to order[j]
// in order (the owner's slot setter stores it). The attribute lists are the caller's.
KX_API void KxRereferenceSections(KxReferenceable& owner, Tab<KxCurve*>& curves, int first,
                                  const Tab<KxCurve*>& order);
// The slot setter's part for section k: target stored at k, a non-null target past the end growing the
// list (new entries null), a null one past the end changing nothing.
KX_API void KxAssignSection(Tab<KxCurve*>& curves, int k, KxCurve* target);

// Start parameters of sections are fractions of the curve's kernel range: p clamped to [0, 1] (a value
// that is not a number becomes 0.0), and the kernel value start + (end - start) x fraction.
KX_API double KxClampedStartFraction(double p);
KX_API double KxMappedStart(const ZqCurve& curve, double fraction);
