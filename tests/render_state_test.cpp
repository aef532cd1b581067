// Render state switching: phases, the flush-or-no-flush convention, colours, materials,
// textures, lines, switches, clip planes and transforms, checked against what Mesa holds.
#include "tests/TestSupport.h"

#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

// Asks OpenGL itself, not the device's own flags, and needs a selected context. It serves client
// arrays such as GL_NORMAL_ARRAY too, and gives a plain bool that compares directly with flags
// such as lights or aa.
bool On(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

std::array<float, 4> CurrentColor() {
    std::array<float, 4> c{};
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

// A texture that only counts its activations.
class CountingTexture : public Z::GLTexture {
public:
    explicit CountingTexture(Z::GLDevice* d) : Z::GLTexture(d) {}
    // Switches texturing on itself, because the texture test expects GL_TEXTURE_2D to be on after
    // SetTexture. No image is bound.
    void Activate() override {
        ++activations;
        gl::Enable(GL_TEXTURE_2D);
    }
    int activations = 0;
};

}  // namespace

// Each test gets a fresh 32 by 32 device whose context stays selected for the whole body, so raw
// gl calls and device methods act on the same state. Tests change state through d, read it back
// from OpenGL, and use Pending with PendingCount to see whether a call flushed the batch.
class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(32, 32), -1);
        // A fatal failure here makes gtest skip the test body, which would otherwise query OpenGL
        // without a context.
        ASSERT_TRUE(d.SelectContext(true));
    }
    void TearDown() override { d.SelectContext(false); }

    // Leaves three batched triangles pending in the shared array.
    void Pending() {
        Z::GLInternalVector* v = nullptr;
        Z::GLInternalVector* n = nullptr;
        // Nine vertices make three triangles. They all lie on the x axis and so cover no area:
        // only the vertex count matters to these tests.
        d.GetVertexArray()->GetVertexSpace(GL_TRIANGLES, 9, v, n);
        for (int i = 0; i < 9; ++i) {
            v[i].SetXYZ(float(i), 0, 0);
            n[i].SetXYZ(0, 0, 1);
        }
    }
    // 9 after Pending and 0 once something has flushed, which is how the tests tell a flushing
    // call from one that leaves the batch alone.
    int PendingCount() const { return d.GetVertexArray()->GetCount(); }

    TestDevice d;
};

TEST_F(RenderStateTest, PolygonAndAlphaPhasesFollowTheLightingRequest) {
    // The lit pass comes first, so the unlit pass also shows that lighting and the normal array
    // are switched off again.
    for (bool lights : {true, false}) {
        d.m_bLightsEnabled = lights;
        // Set by hand so that the blending check below proves the phase turned it off.
        glEnable(GL_BLEND);
        d.ActivatePolygonRendering();
        EXPECT_TRUE(On(GL_CULL_FACE));
        EXPECT_FALSE(On(GL_BLEND));
        EXPECT_EQ(On(GL_LIGHTING), lights);
        EXPECT_EQ(On(GL_NORMAL_ARRAY), lights);
        EXPECT_EQ(d.m_bRenderNormals, lights);
        Pending();
        d.DeactivatePolygonRendering();
        EXPECT_EQ(PendingCount(), 0);

        d.ActivateAlphaRendering();
        EXPECT_TRUE(On(GL_BLEND));
        EXPECT_TRUE(On(GL_CULL_FACE));
        // Starts as the opposite of the expected value, so a query that wrote nothing could not
        // pass.
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_FALSE);
        EXPECT_EQ(On(GL_LIGHTING), lights);
        d.DeactivateAlphaRendering();
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
    }
}

