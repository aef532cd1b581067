// Texture coordinate generation: the planes every layout and mode loads into Mesa, the wrap and
// filter state, the border correction, and the mapper's mode property and saved form.
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Serialization.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace ZARaziTest;
using namespace ZARaziTest::Textures;
namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::GLTexture;
using Z::GLTextureMapper;
using Z::GLVector;
using Z::MapLayout;
using Z::TextureMode;
using P::Color;
using P::Size;

namespace {

using Plane = std::array<float, 4>;

// A rectangle given by three corners: v1 is the corner both edges share, v2 ends the height edge
// and v3 the width edge. In the expected planes s grows from v1 towards v3, while t is 0 at v2 and
// 1 at v1, so the picture's top row lies at v2.
struct Face {
    GLVector v1, v2, v3;
};
// The worked face: 2 wide along x, 1 high, origin at its top left (0, 1, 0).
const Face kWide2x1{{0, 0, 0}, {0, 1, 0}, {2, 0, 0}};
// 4 wide, 2 high.
const Face kWide4x2{{0, 0, 0}, {0, 2, 0}, {4, 0, 0}};
const Face kSquare2{{0, 0, 0}, {0, 2, 0}, {2, 0, 0}};
// On the plane x = 0, its width running towards -z.
const Face kSide2x2{{0, 0, 2}, {0, 2, 2}, {0, 0, 0}};

// What Mesa holds after one SetTextureGenerationPlanes.
struct GenerationState {
    GLint nModeS = 0, nModeT = 0;
    Plane s{}, t{};
    GLint nWrapS = 0, nWrapT = 0, nMinFilter = 0, nMagFilter = 0;
};

// Keeps the device's context selected for the whole test, because the bodies and Generate query GL
// directly. The textures are held here so that TearDown can free their GL objects while that
// context is still current.
class TextureGenerationTest : public testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, Size(32, 32), -1);
        ASSERT_TRUE(d.SelectContext(true));
    }
    // The order matters. Generate leaves the device pointing at a mapper from the test body, so
    // that pointer goes first; then the GL textures are freed while the context is current, and
    // the device is disposed last.
    void TearDown() override {
        d.m_pTextureMapper = nullptr;
        for (auto& t : m_arrTextures) t->ClearGLResources();
        d.SelectContext(false);
        d.Dispose();
    }

    // The picture is never painted, since these tests look at planes and state, not at colours.
    // Each texture sits behind its own unique_ptr, so a returned reference stays valid when a
    // later call makes the vector grow.
    GLTexture& Texture(Size szPicture, bool bBorder) {
        P::Bitmap picture(szPicture.Width, szPicture.Height, P::PixelFormat::Format24bppRgb);
        m_arrTextures.push_back(std::make_unique<GLTexture>(&d));
        m_arrTextures.back()->CreateFromBitmap(picture, bBorder, Color(255, 0, 0, 0), P::InterpolationMode::Default);
        return *m_arrTextures.back();
    }

    // Activation comes first because the wrap and filter queries address whichever texture is
    // bound. The mapper pointer stays on the device after the return, until the next call replaces
    // it or TearDown clears it.
    GenerationState Generate(GLTexture& t, GLTextureMapper* pMapper, const Face& face) {
        t.Activate();
        d.m_pTextureMapper = pMapper;
        t.SetTextureGenerationPlanes(face.v1, face.v2, face.v3);
        GenerationState st;
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &st.nModeS);
        glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &st.nModeT);
        // GL keeps object and eye planes apart, so the mode just read decides which pair to fetch.
        // Any mode but eye-linear reads the object planes, which lets the sphere-map test see that
        // its sentinel was left alone.
        const GLenum nPlane = st.nModeS == GL_EYE_LINEAR ? GL_EYE_PLANE : GL_OBJECT_PLANE;
        glGetTexGenfv(GL_S, nPlane, st.s.data());
        glGetTexGenfv(GL_T, nPlane, st.t.data());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &st.nWrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &st.nWrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &st.nMinFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &st.nMagFilter);
        return st;
    }

    TestDevice d;
    std::vector<std::unique_ptr<GLTexture>> m_arrTextures;
};

