#pragma once

#include "core/CVector3.h"

class CCameraView;

// The mission world's camera view (null before its set-up) and the camera's displacement over
// the last frame, written by the camera manager's step.
extern CCameraView* gCameraView;
extern CVector3 gCameraMotion;
