// State of the animate and set-key switches. One instance per process (libkxhost is a shared library);
// everything runs on the one calling thread, so plain statics suffice.
#include "host/AnimateMode.h"

#include <vector>

namespace {

struct ModeState {
  bool animate = false;
  bool setKey = false;
  int setKeySuspended = 0;
  std::vector<bool> animateStack;
};

ModeState& State() {
  static ModeState state;
  return state;
}

}  // namespace

BOOL Animating() { return State().animate ? TRUE : FALSE; }
void AnimateOn() { State().animate = true; }
void AnimateOff() { State().animate = false; }

void SuspendAnimate() {
  ModeState& s = State();
  s.animateStack.push_back(s.animate);
  s.animate = false;
}

void ResumeAnimate() {
  ModeState& s = State();
  if (s.animateStack.empty()) return;
  s.animate = s.animateStack.back();
  s.animateStack.pop_back();
}

BOOL SetKeyModeActive() {
  const ModeState& s = State();
  return (s.setKey && s.setKeySuspended == 0) ? TRUE : FALSE;
}

BOOL AreWeKeying(int t) { return ((Animating() && t != 0) || SetKeyModeActive()) ? TRUE : FALSE; }

void SuspendSetKeyMode() { ++State().setKeySuspended; }

void ResumeSetKeyMode() {
  ModeState& s = State();
  if (s.setKeySuspended > 0) --s.setKeySuspended;
}

void SetAnimateMode(bool on) { State().animate = on; }
void SetSetKeyMode(bool on) { State().setKey = on; }

BOOL ControllersKeying() { return (Animating() || SetKeyModeActive()) ? TRUE : FALSE; }
