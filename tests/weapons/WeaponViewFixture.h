#pragma once

#include "DisplayFixture.h"
#include "display/CCameraView.h"

// A headless display with a camera view at the origin looking along +z, depths 0.5 to 1000.
class WeaponViewFixture : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
    }
    void TearDown() override
    {
        view.reset();
        DisplayFixture::TearDown();
    }
    CRef<CCameraView> view;
};
