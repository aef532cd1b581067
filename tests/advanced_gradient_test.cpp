// Advanced gradients: painted pixels, the description's notifications, equality, copying,
// saved form and catalogue, and the cached textures.
#include "tests/BitmapTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ZARaziTest;
using P::Color;
using P::Size;
using Z::AdvancedGradientScheme;
using Z::GLAdvancedGradientDescription;
using Z::GLAdvancedGradientPoint;
using Z::PointShape;

namespace {

// The creator lives just for this call, so the bitmap handed to the caller has to stand on its own
// after the creator is gone.
std::unique_ptr<P::Bitmap> Paint(const GLAdvancedGradientDescription& desc, int n) {
    Z::GLAdvancedGradientCreator creator;
    return creator.Create(desc, Size(n, n), false);
}

// Starts from an empty description, so nothing but the catalogue entry decides the picture. The
// default side of 256 matters: the exact pixel values expected below hold for that size.
std::unique_ptr<P::Bitmap> PaintScheme(AdvancedGradientScheme nScheme, int nVariant, int n = 256) {
    GLAdvancedGradientDescription desc;
    desc.SetPredefindedAdvancedGradient(nScheme, nVariant);
    return Paint(desc, n);
}

Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color(255, r, g, b); }

// Keeps a running total that is never reset, so each expectation in the tests depends on the
// notifications before it; adding a change in the middle of a test shifts all later counts.
struct CountingCallback : Z::IAdvancedGradientCallback {
    int calls = 0;
    void OnReleaseAdvancedGradientTexture() override { ++calls; }
};

}  // namespace

TEST(AdvancedGradientCreator, CatalogueExamplesPaintTheirPixels) {
    auto pWhite = PaintScheme(AdvancedGradientScheme::WhiteOnBlack, 4);
    EXPECT_EQ(pWhite->GetPixel(128, 128), Rgb(255, 255, 255));
    EXPECT_EQ(pWhite->GetPixel(0, 128), Rgb(127, 127, 127));
    EXPECT_EQ(pWhite->GetPixel(0, 0), Rgb(74, 74, 74));
    EXPECT_EQ(pWhite->GetPixel(255, 255), Rgb(76, 76, 76));

    auto pNight = PaintScheme(AdvancedGradientScheme::NightFall1, 0);
    EXPECT_EQ(pNight->GetPixel(0, 0), Rgb(0, 0, 255));
    EXPECT_EQ(pNight->GetPixel(255, 0), Rgb(254, 0, 254));
    EXPECT_EQ(pNight->GetPixel(0, 255), Rgb(0, 0, 0));
}

TEST(AdvancedGradientCreator, BackgroundAloneAndPointsOfNoReach) {
    GLAdvancedGradientDescription desc;
    // Alpha 0 is deliberate: the picture is expected to come out opaque, which shows that the
    // background's alpha plays no part in painting.
    desc.SetBackgroundColor(Color(0, 10, 20, 30));
    auto pEmpty = Paint(desc, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pEmpty->GetPixel(x, y), Rgb(10, 20, 30));

    // Reach 0 colours only the point's own pixel; a negative reach colours nothing.
    desc.Points.Add(Rgb(255, 0, 0), 50, 50, 0.0f, 0.0f, PointShape::Circle);
    // This point sits on pixel (0, 0), which must keep the background colour. The red point at 50
    // per cent of a side of 16 lands on pixel (8, 8), the one exception in the loop below.
    desc.Points.Add(Rgb(0, 255, 0), 0, 0, 0.0f, -5.0f, PointShape::Circle);
    auto pDot = Paint(desc, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pDot->GetPixel(x, y), x == 8 && y == 8 ? Rgb(255, 0, 0) : Rgb(10, 20, 30)) << x << "," << y;
}

