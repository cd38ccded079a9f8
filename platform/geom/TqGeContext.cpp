// The global tolerance instance (one per process: kx_geom is a shared library).
#include "geom/TqGeContext.h"

TqGeTol TqGeContext::gTol;
