// Shared helpers for tests that render with real Mesa.
#pragma once

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/Platform/Bitmap.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZARaziTest {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

// A host device whose scene is whatever the test hands it.
// It ends, by Dispose or its destructor, by expecting that no GL error is pending.
class TestDevice : public Z::GLDevice {
public:
    std::function<void(TestDevice&)> scene;
    int renders = 0;

    ~TestDevice() override;
    void Dispose() override;

    void OnRender() override {
        ++renders;
        if (scene) scene(*this);
    }

    Z::GLBitmapRenderSurface* BitmapSurface() const {
        return dynamic_cast<Z::GLBitmapRenderSurface*>(GetRenderSurface());
    }
    P::Bitmap& Output() const { return *BitmapSurface()->GetOutputBitmap(); }
};

// Expects no GL error pending on the device's context (selected for the check when it is not).
// Every TestDevice ends with it (Dispose or destructor); a test that provokes an error on
// purpose reads it itself.
void ExpectNoGLError(Z::GLDevice& device);

// Clears the colour and depth buffers to a colour (0..1 channels).
void ClearTo(float r, float g, float b);
// Sets up a pixel projection of the whole surface, shifted by the device's jitter offsets.
void PixelProjection(const Z::GLDevice& device);

// The names of the example chart files (without ".json"), sorted.
std::vector<std::string> ExampleChartNames();

}  // namespace ZARaziTest
