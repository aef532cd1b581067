// The camera and the bound cube, checked against the matrices and the
// viewport Mesa holds after activation, the pixels drawn through them, and the saved form.
#include "tests/TestSupport.h"

#include <ZARazi/GLBoundCube.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLMatrix.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Rebindable.h>
#include <ZARazi/Platform/Serialization.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::GLVector;

namespace {

// A camera whose protected state the tests can read.
class ProbeCamera : public Z::GLCamera {
public:
    using GLCamera::GLCamera;
    // Declaring the copy constructor on the next line suppresses the implicit default constructor,
    // and inherited constructors never include either of the two. Both therefore have to be
    // spelled out, or `ProbeCamera c;` would not compile.
    ProbeCamera() = default;
    ProbeCamera(const ProbeCamera&) = default;

    using GLCamera::CalculateOffsetInPixels;
    using GLCamera::GetMarginsInternal;
    using GLCamera::GetXYZDimensions;
    using GLCamera::m_fAspect;
    using GLCamera::m_fFar;
    using GLCamera::m_fNear;
    using GLCamera::m_fSurfaceHeight;
    using GLCamera::m_fSurfaceWidth;
    using GLCamera::m_fViewHeight;
    using GLCamera::m_fViewportHeight;
    using GLCamera::m_fViewportWidth;
    using GLCamera::m_fViewWidth;
    using GLCamera::m_pProjectionMatrix;
    using GLCamera::m_StoredModelMatrix;
    using GLCamera::m_StoredProjectionMatrix;
    using GLCamera::m_StoredViewport;

    // The eye distance of the last perspective frustum, as the camera computes it.
    float Eye() const { return m_fNear + m_fViewingVolume * 0.5f; }

protected:
    // Returns the probe type instead of the base, so that the clone test can cast the result of
    // Clone() back to ProbeCamera and read the protected matrix of the copy.
    std::unique_ptr<GLCamera> CreateCopy() const override { return std::make_unique<ProbeCamera>(*this); }
};

// The host's scene: its dimensions and offset, and a log of the calls the camera makes.
struct Scene : Z::ISceneDimensionsCallback {
    // The same 100 × 100 × 150 that a camera without a callback reports from GetXYZDimensions, so
    // binding this scene leaves the default figures as they are.
    GLVector dimensions{100.0f, 100.0f, 150.0f};
    GLVector offset{0.0f, 0.0f, 0.0f};
    // One entry per query, in call order. The default activation is expected to leave just
    // "offset"; the fit test also checks that "offset" comes right before "dimensions".
    std::vector<std::string> calls;

    GLVector GetSceneDimensions() override {
        calls.push_back("dimensions");
        return dimensions;
    }
    GLVector GetSceneOffset() override {
        calls.push_back("offset");
        return offset;
    }
    // The two margin queries are not logged, so they would not show up in the comparisons of the
    // call list.
    P::Size GetScene2DXMargin() override { return P::Size(1, 2); }
    P::Size GetScene2DYMargin() override { return P::Size(3, 4); }
};

// What Mesa holds.
struct GLState {
    // OpenGL returns matrices column by column: element (row, col) is at index col × 4 + row. The
    // translation is therefore at 12, 13 and 14, and the perspective row's −1 is at 11.
    std::array<double, 16> projection{};
    std::array<double, 16> modelview{};
    std::array<GLint, 4> viewport{};
};

// Needs a current context, so callers read inside a SelectContext(true) / SelectContext(false)
// bracket or from within the device's scene callback.
GLState ReadGL() {
    GLState s;
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    return s;
}

// A 400 × 300 device (or another size) with a camera bound to it and its scene.
struct Rig {
    // Declared first and so destroyed last: the camera, which holds a pointer to the device, goes
    // before it.
    TestDevice device;
    ProbeCamera camera;
    Scene scene;

    explicit Rig(P::Size size = P::Size(400, 300)) {
        device.Init(true, nullptr, size, -1);
        // Must run before the first activation, because it makes the projection matrix and sets
        // the view size and the up vector. A camera without this call throws from Activate, as
        // MissingPreconditionsThrowBeforeAnyChange shows.
        camera.CreateNonSerializedObjects();
        camera.SetDevice(&device);
        camera.SetSceneDimensionsCallback(&scene);
    }
    // The destructor body runs before the members are destroyed, so the device is disposed of
    // while the camera and the scene still exist.
    ~Rig() { device.Dispose(); }