TEST_F(RenderStateTest, LinePhaseWithAndWithoutAntialiasing) {
    d.m_bLightsEnabled = true;
    // Gives the first line phase something to undo: lighting and the normal array are on when it
    // starts.
    d.ActivatePolygonRendering();
    for (bool aa : {true, false}) {
        d.SetEnableAntialiasing(aa);
        d.ActivateLineRendering();
        EXPECT_FALSE(On(GL_LIGHTING));
        EXPECT_FALSE(On(GL_NORMAL_ARRAY));
        EXPECT_FALSE(On(GL_TEXTURE_2D));
        EXPECT_FALSE(d.m_bRenderNormals);
        EXPECT_EQ(On(GL_LINE_SMOOTH), aa);
        EXPECT_EQ(On(GL_POINT_SMOOTH), aa);
        EXPECT_EQ(On(GL_BLEND), aa);
        EXPECT_EQ(d.m_bRenderLinesOnTwoStages, aa);
        // Both masks are closed by hand, so the checks after DeactivateLineRendering show that it
        // opens them again.
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        d.DeactivateLineRendering();
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
        // The depth mask is a single boolean, so only the first element is written and the other
        // three still hold colour mask values.
        glGetBooleanv(GL_DEPTH_WRITEMASK, mask);
        EXPECT_TRUE(mask[0]);
        // Polygons drawn after the phase, also at the start of the next frame, are rasterised
        // as on a fresh device only without line smoothing.
        EXPECT_FALSE(On(GL_LINE_SMOOTH));
        EXPECT_FALSE(On(GL_POINT_SMOOTH));
    }
}

