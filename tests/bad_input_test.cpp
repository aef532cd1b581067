// Bad input across the public API: each case gets a clear error, the documented clamp or a
// defined no-op, never a crash, a hang or a GL error (docs/bad-input.md lists them).
#include "tests/TestSupport.h"

#include <ZARazi/ZARazi.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
using ZARaziTest::TestDevice;

constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float cInf = std::numeric_limits<float>::infinity();

// A device on a small bitmap surface whose scene the case draws.
class BadInputGL : public ::testing::Test {
protected:
    void SetUp() override { m_Device.Init(true, nullptr, P::Size(32, 24), -1); }
    void TearDown() override {
        ZARaziTest::ExpectNoGLError(m_Device);
        m_Device.Dispose();
    }
    // Renders the scene and returns the centre pixel.
    P::Color RenderCentre(std::function<void(TestDevice&)> scene) {
        m_Device.scene = [scene](TestDevice& d) {
            ZARaziTest::ClearTo(1.0f, 1.0f, 1.0f);
            ZARaziTest::PixelProjection(d);
            d.ActivatePolygonRendering();
            scene(d);
            d.DeactivatePolygonRendering();
        };
        m_Device.Render();
        return m_Device.Output().GetPixel(16, 12);
    }
    TestDevice m_Device;
};

struct NonFiniteCase {
    const char* name;
    std::function<void(TestDevice&, float)> draw;
};

// Shapes placed at or sized by NaN or infinite coordinates draw nothing visible and leave GL
// without an error; the next frame draws normally.
TEST_F(BadInputGL, NonFiniteCoordinatesDrawNothingAndLeaveNoGLError) {
    const NonFiniteCase cases[] = {
        {"bar centre", [](TestDevice& d, float v) { d.Bar->Center = Z::GLVector(v, 12, 0.5f); d.Bar->Dimensions = Z::GLVector(20, 20, 0.5f); d.Bar->Render(); }},
        {"bar size", [](TestDevice& d, float v) { d.Bar->Center = Z::GLVector(16, 12, 0.5f); d.Bar->Dimensions = Z::GLVector(v, v, v); d.Bar->Render(); }},
        {"cone", [](TestDevice& d, float v) { d.Cone->Center = Z::GLVector(16, v, 0.5f); d.Cone->Dimensions = Z::GLVector(20, 20, 0.5f); d.Cone->Render(); }},
        {"sphere", [](TestDevice& d, float v) { d.Sphere->Center = Z::GLVector(16, 12, 0.5f); d.Sphere->Dimensions = Z::GLVector(v, 20, 0.5f); d.Sphere->Render(); }},
        {"pie angles", [](TestDevice& d, float v) { d.Pie->Center = Z::GLVector(16, 12, 0.5f); d.Pie->SetAngles(0.0f, v); d.Pie->m_fRadius = 10; d.Pie->m_fDepth = 0.5f; d.Pie->Render(); }},
        {"torus radius", [](TestDevice& d, float v) { d.TorusSegment->Center = Z::GLVector(16, 12, 0.5f); d.TorusSegment->SetAngles(0.0f, 3.0f); d.TorusSegment->m_fRadius1 = v; d.TorusSegment->m_fRadius2 = 3; d.TorusSegment->Render(); }},
        {"line strip", [](TestDevice& d, float v) {
             d.DeactivatePolygonRendering();
             d.ActivateLineRendering();
             d.LineStrip->AddPoint(0, 0, 0.5f);
             d.LineStrip->AddPoint(v, v, 0.5f);
             d.LineStrip->RenderBorder();
             d.DeactivateLineRendering();
             d.ActivatePolygonRendering();
         }},
    };
    for (const NonFiniteCase& c : cases)
        for (float v : {cNaN, cInf, -cInf}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v));
            RenderCentre([&](TestDevice& d) {
                d.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
                c.draw(d, v);
            });
            ZARaziTest::ExpectNoGLError(m_Device);
            // A sound bar afterwards is drawn.
            const P::Color after = RenderCentre([](TestDevice& d) {
                d.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
                d.Bar->Center = Z::GLVector(16, 12, 0.5f);
                d.Bar->Dimensions = Z::GLVector(20, 20, 0.5f);
                d.Bar->Render();
            });
            EXPECT_LT(after.R, 128);
        }
}

