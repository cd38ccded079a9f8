// TabIndexError's out-of-line members, so its type information lives once, in the host library, and
// every module catches the same type.
#include "host/Tab.h"

TabIndexError::TabIndexError() : std::out_of_range("Invalid index passed into a Ovrex SDK Tab::operator[]") {}

TabIndexError::~TabIndexError() = default;