    // Activates the camera inside a context bracket and returns what Mesa then holds.
    GLState Activate() {
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns a GLState.
        EXPECT_TRUE(device.SelectContext(true));
        camera.Activate();
        // Has to come before the context is released, since the glGet calls answer for the current
        // context.
        GLState s = ReadGL();
        device.SelectContext(false);
        return s;
    }
};

// Turns the camera's out parameter into a return value. The point is in viewport pixels with y
// counted down from the top, and is NaN when the camera holds no projection.
GLVector ProjectFloat(const Z::GLCamera& c, GLVector p) {
    GLVector q;
    c.ProjectFloat(p, q);
    return q;
}
GLVector ProjectInt(const Z::GLCamera& c, GLVector p) {
    GLVector q;
    c.ProjectInt(p, q);
    return q;
}

// gluProject of a point with what Mesa holds, in viewport pixels from the top left.
GLVector ProjectWithGL(const GLState& s, GLVector p) {
    double wx, wy, wz;
    // gluProject returns GL_FALSE and leaves its outputs unset when the point's w is 0, so the
    // result is checked before the outputs are used.
    EXPECT_EQ(gluProject(p.x, p.y, p.z, s.modelview.data(), s.projection.data(), s.viewport.data(), &wx, &wy, &wz),
              GL_TRUE);
    // gluProject counts from the window's lower left corner. Subtracting the viewport's x and
    // measuring y down from its upper edge gives the camera's convention: with the viewport {30,
    // 40, 340, 220}, a window y of 239.7 becomes 40 + 220 − 239.7 = 20.3.
    return GLVector(float(wx - s.viewport[0]), float(s.viewport[1] + s.viewport[3] - wy), float(wz));
}

// A tolerance of 0.0 asks for exact equality, which the callers use wherever the camera should
// have stored or left the very same numbers. On a mismatch the message gives the column-major
// index.
void ExpectSameMatrices(const std::array<double, 16>& a, const std::array<double, 16>& b, double tol = 1e-12) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// The default perspective figures, computed here in double precision.
constexpr double cPi = 3.14159265358979323846;
// Half of the 65 degree angle is 32.5 degrees, and tan 32.5° ≈ 0.63707, so a near plane 100 units
// high lies 100 / 1.27414 ≈ 78.484 from the eye. This constant is computed at start-up, so the two
// that use it have to follow it in the file.
const double cNear = 100.0 / (2.0 * std::tan(32.5 * cPi / 180.0));
// Half of the viewing volume of 150 is added, which puts the look-at point midway between the near
// and far planes: 78.484 + 75 = 153.484.
const double cEye = cNear + 75.0;
const double cFar = cNear + 150.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, properties and setter rules

TEST(CameraProperties, DefaultsBeforeAndAfterCreateNonSerializedObjects) {
    ProbeCamera c;
    EXPECT_EQ(c.GetRotation(), 0.0f);
    EXPECT_EQ(c.GetElevation(), 0.0f);
    EXPECT_EQ(c.GetZoom(), 100.0f);
    EXPECT_EQ(c.GetViewerRotation(), 0.0f);
    EXPECT_EQ(c.GetViewingVolume(), 150.0f);
    EXPECT_EQ(c.GetLeftMargin(), 0.0f);
    EXPECT_EQ(c.GetRightMargin(), 100.0f);
    EXPECT_EQ(c.GetTopMargin(), 0.0f);
    EXPECT_EQ(c.GetBottomMargin(), 100.0f);
    EXPECT_EQ(c.GetFitStrategy(), Z::MarginFitStrategy::None);
    EXPECT_EQ(c.GetProjection(), Z::GLProjectionType::Perspective);
    EXPECT_TRUE(c.GetUseJittering());
    EXPECT_EQ(c.GetPerspectiveAngle(), 65.0f);
    EXPECT_EQ(c.GetXDepth(), 0.0f);
    EXPECT_EQ(c.GetYDepth(), 0.0f);
    EXPECT_TRUE(c.GetUseViewportMargins());
    EXPECT_EQ(c.GetDevice(), nullptr);
    EXPECT_EQ(c.GetParent(), nullptr);
    EXPECT_EQ(c.GetSceneDimensionsCallback(), nullptr);
    // Not usable yet: no matrix, no view size, no up vector.
    EXPECT_EQ(c.m_pProjectionMatrix, nullptr);
    EXPECT_EQ(c.m_fViewWidth, 0.0f);
    EXPECT_EQ(c.m_fViewHeight, 0.0f);
    EXPECT_EQ(c.GetUpDirection().x, 0.0f);
    EXPECT_EQ(c.GetUpDirection().y, 0.0f);
    EXPECT_EQ(c.GetUpDirection().z, 0.0f);
    // With no callback bound, the camera falls back on fixed dimensions instead of failing.
    EXPECT_EQ(c.GetXYZDimensions().x, 100.0f);
    EXPECT_EQ(c.GetXYZDimensions().y, 100.0f);
    EXPECT_EQ(c.GetXYZDimensions().z, 150.0f);

    // Both values are set away from what CreateNonSerializedObjects assigns. Otherwise the checks
    // below could not tell a reset from a value left alone.
    c.SetUseViewportMargins(false);
    c.SetUpDirection(GLVector(1, 0, 0));
    c.CreateNonSerializedObjects();
    // A fatal check, because the following lines dereference the matrix.
    ASSERT_NE(c.m_pProjectionMatrix, nullptr);
    EXPECT_EQ(c.m_pProjectionMatrix->GetWidth(), 4);
    EXPECT_EQ(c.m_pProjectionMatrix->GetHeight(), 4);
    EXPECT_EQ(c.m_fViewWidth, 100.0f);
    EXPECT_EQ(c.m_fViewHeight, 100.0f);
    EXPECT_TRUE(c.GetUseViewportMargins());
    EXPECT_EQ(c.GetUpDirection().x, 0.0f);
    EXPECT_EQ(c.GetUpDirection().y, 1.0f);
    EXPECT_EQ(c.GetUpDirection().z, 0.0f);
    // A second call keeps the matrix it made.
    Z::GLMatrix* pMatrix = c.m_pProjectionMatrix.get();
    // Comparing addresses shows that a repeated call neither replaces nor reallocates the matrix,
    // so a pointer taken earlier stays valid.
    c.CreateNonSerializedObjects();
    EXPECT_EQ(c.m_pProjectionMatrix.get(), pMatrix);
}

// The setters keep left ≤ right and top ≤ bottom by limiting the edge being set, never by moving
// the other one. The result therefore depends on the order of the calls.
TEST(CameraProperties, MarginSettersClampToTheOppositeEdge) {
    ProbeCamera c;
    // The right edge is still at its default of 100, so 120 is cut back to 100.
    c.SetLeftMargin(120.0f);
    EXPECT_EQ(c.GetLeftMargin(), 100.0f);
    c.SetLeftMargin(-10.0f);  // no lower limit
    EXPECT_EQ(c.GetLeftMargin(), -10.0f);
    c.SetLeftMargin(20.0f);
    // The left edge is at 20 by now, so 5 is raised to 20.
    c.SetRightMargin(5.0f);
    EXPECT_EQ(c.GetRightMargin(), 20.0f);
    c.SetRightMargin(150.0f);  // no upper limit
    EXPECT_EQ(c.GetRightMargin(), 150.0f);

    c.SetTopMargin(101.0f);
    EXPECT_EQ(c.GetTopMargin(), 100.0f);
    c.SetTopMargin(30.0f);
    c.SetBottomMargin(29.0f);
    EXPECT_EQ(c.GetBottomMargin(), 30.0f);
    c.SetBottomMargin(70.0f);
    EXPECT_EQ(c.GetBottomMargin(), 70.0f);

    const P::RectangleF m = c.GetMarginsInternal();
    // The rectangle holds position and size, not edges: the width is 150 − 20 = 130 and the height
    // 70 − 30 = 40.
    EXPECT_EQ(m, P::RectangleF(20.0f, 30.0f, 130.0f, 40.0f));
}

// Zoom has a lower limit of 0 and, as far as 250, no upper one. The angle is kept inside the open
// range from 0 to 180, because the near distance divides by the tangent of half the angle: at 0
// that is a division by zero, and towards 180 the near plane closes in on the eye.
TEST(CameraProperties, ZoomAndPerspectiveAngleClamp) {
    ProbeCamera c;
    c.SetZoom(-5.0f);
    EXPECT_EQ(c.GetZoom(), 0.0f);
    c.SetZoom(250.0f);
    EXPECT_EQ(c.GetZoom(), 250.0f);

    c.SetPerspectiveAngle(0.0f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 0.01f);
    c.SetPerspectiveAngle(180.0f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 179.99f);
    c.SetPerspectiveAngle(-30.0f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 0.01f);
    c.SetPerspectiveAngle(90.0f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 90.0f);
    // 0.01f is slightly above the double 0.01, so it is kept as it is; 179.99f is slightly
    // above the double 179.99 and is therefore replaced by the limit, which is itself.
    c.SetPerspectiveAngle(0.01f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 0.01f);
    c.SetPerspectiveAngle(179.99f);
    EXPECT_EQ(c.GetPerspectiveAngle(), 179.99f);
}

TEST(CameraProperties, PlainSettersStore) {
    ProbeCamera c;
    // This device is never initialised; the camera just has to hand back the same address.
    TestDevice d;
    Scene s;
    c.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    c.SetFitStrategy(Z::MarginFitStrategy::Stretch);
    c.SetViewingVolume(40.0f);
    c.SetViewerRotation(-12.5f);
    c.SetXDepth(0.25f);
    c.SetYDepth(-0.5f);
    // Angles are kept as given, without wrapping into a turn: 370 stays 370 and −95 stays −95.
    c.SetRotation(370.0f);
    c.SetElevation(-95.0f);
    c.SetUseJittering(false);
    c.SetDevice(&d);
    c.SetSceneDimensionsCallback(&s);
    EXPECT_EQ(c.GetProjection(), Z::GLProjectionType::OrthogonalViewport);
    EXPECT_EQ(c.GetFitStrategy(), Z::MarginFitStrategy::Stretch);
    EXPECT_EQ(c.GetViewingVolume(), 40.0f);
    EXPECT_EQ(c.GetViewerRotation(), -12.5f);
    EXPECT_EQ(c.GetXDepth(), 0.25f);
    EXPECT_EQ(c.GetYDepth(), -0.5f);
    EXPECT_EQ(c.GetRotation(), 370.0f);
    EXPECT_EQ(c.GetElevation(), -95.0f);
    EXPECT_FALSE(c.GetUseJittering());
    EXPECT_EQ(c.GetDevice(), &d);
    EXPECT_EQ(c.GetSceneDimensionsCallback(), &s);
}

// ---------------------------------------------------------------------------------------------
// Rebindable contract

namespace {
// A parent that is also a device. The two bases are separate subobjects, so the camera has to
// cross from the parent interface to the device, and the comparisons below cast &host to GLDevice*
// to get the matching address.
class HostDevice : public TestDevice, public P::IRebindableParent {};
// A parent that is not a device, for the case in which that conversion yields null.
class OtherParent : public P::IRebindableParent {};
}  // namespace

TEST(CameraRebinding, ParentGivesTheDevice) {
    HostDevice host;
    OtherParent other;
    Z::GLCamera c;
    // Sets two things in one call: the parent, and the device derived from it.
    c.UpdateBackpointers(&host);
    EXPECT_EQ(c.GetParent(), &host);
    EXPECT_EQ(c.GetDevice(), static_cast<Z::GLDevice*>(&host));
    // Forgetting the parent keeps the device.
    c.ClearBackpointers();
    EXPECT_EQ(c.GetParent(), nullptr);
    EXPECT_EQ(c.GetDevice(), static_cast<Z::GLDevice*>(&host));
    // SetParent changes the parent alone. The device stays the host even though the new parent is
    // not one, unlike UpdateBackpointers, which would set it to null.
    c.SetParent(&other);
    EXPECT_EQ(c.GetParent(), &other);
    EXPECT_EQ(c.GetDevice(), static_cast<Z::GLDevice*>(&host));
    // A parent that is no device gives no device; a null parent neither.
    c.UpdateBackpointers(&other);
    EXPECT_EQ(c.GetParent(), &other);
    EXPECT_EQ(c.GetDevice(), nullptr);
    // Binds the host again first, so that the null update which follows has a parent and a device
    // to clear.
    c.UpdateBackpointers(&host);
    c.UpdateBackpointers(nullptr);
    EXPECT_EQ(c.GetParent(), nullptr);
    EXPECT_EQ(c.GetDevice(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Perspective

TEST(CameraPerspective, DefaultCameraOn400x300) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    ASSERT_TRUE(rig.device.SelectContext(true));
    std::vector<std::string> names;
    {
        // The recorder lives in its own block, so the list ends with the activation and the matrix
        // reads after it stay out. The names are copied out before the recorder goes.
        gl::ScopedRecording rec;
        c.Activate();
        names = rec->Names();
    }
    const GLState s = ReadGL();
    rig.device.SelectContext(false);

    EXPECT_NEAR(c.m_fNear, 78.484, 1e-3);
    // Checked against the double-precision figure as well as the rounded literal, so a mistake in
    // the constants above would also show.
    EXPECT_NEAR(c.m_fNear, cNear, 1e-4);
    EXPECT_NEAR(c.Eye(), 153.484, 1e-3);
    EXPECT_NEAR(c.m_fFar, 228.484, 1e-3);
    EXPECT_EQ(c.m_fSurfaceWidth, 400.0f);
    EXPECT_EQ(c.m_fSurfaceHeight, 300.0f);
    EXPECT_EQ(c.m_fViewportWidth, 400.0f);
    EXPECT_EQ(c.m_fViewportHeight, 300.0f);
    EXPECT_NEAR(c.m_fAspect, 4.0 / 3.0, 1e-6);

    // The frustum at the near plane is 133.33 × 100 units: glFrustum's matrix.
    const Z::GLMatrix& F = *c.m_pProjectionMatrix;
    EXPECT_NEAR(F.GetElement(0, 0), 2.0 * cNear / (400.0 / 3.0), 1e-5);
    // 2 × 78.484 / 100 ≈ 1.5697. The horizontal entry divides by 133.33 instead and is smaller by
    // the aspect ratio of 4:3.
    EXPECT_NEAR(F.GetElement(1, 1), 2.0 * cNear / 100.0, 1e-5);
    // −(228.484 + 78.484) / 150 ≈ −2.0465. With the −239.1 of the next line it maps the near plane
    // to −1 and the far plane to 1 after the division by w.
    EXPECT_NEAR(F.GetElement(2, 2), -(cFar + cNear) / (cFar - cNear), 1e-5);
    EXPECT_NEAR(F.GetElement(2, 3), -2.0 * cFar * cNear / (cFar - cNear), 1e-3);
    // GetElement takes row and column, so (3, 2) is index 11 of Mesa's column-major array and (2,
    // 3) is index 14.
    EXPECT_EQ(F.GetElement(3, 2), -1.0f);
    EXPECT_EQ(F.GetElement(0, 2), 0.0f);
    EXPECT_EQ(F.GetElement(3, 3), 0.0f);

    // Mesa's projection: the frustum scaled in x and y by k = eye / near ≈ 1.9556.
    const double k = cEye / cNear;
    // 153.484 / 78.484. The frustum shows 100 units at the near plane; the extra scale makes it
    // show them at the look-at distance instead. A point at y = 50 gets 50 × 1.5697 × 1.9556 ≈
    // 153.48, which equals its w and so lands on the upper edge.
    EXPECT_NEAR(k, 1.9556, 1e-4);
    EXPECT_NEAR(s.projection[0], 2.0 * cNear / (400.0 / 3.0) * k, 1e-5);
    EXPECT_NEAR(s.projection[5], 2.0 * cNear / 100.0 * k, 1e-5);
    EXPECT_NEAR(s.projection[5] / F.GetElement(1, 1), 1.9556, 1e-4);
    EXPECT_NEAR(s.projection[10], -(cFar + cNear) / (cFar - cNear), 1e-5);
    EXPECT_NEAR(s.projection[14], -2.0 * cFar * cNear / (cFar - cNear), 1e-3);
    EXPECT_EQ(s.projection[11], -1.0);
    EXPECT_EQ(s.projection[15], 0.0);
    // The remaining off-diagonal entries are zero: without jitter, viewer rotation or margin
    // offset there is no shift, shear or turn.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) EXPECT_NEAR(s.projection[i], 0.0, 1e-12) << i;
    // Mesa's modelview: the viewer at (0, 0, eye) looking at the origin.
    EXPECT_NEAR(s.modelview[14], -153.484, 1e-3);
    // The diagonal stays 1 because rotation and elevation are 0, which leaves the eye distance as
    // the whole modelview.
    for (int i : {0, 5, 10, 15}) EXPECT_NEAR(s.modelview[i], 1.0, 1e-12);
    for (int i : {12, 13}) EXPECT_NEAR(s.modelview[i], 0.0, 1e-12);
    EXPECT_EQ(s.viewport, (std::array<GLint, 4>{0, 0, 400, 300}));

    // The stored matrices are Mesa's.
    ExpectSameMatrices(c.m_StoredProjectionMatrix, s.projection, 0.0);
    // The tolerance is zero because the camera reads these matrices back from OpenGL at the end of
    // the activation instead of computing them a second time.
    ExpectSameMatrices(c.m_StoredModelMatrix, s.modelview, 0.0);
    EXPECT_EQ(c.m_StoredViewport, (std::array<int32_t, 4>{0, 0, 400, 300}));

    // The look-at point lands on the viewport centre.
    const GLVector qi = ProjectInt(c, GLVector(0, 0, 0));
    // Exact equality is possible because ProjectInt rounds; the float variant below needs a
    // tolerance.
    EXPECT_EQ(qi.x, 200.0f);
    EXPECT_EQ(qi.y, 150.0f);
    const GLVector qf = ProjectFloat(c, GLVector(0, 0, 0));
    EXPECT_NEAR(qf.x, 200.0f, 1e-3);
    EXPECT_NEAR(qf.y, 150.0f, 1e-3);
    // The depth range is centred on the look-at point: near 0, far 1, look-at in between.
    EXPECT_GT(qf.z, 0.0f);
    // Only the order is checked, not 0.5: perspective depth is not linear. The look-at point gets
    // an NDC depth of about 75 / 153.484 ≈ 0.489 and so a window depth of about 0.744.
    EXPECT_LT(qf.z, 1.0f);
    EXPECT_NEAR(ProjectFloat(c, GLVector(0, 0, float(cEye - cNear))).z, 0.0, 1e-4);
    EXPECT_NEAR(ProjectFloat(c, GLVector(0, 0, float(cEye - cFar))).z, 1.0, 1e-4);
    // 100 units across the shorter side at the look-at distance, proportionally more across
    // the longer one, whatever the angle.
    EXPECT_NEAR(ProjectFloat(c, GLVector(0, 50, 0)).y, 0.0f, 1e-3);
    // 300 pixels for 100 units is 3 pixels a unit, so 50 units to the right of the centre are 200
    // + 150 = 350.
    EXPECT_NEAR(ProjectFloat(c, GLVector(50, 0, 0)).x, 350.0f, 1e-3);
    // The view is 133.33 units wide at this distance, so its left edge is at −66.67 units and its
    // lower edge at −50.
    EXPECT_NEAR(ProjectFloat(c, GLVector(-200.0f / 3.0f, -50, 0)).x, 0.0f, 1e-3);
    EXPECT_NEAR(ProjectFloat(c, GLVector(-200.0f / 3.0f, -50, 0)).y, 300.0f, 1e-3);

    // The perspective sequence: the array flush (nothing pending), the
    // viewport, the frustum, the modelview.
    const std::vector<std::string> expected = {
        "glViewport", "glMatrixMode", "glLoadIdentity", "glMatrixMode", "glLoadIdentity", "glLoadIdentity",
        "glScalef", "glMultMatrixf", "glRotatef", "glScalef", "glMatrixMode", "glLoadIdentity", "gluLookAt",
        "glTranslatef", "glRotatef", "glRotatef", "glGetDoublev", "glGetDoublev", "glGetIntegerv"};
    // The whole list is compared, so the zero rotations and the zero scene translation count too:
    // they are issued even when they change nothing. The three queries at the end fill the stored
    // matrices and viewport.
    EXPECT_EQ(names, expected);
    // Without a fit strategy the camera needs just the offset; the dimensions are not asked for.
    EXPECT_EQ(rig.scene.calls, std::vector<std::string>{"offset"});
}

// The trackball order (the default) turns about y after the tilt about x, in every projection;
// the turntable tilts after turning. Nothing else of the sequence changes.
TEST(CameraRotationMode, OrdersTheTwoRotationsAndChangesNothingElse) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    EXPECT_EQ(c.GetRotationMode(), Z::GLRotationMode::Trackball);
    // Two different nonzero angles, so that the two rotation calls can be told apart from each
    // other and from the viewer rotation, which stays 0.
    c.SetRotation(40.0f);
    c.SetElevation(25.0f);
    // Records one activation. The lambda returns by value, so the list of calls is copied before
    // the recorder is destroyed.
    const auto record = [&]() {
        EXPECT_TRUE(rig.device.SelectContext(true));
        gl::ScopedRecording rec;
        c.Activate();
        rig.device.SelectContext(false);
        return rec->Calls();
    };
    // Picks out the turn and the tilt by dropping calls whose angle, the first argument, is 0.
    // That removes the viewer rotation, which is a glRotatef as well.
    const auto rotations = [](const std::vector<gl::RecordedCall>& calls) {
        std::vector<std::vector<double>> arr;
        for (const gl::RecordedCall& call : calls)
            if (call.name == std::string("glRotatef") && call.args[0] != 0.0) arr.push_back(call.args);
        return arr;
    };
    // Angle first, then the axis. The tilt's axis has length 0.1, which is harmless because
    // glRotatef normalises it. It is written as double(0.1f) because the recorded value is a float
    // widened to double, which is not the double 0.1.
    const std::vector<double> turn{40, 0, 1, 0}, tilt{25, double(0.1f), 0, 0};
    for (Z::GLProjectionType projection : {Z::GLProjectionType::Perspective, Z::GLProjectionType::Orthogonal,
                                           Z::GLProjectionType::OrthogonalViewport}) {
        c.SetProjection(projection);
        c.SetRotationMode(Z::GLRotationMode::Trackball);
        const auto trackball = record();
        // OpenGL applies the call issued last to the points first. With the turn issued before the
        // tilt, a point is tilted about x and then turned about y.
        EXPECT_EQ(rotations(trackball), (std::vector<std::vector<double>>{turn, tilt})) << int(projection);
        c.SetRotationMode(Z::GLRotationMode::Turntable);
        const auto turntable = record();
        // The same two calls in the opposite order: the point is turned first, then tilted.
        EXPECT_EQ(rotations(turntable), (std::vector<std::vector<double>>{tilt, turn})) << int(projection);
        // Fatal, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(turntable.size(), trackball.size());
        for (size_t i = 0; i < trackball.size(); ++i) EXPECT_EQ(turntable[i].name, trackball[i].name) << i;
    }
    // A copy keeps the mode.
    EXPECT_EQ(c.Clone()->GetRotationMode(), Z::GLRotationMode::Turntable);
}

// The angle moves the near plane (about 283.6 from the eye at 20 degrees, 28.9 at 120), but the
// scale by eye / near cancels it at the look-at distance. A point there projects to y / 50 in NDC
// whatever the angle, so the angle alters just the strength of the perspective.
TEST(CameraPerspective, AngleDoesNotChangeTheViewAtTheLookAtPoint) {
    Rig rig;
    for (float angle : {20.0f, 65.0f, 120.0f}) {
        rig.camera.SetPerspectiveAngle(angle);
        rig.Activate();
        EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 50, 0)).y, 0.0f, 1e-2) << angle;
        EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(50, 0, 0)).x, 350.0f, 1e-2) << angle;
    }
}

