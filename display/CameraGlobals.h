#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CCameraManager;
class CCameraView;

// The mission world's camera view (null before its set-up).
extern CCameraView* gCameraView;
// The current view's camera manager, published by the editor view that becomes current.
extern CCameraManager* gCameraManager;
// The camera target's displacement over the last step and its position then, written by the
// camera manager's step.
extern CVector3 gCameraTargetMotion;
extern CVector3 gCameraTargetLastPosition;
// The current world's "Underground" flag, published with the world; null before there is one.
extern const int32_t* gWorldUnderground;
