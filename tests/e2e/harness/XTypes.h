#pragma once

// The few Xlib types the harness's interfaces need, declared exactly as Xlib
// does, so that scenario files never see Xlib's macros (None, Bool, Status...),
// which clash with Qt and GoogleTest.
struct _XDisplay;
typedef struct _XDisplay Display;
union _XEvent;
typedef union _XEvent XEvent;
typedef unsigned long Window;
typedef unsigned long KeySym;
typedef unsigned long Time;