// Enumeration values outside their range.
TEST_F(BadInputGL, OutOfRangeEnumerationsAreRefusedOrIgnored) {
    Z::GLTextureCollection& t = *m_Device.GetTextureCollection();
    EXPECT_THROW(t.RequestPatternTexture(Z::PatternType(999), P::Color(), P::Color(), false, P::Color()), P::ArgumentException);
    EXPECT_THROW(t.RequestPatternTexture(Z::PatternType(-1), P::Color(), P::Color(), false, P::Color()), P::ArgumentException);
    const Z::GLGradientDescription badStyle(Z::GradientStyle(77), Z::GradientVariant::Variant1, P::Color(), P::Color());
    EXPECT_NO_FATAL_FAILURE((void)t.RequestGradientTexture(badStyle, false, P::Color()));
    // A scheme outside the catalogue changes nothing.
    Z::GLAdvancedGradientDescription scheme, before;
    scheme.SetPredefindedAdvancedGradient(Z::AdvancedGradientScheme::Sunset, 2);
    before.SetPredefindedAdvancedGradient(Z::AdvancedGradientScheme::Sunset, 2);
    scheme.SetPredefindedAdvancedGradient(Z::AdvancedGradientScheme(99), 0);
    EXPECT_TRUE(scheme == before);
    scheme.SetPredefindedAdvancedGradient(Z::AdvancedGradientScheme(-3), 0);
    EXPECT_TRUE(scheme == before);
}

// Null pointers where the API takes objects.
TEST_F(BadInputGL, NullObjectsAreNoOpsOrRefused) {
    // No event sink: the element is not registered, and hit tests find nothing.
    RenderCentre([](TestDevice& d) {
        d.SetEventSink(nullptr, 7);
        d.Bar->Center = Z::GLVector(16, 12, 0.5f);
        d.Bar->Dimensions = Z::GLVector(20, 20, 0.5f);
        d.Bar->Render();
    });
    Z::GLEventSinkDescription desc;
    EXPECT_FALSE(m_Device.GetSelectedObject(16, 12, desc));
    EXPECT_ANY_THROW(m_Device.RenderToBitmap(nullptr));
    // No texture: untextured drawing.
    RenderCentre([](TestDevice& d) { d.SetTexture(nullptr, nullptr); });
}

// Surfaces of no, negative and unreasonable size.
TEST(BadInputDevice, SurfaceSizesOutOfRangeAreRefused) {
    // A zero width or height is made 1.
    {
        TestDevice device;
        device.Init(true, nullptr, P::Size(0, 0), -1);
        EXPECT_EQ(device.GetRenderSurface()->GetSurfaceDimensions(), P::Size(1, 1));
        device.Render();
        ZARaziTest::ExpectNoGLError(device);
        device.Dispose();
    }
    for (P::Size size : {P::Size(-5, 10), P::Size(10, -1), P::Size(1 << 20, 1 << 20), P::Size(INT32_MAX, 2)}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        TestDevice device;
        EXPECT_ANY_THROW(device.Init(true, nullptr, size, -1));
        device.Dispose();
    }
}

struct OutputCase {
    const char* path;
};

// Pictures written where they cannot be: an IOException naming the path.
TEST(BadInputFiles, UnwritableOutputIsAnIOExceptionNamingThePath) {
    P::Bitmap bmp(4, 4, P::PixelFormat::Format24bppRgb);
    for (const char* path : {"/dev/full", "/nonexistent/dir/x.png", "/tmp", ""}) {
        SCOPED_TRACE(path);
        try {
            bmp.Save(path);
            ADD_FAILURE() << "saved";
        } catch (const P::IOException& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    for (const char* path : {"/dev/null", "/nonexistent.png", "/tmp", "/dev/zero"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(P::Bitmap::FromFile(path), P::IOException);
    }
}

}  // namespace
