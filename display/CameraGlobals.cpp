/*
 * Defines the shared camera globals; the pointers start out null.
 */
#include "display/CameraGlobals.h"

CCameraView* gCameraView = nullptr;
CCameraManager* gCameraManager = nullptr;
CVector3 gCameraTargetMotion;
CVector3 gCameraTargetLastPosition;
const int32_t* gWorldUnderground = nullptr;