// The 100 units always span the shorter side. On 300 × 400 that is the width, again at 3 pixels a
// unit, so x = 50 reaches the right edge and y = 50 lands 150 pixels above the centre at 200.
TEST(CameraPerspective, PortraitViewportUsesTheViewWidth) {
    Rig rig(P::Size(300, 400));
    rig.Activate();
    EXPECT_NEAR(rig.camera.m_fNear, cNear, 1e-4);
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(50, 0, 0)).x, 300.0f, 1e-3);
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 50, 0)).y, 200.0f - 150.0f, 1e-3);
}

// Changes one setting at a time and puts it back before the next, so that each check sees a single
// effect until the scene offset, which is tested together with both rotations.
TEST(CameraPerspective, ZoomRotationElevationViewerRotationAndSceneOffset) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    // Twice the zoom gives 6 pixels a unit: 25 units now reach 200 + 150 = 350, where 50 units
    // were before.
    c.SetZoom(200.0f);
    rig.Activate();
    EXPECT_NEAR(ProjectFloat(c, GLVector(25, 0, 0)).x, 350.0f, 1e-3);

    c.SetZoom(100.0f);
    c.SetViewerRotation(90.0f);  // the image turns counter-clockwise: +x goes up
    rig.Activate();
    GLVector q = ProjectFloat(c, GLVector(50, 0, 0));
    EXPECT_NEAR(q.x, 200.0f, 1e-3);
    // The 150 pixels that led to the right now lead up from the centre at y = 150, to 0.
    EXPECT_NEAR(q.y, 0.0f, 1e-3);

    c.SetViewerRotation(0.0f);
    c.SetRotation(90.0f);  // about y: +x goes to −z, towards the back
    rig.Activate();
    q = ProjectFloat(c, GLVector(50, 0, 0));
    EXPECT_NEAR(q.x, 200.0f, 1e-3);
    // Depth grows away from the viewer, so a point turned to the back has a larger z than the
    // look-at point; one tilted towards the viewer has a smaller z.
    EXPECT_GT(q.z, ProjectFloat(c, GLVector(0, 0, 0)).z);

    c.SetRotation(0.0f);
    c.SetElevation(90.0f);  // about x: +y goes to +z, towards the viewer
    rig.Activate();
    q = ProjectFloat(c, GLVector(0, 50, 0));
    EXPECT_NEAR(q.y, 150.0f, 1e-3);
    EXPECT_LT(q.z, ProjectFloat(c, GLVector(0, 0, 0)).z);

    // The scene offset is a translation after the rotations: the point at minus the offset
    // lands on the look-at point.
    c.SetElevation(30.0f);
    // Neither rotation is zero here. If the translation were issued after them, the rotations
    // would mix its components and the three checks below would fail.
    c.SetRotation(40.0f);
    rig.scene.offset = GLVector(10.0f, -20.0f, 5.0f);
    const GLState s = rig.Activate();
    // The translation follows the look-at and precedes the rotations.
    EXPECT_NEAR(s.modelview[12], 10.0, 1e-4);
    EXPECT_NEAR(s.modelview[13], -20.0, 1e-4);
    // The z of the offset adds to the eye distance: 5 − 153.484 = −148.484.
    EXPECT_NEAR(s.modelview[14], 5.0 - cEye, 1e-3);
}

// Confirms the projected figures with real pixels: the camera is activated inside the scene
// callback, as a host would do it, and the quad is drawn through the matrices that leaves behind.
TEST(CameraPerspective, RendersAQuadWhereTheFiguresSay) {
    Rig rig;
    rig.device.scene = [&](TestDevice&) {
        ClearTo(0.0f, 0.0f, 0.0f);
        rig.camera.Activate();
        gl::Color3f(1.0f, 1.0f, 1.0f);
        // The upper-right quarter of a 50-unit square centred on the look-at point.
        gl::Begin(GL_QUADS);
        gl::Vertex3f(0.0f, 0.0f, 0.0f);
        gl::Vertex3f(25.0f, 0.0f, 0.0f);
        gl::Vertex3f(25.0f, 25.0f, 0.0f);
        gl::Vertex3f(0.0f, 25.0f, 0.0f);
        gl::End();
    };
    rig.device.Render();
    const P::Bitmap& bmp = rig.device.Output();
    // 3 pixels a unit: x 200..275, y (from the top) 75..150.
    EXPECT_EQ(bmp.GetPixel(202, 148).R, 255);
    // The samples lie two or three pixels inside the corners, so the result does not hang on how
    // the rasteriser treats pixels exactly on an edge.
    EXPECT_EQ(bmp.GetPixel(272, 77).R, 255);
    EXPECT_EQ(bmp.GetPixel(237, 112).R, 255);
    // The four dark samples are three pixels outside the left, right, upper and lower edges, which
    // pins the quad down to its expected place and size.
    EXPECT_EQ(bmp.GetPixel(197, 112).R, 0);
    EXPECT_EQ(bmp.GetPixel(278, 112).R, 0);
    EXPECT_EQ(bmp.GetPixel(237, 72).R, 0);
    EXPECT_EQ(bmp.GetPixel(237, 153).R, 0);
}

// ---------------------------------------------------------------------------------------------
// Orthogonal

TEST(CameraOrthogonal, DefaultOrthogonalOn400x300) {
    Rig rig;
    rig.camera.SetProjection(Z::GLProjectionType::Orthogonal);
    const GLState s = rig.Activate();
    // eye = 151, near = 76, far = 226, depth 150.
    EXPECT_NEAR(s.projection[0], 2.0 / (400.0 / 3.0), 1e-6);
    // 100 units over the full NDC height of 2. No extra eye / near scale is needed, because
    // parallel lines show the same size at any depth.
    EXPECT_NEAR(s.projection[5], 2.0 / 100.0, 1e-6);
    EXPECT_NEAR(s.projection[10], -2.0 / 150.0, 1e-6);
    // −(226 + 76) / 150 ≈ −2.0133, which with the −2 / 150 above puts z = −76 at the front and z =
    // −226 at the back of the range, measured from the eye.
    EXPECT_NEAR(s.projection[14], -(226.0 + 76.0) / 150.0, 1e-6);
    // The last row is (0, 0, 0, 1): w stays 1, so the division by w changes nothing.
    EXPECT_EQ(s.projection[15], 1.0);
    EXPECT_EQ(s.projection[11], 0.0);
    EXPECT_NEAR(s.modelview[14], -151.0, 1e-5);
    ExpectSameMatrices(rig.camera.m_StoredProjectionMatrix, s.projection, 0.0);
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(50, 0, 0)).x, 350.0f, 1e-3);
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 50, 0)).y, 0.0f, 1e-3);
    // Parallel: depth does not move a point.
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(50, 0, 60)).x, 350.0f, 1e-3);
    // The look-at point sits in the middle of the depth range.
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 0, 0)).z, 0.5f, 1e-5);
    // 75 units in front of the look-at point is 151 − 75 = 76 from the eye, exactly the near
    // plane. The next line's point is at 226, the far plane.
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 0, 75)).z, 0.0f, 1e-5);
    EXPECT_NEAR(ProjectFloat(rig.camera, GLVector(0, 0, -75)).z, 1.0f, 1e-5);
}

// Oblique depth shears x and y by the distance from the look-at point, so that point itself stays
// at the centre while nearer and farther points slide in opposite directions.
TEST(CameraOrthogonal, ObliqueDepthShiftsInProportionToDepth) {
    Rig rig;
    rig.camera.SetProjection(Z::GLProjectionType::Orthogonal);
    rig.camera.SetXDepth(1.0f);
    rig.camera.SetYDepth(0.5f);
    rig.Activate();
    // The look-at point stays put; a point 10 units nearer moves by sz × xd × 10 in NDC:
    // w > h, so xd = XDepth × h / w = 0.75 and yd = YDepth = 0.5; sz = −2 / 150.
    const GLVector q0 = ProjectFloat(rig.camera, GLVector(0, 0, 0));
    EXPECT_NEAR(q0.x, 200.0f, 1e-3);
    EXPECT_NEAR(q0.y, 150.0f, 1e-3);
    const GLVector q = ProjectFloat(rig.camera, GLVector(0, 0, 10));
    const double sz = -2.0 / 150.0;
    // −0.01333 × 0.75 × 10 = −0.1 in NDC, times half the width of 200 is −20, so x is 180.
    EXPECT_NEAR(q.x, 200.0 + sz * 0.75 * 10 * 200.0, 1e-3);
    // −0.01333 × 0.5 × 10 ≈ −0.0667, times 150 is −10. Because y counts downwards in the result,
    // the point ends lower, at 160.
    EXPECT_NEAR(q.y, 150.0 - sz * 0.5 * 10 * 150.0, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Pixel projection

TEST(CameraOrthogonalViewport, VertexLands0Point3PixelsIn) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    c.SetSceneDimensionsCallback(nullptr);  // not consulted
    gl::ScopedRecording rec;
    const GLState s = rig.Activate();
    const GLVector q = ProjectFloat(c, GLVector(10, 20, 0));
    // The shift of 0.3 keeps a whole-numbered vertex inside its pixel instead of on the border
    // between two, where rasterising could go either way.
    EXPECT_NEAR(q.x, 10.3f, 1e-4);
    EXPECT_NEAR(q.y, 20.3f, 1e-4);
    EXPECT_NEAR(q.z, 0.0f, 1e-6);
    // The depth range runs from 0 at z = 0 to 1 at z = 1, which follows from the glOrtho arguments
    // 0 and −1 checked below.
    EXPECT_NEAR(ProjectFloat(c, GLVector(10, 20, 1)).z, 1.0f, 1e-6);
    // The same point through Mesa's own matrices, so the check does not rest on the camera's
    // stored copies alone.
    const GLVector qm = ProjectWithGL(s, GLVector(10, 20, 0));
    EXPECT_NEAR(qm.x, 10.3f, 1e-4);
    EXPECT_NEAR(qm.y, 20.3f, 1e-4);
    const GLVector qi = ProjectInt(c, GLVector(10, 20, 0));
    // The rounding takes the 0.3 away again, so ProjectInt returns the whole coordinates that were
    // put in.
    EXPECT_EQ(qi.x, 10.0f);
    EXPECT_EQ(qi.y, 20.0f);
    const auto ortho = rec->Of("glOrtho");
    ASSERT_EQ(ortho.size(), 1u);
    // The bottom is 300 and the top 0, which turns y downwards, so that one unit is one pixel from
    // the viewport's upper left corner.
    EXPECT_EQ(ortho[0].args, (std::vector<double>{0, 400, 300, 0, 0, -1}));
    EXPECT_EQ(rec->Count("glGetError"), 1u);
    EXPECT_EQ(rec->Count("gluLookAt"), 0u);
}

// Coordinates are pixels in this projection, so settings that scale or move a scene must not touch
// them. The fit strategy is tried on as well as off, because with None the margins would otherwise
// act as a centring offset.
TEST(CameraOrthogonalViewport, IgnoresZoomMarginsFitAndSceneOffset) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    c.SetZoom(37.0f);
    c.SetRightMargin(50.0f);
    c.SetTopMargin(20.0f);
    c.SetFitStrategy(Z::MarginFitStrategy::Fit);
    rig.scene.offset = GLVector(30, 40, 50);
    rig.Activate();
    GLVector q = ProjectFloat(c, GLVector(10, 20, 0));
    EXPECT_NEAR(q.x, 10.3f, 1e-4);
    EXPECT_NEAR(q.y, 20.3f, 1e-4);
    c.SetFitStrategy(Z::MarginFitStrategy::None);
    rig.Activate();
    q = ProjectFloat(c, GLVector(10, 20, 0));
    EXPECT_NEAR(q.x, 10.3f, 1e-4);
    EXPECT_NEAR(q.y, 20.3f, 1e-4);
}