// The row loops give exactly the pixels of the per-pixel definition: each point's MergeColor
// blended over the background with GLInternalColor::MergeColor, for every shape, several
// angles, overlapping points and a picture large enough to be painted on several threads.
TEST(AdvancedGradientCreator, RowLoopsMatchThePerPixelDefinition) {
    // The points are in percent of the side and overlap, so their order shows in the result. One
    // is half transparent, and one lies on the right edge at 100, which scales to a column just
    // past the last pixel.
    GLAdvancedGradientDescription desc;
    desc.SetBackgroundColor(Rgb(20, 40, 60));
    desc.Points.Add(Rgb(250, 10, 10), 30, 20, 0.0f, 70.0f, PointShape::Circle);
    desc.Points.Add(Color(128, 10, 250, 10), 60, 60, 30.0f, 40.0f, PointShape::Rectangle);
    desc.Points.Add(Rgb(10, 10, 250), 40, 80, 125.0f, 25.0f, PointShape::Line);
    desc.Points.Add(Rgb(200, 200, 0), 100, 0, 45.0f, 100.0f, PointShape::Line);
    // Side 37 does not divide evenly, so it exercises the rounding of the scaled points, which
    // side 300 leaves exact.
    for (int n : {300, 37}) {
        auto pBitmap = Paint(desc, n);
        // The points in pixels, as the painting scales them.
        std::vector<std::unique_ptr<GLAdvancedGradientPoint>> arrScaled;
        // Copies are scaled rather than desc itself, because desc must still hold percentages when
        // the next size is painted.
        for (int i = 0; i < desc.Points.GetCount(); ++i) {
            const GLAdvancedGradientPoint& p = desc.Points[i];
            auto pScaled = std::make_unique<GLAdvancedGradientPoint>();
            *pScaled = p;
            // Integer division drops the fraction: 30 per cent of 37 gives pixel 11, not 11.1.
            // Rounding differently here would move the point and break the exact comparison.
            pScaled->SetX(p.GetX() * n / 100);
            pScaled->SetY(p.GetY() * n / 100);
            // The reach keeps its fraction, unlike the position: 70 per cent of 37 is 25.9 pixels.
            // Angles need no scaling because the picture is square.
            pScaled->SetIntensity(p.GetIntensity() * float(n) * 0.01f);
            arrScaled.push_back(std::move(pScaled));
        }
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const Color bg = desc.GetBackgroundColor();
                // Channels stay on the 0..255 scale of the background bytes. The accumulated alpha
                // is dropped at the end, where the expected pixel is built as opaque.
                Z::GLInternalColor d(bg.R, bg.G, bg.B, 0.0f);
                for (const auto& pPoint : arrScaled) {
                    Z::GLInternalColor s;
                    pPoint->MergeColor(x, y, s);
                    // Each result becomes the destination of the next point, so later points lie
                    // over earlier ones. Reordering this loop would change the colours wherever
                    // points overlap.
                    d = Z::GLInternalColor::MergeColor(s, d, Z::csfSourceAlpha, Z::csfOneMinusSourceAlpha);
                }
                // The casts cut off fractions instead of rounding, and the painted pixel must
                // agree exactly. ASSERT ends the test at the first difference, sparing up to
                // 90,000 reports at side 300.
                ASSERT_EQ(pBitmap->GetPixel(x, y), Rgb(uint8_t(d.r), uint8_t(d.g), uint8_t(d.b)))
                    << "n " << n << " pixel " << x << "," << y;
            }
        }
    }
}

// A picture of 60 by 120 must equal the square of side 120 squeezed to half its width. The
// comparison is exact, so it also ties the creator to the resampling of CloneStretched in 32-bit
// ARGB.
TEST(AdvancedGradientCreator, OtherSizesAreResampledFromTheSquare) {
    GLAdvancedGradientDescription desc;
    desc.SetPredefindedAdvancedGradient(AdvancedGradientScheme::Fire1, 5);
    auto pSquare = Paint(desc, 120);
    Z::GLAdvancedGradientCreator creator;
    auto pTall = creator.Create(desc, Size(60, 120), false);
    ASSERT_EQ(pTall->GetSize(), Size(60, 120));
    auto pExpected = pSquare->CloneStretched(Size(60, 120), P::PixelFormat::Format32bppArgb);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(pTall->GetPixel(x, y), pExpected->GetPixel(x, y));
}

// ---- points and descriptions ----

