// The reference scheme of the surfaces whose inputs sit in one KxObjectIdArrayArray (the UV-loft's two
// curve lists, the N-sided blend's boundary list): flat entry k of the container is the surface's
// reference base + k. Host references go by index, so inserting or removing an entry moves every later
// entry to another reference: an edit releases every input reference, changes the lists and takes
// every reference again. The saved layout of such a container is read for its counts alone, the
// entries coming back through the reference slots.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KxObjectIdArrayArray.h"

class ILoad;
class KxReferenceable;

// Drops owner's reference to every flat entry (base + k), keeping the ids in lists.
void KxReleaseListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base);
// Takes owner's reference to every flat entry again, at base + k.
void KxRestoreListReferences(KxReferenceable& owner, KxObjectIdArrayArray& lists, int base);
// Reads the next chunk as a container layout of arrayCount lists whose counts add up to its flat count,
// consuming its ids without any fix-up. False, counts untouched, for a missing or damaged layout.
bool KxReadListCounts(ILoad* iload, int arrayCount, std::vector<int32_t>& counts);
// A container of counts.size() lists of those counts, every entry null. False when too large.
bool KxMakeSizedLists(const std::vector<int32_t>& counts, KxObjectIdArrayArray& lists);