testing::AssertionResult SamePlane(const Plane& actual, const Plane& expected) {
    for (int i = 0; i < 4; ++i) {
        // A negated <= so that a NaN, for which the comparison is false, counts as a mismatch; a
        // plain > would let it through.
        if (!(std::fabs(actual[size_t(i)] - expected[size_t(i)]) <= 1e-5f)) {
            return testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                               << actual[3] << ") instead of (" << expected[0] << ", "
                                               << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return testing::AssertionSuccess();
}

GLTextureMapper Mapper(MapLayout nLayout, float fXScale = 1.0f, float fYScale = 1.0f,
                       TextureMode nMode = TextureMode::ObjectLinear) {
    GLTextureMapper m;
    m.TextureMapLayout = nLayout;
    m.XTextureScale = fXScale;
    m.YTextureScale = fYScale;
    m.SetTextureMode(nMode);
    return m;
}

}  // namespace

TEST_F(TextureGenerationTest, ObjectLinearPlanesOfEveryLayout) {
    struct Case {
        const char* pName;
        Size szPicture;
        bool bBorder;
        GLTextureMapper mapper;
        float fRatio;
        Face face;
        Plane s, t;
    };
    // The 4 × 2 face enlarged by the border: 100 × 50 pixels become 102 × 52, so the width is 4 ·
    // 102 / 100 = 4.08 and the height 2 · 52 / 50 = 2.08.
    const float f408 = 4.08f, f208 = 2.08f;
    // To check a plane, find where it gives 0 and 1. Fitted, tall picture: 50 × 100 pixels become
    // 1 × 2 units, centred, so s = x - 1.5 runs from 0 at x = 1.5 to 1 at x = 2.5. Centered at
    // 0.01: the picture is 1 × 0.5, so t = 2.5 - 2y is 0 at y = 1.25 and 1 at y = 0.75. Tiled
    // without a ratio: the longer side spans 16 units, four times the face's width, and the tiles
    // start at the top left.
    const Case arrCases[] = {
        {"stretched", {100, 50}, false, Mapper(MapLayout::Stretched), 1, kWide2x1, {0.5f, 0, 0, 0}, {0, -1, 0, 1}},
        // The middle half of the picture: P moves to (-1, 1, 0).
        {"stretched, x scale 2", {100, 50}, false, Mapper(MapLayout::Stretched, 2), 1, kWide2x1,
         {0.25f, 0, 0, 0.25f}, {0, -1, 0, 1}},
        {"stretched on a side face", {10, 10}, false, Mapper(MapLayout::Stretched), 1, kSide2x2,
         {0, 0, -0.5f, 1}, {0, -0.5f, 0, 1}},
        {"stretched to height, same aspect", {100, 50}, false, Mapper(MapLayout::StretchedToHeight), 1, kWide4x2,
         {0.25f, 0, 0, 0}, {0, -0.5f, 0, 1}},
        // Picture 4 × 8 on the face: it overhangs by 3 above and below.
        {"stretched to width, tall picture", {50, 100}, false, Mapper(MapLayout::StretchedToWidth), 1, kWide4x2,
         {0.25f, 0, 0, 0}, {0, -0.125f, 0, 0.625f}},
        {"fitted, tall picture", {50, 100}, false, Mapper(MapLayout::Fitted), 1, kWide4x2, {1, 0, 0, -1.5f},
         {0, -0.5f, 0, 1}},
        {"fitted, wide picture", {100, 50}, false, Mapper(MapLayout::Fitted), 1, kWide4x2, {0.25f, 0, 0, 0},
         {0, -0.5f, 0, 1}},
        {"crop fitted, wide face", {50, 100}, false, Mapper(MapLayout::CropFitted), 1, kWide4x2, {0.25f, 0, 0, 0},
         {0, -0.125f, 0, 0.625f}},
        // Equal sides count as not wider: stretched to height, overhanging left and right.
        {"crop fitted, square face", {100, 50}, false, Mapper(MapLayout::CropFitted), 1, kSquare2,
         {0.25f, 0, 0, 0.25f}, {0, -0.5f, 0, 1}},
        {"centered at 0.01 a pixel", {100, 50}, false, Mapper(MapLayout::Centered), 0.01f, kWide4x2,
         {1, 0, 0, -1.5f}, {0, -2, 0, 2.5f}},
        {"centered without a ratio is fitted", {100, 50}, false, Mapper(MapLayout::Centered), 0, kWide4x2,
         {0.25f, 0, 0, 0}, {0, -0.5f, 0, 1}},
        {"tiled without a ratio, wide picture", {100, 50}, false, Mapper(MapLayout::Tiled), 0, kWide4x2,
         {1 / 16.0f, 0, 0, 0}, {0, -0.125f, 0, 0.25f}},
        {"tiled without a ratio, tall picture", {50, 100}, false, Mapper(MapLayout::Tiled), 0, kWide4x2,
         {0.125f, 0, 0, 0}, {0, -1 / 16.0f, 0, 0.125f}},
        {"tiled at 0.01 a pixel, x scale 2", {100, 50}, false, Mapper(MapLayout::Tiled, 2), 0.01f, kWide4x2,
         {0.5f, 0, 0, 0}, {0, -2, 0, 4}},
        // One source pixel more on every side: the face shows s from 1/102 to 101/102.
        {"stretched with a border", {100, 50}, true, Mapper(MapLayout::Stretched), 1, kWide4x2,
         {1 / f408, 0, 0, 0.04f / f408}, {0, -1 / f208, 0, 2.04f / f208}},
        // A zero scale gives a constant coordinate, not infinite planes.
        {"stretched, x scale 0", {100, 50}, false, Mapper(MapLayout::Stretched, 0), 1, kWide4x2, {0, 0, 0, 0},
         {0, -0.5f, 0, 1}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        GLTexture& t = Texture(c.szPicture, c.bBorder);
        // The ratio stays on the device between cases, so each case sets its own before
        // generating.
        d.SetCoordinatesRatio(c.fRatio);
        GLTextureMapper mapper = c.mapper;
        const GenerationState st = Generate(t, &mapper, c.face);
        EXPECT_EQ(st.nModeS, GL_OBJECT_LINEAR);
        EXPECT_EQ(st.nModeT, GL_OBJECT_LINEAR);
        EXPECT_TRUE(SamePlane(st.s, c.s));
        EXPECT_TRUE(SamePlane(st.t, c.t));
        // Among these cases only a tiled picture may start again past its edge. The others clamp,
        // so that parts of the face outside the picture, such as x < 1.5 in the fitted case, do
        // not show it a second time.
        const GLint nWrap = c.mapper.TextureMapLayout == MapLayout::Tiled ? GL_REPEAT : GL_CLAMP;
        EXPECT_EQ(st.nWrapS, nWrap);
        EXPECT_EQ(st.nWrapT, nWrap);
        EXPECT_EQ(st.nMinFilter, GL_NEAREST);
        EXPECT_EQ(st.nMagFilter, GL_NEAREST);
    }
}

// Evaluates the planes at the corners instead of comparing coefficients. With s = x / 2 and t = 1
// - y, v3 = (2, 0, 0) gets (1, 1) and v2 = (0, 1, 0) gets (0, 0).
TEST_F(TextureGenerationTest, WorkedFaceCornerGetsOneOne) {
    GLTexture& t = Texture({100, 50}, false);
    GLTextureMapper mapper;
    const GenerationState st = Generate(t, &mapper, kWide2x1);
    const auto apply = [](const Plane& p, GLVector v) { return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3]; };
    EXPECT_FLOAT_EQ(apply(st.s, {2, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(apply(st.t, {2, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(apply(st.s, {0, 1, 0}), 0.0f);
    EXPECT_FLOAT_EQ(apply(st.t, {0, 1, 0}), 0.0f);
}

TEST_F(TextureGenerationTest, EyeLinearIgnoresTheFaceAndTheModelview) {
    GLTexture& t = Texture({100, 50}, false);
    GLTextureMapper mapper = Mapper(MapLayout::Stretched, 2, 4, TextureMode::EyeLinear);
    // The calls expected below push a matrix without choosing a stack, so the modelview must be
    // current. The translation is there to be noticed: GL multiplies an eye plane by the inverse
    // of the modelview in force when it is set, which would turn the last terms into -0.5 · 5 =
    // -2.5 and -0.25 · 6 = -1.5.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    gl::ScopedRecording rec;
    const GenerationState st = Generate(t, &mapper, kWide4x2);
    EXPECT_EQ(st.nModeS, GL_EYE_LINEAR);
    EXPECT_EQ(st.nModeT, GL_EYE_LINEAR);
    // Taken with the identity: the translation would have moved d otherwise.
    EXPECT_TRUE(SamePlane(st.s, {0.5f, 0, 0, 0}));
    EXPECT_TRUE(SamePlane(st.t, {0, 0.25f, 0, 0}));
    EXPECT_EQ(st.nWrapS, GL_REPEAT);
    EXPECT_EQ(st.nWrapT, GL_REPEAT);
    // Column-major order puts the translation in elements 12 to 14. Finding 5 and 7 there shows
    // that the matrix was restored after the planes were set.
    GLfloat arrMatrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, arrMatrix);
    EXPECT_FLOAT_EQ(arrMatrix[12], 5.0f);
    EXPECT_FLOAT_EQ(arrMatrix[14], 7.0f);
    std::vector<std::string> arrNames = rec->Names();
    arrNames.erase(arrNames.begin(), arrNames.begin() + 2);  // the activation's bind and enable
    // The planes must be set between loading the identity and popping the matrix, or the test's
    // translation would get into them.
    const std::vector<std::string> expected = {"glTexParameteri", "glTexParameteri", "glTexParameteri",
                                               "glTexParameteri", "glPushMatrix",    "glLoadIdentity",
                                               "glTexGeni",       "glTexGeni",       "glTexGenfv",
                                               "glTexGenfv",      "glPopMatrix"};
    EXPECT_EQ(arrNames, expected);
    glLoadIdentity();
}

TEST_F(TextureGenerationTest, SphereMapSetsOnlyTheMode) {
    GLTexture& t = Texture({100, 50}, false);
    // Recognisable values, written before recording begins so that they are not counted. If sphere
    // mapping set an object plane for S they would be lost; the count of glTexGenfv calls covers T
    // as well.
    const GLfloat arrSentinel[4] = {9, 8, 7, 6};
    glTexGenfv(GL_S, GL_OBJECT_PLANE, arrSentinel);
    GLTextureMapper mapper = Mapper(MapLayout::Tiled, 1, 1, TextureMode::SphereMap);
    gl::ScopedRecording rec;
    const GenerationState st = Generate(t, &mapper, kWide4x2);
    EXPECT_EQ(st.nModeS, GL_SPHERE_MAP);
    EXPECT_EQ(st.nModeT, GL_SPHERE_MAP);
    EXPECT_TRUE(SamePlane(st.s, {9, 8, 7, 6}));
    EXPECT_EQ(rec->Count("glTexGenfv"), 0u);
    EXPECT_EQ(st.nWrapS, GL_REPEAT);
    EXPECT_EQ(st.nMinFilter, GL_NEAREST);
}

// A null mapper must act like an unscaled stretched one: the planes equal those of the first case
// in the layout table.
TEST_F(TextureGenerationTest, WithoutAMapperTheDefaultMappingApplies) {
    GLTexture& t = Texture({100, 50}, false);
    const GenerationState st = Generate(t, nullptr, kWide2x1);
    EXPECT_EQ(st.nModeS, GL_OBJECT_LINEAR);
    EXPECT_TRUE(SamePlane(st.s, {0.5f, 0, 0, 0}));
    EXPECT_TRUE(SamePlane(st.t, {0, -1, 0, 1}));
    EXPECT_EQ(st.nWrapS, GL_CLAMP);
}

TEST_F(TextureGenerationTest, TextureWithoutAPictureGivesFinitePlanes) {
    // No picture was loaded, so there are no source dimensions to take an aspect from; a plain
    // division by a zero width or height would give infinities or NaN.
    m_arrTextures.push_back(std::make_unique<GLTexture>(&d));
    for (MapLayout nLayout : {MapLayout::StretchedToWidth, MapLayout::StretchedToHeight, MapLayout::Fitted,
                              MapLayout::Tiled}) {
        SCOPED_TRACE(int(nLayout));
        d.SetCoordinatesRatio(0);
        GLTextureMapper mapper = Mapper(nLayout);
        const GenerationState st = Generate(*m_arrTextures.back(), &mapper, kWide4x2);
        for (float f : st.s) EXPECT_TRUE(std::isfinite(f));
        for (float f : st.t) EXPECT_TRUE(std::isfinite(f));
    }
    // Nor do zero scales in eye-linear mode.
    GLTextureMapper eye = Mapper(MapLayout::Stretched, 0, 0, TextureMode::EyeLinear);
    // The scales act as divisors in this mode, 2 giving 0.5 in the eye-linear test above, so 0
    // needs a case of its own: a constant coordinate of 0.
    const GenerationState st = Generate(Texture({4, 4}, false), &eye, kWide4x2);
    EXPECT_TRUE(SamePlane(st.s, {0, 0, 0, 0}));
    EXPECT_TRUE(SamePlane(st.t, {0, 0, 0, 0}));
}

// Callers set a TextureMode while the mapper holds the GL enumerant, so the test reads the
// property from both sides and checks that Clone carries it over.
TEST(TextureMapper, ModeIsStoredAsTheGLValue) {
    GLTextureMapper m;
    EXPECT_EQ(m.GetTextureMode(), TextureMode::ObjectLinear);
    EXPECT_EQ(m.GetGLTextureMode(), GL_OBJECT_LINEAR);
    m.SetTextureMode(TextureMode::EyeLinear);
    EXPECT_EQ(m.GetGLTextureMode(), GL_EYE_LINEAR);
    m.SetTextureMode(TextureMode::SphereMap);
    EXPECT_EQ(m.GetGLTextureMode(), GL_SPHERE_MAP);
    EXPECT_EQ(m.GetTextureMode(), TextureMode::SphereMap);
    // A value outside the three keeps the stored mode.
    m.SetTextureMode(TextureMode(7));
    EXPECT_EQ(m.GetGLTextureMode(), GL_SPHERE_MAP);
    const std::unique_ptr<GLTextureMapper> pCopy = m.Clone();
    EXPECT_EQ(pCopy->GetGLTextureMode(), GL_SPHERE_MAP);
}

TEST(TextureMapper, SavedFormRoundTripsAndBadRecordsNameTheKey) {
    // No field has its default value, so one that is not saved or not read back shows. 1.5 and
    // 0.25 are exact in binary, which is why plain equality will do after the trip through JSON.
    GLTextureMapper m = Mapper(MapLayout::CropFitted, 1.5f, 0.25f, TextureMode::EyeLinear);
    P::SerializationInfo info;
    m.GetObjectData(info, P::StreamingContext{});
    EXPECT_EQ(info.GetKeys(),
              (std::vector<std::string>{"TextureMapLayout", "XTextureScale", "YTextureScale", "m_nTextureMode"}));
    const GLTextureMapper back(P::SerializationInfo::FromJson(info.ToJson()), P::StreamingContext{});
    EXPECT_EQ(back.TextureMapLayout, MapLayout::CropFitted);
    EXPECT_EQ(back.XTextureScale, 1.5f);
    EXPECT_EQ(back.YTextureScale, 0.25f);
    EXPECT_EQ(back.GetGLTextureMode(), GL_EYE_LINEAR);

    struct Case {
        const char* pKey;
        std::function<void(P::SerializationInfo&)> spoil;
    };
    // Copies the good record without one key. The scales are floats and the other two values
    // integers, and each keeps its type, because a wrong type is an error of its own and would
    // hide the missing key.
    const auto without = [&info](const std::string& sKey) {
        P::SerializationInfo other;
        for (const std::string& k : info.GetKeys()) {
            if (k == sKey) continue;
            if (k == "XTextureScale" || k == "YTextureScale")
                other.AddValue(k, info.GetSingle(k));
            else
                other.AddValue(k, info.GetInt32(k));
        }
        return other;
    };
    // Three kinds of damage: a missing key, a value of the wrong type, and an integer that is no
    // valid layout or mode. Reading is stricter than SetTextureMode, which ignores an unknown
    // mode; here it throws. The lambdas that add a key already present rely on the new value
    // taking the old one's place.
    const Case arrCases[] = {
        {"TextureMapLayout", [&](P::SerializationInfo& i) { i = without("TextureMapLayout"); }},
        {"XTextureScale", [&](P::SerializationInfo& i) { i = without("XTextureScale"); }},
        {"m_nTextureMode", [&](P::SerializationInfo& i) { i = without("m_nTextureMode"); }},
        {"YTextureScale", [](P::SerializationInfo& i) { i.AddValue("YTextureScale", std::string("big")); }},
        {"TextureMapLayout", [](P::SerializationInfo& i) { i.AddValue("TextureMapLayout", 1.0f); }},
        {"TextureMapLayout", [](P::SerializationInfo& i) { i.AddValue("TextureMapLayout", int32_t(7)); }},
        {"m_nTextureMode", [](P::SerializationInfo& i) { i.AddValue("m_nTextureMode", int32_t(0)); }},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pKey);
        P::SerializationInfo spoilt = info;
        c.spoil(spoilt);
        try {
            GLTextureMapper read(spoilt, P::StreamingContext{});
            ADD_FAILURE() << "no exception";
        } catch (const P::SerializationException& e) {
            EXPECT_EQ(e.GetKey(), c.pKey);
            EXPECT_NE(std::string(e.what()).find(c.pKey), std::string::npos) << e.what();
        }
    }
}
