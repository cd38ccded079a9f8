// WnExternalObject: the client's external object; its destructor anchors the class in the library.
#include "params/WnExternalObject.h"

WnExternalObject::~WnExternalObject() = default;
