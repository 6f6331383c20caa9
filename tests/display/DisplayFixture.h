#pragma once

#include "CRecordingDevice.h"
#include "display/CDisplay.h"
#include "platform/headless/CHeadlessGraphics.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// A headless 640 x 480 x 16 display whose device records its calls. Views made by a test attach
// under its root view and draw through the recorder.
class DisplayFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gDisplayWindow = &graphics;
        display = std::make_unique<CDisplay>(nullptr);
        uint32_t index = 0;
        while (index < display->mode3DCount &&
               !(display->modes3D[index].width == 640 && display->modes3D[index].height == 480 &&
                 display->modes3D[index].bitDepth == 16))
        {
            ++index;
        }
        ASSERT_TRUE(display->create(index, DISPLAY_3D));
        // The recorder starts in the states the display's own device was set up with.
        auto device = std::make_unique<CRecordingDevice>(*display->backSurface,
                                                         display->zBufferSurface.get());
        for (uint32_t state = 0; state < D3DRENDERSTATE_COUNT; ++state)
        {
            device->C3DDevice::setRenderState(state, display->device->renderState(state));
        }
        for (uint32_t stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
        {
            for (uint32_t state = 0; state < D3DTSS_COUNT; ++state)
            {
                device->C3DDevice::setTextureStageState(
                    stage, state, display->device->textureStageState(stage, state));
            }
        }
        recorder = device.get();
        display->device = std::move(device);
    }

    void TearDown() override
    {
        display.reset();
        gDisplayWindow = nullptr;
    }

    // A device texture of one colour in the display's 5-6-5 format, bound under a label.
    void addTexture(int index, const std::string& label, const uint8_t rgba[4], int size = 8)
    {
        auto texture = CRef<CDeviceTexture>::adopt(
            new CDeviceTexture(size, display->pixelFormats[0], false, 0));
        std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4));
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            std::copy(rgba, rgba + 4, pixels.begin() + static_cast<std::ptrdiff_t>(p));
        }
        texture->upload(pixels.data(), 0, 0, size, size);
        recorder->labels[texture->surface.get()] = label;
        display->deviceTextures[index] = texture;
    }

    // The calls one render-state block makes, for building expected lists.
    std::vector<std::string> blockCalls(int32_t code)
    {
        const std::vector<std::string> before = recorder->take();
        display->applyRenderStateCode(code, false);
        std::vector<std::string> block = recorder->take();
        recorder->calls = before;
        return block;
    }

    CHeadlessGraphics graphics;
    std::unique_ptr<CDisplay> display;
    CRecordingDevice* recorder = nullptr;
};
