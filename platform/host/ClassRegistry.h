// The process-wide class registry: (class id, super-class id) -> loading factory. A scene load
// recreates each saved object through the factory of its class, then lets the object read itself.
// The library registers its loadable classes, host controllers register their own; kx_host is a
// shared library, so there is one registry per process.
#pragma once

#include <cstdint>

#include "host/HostExport.h"
#include "host/HostTypes.h"

class ReferenceTarget;

// Makes an empty object of one class, ready for its Load; null when it cannot.
using LoadFactory = ReferenceTarget* (*)();

class KX_HOST_API ClassRegistry {
 public:
  // Binds a class to its factory; registering a class again replaces its factory, a null factory
  // removes the class.
  static void Register(HostClassId classId, uint32_t superClass, LoadFactory factory);
  // The factory of a class, or null when the class is not registered.
  static LoadFactory Find(HostClassId classId, uint32_t superClass);
  // The registry, for code written against an instance (the static members work through it).
  static ClassRegistry& Instance();
};
