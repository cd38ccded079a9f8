// The process-wide animate and set-key switches that decide whether a controller given a value keys it.
//
// Animate mode is one flag with a save/restore stack (SuspendAnimate/ResumeAnimate). Set-key mode is a
// flag plus a nesting suspension count: while suspended, set-key mode does not count. Controllers ask
// ControllersKeying(); objects that create controllers on a keyed edit ask AreWeKeying(t).
#pragma once

#include "host/HostExport.h"
#include "host/HostTypes.h"

// TRUE while animate mode is on.
KX_HOST_API BOOL Animating();
// Switches animate mode on or off.
KX_HOST_API void AnimateOn();
KX_HOST_API void AnimateOff();
// Saves the present animate mode on a stack and switches it off; ResumeAnimate restores the saved mode.
// An unmatched ResumeAnimate does nothing.
KX_HOST_API void SuspendAnimate();
KX_HOST_API void ResumeAnimate();

// TRUE when an edit at t sets keys: animate mode at a time other than 0, or set-key mode not suspended.
KX_HOST_API BOOL AreWeKeying(int t);
// Suspends set-key mode until the matching ResumeSetKeyMode; calls nest.
KX_HOST_API void SuspendSetKeyMode();
KX_HOST_API void ResumeSetKeyMode();

// Sets the modes directly (clients and tests). SetAnimateMode leaves the suspend stack alone.
KX_HOST_API void SetAnimateMode(bool on);
KX_HOST_API void SetSetKeyMode(bool on);
// TRUE while set-key mode is on and not suspended.
KX_HOST_API BOOL SetKeyModeActive();
// TRUE when a controller given a value should key it: animate mode or active set-key mode, at any time.
KX_HOST_API BOOL ControllersKeying();
