// KxNotify: the empty default answers of the listener interface.
#include "core/KxNotify.h"

// Lets a listener override just the events it needs: the handlers here do nothing, and the
// selection query returns 0, so a client that leaves it alone reports each object as not selected.
void KxNotify::KxObjectAdded(KxModel*, ReferenceTarget*, Kx::Types) {}
void KxNotify::KxObjectDeleted(KxModel*, ReferenceTarget*) {}
void KxNotify::KxObjectReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) {}
void KxNotify::KxObjectTrimReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) {}
void KxNotify::KxObjectUnTrimReplaced(KxModel*, ReferenceTarget*, ReferenceTarget*) {}
void KxNotify::KxObjectSelected(ReferenceTarget*) {}
void KxNotify::KxUndoHappened() {}
void KxNotify::KxRedoHappened() {}
void KxNotify::KxUpdateUI() {}
int KxNotify::KxObjectIsSelected(ReferenceTarget*) { return 0; }
