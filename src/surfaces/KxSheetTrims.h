// A trimmed kernel sheet made free as model objects: a CV surface of its base surface under the trims
// of its loops, each loop's edges becoming surface-space CV curves (one edge trims through the curve,
// several through a multi-trimmed surface). Shared by the surfaces whose kernel shape is such a sheet.
#pragma once

#include "core/KxExport.h"
#include "host/Reference.h"

class KxModel;
class KxObjectIdSet;
class KxSurface;
class ZqSurface;

// The surface of the trims of sheet s stacked on cv (cv itself for a surface without trims); null
// when the trims cannot be made. made collects every object made, for the undoing of a failure.
KX_API KxSurface* KxBuildSheetTrims(KxModel* model, const ZqSurface& s, KxSurface* cv, KxObjectIdSet& made);

// The free form of shape (a sheet keeps its trims) put in from's place at t: the outermost surface's
// id; null with everything made deleted again and from unchanged when a step fails.
KX_API ReferenceTarget* KxMakeFreeSheet(int t, KxSurface* from, const ZqSurface& shape);