TEST_F(RenderStateTest, TwoDimensionalPhases) {
    // Turned on by hand so that Activate2DRendering has culling to switch off, which the last
    // check then finds still off.
    glEnable(GL_CULL_FACE);
    d.Activate2DRendering();
    EXPECT_FALSE(On(GL_DEPTH_TEST));
    EXPECT_FALSE(On(GL_CULL_FACE));
    EXPECT_FALSE(On(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(d.m_bRenderLinesOnTwoStages);
    d.Activate2DTexts();
    EXPECT_TRUE(On(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(On(GL_BLEND));
    d.Deactivate2DTexts();
    EXPECT_FALSE(On(GL_TEXTURE_COORD_ARRAY));
    d.Activate2DPolygons(false);
    EXPECT_FALSE(On(GL_BLEND));
    d.Deactivate2DPolygons();
    d.Activate2DLines(true);
    EXPECT_TRUE(On(GL_LINE_SMOOTH));
    d.Deactivate2DLines();
    EXPECT_FALSE(On(GL_LINE_SMOOTH));
    d.Activate2DLinesNoAA();
    EXPECT_FALSE(On(GL_LINE_SMOOTH));
    EXPECT_FALSE(On(GL_BLEND));
    d.Deactivate2DLines();
    d.Deactivate2DRendering();
    EXPECT_TRUE(On(GL_DEPTH_TEST));
    EXPECT_TRUE(On(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(On(GL_BLEND));
    // Culling comes back with the next polygon phase, not here.
    EXPECT_FALSE(On(GL_CULL_FACE));
}

TEST_F(RenderStateTest, SelectionModeKeepsIdentifyingColours) {
    d.SetRenderMode(Z::rmSelection);
    // Stands in for an object's identifying colour. Red 0.1 and blue 0.3 would both become 1 if
    // one of the white colour calls below got through.
    glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
    Z::GLMaterial m;
    m.m_diffuse[0] = 1.0f;
    // With this flag false, SetMaterial would do nothing anyway, as MaterialsNeedLighting shows.
    // Setting it leaves the selection mode as the reason the calls have no effect.
    d.m_bRenderNormals = true;
    d.SetColor(1, 1, 1, 1);
    d.SetColorNF(1, 1, 1, 1);
    d.SetColorNF(P::Color::FromArgb(255, 255, 255));
    d.SetMaterial(m);
    d.SetColorMaterialNF(m);
    EXPECT_FLOAT_EQ(CurrentColor()[0], 0.1f);
    EXPECT_FLOAT_EQ(CurrentColor()[2], 0.3f);
    // Phases leave blending and lighting alone.
    glDisable(GL_BLEND);
    d.ActivateAlphaRendering();
    EXPECT_FALSE(On(GL_BLEND));
    EXPECT_FALSE(On(GL_LIGHTING));
    d.DeactivateAlphaRendering();

    CountingTexture t(&d);
    // The texture is not activated and not remembered as the current one either.
    d.SetTexture(&t, nullptr);
    EXPECT_EQ(t.activations, 0);
    EXPECT_EQ(d.GetCurrentTexture(), nullptr);
    EXPECT_FALSE(On(GL_TEXTURE_2D));
}

// Calls ending in NF leave the batch pending, while their plain forms draw it first. Otherwise
// vertices queued under the old state would be drawn with the new one.
TEST_F(RenderStateTest, FlushConvention) {
    gl::ScopedRecording rec;
    Pending();
    d.SetColorNF(1, 0, 0, 1);
    EXPECT_EQ(PendingCount(), 9);
    d.SetColor(0, 1, 0, 1);
    EXPECT_EQ(PendingCount(), 0);
    // The pending triangles were drawn before the colour changed.
    auto names = rec->Names();
    // The expected order is the red glColor4f of SetColorNF, the draw, then the green glColor4f of
    // SetColor. Counting from the draw onwards gives 1; had SetColor changed the colour before
    // flushing, the count would be 0.
    const auto draw = std::find(names.begin(), names.end(), "glDrawArrays");
    ASSERT_NE(draw, names.end());
    EXPECT_EQ(std::count(draw, names.end(), "glColor4f"), 1);

    Pending();
    d.SetLinePropertiesNF(1.0f, 0xFFFF, 1);
    d.BeginTransformNF();
    d.EndTransformNF();
    EXPECT_EQ(PendingCount(), 9);
    d.BeginTransform();
    EXPECT_EQ(PendingCount(), 0);
    // A batch added inside the transform is flushed by EndTransform, so it does not stay pending
    // past the matrix it was meant for.
    Pending();
    d.EndTransform();
    EXPECT_EQ(PendingCount(), 0);
    Pending();
    d.SetLineProperties(1.0f, 0xFFFF, 1);
    EXPECT_EQ(PendingCount(), 0);
    Pending();
    d.FlushArrays();
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(RenderStateTest, MaterialsNeedLighting) {
    // Each property has its own value, mostly in its own component, so a mix-up between them would
    // show in the values read back.
    Z::GLMaterial m;
    m.m_ambient[0] = 0.25f;
    m.m_diffuse[1] = 0.5f;
    m.m_diffuse[3] = 1.0f;
    m.m_specular[2] = 0.75f;
    m.m_emissive[0] = 0.125f;
    m.m_shininess = 32.0f;

    // Lighting off: no flush, no material; the colour form takes the diffuse colour.
    d.m_bRenderNormals = false;
    Pending();
    gl::ScopedRecording rec;
    d.SetMaterial(m);
    EXPECT_EQ(PendingCount(), 9);
    EXPECT_EQ(rec->Count("glMaterialfv"), 0u);
    d.SetColorMaterialNF(m);
    EXPECT_FLOAT_EQ(CurrentColor()[1], 0.5f);
    EXPECT_EQ(rec->Count("glMaterialfv"), 0u);

    d.m_bRenderNormals = true;
    d.SetMaterial(m);
    EXPECT_EQ(PendingCount(), 0);
    std::vector<double> pnames;
    // The second argument of glMaterialfv is the property name. The recorder keeps arguments as
    // doubles, and the comparison also fixes the order of the five calls.
    for (const auto& c : rec->Of("glMaterialfv")) pnames.push_back(c.args[1]);
    EXPECT_EQ(pnames, (std::vector<double>{GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS}));
    float v[4] = {};
    // Read from the back face, while the queries below use the front, so the material has to reach
    // both sides.
    glGetMaterialfv(GL_BACK, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[2], 0.75f);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, v);
    EXPECT_FLOAT_EQ(v[0], 0.125f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_FLOAT_EQ(v[0], 32.0f);
}

TEST_F(RenderStateTest, TextureIsActivatedOnceAndGenerationFollowsTheMapper) {
    CountingTexture t(&d);
    auto* mapper = reinterpret_cast<Z::GLTextureMapper*>(&t);  // only compared, never used
    Pending();
    gl::ScopedRecording rec;
    d.SetTexture(&t, mapper);
    EXPECT_EQ(PendingCount(), 0);
    // The same texture and mapper again change nothing: the count of activations stays at 1, and
    // the one draw recorded is the flush of the pending batch.
    d.SetTexture(&t, mapper);
    EXPECT_EQ(t.activations, 1);
    EXPECT_EQ(rec->Count("glDrawArrays"), 1u);
    EXPECT_TRUE(On(GL_TEXTURE_2D));
    EXPECT_TRUE(On(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(On(GL_TEXTURE_GEN_T));
    EXPECT_EQ(d.GetCurrentTexture(), &t);
    // The same texture with another mapper counts as a change, so it is activated a second time
    // and coordinate generation goes off.
    d.SetTextureNF(&t, nullptr);
    EXPECT_EQ(t.activations, 2);
    EXPECT_FALSE(On(GL_TEXTURE_GEN_S));
    d.SetTexture(nullptr, nullptr);
    EXPECT_FALSE(On(GL_TEXTURE_2D));
    EXPECT_EQ(d.GetCurrentTexture(), nullptr);
}

TEST_F(RenderStateTest, LineProperties) {
    struct Case {
        float width;
        int pattern;
        int factor;
        bool stipple;
    };
    // Both 0xFFFF and -1 mean a solid line without stippling. Solid and stippled cases alternate,
    // so the third case also shows that stippling left on by the second is turned off.
    for (const Case& c : {Case{2.0f, 0xFFFF, 1, false}, Case{1.0f, 0x00FF, 3, true}, Case{1.5f, -1, 2, false},
                          Case{1.0f, 0xF0F0, 1, true}}) {
        d.SetLineProperties(c.width, c.pattern, c.factor);
        float w = 0;
        glGetFloatv(GL_LINE_WIDTH, &w);
        EXPECT_FLOAT_EQ(w, c.width);
        EXPECT_EQ(On(GL_LINE_STIPPLE), c.stipple) << c.pattern;
        // A solid line promises nothing about the pattern and repeat OpenGL holds, so they are
        // read only when stippling is on.
        if (c.stipple) {
            GLint pattern = 0, repeat = 0;
            glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
            glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &repeat);
            EXPECT_EQ(pattern, c.pattern);
            EXPECT_EQ(repeat, c.factor);
        }
    }
}

TEST_F(RenderStateTest, SwitchesAndTwoSidedRendering) {
    glDisable(GL_CULL_FACE);
    // Returns whether culling was on before the call. The caller hands that value to
    // DisableTwoSidedRendering, which restores it: false leaves culling off here, true brings it
    // back in the second round.
    EXPECT_FALSE(d.EnableTwoSidedRendering());
    GLint twoSide = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    EXPECT_EQ(twoSide, 1);
    d.DisableTwoSidedRendering(false);
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    EXPECT_EQ(twoSide, 0);
    EXPECT_FALSE(On(GL_CULL_FACE));
    d.EnableCulling();
    EXPECT_TRUE(d.EnableTwoSidedRendering());
    EXPECT_FALSE(On(GL_CULL_FACE));
    d.DisableTwoSidedRendering(true);
    EXPECT_TRUE(On(GL_CULL_FACE));

    d.DisablePolygonOffset();
    EXPECT_FALSE(On(GL_POLYGON_OFFSET_FILL));
    d.EnablePolygonOffset();
    d.PolygonOffset(1.5f, 2.0f);
    float f = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &f);
    EXPECT_FLOAT_EQ(f, 1.5f);
    d.DisableDepthTest();
    EXPECT_FALSE(On(GL_DEPTH_TEST));
    d.EnableDepthTest();
    d.EnableColorMaterial();
    EXPECT_TRUE(On(GL_COLOR_MATERIAL));
    d.DisableColorMaterial();
    EXPECT_FALSE(On(GL_COLOR_MATERIAL));
}

TEST_F(RenderStateTest, ClipPlaneKeepsTheSideTheNormalPointsTo) {
    // The plane is the normal and -(normal · point): here -(0*0 + 2*1 + 0*0) = -2, so points with
    // y >= 2 stay. OpenGL returns the equation in eye space, so these numbers also rely on a
    // modelview matrix that does not alter it.
    d.EnableClipPlane(1, Z::GLVector(0, 2, 0), Z::GLVector(0, 1, 0));
    EXPECT_TRUE(On(GL_CLIP_PLANE1));
    double eq[4] = {};
    glGetClipPlane(GL_CLIP_PLANE1, eq);
    EXPECT_EQ(eq[0], 0.0);
    EXPECT_EQ(eq[1], 1.0);
    EXPECT_EQ(eq[2], 0.0);
    EXPECT_EQ(eq[3], -2.0);
    d.DisableClipPlane(1);
    EXPECT_FALSE(On(GL_CLIP_PLANE1));

    // A full-surface quad with a plane at y = 16 keeps only the upper half.
    d.SelectContext(false);
    d.scene = [](TestDevice& dev) {
        ClearTo(0, 0, 0);
        PixelProjection(dev);
        // The fourth coefficient is -16, so only y from 16 up is filled with white and the rest
        // keeps the black of the clear.
        dev.EnableClipPlane(0, Z::GLVector(0, 16, 0), Z::GLVector(0, 1, 0));
        dev.SetColorNF(1, 1, 1, 1);
        gl::Begin(GL_QUADS);
        gl::Vertex2f(0, 0);
        gl::Vertex2f(32, 0);
        gl::Vertex2f(32, 32);
        gl::Vertex2f(0, 32);
        gl::End();
        dev.DisableClipPlane(0);
    };
    d.Render();
    EXPECT_EQ(d.Output().GetPixel(5, 5).R, 255);   // near the top of the picture: y = 26
    EXPECT_EQ(d.Output().GetPixel(5, 26).R, 0);    // y = 5, below the plane
    d.SelectContext(true);
}

TEST_F(RenderStateTest, TwoPointTransformPointsYAlongTheSegment) {
    struct Case {
        Z::GLVector a, b;
        std::array<float, 3> centre, yAxis;
    };
    // The centre is the midpoint and the axis the normalised direction. For (0,0,0) to (3,4,0) the
    // length is 5, giving centre (1.5, 2, 0) and axis (0.6, 0.8, 0). The first case already points
    // along +Y and needs no rotation.
    const Case cases[] = {
        {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}},
        {{1, 1, 1}, {1, 1, 5}, {1, 1, 3}, {0, 0, 1}},
        {{0, 0, 0}, {3, 4, 0}, {1.5f, 2, 0}, {0.6f, 0.8f, 0}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        // Starts each case from identity, so the matrix read back holds this case's transform
        // alone.
        glLoadIdentity();
        d.TwoPointTransform(c.a, c.b);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 3; ++i) {
            // OpenGL stores matrices by column, so elements 12 to 14 are the translation, which is
            // where the local origin goes.
            EXPECT_NEAR(m[12 + i], c.centre[i], 1e-5f);
            // The second column is where local +Y goes.
            EXPECT_NEAR(m[4 + i], c.yAxis[i], 1e-5f);
        }
    }
    glLoadIdentity();
}