TEST(AdvancedGradientDescription, EveryChangeTellsTheCallback) {
    // Declared before the description that stores its address, so it is destroyed after it.
    CountingCallback callback;
    GLAdvancedGradientDescription desc(&callback);
    EXPECT_EQ(callback.calls, 1) << "construction";
    desc.SetBackgroundColor(Rgb(1, 2, 3));
    EXPECT_EQ(callback.calls, 2);
    // The reference points at the element inside the collection, so it must not be used once
    // RemoveAt(0) has taken that element out.
    GLAdvancedGradientPoint& point = desc.Points.Add(Rgb(9, 9, 9), 10, 20, 30.0f, 40.0f, PointShape::Line);
    EXPECT_EQ(callback.calls, 3);
    EXPECT_EQ(point.GetParent(), &desc.Points);
    point.SetColor(Rgb(1, 1, 1));
    point.SetX(1);
    point.SetY(2);
    point.SetAngle(90.0f);
    point.SetIntensity(5.0f);
    point.SetShape(PointShape::Circle);
    // Six setters, one notification each: 3 + 6 = 9.
    EXPECT_EQ(callback.calls, 9);
    // Replacing all fields at once counts as one change. The source has no parent, yet the
    // callback is still reached, so assignment leaves the target's own link in place.
    point = GLAdvancedGradientPoint();
    EXPECT_EQ(callback.calls, 10) << "assigning a point";
    desc.Points.RemoveAt(0);
    EXPECT_EQ(callback.calls, 11);
    // The collection is already empty after RemoveAt(0), and clearing it still notifies.
    desc.Points.Clear();
    EXPECT_EQ(callback.calls, 12);

    // A point outside any description tells no one.
    GLAdvancedGradientPoint loose;
    loose.SetX(3);
    EXPECT_EQ(callback.calls, 12);
    EXPECT_THROW(desc.Points[0], P::ArgumentException);
}

TEST(AdvancedGradientDescription, AngleIsSetInDegreesAndStoredInRadians) {
    GLAdvancedGradientPoint point;
    point.SetAngle(90.0f);
    // Degrees pass through radians and back in float, so the value is compared with a tolerance.
    EXPECT_NEAR(point.GetAngle(), 90.0f, 1e-4f);
    EXPECT_NEAR(point.GetAngleRadians(), 1.5707963f, 1e-6f);
    const GLAdvancedGradientPoint defaults;
    EXPECT_EQ(defaults.GetColor(), Rgb(255, 255, 255));
    EXPECT_EQ(defaults.GetX(), 50);
    EXPECT_EQ(defaults.GetY(), 50);
    EXPECT_EQ(defaults.GetIntensity(), 100.0f);
    EXPECT_EQ(defaults.GetShape(), PointShape::Circle);
}