// Projected points count from the viewport's corner, not the surface's. The vertex (10, 20)
// therefore keeps its projected value while the pixel it lights moves with the viewport.
TEST(CameraOrthogonalViewport, PixelsFromTheViewportsTopLeft) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    // A viewport that starts 30 pixels in from the left and 40 from the bottom.
    rig.device.SetCameraViewportMargin(P::RectangleF(30.0f, 40.0f, 0.0f, 0.0f));
    rig.device.scene = [&](TestDevice&) {
        ClearTo(0.0f, 0.0f, 0.0f);
        c.Activate();
        gl::Color3f(1.0f, 1.0f, 1.0f);
        gl::Begin(GL_POINTS);
        gl::Vertex3f(10.0f, 20.0f, 0.0f);
        gl::End();
    };
    rig.device.Render();
    // Left 30, top 40, right 30, bottom 40: 340 × 220 from (30, 40) up.
    EXPECT_EQ(c.m_StoredViewport, (std::array<int32_t, 4>{30, 40, 340, 220}));
    const GLVector q = ProjectFloat(c, GLVector(10, 20, 0));
    EXPECT_NEAR(q.x, 10.3f, 1e-4);
    EXPECT_NEAR(q.y, 20.3f, 1e-4);
    // The viewport's top-left pixel is the image's (30, 300 − 40 − 220 = 40).
    const P::Bitmap& bmp = rig.device.Output();
    // 30 + 10 across and 40 + 20 down in the image.
    EXPECT_EQ(bmp.GetPixel(40, 60).R, 255);
    int lit = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) lit += bmp.GetPixel(x, y).R != 0;
    // A point of the default size lights one pixel. Counting over the whole image shows that
    // nothing spilled into a neighbour and that nothing was drawn elsewhere.
    EXPECT_EQ(lit, 1);
}

// ---------------------------------------------------------------------------------------------
// Jitter

TEST(CameraJitter, ShiftsTheProjectionByTheDevicesOffsets) {
    for (auto type : {Z::GLProjectionType::Perspective, Z::GLProjectionType::Orthogonal,
                      Z::GLProjectionType::OrthogonalViewport}) {
        Rig rig;
        ProbeCamera& c = rig.camera;
        c.SetProjection(type);
        // The pixel projection has no look-at point at the centre, so it is tested with (10, 20),
        // whose unjittered position is (10.3, 20.3). The other two use the origin, which lies at
        // (200, 150).
        const GLVector p = type == Z::GLProjectionType::OrthogonalViewport ? GLVector(10, 20, 0) : GLVector(0, 0, 0);
        const GLVector base = type == Z::GLProjectionType::OrthogonalViewport ? GLVector(10.3f, 20.3f, 0)
                                                                             : GLVector(200, 150, 0);
        struct Pass {
            float jx, jy;
            GLVector stored, mesa;
        };
        // Filled from inside the scene callback, once per pass. The next pass overwrites the
        // stored and the current matrices, so both projections of the point must be taken there.
        std::vector<Pass> passes;
        rig.device.SetEnableJittering(true);
        rig.device.SetJitteringSteps(4);
        rig.device.scene = [&](TestDevice& d) {
            c.Activate();
            passes.push_back({d.GetJitterOffsetX(), d.GetJitterOffsetY(), ProjectFloat(c, p), ProjectWithGL(ReadGL(), p)});
        };
        rig.device.Render();
        // Four steps mean four passes; fatal, because the loop below reads four entries.
        ASSERT_EQ(passes.size(), 4u);
        // The device's offsets for four steps, in pixels; y up in OpenGL is up in the image.
        const float jx[] = {-0.125f, -0.375f, 0.375f, 0.125f};
        const float jy[] = {-0.25f, 0.25f, -0.25f, 0.25f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(passes[i].jx, jx[i]);
            EXPECT_FLOAT_EQ(passes[i].jy, jy[i]);
            EXPECT_NEAR(passes[i].stored.x, base.x + jx[i], 1e-3) << int(type) << " pass " << i;
            // y is subtracted because the offset counts upwards and the projected y downwards. In
            // pass 0 the offsets −0.125 and −0.25 move (200, 150) to (199.875, 150.25).
            EXPECT_NEAR(passes[i].stored.y, base.y - jy[i], 1e-3) << int(type) << " pass " << i;
            // The camera's stored matrices carry the same jitter as the current ones after an
            // activation, which is what sets Activate apart from StoreProjection.
            EXPECT_NEAR(passes[i].mesa.x, passes[i].stored.x, 1e-4);
            EXPECT_NEAR(passes[i].mesa.y, passes[i].stored.y, 1e-4);
        }

        // A camera that does not follow the jitter stays put in every pass.
        passes.clear();
        // The device still runs its four jittered passes; just the camera stops applying the
        // offsets.
        c.SetUseJittering(false);
        rig.device.Render();
        ASSERT_EQ(passes.size(), 4u);
        for (const Pass& pass : passes) {
            EXPECT_NEAR(pass.stored.x, base.x, 1e-3);
            EXPECT_NEAR(pass.stored.y, base.y, 1e-3);
        }
    }
}

// StoreProjection is called in the middle of a jittered pass. It has to fill the stored matrices
// with the unjittered view while leaving OpenGL's own matrices and matrix mode as the drawing left
// them.
TEST(CameraJitter, StoreProjectionIsWithoutJitterAndLeavesMesasMatrices) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    GLState before, after;
    GLVector stored;
    float jx = 0, jy = 0;
    GLint mode = 0;
    rig.device.SetEnableJittering(true);
    rig.device.SetJitteringSteps(2);
    int pass = 0;
    rig.device.scene = [&](TestDevice&) {
        c.Activate();
        // Acts in the second pass alone and returns early in the first, after activating the
        // camera.
        if (pass++ != 1) return;
        jx = rig.device.GetJitterOffsetX();
        jy = rig.device.GetJitterOffsetY();
        // Selects the projection stack, so that the check of the mode below can tell a restored
        // mode from one simply left at the modelview.
        gl::MatrixMode(GL_PROJECTION);
        before = ReadGL();
        c.StoreProjection();
        after = ReadGL();
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        stored = ProjectFloat(c, GLVector(0, 0, 0));
    };
    rig.device.Render();
    ExpectSameMatrices(after.projection, before.projection, 0.0);
    ExpectSameMatrices(after.modelview, before.modelview, 0.0);
    EXPECT_EQ(mode, GL_PROJECTION);
    // Mesa's matrices carry the pass's jitter, the stored ones do not.
    ASSERT_NE(jx, 0.0f);
    // The jitter is still in the current matrices after the call, so drawing can go on in the same
    // pass.
    EXPECT_NEAR(ProjectWithGL(after, GLVector(0, 0, 0)).x, 200.0f + jx, 1e-3);
    EXPECT_NEAR(ProjectWithGL(after, GLVector(0, 0, 0)).y, 150.0f - jy, 1e-3);
    // The picture position without the sub-pixel offset, the same for the point in any pass.
    EXPECT_NEAR(stored.x, 200.0f, 1e-3);
    EXPECT_NEAR(stored.y, 150.0f, 1e-3);
}

// The matrices are loaded with values no camera would set, so a StoreProjection that failed to put
// them back would be noticed. The viewport is the one thing it does change.
TEST(CameraStoreProjection, LeavesMatricesAndSetsTheViewport) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetRotation(30.0f);
    ASSERT_TRUE(rig.device.SelectContext(true));
    glViewport(5, 6, 7, 8);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 2, -3, 4, -5, 6);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const GLState before = ReadGL();
    c.StoreProjection();
    const GLState after = ReadGL();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLint depth = 0;
    // A depth of 1 means that just the base matrix is left, so a push made during the call was
    // matched by a pop.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    rig.device.SelectContext(false);
    ExpectSameMatrices(after.projection, before.projection, 0.0);
    ExpectSameMatrices(after.modelview, before.modelview, 0.0);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(depth, 1);
    // The 5, 6, 7, 8 set above is replaced by the camera's viewport and is not restored, so a
    // caller with its own viewport has to set it again.
    EXPECT_EQ(after.viewport, (std::array<GLint, 4>{0, 0, 400, 300}));

    // The stored matrices are those an activation sets.
    const auto storedProjection = c.m_StoredProjectionMatrix;
    // Copied before the activation below, which writes to the same members.
    const auto storedModel = c.m_StoredModelMatrix;
    const GLState activated = rig.Activate();
    ExpectSameMatrices(storedProjection, activated.projection, 0.0);
    ExpectSameMatrices(storedModel, activated.modelview, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Margins, viewport margins and the margin rectangle

TEST(CameraMargins, NoneStrategyFullMarginsHasNoOffset) {
    // With margins of 0 to 100 the margin rectangle is the whole viewport and its centre is
    // already the viewport's centre, so the projection gets no extra glTranslatef.
    Rig rig;
    gl::ScopedRecording rec;
    rig.Activate();
    // The only translation is the scene offset's.
    EXPECT_EQ(rec->Count("glTranslatef"), 1u);
}

TEST(CameraMargins, NoneStrategyCentresOnTheMarginRectangle) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    // The margin rectangle is now the left half, 0 to 200 pixels. Its centre, 100, lies 100 pixels
    // left of the viewport's centre.
    c.SetRightMargin(50.0f);
    {
        gl::ScopedRecording rec;
        rig.Activate();
        const auto t = rec->Of("glTranslatef");
        // The first translation is the centring one, on the projection; the second is the scene
        // offset on the modelview, which is issued even at zero.
        ASSERT_EQ(t.size(), 2u);
        // −100 pixels: 2 × (−100) / 400.
        EXPECT_EQ(t[0].args, (std::vector<double>{-0.5, 0.0, 0.0}));
    }
    GLVector q = ProjectFloat(c, GLVector(0, 0, 0));
    EXPECT_NEAR(q.x, 100.0f, 1e-3);
    EXPECT_NEAR(q.y, 150.0f, 1e-3);

    // The lower half: 75 pixels down (y up in OpenGL, so −75).
    c.SetRightMargin(100.0f);
    c.SetTopMargin(50.0f);
    rig.Activate();
    q = ProjectFloat(c, GLVector(0, 0, 0));
    EXPECT_NEAR(q.x, 200.0f, 1e-3);
    // The rectangle runs from 150 to 300 pixels, so its centre is at 225.
    EXPECT_NEAR(q.y, 225.0f, 1e-3);
    // Centring does not scale.
    EXPECT_NEAR(ProjectFloat(c, GLVector(0, 50, 0)).y, 75.0f, 1e-3);

    // The offset truncates toward zero: 1/3 % of 400 pixels is 1.33 pixels, 1 pixel.
    c.SetTopMargin(0.0f);
    c.SetLeftMargin(2.0f / 3.0f);
    rig.Activate();
    // A rounding or unrounded offset would differ: 1.33 pixels are cut to 1, so the centre is
    // exactly 201 and not 201.33.
    EXPECT_NEAR(ProjectFloat(c, GLVector(0, 0, 0)).x, 201.0f, 1e-3);
}

