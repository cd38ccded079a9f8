// Runs a piece of a test on a thread whose stack is a fixed, small size, so that work whose stack
// grows with the depth of a model (a recursion per level of a dependency chain) overflows it at a depth
// that builds in a test's time, in every build type.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace boundedstack {

// Runs body on a new thread with a stack of stackBytes and waits for it; false (with a test failure)
// when the thread could not be started. A stack overflow on it ends the test run.
inline bool RunOnStack(size_t stackBytes, const std::function<void()>& body) {
  struct Call {
    const std::function<void()>* body;
  } call{&body};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    ADD_FAILURE() << "no thread attributes";
    return false;
  }
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* p) -> void* {
        (*static_cast<Call*>(p)->body)();
        return nullptr;
      },
      &call);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    ADD_FAILURE() << "no thread with a stack of " << stackBytes << " bytes";
    return false;
  }
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace boundedstack