TEST(AdvancedGradientDescription, EqualityAssignmentAndClone) {
    GLAdvancedGradientDescription a, b;
    a.Points.Add(Rgb(255, 0, 0), 0, 0, 0.0f, 100.0f, PointShape::Circle);
    a.Points.Add(Rgb(0, 0, 255), 100, 0, 0.0f, 100.0f, PointShape::Circle);
    b.Points.Add(Rgb(0, 0, 255), 100, 0, 0.0f, 100.0f, PointShape::Circle);
    b.Points.Add(Rgb(255, 0, 0), 0, 0, 0.0f, 100.0f, PointShape::Circle);
    EXPECT_FALSE(a == b) << "the same points in another order";
    // The static comparisons accept null: two nulls are equal, and a null never equals an object
    // in the cases checked here.
    EXPECT_TRUE(GLAdvancedGradientDescription::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(GLAdvancedGradientDescription::AreEqual(&a, nullptr));
    EXPECT_TRUE(GLAdvancedGradientPoint::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(GLAdvancedGradientPoint::AreEqual(nullptr, &a.Points[0]));

    // The target starts with more points than the source, so assignment has to drop the surplus
    // two as well as overwrite the rest.
    CountingCallback callback;
    GLAdvancedGradientDescription five(&callback);
    for (int i = 0; i < 5; ++i) five.Points.Add(Rgb(1, 2, 3), i, i, 0.0f, 10.0f, PointShape::Line);
    GLAdvancedGradientDescription three;
    three.SetBackgroundColor(Rgb(7, 7, 7));
    for (int i = 0; i < 3; ++i) three.Points.Add(Rgb(9, 8, 7), 10 * i, 5, 15.0f * i, 50.0f, PointShape::Rectangle);
    five = three;
    EXPECT_EQ(five.Points.GetCount(), 3);
    EXPECT_TRUE(five == three);
    // Assignment copies content but not links: the target keeps its own callback, and the copied
    // points belong to the target's collection.
    EXPECT_EQ(five.GetCallback(), &callback);
    EXPECT_EQ(five.Points[2].GetParent(), &five.Points);

    std::unique_ptr<GLAdvancedGradientDescription> pClone = three.Clone();
    EXPECT_TRUE(*pClone == three);
    // A clone starts without a callback, so changes to it do not reach the original's listener.
    EXPECT_EQ(pClone->GetCallback(), nullptr);
    pClone->Points[0].SetY(6);
    EXPECT_FALSE(*pClone == three) << "the clone's points are its own";
}

TEST(AdvancedGradientDescription, TakesItsCallbackFromTheParent) {
    // One object plays both roles, so the description can find its callback through the parent it
    // is given.
    struct Host : P::IRebindableParent, CountingCallback {};
    Host host;
    GLAdvancedGradientDescription desc;
    desc.Points.Add(std::make_unique<GLAdvancedGradientPoint>());
    desc.UpdateBackpointers(&host);
    EXPECT_EQ(desc.GetParent(), &host);
    EXPECT_EQ(desc.GetCallback(), &host);
    desc.Points[0].SetX(1);
    // The count is 1 after the setter, so binding to the host did not itself notify.
    EXPECT_EQ(host.calls, 1);
    // Unlinking must reach down to the points too; otherwise the later SetX would still be
    // reported to the host.
    desc.ClearBackpointers();
    EXPECT_EQ(desc.GetCallback(), nullptr);
    EXPECT_EQ(desc.Points[0].GetParent(), nullptr);
    desc.Points[0].SetX(2);
    EXPECT_EQ(host.calls, 1);
}

TEST(AdvancedGradientDescription, SavedFormRoundTripsAndRefusesBadShapes) {
    GLAdvancedGradientDescription desc;
    desc.SetPredefindedAdvancedGradient(AdvancedGradientScheme::Ocean1, 6);
    // The half-transparent colour makes the round trip cover alpha as well. Its packed form
    // 0x800080ff has the top bit set and is negative as an int32, hence the unsigned cast in the
    // check below.
    desc.SetBackgroundColor(Color(128, 0, 128, 255));
    P::SerializationInfo info;
    desc.GetObjectData(info);
    // Going through JSON text, not just the in-memory record, proves that the values survive being
    // written out and parsed.
    const P::SerializationInfo restoredInfo = P::SerializationInfo::FromJson(info.ToJson());
    const GLAdvancedGradientDescription restored(restoredInfo, P::StreamingContext());
    EXPECT_TRUE(restored == desc);
    EXPECT_EQ(restored.Points.GetCount(), 4);
    EXPECT_EQ(restored.Points[3].GetParent(), &restored.Points);
    // Points are saved as nested records keyed by their index as text.
    EXPECT_EQ(info.GetRecord("Points").GetRecord("0").GetInt32("m_nX"), 100);
    EXPECT_EQ(uint32_t(info.GetInt32("m_BackgroundColor")), 0x800080ffu);

    P::SerializationInfo point;
    desc.Points[0].GetObjectData(point);
    // Overrides just the shape in an otherwise valid record, so the exception can be blamed on
    // that key alone.
    point.AddValue("m_nShape", int32_t(3));
    try {
        GLAdvancedGradientPoint bad(point, P::StreamingContext());
        ADD_FAILURE() << "a shape of 3 was accepted";
    } catch (const P::SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "m_nShape");
    }
    // The background is present but the points are not, and loading must refuse that rather than
    // assume an empty list.
    P::SerializationInfo missing;
    missing.AddValue("m_BackgroundColor", int32_t(0));
    EXPECT_THROW(GLAdvancedGradientDescription(missing, P::StreamingContext()), P::SerializationException);
}

TEST(AdvancedGradientDescription, CatalogueFillsSchemesAndVariants) {
    struct Case {
        AdvancedGradientScheme scheme;
        int variant;
        int points;
        Color background;
    } cases[] = {
        {AdvancedGradientScheme::WhiteOnBlue, 0, 1, Rgb(0, 0, 255)},
        {AdvancedGradientScheme::Sunset, 6, 4, Rgb(0, 0, 0)},
        {AdvancedGradientScheme::Sunset, 15, 0, Rgb(0, 0, 0)},
        {AdvancedGradientScheme::Fog2, 6, 4, Rgb(0, 155, 230)},
        {AdvancedGradientScheme::Mahogany2, 14, 2, Rgb(0, 0, 0)},
        {AdvancedGradientScheme::Desert1, -1, 0, Rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        GLAdvancedGradientDescription desc;
        // A point is put in beforehand so that the cases expecting 0 points, variants 15 and -1,
        // prove that old points are removed.
        desc.Points.Add(std::make_unique<GLAdvancedGradientPoint>());
        desc.SetPredefindedAdvancedGradient(c.scheme, c.variant);
        EXPECT_EQ(desc.Points.GetCount(), c.points) << int(c.scheme) << "/" << c.variant;
        EXPECT_EQ(desc.GetBackgroundColor(), c.background) << int(c.scheme) << "/" << c.variant;
    }
    // Variant 10 of the one-colour layout is a band at 125 degrees; the two-colour one at 135.
    GLAdvancedGradientDescription one, two;
    one.SetPredefindedAdvancedGradient(AdvancedGradientScheme::Red, 10);
    two.SetPredefindedAdvancedGradient(AdvancedGradientScheme::Fire2, 10);
    EXPECT_NEAR(one.Points[0].GetAngle(), 125.0f, 1e-3f);
    EXPECT_NEAR(two.Points[1].GetAngle(), 135.0f, 1e-3f);
    EXPECT_EQ(two.Points[0].GetColor(), Rgb(255, 255, 0));
    EXPECT_EQ(two.Points[1].GetIntensity(), 80.0f);

    // A scheme outside the catalogue changes nothing.
    GLAdvancedGradientDescription kept;
    kept.SetPredefindedAdvancedGradient(AdvancedGradientScheme::Blue, 3);
    // Had the unknown scheme emptied the points before being rejected, the count below would be 0.
    kept.SetPredefindedAdvancedGradient(AdvancedGradientScheme(24), 0);
    EXPECT_EQ(kept.Points.GetCount(), 1);
    EXPECT_EQ(kept.Points[0].GetColor(), Rgb(0, 0, 255));
}

// ---- textures ----

TEST(AdvancedGradientTexture, EqualDescriptionsShareOneTextureThatKeepsItsOwnCopy) {
    TestDevice d;
    d.Init(true, nullptr, Size(16, 16), -1);
    // Fetched after Init, and used, like the texture pointers obtained from it, only until
    // Dispose.
    Z::GLTextureCollection& textures = *d.GetTextureCollection();
    GLAdvancedGradientDescription desc;
    desc.SetPredefindedAdvancedGradient(AdvancedGradientScheme::NightFall1, 0);
    Z::GLAdvancedGradientTexture* pTexture = textures.RequestAdvancedGradientTexture(desc, false, Color());
    ASSERT_NE(pTexture, nullptr);
    std::unique_ptr<GLAdvancedGradientDescription> pEqual = desc.Clone();
    // The clone has another address but equal content, so getting the same pointer shows that the
    // lookup compares values. The next request differs only in its flag and must get a texture of
    // its own.
    EXPECT_EQ(textures.RequestAdvancedGradientTexture(*pEqual, false, Color()), pTexture);
    EXPECT_NE(textures.RequestAdvancedGradientTexture(desc, true, Color()), pTexture);
    EXPECT_EQ(pTexture->GetWidth(), 256);
    EXPECT_TRUE(pTexture->GetIsAlphaTexture());

    // Changing the caller's description must not alter the cached texture's copy; otherwise the
    // cache would match it to a picture it does not show.
    desc.Points[0].SetX(3);
    EXPECT_FALSE(pTexture->GetAdvancedGradientDescription() == desc);
    EXPECT_NE(textures.RequestAdvancedGradientTexture(desc, false, Color()), pTexture);
    // Four requests make three textures: the original, the one with the flag set, and the one for
    // the changed description. The clone's request added none.
    EXPECT_EQ(textures.GetCount(), 3);

    // The texels: pixel (255, 0) of the painting is (254, 0, 254), opaque.
    {
        // Reading texels needs the device's context current and the texture bound, so selection
        // and Activate come first. The block releases the selection before the device is disposed.
        Z::GLDevice::ContextSelection context(d);
        pTexture->Activate();
        GLint w = 0, h = 0;
        const std::vector<uint8_t> texels = Textures::BoundTexels(GL_RGBA, w, h);
        // Four bytes a texel put column 255 of row 0 at byte 1020; row 0 of the read-back is the
        // top row of the painting.
        const uint8_t* p = &texels[255 * 4];
        // Widened to int so that a failure prints numbers rather than characters.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{254, 0, 254, 255}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    d.Dispose();
}