TEST(CameraMargins, ViewportMarginsShrinkTheViewport) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    // Left 10, top 5, right 30, bottom 20 (right and bottom are x + width and y + height).
    rig.device.SetCameraViewportMargin(P::RectangleF(10.0f, 5.0f, 20.0f, 15.0f));
    // 400 − 10 − 30 = 360 pixels are left across and 300 − 5 − 20 = 275 down.
    GLState s = rig.Activate();
    EXPECT_EQ(s.viewport, (std::array<GLint, 4>{10, 5, 360, 275}));
    EXPECT_EQ(c.m_fViewportWidth, 360.0f);
    EXPECT_EQ(c.m_fViewportHeight, 275.0f);
    EXPECT_EQ(c.m_fSurfaceWidth, 400.0f);
    EXPECT_NEAR(c.m_fAspect, 360.0 / 275.0, 1e-6);
    EXPECT_EQ(c.GetAvailableCameraSurfaceDimensions(), P::Size(360, 275));
    // The camera and the render surface must agree on the available size, as both describe the
    // same viewport.
    EXPECT_EQ(c.GetAvailableCameraSurfaceDimensions(), rig.device.GetRenderSurface()->GetCameraSurfaceDimensions());
    // Projected points are relative to the viewport.
    GLVector q = ProjectFloat(c, GLVector(0, 0, 0));
    // Half of 360, not the 190 it would be if the surface's left edge were the origin.
    EXPECT_NEAR(q.x, 180.0f, 1e-3);
    EXPECT_NEAR(q.y, 137.5f, 1e-3);

    // The surface's viewport offsets move the whole viewport; the projection is the same.
    rig.device.GetRenderSurface()->SetViewportOffsetX(-300);
    rig.device.GetRenderSurface()->SetViewportOffsetY(50);
    s = rig.Activate();
    // The offsets add to the margins, −300 + 10 = −290 and 50 + 5 = 55, and the size is not
    // clipped to the surface.
    EXPECT_EQ(s.viewport, (std::array<GLint, 4>{-290, 55, 360, 275}));
    q = ProjectFloat(c, GLVector(0, 0, 0));
    EXPECT_NEAR(q.x, 180.0f, 1e-3);
    EXPECT_NEAR(q.y, 137.5f, 1e-3);
    // Puts the offsets back to 0, as the viewports checked below start from the margins alone.
    rig.device.GetRenderSurface()->SetViewportOffsetX(0);
    rig.device.GetRenderSurface()->SetViewportOffsetY(0);

    // Without viewport margins the whole surface.
    c.SetUseViewportMargins(false);
    s = rig.Activate();
    EXPECT_EQ(s.viewport, (std::array<GLint, 4>{0, 0, 400, 300}));
    // The available size follows the same switch as the viewport: with viewport margins off it is
    // the full surface, although the device still has them set.
    EXPECT_EQ(c.GetAvailableCameraSurfaceDimensions(), P::Size(400, 300));

    // Margins are truncated one by one for the viewport, summed first for the available size.
    c.SetUseViewportMargins(true);
    rig.device.SetCameraViewportMargin(P::RectangleF(10.6f, 0.0f, 0.0f, 0.0f));  // left 10.6, right 10.6
    s = rig.Activate();
    // Cutting 10.6 to 10 on both sides leaves 380, whereas the sum of 21.2 leaves 379. The two
    // sizes can thus be a pixel apart for fractional margins.
    EXPECT_EQ(s.viewport, (std::array<GLint, 4>{10, 0, 380, 300}));
    EXPECT_EQ(c.GetAvailableCameraSurfaceDimensions(), P::Size(379, 300));
}

TEST(CameraMargins, ViewportOfNoSizeResetsTheMatrices) {
    Rig rig;
    // Left 300, right 500 on a 400-pixel surface.
    rig.device.SetCameraViewportMargin(P::RectangleF(300.0f, 0.0f, 200.0f, 0.0f));
    // Fills both matrices with other values first. They start as identities in a new context, so
    // without this a camera that did nothing would pass.
    ASSERT_TRUE(rig.device.SelectContext(true));
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 2, -3, 4, -5, 6);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    rig.device.SelectContext(false);
    const GLState s = rig.Activate();
    EXPECT_EQ(s.viewport[0], 300);
    // 400 − 300 − 500 is −400. The width is held at 0, because glViewport rejects a negative size.
    EXPECT_EQ(s.viewport[2], 0);
    EXPECT_EQ(s.viewport[3], 300);
    const std::array<double, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With no width there is no aspect ratio to build a projection from, so the camera leaves
    // identities instead of stale matrices.
    ExpectSameMatrices(s.projection, identity, 0.0);
    ExpectSameMatrices(s.modelview, identity, 0.0);
    EXPECT_EQ(rig.camera.m_fViewportWidth, 0.0f);
}

TEST(CameraMargins, MarginRectangleInPixels) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    EXPECT_EQ(c.CalculateCameraViewSize(), P::Size(400, 300));
    EXPECT_EQ(c.CalculateCameraViewLeftTop(), P::Point(0, 0));
    c.SetLeftMargin(10.0f);
    c.SetRightMargin(60.0f);
    c.SetTopMargin(20.0f);
    c.SetBottomMargin(80.0f);
    // 60 − 10 = 50 % of 400 and 80 − 20 = 60 % of 300.
    EXPECT_EQ(c.CalculateCameraViewSize(), P::Size(200, 180));
    // The corner is the left and top percentage of the same size: 10 % of 400 and 20 % of 300.
    EXPECT_EQ(c.CalculateCameraViewLeftTop(), P::Point(40, 60));
    // Of the 360 × 275 left by the viewport margin; 137.5 rounds up.
    rig.device.SetCameraViewportMargin(P::RectangleF(10.0f, 5.0f, 20.0f, 15.0f));
    // 50 % of 360 and 60 % of 275. The percentages apply to what the viewport margins leave, not
    // to the surface.
    EXPECT_EQ(c.CalculateCameraViewSize(), P::Size(180, 165));
    // 10 % of 360 and 20 % of 275, counted from the viewport's corner: the viewport margins of 10
    // and 5 are not added.
    EXPECT_EQ(c.CalculateCameraViewLeftTop(), P::Point(36, 55));
    c.SetBottomMargin(70.0f);
    EXPECT_EQ(c.CalculateCameraViewSize(), P::Size(180, 138));
    // Margins larger than the surface: a negative available size gives no view.
    rig.device.SetCameraViewportMargin(P::RectangleF(300.0f, 0.0f, 200.0f, 0.0f));
    // The available size is not held at 0 here, so a caller can get a negative width; the camera's
    // view size below is.
    EXPECT_EQ(c.GetAvailableCameraSurfaceDimensions(), P::Size(400 - 800, 300));
    EXPECT_EQ(c.CalculateCameraViewSize().Width, 0);
    // Without a device or surface: nothing.
    Z::GLCamera lone;
    // These queries answer zero for a missing device or surface, where Activate throws.
    EXPECT_EQ(lone.CalculateCameraViewSize(), P::Size(0, 0));
    EXPECT_EQ(lone.CalculateCameraViewLeftTop(), P::Point(0, 0));
    EXPECT_EQ(lone.GetAvailableCameraSurfaceDimensions(), P::Size(0, 0));
    TestDevice bare;
    lone.SetDevice(&bare);
    // A device that has not been initialised has no render surface, which counts the same as
    // having no device.
    EXPECT_EQ(lone.CalculateCameraViewSize(), P::Size(0, 0));
    EXPECT_EQ(lone.CalculateCameraViewLeftTop(), P::Point(0, 0));
}

// ---------------------------------------------------------------------------------------------
// Fit and stretch

namespace {
// Builds the box from the same dimensions and offset the camera asks for when it fits, so its
// projected rectangle shows where the fitted scene ended up.
Z::GLBoundCube CubeOf(const Scene& s) {
    Z::GLBoundCube cube;
    cube.ConstructBoundCube(s.dimensions, s.offset);
    return cube;
}
}  // namespace

TEST(CameraFit, FitScalesByViewWidthOverBoxWidth) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetProjection(Z::GLProjectionType::Orthogonal);
    // 240 × 90 pixels unfitted: twice as wide, relative to its height, as the 400 × 300 view.
    rig.scene.dimensions = GLVector(80.0f, 30.0f, 0.0f);
    // Taken before the strategy is set, as the reference by which the fitted scale is divided. At
    // 3 pixels a unit, 80 × 30 units make 240 × 90 pixels.
    const GLState unfitted = rig.Activate();
    P::RectangleF r = CubeOf(rig.scene).GetCubeBoundRectangle(&c);
    EXPECT_NEAR(r.Width, 240.0f, 0.5f);
    EXPECT_NEAR(r.Height, 90.0f, 0.5f);

    c.SetFitStrategy(Z::MarginFitStrategy::Fit);
    // Drops the query of the unfitted activation, so the log holds the fitted one alone.
    rig.scene.calls.clear();
    const GLState fitted = rig.Activate();
    // The offset first, then the dimensions, once each for the box.
    const auto& calls = rig.scene.calls;
    int nDimensions = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == "dimensions") {
            ++nDimensions;
            // Protects the index i − 1 on the next line.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1], "offset");
        }
    EXPECT_EQ(nDimensions, 1);
    // Fit takes the smaller of the two ratios, 400 / 240 ≈ 1.667 and 300 / 90 ≈ 3.333, and uses it
    // for x and y alike, so the proportions of the scene are kept.
    EXPECT_NEAR(fitted.projection[0] / unfitted.projection[0], 400.0 / 240.0, 1e-6);
    EXPECT_NEAR(fitted.projection[5] / unfitted.projection[5], 400.0 / 240.0, 1e-6);
    r = CubeOf(rig.scene).GetCubeBoundRectangle(&c);
    // A pixel of tolerance, because the bound rectangle is made from rounded corners.
    EXPECT_NEAR(r.X, 0.0f, 1.0f);
    EXPECT_NEAR(r.Width, 400.0f, 1.0f);
    // The height becomes 90 × 1.667 = 150, centred in 300, so 75 pixels stay free above and below.
    EXPECT_NEAR(r.Y, 75.0f, 1.0f);
    EXPECT_NEAR(r.Height, 150.0f, 1.0f);

    // Zoom applies on top of the fit.
    c.SetZoom(50.0f);
    const GLState zoomed = rig.Activate();
    // A zoom of 50 halves the fitted scale instead of replacing it: 0.5 × 1.667 ≈ 0.833 of the
    // unfitted one.
    EXPECT_NEAR(zoomed.projection[0] / unfitted.projection[0], 0.5 * 400.0 / 240.0, 1e-6);
}

TEST(CameraFit, FitIntoTheRightHalfAndStretch) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetProjection(Z::GLProjectionType::Orthogonal);
    rig.scene.dimensions = GLVector(80.0f, 30.0f, 0.0f);
    c.SetFitStrategy(Z::MarginFitStrategy::Fit);
    c.SetLeftMargin(50.0f);
    rig.Activate();
    // A 200 × 300 margin rectangle: the box becomes 200 × 75, centred on x = 300.
    P::RectangleF r = CubeOf(rig.scene).GetCubeBoundRectangle(&c);
    EXPECT_NEAR(r.X, 200.0f, 1.0f);
    // The ratios are now 200 / 240 and 300 / 90. The first is smaller, so the width fills the half
    // and the height shrinks to 90 × 0.833 = 75.
    EXPECT_NEAR(r.Width, 200.0f, 1.0f);
    EXPECT_NEAR(r.Y + r.Height / 2, 150.0f, 1.0f);
    EXPECT_NEAR(r.Height, 75.0f, 1.0f);

    c.SetLeftMargin(0.0f);
    // Stretch scales the axes separately, x by 400 / 240 and y by 300 / 90, so the box fills the
    // view and loses its proportions.
    c.SetFitStrategy(Z::MarginFitStrategy::Stretch);
    rig.Activate();
    r = CubeOf(rig.scene).GetCubeBoundRectangle(&c);
    EXPECT_NEAR(r.X, 0.0f, 1.0f);
    EXPECT_NEAR(r.Width, 400.0f, 1.0f);
    EXPECT_NEAR(r.Y, 0.0f, 1.0f);
    EXPECT_NEAR(r.Height, 300.0f, 1.0f);
}

