#include "display/CameraGlobals.h"

CCameraView* gCameraView = nullptr;
CVector3 gCameraMotion;
