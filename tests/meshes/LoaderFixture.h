#pragma once

// A mesh-loader test's world: a scratch resource folder and a headless platform whose message
// boxes the test reads back.
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"

#include <vector>

struct LoaderFixture
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};

    const std::vector<RecordedMessageBox>& boxes()
    {
        return platform.userInterface().messageBoxes();
    }
};