TEST(CameraFit, PerspectiveFitTouchesTheMarginRectangle) {
    Rig rig;
    ProbeCamera& c = rig.camera;
    c.SetFitStrategy(Z::MarginFitStrategy::Fit);
    c.SetRotation(30.0f);
    c.SetElevation(20.0f);
    c.SetLeftMargin(10.0f);
    c.SetRightMargin(90.0f);
    c.SetTopMargin(10.0f);
    c.SetBottomMargin(90.0f);
    rig.scene.offset = GLVector(5.0f, 0.0f, 0.0f);
    rig.Activate();
    // The margin rectangle is 320 × 240 at (40, 30).
    const P::RectangleF r = CubeOf(rig.scene).GetCubeBoundRectangle(&c);
    EXPECT_GE(r.X, 40.0f - 1.5f);
    EXPECT_GE(r.Y, 30.0f - 1.5f);
    EXPECT_LE(r.X + r.Width, 360.0f + 1.5f);
    EXPECT_LE(r.Y + r.Height, 270.0f + 1.5f);
    // Rotation and perspective decide which direction limits the scale, so the test accepts
    // contact in either one, while the bounds above rule out passing the rectangle in both.
    const bool touchesX = std::fabs(r.Width - 320.0f) < 2.0f;
    const bool touchesY = std::fabs(r.Height - 240.0f) < 2.0f;
    EXPECT_TRUE(touchesX || touchesY) << r.X << " " << r.Y << " " << r.Width << " " << r.Height;
    // The projected rectangle is centred, not the scene's origin. Under perspective the two
    // differ, since the nearer corners spread farther from the centre.
    EXPECT_NEAR(r.X + r.Width / 2, 200.0f, 1.5f);
    EXPECT_NEAR(r.Y + r.Height / 2, 150.0f, 1.5f);
}

TEST(CameraFit, EmptyMarginRectangleOrSceneCollapsesTheScene) {
    for (int variant = 0; variant < 3; ++variant) {
        Rig rig;
        ProbeCamera& c = rig.camera;
        // Variant 0 fits into an empty margin rectangle, variant 1 fits an empty scene and variant
        // 2 stretches an empty scene.
        c.SetFitStrategy(variant == 2 ? Z::MarginFitStrategy::Stretch : Z::MarginFitStrategy::Fit);
        if (variant == 0) {
            c.SetLeftMargin(50.0f);
            // Left and right on the same value are allowed by the setters and give a rectangle of
            // no width.
            c.SetRightMargin(50.0f);
        } else {
            rig.scene.dimensions = GLVector(0.0f, 0.0f, 0.0f);
        }
        const GLState s = rig.Activate();
        // A scale of exactly 0 is expected. A division by the empty size would give infinity or
        // NaN and fail this comparison.
        EXPECT_EQ(s.projection[0], 0.0) << variant;
        EXPECT_EQ(s.projection[5], 0.0) << variant;
        const GLVector a = ProjectFloat(c, GLVector(-50, -50, 0));
        const GLVector b = ProjectFloat(c, GLVector(50, 50, 0));
        // Two far corners fall on the same pixel. The check also rules out NaN, because NaN is not
        // equal to itself.
        EXPECT_EQ(a.x, b.x) << variant;
        EXPECT_EQ(a.y, b.y) << variant;
    }
}

// ---------------------------------------------------------------------------------------------
// Point projection, flush, preconditions

TEST(CameraProjection, PointsWithoutProjectionAreNaN) {
    Z::GLCamera never;
    // A camera that was never activated has no stored projection, and NaN marks this where 0 would
    // look like a real pixel.
    EXPECT_TRUE(std::isnan(ProjectInt(never, GLVector(1, 2, 3)).x));
    EXPECT_TRUE(std::isnan(ProjectFloat(never, GLVector(1, 2, 3)).y));
    Rig rig;
    rig.Activate();
    // A point on the eye plane has w = 0.
    const GLVector q = ProjectInt(rig.camera, GLVector(0, 0, rig.camera.Eye()));
    // The division by w is skipped for such a point; all three coordinates become NaN, so a caller
    // needs to test just one.
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_TRUE(std::isnan(q.y));
    EXPECT_TRUE(std::isnan(q.z));
}

TEST(CameraProjection, ProjectIntRoundsToTheNearestPixel) {
    Rig rig;
    rig.camera.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    rig.Activate();
    // 10.4 + 0.3 = 10.7 rounds to 11; 20.1 + 0.3 = 20.4 to 20.
    GLVector q = ProjectInt(rig.camera, GLVector(10.4f, 20.1f, 0));
    EXPECT_EQ(q.x, 11.0f);
    EXPECT_EQ(q.y, 20.0f);
    // The float variant keeps the fraction that ProjectInt rounded away.
    q = ProjectFloat(rig.camera, GLVector(10.4f, 20.1f, 0));
    EXPECT_NEAR(q.x, 10.7f, 1e-4);
    EXPECT_NEAR(q.y, 20.4f, 1e-4);
}

TEST(CameraActivation, FlushesPendingVerticesFirst) {
    Rig rig;
    ASSERT_TRUE(rig.device.SelectContext(true));
    Z::GLInternalVector* v = nullptr;
    // Reserves room for three vertices in the device's array. They are pending from here on and
    // not yet drawn.
    rig.device.GetVertexArray()->GetVertexSpace(GL_TRIANGLES, 3, v);
    for (int i = 0; i < 3; ++i) v[i].SetXYZ(float(i), 0, 0);
    gl::ScopedRecording rec;
    rig.camera.Activate();
    rig.device.SelectContext(false);
    const auto names = rec->Names();
    ASSERT_GE(names.size(), 2u);
    // One draw call holds the pending triangle: it is drawn once, neither dropped nor repeated.
    EXPECT_EQ(rec->Count("glDrawArrays"), 1u);
    size_t draw = 0, viewport = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "glDrawArrays") draw = i;
        if (names[i] == "glViewport") viewport = i;
    }
    // The pending vertices belong to the view that was current when they were added. Flushed after
    // the viewport or the matrices had changed, they would appear in the wrong place.
    EXPECT_LT(draw, viewport);
    EXPECT_EQ(rig.device.GetVertexArray()->GetCount(), 0);
}

// Goes through the requirements one by one, supplying each after its failure has been checked:
// device, surface, projection matrix, scene callback. A failed activation must leave OpenGL as it
// was.
TEST(CameraActivation, MissingPreconditionsThrowBeforeAnyChange) {
    TestDevice d;
    Scene scene;
    Z::GLCamera c;
    c.CreateNonSerializedObjects();
    c.SetSceneDimensionsCallback(&scene);
    EXPECT_THROW(c.Activate(), Z::GLException);  // no device
    c.SetDevice(&d);
    // The device exists but has not been initialised, so it has no render surface yet.
    EXPECT_THROW(c.Activate(), Z::GLException);  // no surface
    EXPECT_THROW(c.StoreProjection(), Z::GLException);
    d.Init(true, nullptr, P::Size(64, 48), -1);

    ASSERT_TRUE(d.SelectContext(true));
    // An unusual viewport as a marker; the check further down finds it unchanged after the
    // failures.
    glViewport(1, 2, 3, 4);
    Z::GLCamera raw;  // CreateNonSerializedObjects not called
    raw.SetDevice(&d);
    raw.SetSceneDimensionsCallback(&scene);
    gl::ScopedRecording rec;
    EXPECT_THROW(raw.Activate(), Z::GLException);
    c.SetSceneDimensionsCallback(nullptr);
    EXPECT_THROW(c.Activate(), Z::GLException);  // the perspective needs the scene offset
    EXPECT_THROW(c.StoreProjection(), Z::GLException);
    c.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    // Stretching measures the scene's box, so even the pixel projection, which otherwise manages
    // without the callback, now depends on it.
    c.SetFitStrategy(Z::MarginFitStrategy::Stretch);
    EXPECT_THROW(c.Activate(), Z::GLException);  // the fitting needs the box
    // No OpenGL call was recorded during the failed attempts, so the conditions are checked before
    // the first one is made.
    EXPECT_TRUE(rec->Calls().empty());
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 1);
    EXPECT_EQ(vp[2], 3);
    // The pixel projection without fitting needs neither.
    c.SetFitStrategy(Z::MarginFitStrategy::None);
    EXPECT_NO_THROW(c.Activate());
    try {
        raw.Activate();
        ADD_FAILURE();
    } catch (const Z::GLException& e) {
        // The exception names the method that refused, which tells apart failures with the same
        // type.
        EXPECT_EQ(e.GetSource(), "GLCamera::Activate");
    }
    d.SelectContext(false);
    d.Dispose();
}

TEST(CameraActivation, HostCallbackFailureInStoreProjectionRestoresTheStacks) {
    struct Throwing : Scene {
        GLVector GetSceneOffset() override { throw std::runtime_error("host"); }
    } throwing;
    // This rig is bound to its own scene at first; the next line swaps in the throwing one.
    Rig rig;
    rig.camera.SetSceneDimensionsCallback(&throwing);
    ASSERT_TRUE(rig.device.SelectContext(true));
    // The host's exception comes through with its own type and is not wrapped in a GLException.
    EXPECT_THROW(rig.camera.StoreProjection(), std::runtime_error);
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    // OpenGL guarantees just two levels for the projection stack, so a single push left behind by
    // the exception could make the next call overflow.
    EXPECT_EQ(depth, 1);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    rig.device.SelectContext(false);
}

// ---------------------------------------------------------------------------------------------
// Clone

TEST(CameraClone, CopyHasItsOwnMatrixAndTheSourcesState) {
    Rig rig;
    // Held by pointer, so that it can be destroyed further down while the copy lives on.
    auto source = std::make_unique<ProbeCamera>();
    source->CreateNonSerializedObjects();
    source->SetDevice(&rig.device);
    source->SetSceneDimensionsCallback(&rig.scene);
    source->SetProjection(Z::GLProjectionType::Orthogonal);
    source->SetFitStrategy(Z::MarginFitStrategy::Fit);
    source->SetRotation(12.0f);
    source->SetElevation(-7.0f);
    source->SetZoom(150.0f);
    source->SetViewerRotation(3.0f);
    source->SetViewingVolume(90.0f);
    source->SetLeftMargin(5.0f);
    source->SetRightMargin(95.0f);
    source->SetTopMargin(6.0f);
    source->SetBottomMargin(94.0f);
    source->SetUseJittering(false);
    source->SetPerspectiveAngle(45.0f);
    source->SetXDepth(0.2f);
    source->SetYDepth(0.3f);
    // Set after CreateNonSerializedObjects, which would have put it back to (0, 1, 0).
    source->SetUpDirection(GLVector(1.0f, 1.0f, 0.0f));
    source->SetUseViewportMargins(false);
    OtherParent parent;
    source->SetParent(&parent);

    std::unique_ptr<Z::GLCamera> copy = source->Clone();
    auto* probe = dynamic_cast<ProbeCamera*>(copy.get());
    ASSERT_NE(probe, nullptr);  // the most-derived class is copied
    ASSERT_NE(probe->m_pProjectionMatrix, nullptr);
    // Two separate matrices, so neither camera can overwrite the frustum of the other.
    EXPECT_NE(probe->m_pProjectionMatrix.get(), source->m_pProjectionMatrix.get());
    EXPECT_EQ(copy->GetProjection(), Z::GLProjectionType::Orthogonal);
    EXPECT_EQ(copy->GetFitStrategy(), Z::MarginFitStrategy::Fit);
    EXPECT_EQ(copy->GetRotation(), 12.0f);
    EXPECT_EQ(copy->GetElevation(), -7.0f);
    EXPECT_EQ(copy->GetZoom(), 150.0f);
    EXPECT_EQ(copy->GetViewerRotation(), 3.0f);
    EXPECT_EQ(copy->GetViewingVolume(), 90.0f);
    EXPECT_EQ(copy->GetLeftMargin(), 5.0f);
    EXPECT_EQ(copy->GetRightMargin(), 95.0f);
    EXPECT_EQ(copy->GetTopMargin(), 6.0f);
    EXPECT_EQ(copy->GetBottomMargin(), 94.0f);
    EXPECT_FALSE(copy->GetUseJittering());
    EXPECT_EQ(copy->GetPerspectiveAngle(), 45.0f);
    EXPECT_EQ(copy->GetXDepth(), 0.2f);
    EXPECT_EQ(copy->GetYDepth(), 0.3f);
    // CreateNonSerializedObjects also runs on the copy and sets the up vector to (0, 1, 0), so the
    // source's value has to be put in afterwards to survive.
    EXPECT_EQ(copy->GetUpDirection().x, 1.0f);
    EXPECT_EQ(copy->GetUpDirection().y, 1.0f);
    EXPECT_EQ(copy->GetDevice(), &rig.device);
    EXPECT_EQ(copy->GetSceneDimensionsCallback(), &rig.scene);
    // Device and callback are shared with the source, but the parent is not: the copy belongs to
    // no one until it is bound.
    EXPECT_EQ(copy->GetParent(), nullptr);
    // CreateNonSerializedObjects ran on the copy.
    EXPECT_TRUE(copy->GetUseViewportMargins());
    EXPECT_EQ(probe->m_fViewWidth, 100.0f);

    // Changing one changes nothing in the other.
    copy->SetRotation(99.0f);
    copy->SetUpDirection(GLVector(0, 1, 0));
    copy->SetLeftMargin(50.0f);
    EXPECT_EQ(source->GetRotation(), 12.0f);
    EXPECT_EQ(source->GetUpDirection().x, 1.0f);
    EXPECT_EQ(source->GetLeftMargin(), 5.0f);

    // Activating the copy rebuilds only its own frustum; it outlives the source.
    source->SetUseViewportMargins(true);
    ASSERT_TRUE(rig.device.SelectContext(true));
    source->Activate();
    // The source's matrix, remembered before the copy switches to perspective and rebuilds its
    // own.
    const float before = source->m_pProjectionMatrix->GetElement(0, 0);
    copy->SetProjection(Z::GLProjectionType::Perspective);
    copy->Activate();
    EXPECT_EQ(source->m_pProjectionMatrix->GetElement(0, 0), before);
    EXPECT_NE(probe->m_pProjectionMatrix->GetElement(0, 0), before);
    source.reset();
    // Would read freed memory if the copy still used anything of the source. The device and the
    // scene belong to the rig and are still there.
    copy->Activate();
    rig.device.SelectContext(false);

    // A plain camera copies as a plain camera, also before CreateNonSerializedObjects.
    Z::GLCamera plain;
    std::unique_ptr<Z::GLCamera> plainCopy = plain.Clone();
    // The base class makes a base camera, so the cast to the probe type fails.
    EXPECT_EQ(dynamic_cast<ProbeCamera*>(plainCopy.get()), nullptr);
    EXPECT_EQ(plainCopy->GetUpDirection().y, 0.0f);  // the source's up vector
}

