// The process-wide animate and set-key switches that decide whether a controller given a value keys it.
//
// Animate mode is one flag with a save/restore stack (SuspendAnimate/ResumeAnimate). Set-key mode is a
// flag plus a nesting suspension count: while suspended, set-key mode does not count. Controllers ask
// ControllersKeying(); objects that create controllers on a keyed edit ask AreWeKeying(t).
#pragma once

#include "host/HostTypes.h"

// TRUE while animate mode is on.
BOOL Animating();
// Switches animate mode on or off.
void AnimateOn();
void AnimateOff();
// Saves the present animate mode on a stack and switches it off; ResumeAnimate restores the saved mode.
// An unmatched ResumeAnimate does nothing.
void SuspendAnimate();
void ResumeAnimate();

// TRUE when an edit at t sets keys: animate mode at a time other than 0, or set-key mode not suspended.
BOOL AreWeKeying(int t);
// Suspends set-key mode until the matching ResumeSetKeyMode; calls nest.
void SuspendSetKeyMode();
void ResumeSetKeyMode();

// Sets the modes directly (clients and tests). SetAnimateMode leaves the suspend stack alone.
void SetAnimateMode(bool on);
void SetSetKeyMode(bool on);
// TRUE while set-key mode is on and not suspended.
BOOL SetKeyModeActive();
// TRUE when a controller given a value should key it: animate mode or active set-key mode, at any time.
BOOL ControllersKeying();
