#pragma once

#include "core/CRefCounted.h"

// The scene's lights: the sun and the lit clusters of the frame. The camera view holds one.
class CLightManager : public CRefCounted
{
};