// ---------------------------------------------------------------------------------------------
// Saved form

namespace {
// The order counts, because the test compares it as a sequence with the keys written. The third
// character of a key gives its type (f for float, n for integer, b for boolean), and RecordOf
// relies on that.
const std::vector<std::string> cPersistedKeys = {
    "m_fRotation",     "m_fElevation",    "m_fZoom",          "m_fViewerRotation",     "m_fViewingVolume",
    "m_fLeftMargin",   "m_fRightMargin",  "m_fTopMargin",     "m_fBottomMargin",       "m_nMarginFitStrategy",
    "m_nProjectionType", "m_bUseJittering", "m_fPerspectiveAngle", "m_fXDepth", "m_fYDepth"};

// No value equals its default, so a field that was not saved or not read would differ afterwards.
// Several, such as 10.1 and 80.7, have no exact binary form and so test that the text keeps the
// full precision.
void SetNonDefaults(Z::GLCamera& c) {
    c.SetRotation(33.25f);
    c.SetElevation(-12.5f);
    c.SetZoom(140.0f);
    c.SetViewerRotation(7.0f);
    c.SetViewingVolume(220.0f);
    c.SetLeftMargin(10.1f);
    c.SetRightMargin(80.7f);
    c.SetTopMargin(3.3f);
    c.SetBottomMargin(66.6f);
    c.SetFitStrategy(Z::MarginFitStrategy::Stretch);
    c.SetProjection(Z::GLProjectionType::Orthogonal);
    c.SetUseJittering(false);
    c.SetPerspectiveAngle(47.5f);
    c.SetXDepth(0.1f);
    c.SetYDepth(-0.2f);
}

// Compares the fifteen saved fields exactly, without a tolerance. Transient ones such as the up
// vector, the device and the parent are left to the callers.
void ExpectSamePersisted(const Z::GLCamera& a, const Z::GLCamera& b) {
    EXPECT_EQ(a.GetRotation(), b.GetRotation());
    EXPECT_EQ(a.GetElevation(), b.GetElevation());
    EXPECT_EQ(a.GetZoom(), b.GetZoom());
    EXPECT_EQ(a.GetViewerRotation(), b.GetViewerRotation());
    EXPECT_EQ(a.GetViewingVolume(), b.GetViewingVolume());
    EXPECT_EQ(a.GetLeftMargin(), b.GetLeftMargin());
    EXPECT_EQ(a.GetRightMargin(), b.GetRightMargin());
    EXPECT_EQ(a.GetTopMargin(), b.GetTopMargin());
    EXPECT_EQ(a.GetBottomMargin(), b.GetBottomMargin());
    EXPECT_EQ(a.GetFitStrategy(), b.GetFitStrategy());
    EXPECT_EQ(a.GetProjection(), b.GetProjection());
    EXPECT_EQ(a.GetUseJittering(), b.GetUseJittering());
    EXPECT_EQ(a.GetPerspectiveAngle(), b.GetPerspectiveAngle());
    EXPECT_EQ(a.GetXDepth(), b.GetXDepth());
    EXPECT_EQ(a.GetYDepth(), b.GetYDepth());
}

// A record with every persisted key, one left out or one holding a string instead.
P::SerializationInfo RecordOf(const Z::GLCamera& c, const std::string& skip = "", const std::string& wrong = "") {
    // Starts from what the camera really writes and copies it key by key, since a value has to be
    // read with its own type before it can be added to the new record.
    P::SerializationInfo full;
    c.GetObjectData(full, P::StreamingContext{});
    P::SerializationInfo out;
    for (const std::string& key : full.GetKeys()) {
        if (key == skip) continue;
        if (key == wrong) {
            // The key stays and just the type of its value changes, which separates this case from
            // a missing key.
            out.AddValue(key, std::string("corrupt"));
        } else if (key[2] == 'f') {
            out.AddValue(key, full.GetSingle(key));
        } else if (key[2] == 'n') {
            out.AddValue(key, full.GetInt32(key));
        } else {
            out.AddValue(key, full.GetBoolean(key));
        }
    }
    return out;
}
}  // namespace

TEST(CameraSavedForm, WritesThePersistedFieldsByName) {
    Z::GLCamera c;
    SetNonDefaults(c);
    P::SerializationInfo info;
    c.GetObjectData(info, P::StreamingContext{});
    EXPECT_EQ(info.GetKeys(), cPersistedKeys);
    EXPECT_EQ(info.GetSingle("m_fRotation"), 33.25f);
    EXPECT_EQ(info.GetSingle("m_fRightMargin"), 80.7f);
    // Enumerations are saved as integers, Stretch as 2 and Orthogonal as 1. Renumbering them would
    // change the meaning of records already saved.
    EXPECT_EQ(info.GetInt32("m_nMarginFitStrategy"), 2);
    EXPECT_EQ(info.GetInt32("m_nProjectionType"), 1);
    EXPECT_FALSE(info.GetBoolean("m_bUseJittering"));
    // Transient fields are not saved.
    EXPECT_FALSE(info.Contains("m_UpDirection"));
    EXPECT_FALSE(info.Contains("m_bUseViewportMargins"));
}

TEST(CameraSavedForm, RoundTripThroughTheJsonText) {
    Rig rig;
    SetNonDefaults(rig.camera);
    rig.camera.SetFitStrategy(Z::MarginFitStrategy::None);
    P::SerializationInfo info;
    rig.camera.GetObjectData(info);
    const std::string text = info.ToJson();
    // Goes through text and back, so the check covers the writing and parsing of numbers and not
    // just the record in memory.
    const P::SerializationInfo back = P::SerializationInfo::FromJson(text);

    std::unique_ptr<Z::GLCamera> loaded = Z::GLCamera::Load(back, P::StreamingContext{});
    ExpectSamePersisted(*loaded, rig.camera);
    // Transient fields are rebuilt, not restored.
    EXPECT_EQ(loaded->GetUpDirection().y, 1.0f);
    EXPECT_TRUE(loaded->GetUseViewportMargins());
    // The device and the callback are not part of the record, so the host must bind them again
    // before the loaded camera can be activated.
    EXPECT_EQ(loaded->GetDevice(), nullptr);

    // The restored camera projects like the saved one.
    loaded->SetDevice(&rig.device);
    loaded->SetSceneDimensionsCallback(&rig.scene);
    // The saved camera is activated first and its matrices kept, as the loaded camera then
    // overwrites them in the same context.
    const GLState original = rig.Activate();
    ASSERT_TRUE(rig.device.SelectContext(true));
    loaded->Activate();
    const GLState restored = ReadGL();
    rig.device.SelectContext(false);
    // Zero tolerance, because floats that came back exactly lead to exactly the same matrices.
    ExpectSameMatrices(restored.projection, original.projection, 0.0);
    ExpectSameMatrices(restored.modelview, original.modelview, 0.0);
    EXPECT_EQ(restored.viewport, original.viewport);

    // The reading constructor leaves the transient fields as the plain constructor does.
    ProbeCamera read(back, P::StreamingContext{});
    ExpectSamePersisted(read, rig.camera);
    // The constructor reads the saved fields and stops there. Load goes further and creates the
    // transient objects, so a camera built through the constructor still needs
    // CreateNonSerializedObjects.
    EXPECT_EQ(read.m_pProjectionMatrix, nullptr);
    EXPECT_EQ(read.GetUpDirection().y, 0.0f);

    // Values that no setter would let through are restored exactly as saved.
    P::SerializationInfo odd = RecordOf(rig.camera);
    // The key is already in the record; adding it again is expected to replace the value.
    odd.AddValue("m_fZoom", -5.0f);
    // Beyond the right margin of 80.7, where SetLeftMargin would have cut it back. Reading stores
    // the field directly, without that limit.
    odd.AddValue("m_fLeftMargin", 120.0f);
    odd.AddValue("m_nProjectionType", int32_t(7));
    const auto oddCamera = Z::GLCamera::Load(P::SerializationInfo::FromJson(odd.ToJson()));
    EXPECT_EQ(oddCamera->GetZoom(), -5.0f);
    EXPECT_EQ(oddCamera->GetLeftMargin(), 120.0f);
    EXPECT_EQ(static_cast<int32_t>(oddCamera->GetProjection()), 7);
}

TEST(CameraSavedForm, ExtraKeysAreIgnored) {
    Z::GLCamera c;
    SetNonDefaults(c);
    P::SerializationInfo info = RecordOf(c);
    // Has the name of a transient field and a different vector. After loading, y must be 1 as
    // rebuilt and not the 2 given here.
    info.AddValue("m_UpDirection", std::vector<float>{1, 2, 3});
    info.AddValue("m_fFutureField", 1.0);
    P::SerializationInfo nested;
    nested.AddValue("x", 1.0f);
    // A nested record as an unknown value, to show that its shape does not matter either.
    info.AddValue("m_Something", nested);
    const auto loaded = Z::GLCamera::Load(P::SerializationInfo::FromJson(info.ToJson()));
    ExpectSamePersisted(*loaded, c);
    EXPECT_EQ(loaded->GetUpDirection().y, 1.0f);
}

TEST(CameraSavedForm, MissingOrWronglyTypedKeysAreRejectedByName) {
    Z::GLCamera c;
    SetNonDefaults(c);
    // Each key is tried twice, first left out and then holding a string.
    for (const std::string& key : cPersistedKeys) {
        for (int wrong = 0; wrong < 2; ++wrong) {
            const P::SerializationInfo info = wrong ? RecordOf(c, "", key) : RecordOf(c, key);
            std::unique_ptr<Z::GLCamera> loaded;
            try {
                loaded = Z::GLCamera::Load(info);
                ADD_FAILURE() << key << " accepted";
            } catch (const P::SerializationException& e) {
                // The exception must give the very key that failed, so reading may not stop at an
                // earlier one or report a general error.
                EXPECT_EQ(e.GetKey(), key);
                EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            }
            // Still null, because the exception left Load before anything was assigned.
            EXPECT_EQ(loaded, nullptr);
            // The reading constructor is as strict as Load, although it is called directly here.
            EXPECT_THROW({ ProbeCamera probe(info, P::StreamingContext{}); }, P::SerializationException);
        }
    }
}

TEST(CameraSavedForm, CorruptedTextIsRejected) {
    Z::GLCamera c;
    SetNonDefaults(c);
    P::SerializationInfo info;
    c.GetObjectData(info);
    const std::string text = info.ToJson();

    // A float saved as a double: a record the text form accepts, but the camera does not.
    std::string retyped = text;
    const size_t at = retyped.find("\"m_fZoom\"");
    ASSERT_NE(at, std::string::npos);
    // Searches from the position of the key, so the type that gets replaced is the first one after
    // it and not that of an earlier field.
    const size_t type = retyped.find("\"float\"", at);
    ASSERT_NE(type, std::string::npos);
    // 7 is the length of the text "float" together with its two quotes.
    retyped.replace(type, 7, "\"double\"");
    const P::SerializationInfo retypedInfo = P::SerializationInfo::FromJson(retyped);
    try {
        Z::GLCamera::Load(retypedInfo);
        ADD_FAILURE();
    } catch (const P::SerializationException& e) {
        // A double is refused where a float was written: the type has to match and is not
        // converted, even though the value would fit.
        EXPECT_EQ(e.GetKey(), "m_fZoom");
    }

    // A renamed key is a missing key.
    std::string renamed = text;
    // The name is 9 characters, 11 with its quotes. Two letters are swapped, so the text keeps its
    // length and stays well formed.
    renamed.replace(renamed.find("\"m_fYDepth\""), 11, "\"m_fYDepht\"");
    try {
        Z::GLCamera::Load(P::SerializationInfo::FromJson(renamed));
        ADD_FAILURE();
    } catch (const P::SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "m_fYDepth");
    }

    // Text that is no record at all never reaches the camera.
    EXPECT_THROW(P::SerializationInfo::FromJson(text.substr(0, text.size() / 2)), P::SerializationException);
    EXPECT_THROW(Z::GLCamera::Load(P::SerializationInfo::FromJson("{}")), P::SerializationException);
}

// ---------------------------------------------------------------------------------------------
// Bound cube

TEST(BoundCube, ConstructionAndCornerOrder) {
    Z::GLBoundCube cube;
    // A new cube holds zeros until ConstructBoundCube is called.
    for (const GLVector& v : cube.m_arrSceneCube) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    cube.ConstructBoundCube(GLVector(100, 100, 150), GLVector(0, 0, 0));
    // Half of the dimensions, the distance from the centre of the box to its faces.
    EXPECT_EQ(cube.m_vecSemiDimensions.x, 50.0f);
    EXPECT_EQ(cube.m_vecSemiDimensions.y, 50.0f);
    EXPECT_EQ(cube.m_vecSemiDimensions.z, 75.0f);
    const float expected[8][3] = {{-50, -50, -75}, {-50, -50, 75}, {50, -50, 75}, {50, -50, -75},
                                  {-50, 50, -75},  {-50, 50, 75},  {50, 50, 75},  {50, 50, -75}};
    // The first four corners have the lower y and the next four repeat them at the upper y, so
    // corners i and i + 4 share x and z. Corner 0 is the minimum on all three axes when the
    // dimensions are positive.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cube.m_arrSceneCube[i].x, expected[i][0]) << i;
        EXPECT_EQ(cube.m_arrSceneCube[i].y, expected[i][1]) << i;
        EXPECT_EQ(cube.m_arrSceneCube[i].z, expected[i][2]) << i;
    }
    cube.ConstructBoundCube(GLVector(100, 100, 150), GLVector(10, 0, 0));
    for (int i = 0; i < 8; ++i) {
        // The offset is subtracted: x runs from −60 to 40. The camera adds the same offset when it
        // draws, which brings the box back to the look-at point.
        EXPECT_EQ(cube.m_arrSceneCube[i].x, expected[i][0] - 10.0f) << i;
        EXPECT_EQ(cube.m_arrSceneCube[i].y, expected[i][1]) << i;
        EXPECT_EQ(cube.m_arrSceneCube[i].z, expected[i][2]) << i;
    }
}

TEST(BoundCube, ZeroDimensionsGiveAnEmptyRectangle) {
    Rig rig;
    // The camera brings minus the scene offset to the look-at point, the viewport centre.
    rig.scene.offset = GLVector(4, -5, 6);
    rig.Activate();
    Z::GLBoundCube cube;
    // With no size, the eight corners fall together on minus the offset.
    cube.ConstructBoundCube(GLVector(0, 0, 0), GLVector(4, -5, 6));
    for (const GLVector& v : cube.m_arrSceneCube) {
        EXPECT_EQ(v.x, -4.0f);
        EXPECT_EQ(v.y, 5.0f);
        EXPECT_EQ(v.z, -6.0f);
    }
    P::RectangleF r = cube.GetCubeBoundRectangle(&rig.camera);
    // Exactly 0 is possible because the point lands on the whole pixel (200, 150), where the
    // rounded and the unrounded corner agree.
    EXPECT_EQ(r.Width, 0.0f);
    EXPECT_EQ(r.Height, 0.0f);
    EXPECT_EQ(r.X, 200.0f);
    EXPECT_EQ(r.Y, 150.0f);
    // Elsewhere the one point still gives a rectangle under a pixel: the distance between
    // corner 0 unrounded and the others rounded.
    rig.scene.offset = GLVector(0, 0, 0);
    // The camera now has no offset while the cube keeps its corners at (−4, 5, −6), so the point
    // no longer falls on the viewport's centre.
    rig.Activate();
    r = cube.GetCubeBoundRectangle(&rig.camera);
    // Rounding moves a value by at most half a pixel, which limits the gap between corner 0 and
    // the rest.
    EXPECT_LE(r.Width, 0.5f);
    EXPECT_LE(r.Height, 0.5f);
}

TEST(BoundCube, OnlyCornerZeroIsUnrounded) {
    Rig rig;
    rig.camera.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    rig.Activate();
    Z::GLBoundCube cube;
    // Corners at 100.25 ± 10 in x and y; the pixel projection adds 0.3.
    cube.ConstructBoundCube(GLVector(20, 20, 0), GLVector(-100.25f, -100.25f, 0));
    P::RectangleF r = cube.GetCubeBoundRectangle(&rig.camera);
    // Corner 0 is the minimum in x and y: those edges are fractional, the others whole.
    EXPECT_NEAR(r.X, 90.55f, 1e-4);
    // Corner 0 is at 90.25 + 0.3 = 90.55 and stays so. The others on that side round to 91 and are
    // larger, so they do not replace it, while the far side at 110.55 rounds up to 111.
    EXPECT_NEAR(r.Y, 90.55f, 1e-4);
    EXPECT_NEAR(r.X + r.Width, 111.0f, 1e-4);
    EXPECT_NEAR(r.Y + r.Height, 111.0f, 1e-4);
    // With negative dimensions corner 0 is a maximum instead. At 111.05 it stays the edge,
    // since the corners level with it round down to 111 ...
    cube.ConstructBoundCube(GLVector(-20, -20, 0), GLVector(-100.75f, -100.75f, 0));
    r = cube.GetCubeBoundRectangle(&rig.camera);
    // The far side is at 90.75 + 0.3 = 91.05, which rounds to 91. Corner 0 is at 110.75 + 0.3 =
    // 111.05.
    EXPECT_NEAR(r.X, 91.0f, 1e-4);
    EXPECT_NEAR(r.Y, 91.0f, 1e-4);
    EXPECT_NEAR(r.X + r.Width, 111.05f, 1e-4);
    EXPECT_NEAR(r.Y + r.Height, 111.05f, 1e-4);
    // ... but at 110.55 they round up to 111 and pass it: every edge falls on a whole pixel.
    cube.ConstructBoundCube(GLVector(-20, -20, 0), GLVector(-100.25f, -100.25f, 0));
    r = cube.GetCubeBoundRectangle(&rig.camera);
    // Here the low side is at 90.25 + 0.3 = 90.55, rounded to 91, since corner 0 with its fraction
    // is no longer on that side.
    EXPECT_NEAR(r.X, 91.0f, 1e-4);
    EXPECT_NEAR(r.X + r.Width, 111.0f, 1e-4);
}

TEST(BoundCube, RectangleOfTheDefaultSceneUnderThePerspective) {
    Rig rig;
    rig.Activate();
    Z::GLBoundCube cube;
    cube.ConstructBoundCube(GLVector(100, 100, 150), GLVector(0, 0, 0));
    const P::RectangleF r = cube.GetCubeBoundRectangle(&rig.camera);
    // The front face at the near plane: 50 units × k × 2n / h → half the viewport height times
    // eye / near; the rectangle is centred and wider than the viewport.
    // The extreme corners are rounded (adding 0.5 and truncating toward zero, so the negative
    // edges move up to 1.5 pixels inward).
    const double halfHeight = 150.0 * cEye / cNear;
    // 150 × 1.9556 ≈ 293.3, so the upper edge is near −143 and the height near 587. The rectangle
    // is not clipped to the viewport.
    EXPECT_NEAR(r.Y, 150.0 - halfHeight, 1.5);
    EXPECT_NEAR(r.Height, 2 * halfHeight, 2.5);
    EXPECT_NEAR(r.X, 200.0 - halfHeight, 1.5);
    EXPECT_NEAR(r.Width, 2 * halfHeight, 2.5);
    // The edges are whole although corner 0 is unrounded: it belongs to the back face at z = −75,
    // which projects smaller and lies inside the front one.
    EXPECT_EQ(r.X, std::trunc(r.X));
}

TEST(BoundCube, NaNCornersNeverReplaceABound) {
    Rig rig;
    rig.Activate();
    const float eye = rig.camera.Eye();
    Z::GLBoundCube cube;
    // The four corners at z = +eye lie on the eye plane and have no projection.
    cube.ConstructBoundCube(GLVector(20, 20, 2 * eye), GLVector(0, 0, 0));
    // Exact, because doubling and halving a float loses nothing. With the slightest difference w
    // would not be 0 and the corner would have a projection after all.
    ASSERT_EQ(cube.m_arrSceneCube[1].z, eye);
    EXPECT_TRUE(std::isnan(ProjectInt(rig.camera, cube.m_arrSceneCube[1]).x));
    const P::RectangleF r = cube.GetCubeBoundRectangle(&rig.camera);
    // The back corners, 2 × eye away: 1.5 pixels a unit.
    EXPECT_NEAR(r.X, 185.0f, 1.0f);
    EXPECT_NEAR(r.Y, 135.0f, 1.0f);
    EXPECT_NEAR(r.Width, 30.0f, 1.0f);
    EXPECT_NEAR(r.Height, 30.0f, 1.0f);
}

TEST(BoundCube, StretchOperationsLeaveTheBoxAndNullCameraIsRefused) {
    Rig rig;
    rig.Activate();
    Z::GLBoundCube cube;
    cube.ConstructBoundCube(GLVector(10, 20, 30), GLVector(1, 2, 3));
    // A copy of the array, not a reference, to compare with after the stretch calls.
    const auto corners = cube.m_arrSceneCube;
    const GLVector semi = cube.m_vecSemiDimensions;
    gl::ScopedRecording rec;
    cube.StretchBoundCubeHeight(&rig.camera, 2.0f);
    // The height operation projects three points even though the box does not change.
    EXPECT_EQ(rec->Count("gluProject"), 3u);
    cube.StretchBoundCubeWidht(&rig.camera, 2.0f);
    cube.StretchBoundCubeHeight(nullptr, 0.5f);
    cube.StretchBoundCubeWidht(nullptr, 0.5f);
    // Still 3: the width operation projects nothing, and the two calls with a null camera return
    // without an error and without projecting.
    EXPECT_EQ(rec->Count("gluProject"), 3u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cube.m_arrSceneCube[i].x, corners[i].x);
        EXPECT_EQ(cube.m_arrSceneCube[i].y, corners[i].y);
        EXPECT_EQ(cube.m_arrSceneCube[i].z, corners[i].z);
    }
    EXPECT_EQ(cube.m_vecSemiDimensions.x, semi.x);
    EXPECT_EQ(cube.m_vecSemiDimensions.y, semi.y);
    EXPECT_EQ(cube.m_vecSemiDimensions.z, semi.z);
    // Unlike the stretch operations, the bound rectangle has a result to deliver and cannot pass
    // over a missing camera, so it throws.
    EXPECT_THROW(cube.GetCubeBoundRectangle(nullptr), P::ArgumentException);
}

// The scene is measured without the pass's jitter: every pass of a jittered frame fitted to its
// margins gets the same scale, and the passes differ only by their sub-pixel offsets.
TEST(CameraJitter, FittedSceneKeepsItsScaleInEveryPass) {
    struct Dims : Z::ISceneDimensionsCallback {
        Z::GLVector GetSceneDimensions() override { return Z::GLVector(6.6f, 3.6f, 3.4f); }
        Z::GLVector GetSceneOffset() override { return Z::GLVector(0.0f, -1.7f, 0.0f); }
    } dims;
    for (auto projection : {Z::GLProjectionType::Perspective, Z::GLProjectionType::Orthogonal}) {
        TestDevice d;
        Z::GLCamera camera;
        camera.CreateNonSerializedObjects();
        camera.SetDevice(&d);
        camera.SetSceneDimensionsCallback(&dims);
        camera.SetProjection(projection);
        camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
        camera.SetRotation(24.0f);
        camera.SetElevation(14.0f);
        camera.SetXDepth(0.35f);
        camera.SetYDepth(0.35f);
        d.Init(true, nullptr, P::Size(400, 300), -1);
        d.SetEnableJittering(true);
        d.SetJitteringSteps(4);
        std::vector<std::array<float, 16>> matrices;
        d.scene = [&](TestDevice&) {
            camera.Activate();
            std::array<float, 16> m{};
            glGetFloatv(GL_PROJECTION_MATRIX, m.data());
            matrices.push_back(m);
        };
        d.Render();
        ASSERT_EQ(matrices.size(), 4u);
        for (size_t i = 1; i < matrices.size(); ++i) {
            for (int k : {0, 5, 10}) EXPECT_FLOAT_EQ(matrices[i][k], matrices[0][k]) << "pass " << i << " element " << k;
        }
    }
}
