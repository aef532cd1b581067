// GLCamera: viewport, the three projections, jitter, scene fitting, stored matrices and point
// projection, clamping setters, cloning and the saved form.
#include <ZARazi/GLCamera.h>

#include <ZARazi/GLBoundCube.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLMatrix.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLUtils.h>

#include "device/GLCalls.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Vevoror::Chart::ZARazi {

using Platform::Point;
using Platform::RectangleF;
using Platform::Size;

static_assert(std::is_same_v<int32_t, GLint>, "the stored viewport is read with glGetIntegerv");

namespace {

// Conversion to integer toward zero. NaN gives 0 and values outside the int32 range saturate,
// where a plain conversion would be undefined.
int32_t TruncToInt(double v) {
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// These two projections build their matrix in m_pProjectionMatrix and ask the callback for the
// scene offset; the viewport projection needs neither. CheckReady relies on this distinction.
bool IsFrustumProjection(GLProjectionType t) {
    return t == GLProjectionType::Perspective || t == GLProjectionType::Orthogonal;
}

// The saved form's keys: the persisted fields' names.
constexpr const char* cKeyRotation = "m_fRotation";
constexpr const char* cKeyElevation = "m_fElevation";
constexpr const char* cKeyZoom = "m_fZoom";
constexpr const char* cKeyViewerRotation = "m_fViewerRotation";
constexpr const char* cKeyViewingVolume = "m_fViewingVolume";
constexpr const char* cKeyLeftMargin = "m_fLeftMargin";
constexpr const char* cKeyRightMargin = "m_fRightMargin";
constexpr const char* cKeyTopMargin = "m_fTopMargin";
constexpr const char* cKeyBottomMargin = "m_fBottomMargin";
constexpr const char* cKeyMarginFitStrategy = "m_nMarginFitStrategy";
constexpr const char* cKeyProjectionType = "m_nProjectionType";
constexpr const char* cKeyUseJittering = "m_bUseJittering";
constexpr const char* cKeyPerspectiveAngle = "m_fPerspectiveAngle";
constexpr const char* cKeyXDepth = "m_fXDepth";
constexpr const char* cKeyYDepth = "m_fYDepth";

}  // namespace

// ---- construction, copying, saved form ----

GLCamera::GLCamera() = default;

// Delegating to the default constructor gives the fields outside the saved form their defaults.
// The saved ones are assigned directly, not through the clamping setters, so they come back as
// they were written and in no particular order. The projection matrix is not created here; Load
// does that afterwards.
GLCamera::GLCamera(const Platform::SerializationInfo& info, const Platform::StreamingContext&) : GLCamera() {
    // A throw leaves no camera behind: the object under construction is discarded.
    m_fRotation = info.GetSingle(cKeyRotation);
    m_fElevation = info.GetSingle(cKeyElevation);
    m_fZoom = info.GetSingle(cKeyZoom);
    m_fViewerRotation = info.GetSingle(cKeyViewerRotation);
    m_fViewingVolume = info.GetSingle(cKeyViewingVolume);
    m_fLeftMargin = info.GetSingle(cKeyLeftMargin);
    m_fRightMargin = info.GetSingle(cKeyRightMargin);
    m_fTopMargin = info.GetSingle(cKeyTopMargin);
    m_fBottomMargin = info.GetSingle(cKeyBottomMargin);
    m_nMarginFitStrategy = static_cast<MarginFitStrategy>(info.GetInt32(cKeyMarginFitStrategy));
    m_nProjectionType = static_cast<GLProjectionType>(info.GetInt32(cKeyProjectionType));
    m_bUseJittering = info.GetBoolean(cKeyUseJittering);
    m_fPerspectiveAngle = info.GetSingle(cKeyPerspectiveAngle);
    m_fXDepth = info.GetSingle(cKeyXDepth);
    m_fYDepth = info.GetSingle(cKeyYDepth);
}

// Copies by hand, so a new field has to be added here as well. The work matrix is left empty
// because each camera owns its own, and the parent is cleared. The device and callback pointers
// are carried over, so the copy refers to the same device until UpdateBackpointers changes it.
GLCamera::GLCamera(const GLCamera& rFrom)
    : m_fRotation(rFrom.m_fRotation),
      m_fElevation(rFrom.m_fElevation),
      m_fZoom(rFrom.m_fZoom),
      m_fViewerRotation(rFrom.m_fViewerRotation),
      m_fViewingVolume(rFrom.m_fViewingVolume),
      m_fLeftMargin(rFrom.m_fLeftMargin),
      m_fRightMargin(rFrom.m_fRightMargin),
      m_fTopMargin(rFrom.m_fTopMargin),
      m_fBottomMargin(rFrom.m_fBottomMargin),
      m_nMarginFitStrategy(rFrom.m_nMarginFitStrategy),
      m_nProjectionType(rFrom.m_nProjectionType),
      m_bUseJittering(rFrom.m_bUseJittering),
      m_fPerspectiveAngle(rFrom.m_fPerspectiveAngle),
      m_fXDepth(rFrom.m_fXDepth),
      m_fYDepth(rFrom.m_fYDepth),
      m_bUseViewportMargins(rFrom.m_bUseViewportMargins),
      m_fViewWidth(rFrom.m_fViewWidth),
      m_fViewHeight(rFrom.m_fViewHeight),
      m_UpDirection(rFrom.m_UpDirection),
      m_fNear(rFrom.m_fNear),
      m_fFar(rFrom.m_fFar),
      m_fSurfaceWidth(rFrom.m_fSurfaceWidth),
      m_fSurfaceHeight(rFrom.m_fSurfaceHeight),
      m_fViewportWidth(rFrom.m_fViewportWidth),
      m_fViewportHeight(rFrom.m_fViewportHeight),
      m_fAspect(rFrom.m_fAspect),
      m_pProjectionMatrix(),
      m_pDevice(rFrom.m_pDevice),
      m_StoredModelMatrix(rFrom.m_StoredModelMatrix),
      m_StoredProjectionMatrix(rFrom.m_StoredProjectionMatrix),
      m_StoredViewport(rFrom.m_StoredViewport),
      m_pParent(nullptr),
      m_pSceneDimensionsCallback(rFrom.m_pSceneDimensionsCallback),
      m_nRotationMode(rFrom.m_nRotationMode) {}

GLCamera::~GLCamera() = default;

// The second step is required: without the matrix made by CreateNonSerializedObjects, CheckReady
// refuses a perspective or orthogonal camera. The device is not part of the saved form and comes
// through UpdateBackpointers.
std::unique_ptr<GLCamera> GLCamera::Load(const Platform::SerializationInfo& info,
                                         const Platform::StreamingContext& context) {
    auto pCamera = std::make_unique<GLCamera>(info, context);
    pCamera->CreateNonSerializedObjects();
    return pCamera;
}

// Writes exactly the keys the loading constructor reads, with enums as int32. A key or type
// changed on one side must be changed on the other too.
void GLCamera::GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext&) const {
    info.AddValue(cKeyRotation, m_fRotation);
    info.AddValue(cKeyElevation, m_fElevation);
    info.AddValue(cKeyZoom, m_fZoom);
    info.AddValue(cKeyViewerRotation, m_fViewerRotation);
    info.AddValue(cKeyViewingVolume, m_fViewingVolume);
    info.AddValue(cKeyLeftMargin, m_fLeftMargin);
    info.AddValue(cKeyRightMargin, m_fRightMargin);
    info.AddValue(cKeyTopMargin, m_fTopMargin);
    info.AddValue(cKeyBottomMargin, m_fBottomMargin);
    info.AddValue(cKeyMarginFitStrategy, static_cast<int32_t>(m_nMarginFitStrategy));
    info.AddValue(cKeyProjectionType, static_cast<int32_t>(m_nProjectionType));
    info.AddValue(cKeyUseJittering, m_bUseJittering);
    info.AddValue(cKeyPerspectiveAngle, m_fPerspectiveAngle);
    info.AddValue(cKeyXDepth, m_fXDepth);
    info.AddValue(cKeyYDepth, m_fYDepth);
}

// The copy has no projection matrix yet, so it cannot be activated with a frustum projection until
// CreateNonSerializedObjects has run on it, as Clone does.
std::unique_ptr<GLCamera> GLCamera::CreateCopy() const { return std::unique_ptr<GLCamera>(new GLCamera(*this)); }

// Besides the up vector, the reset puts the copy's view width and height at 100 and turns its
// viewport margins on, whatever the source holds; of these only the up vector is restored.
std::unique_ptr<GLCamera> GLCamera::Clone() const {
    std::unique_ptr<GLCamera> pCopy = CreateCopy();
    pCopy->CreateNonSerializedObjects();
    // CreateNonSerializedObjects resets the up vector; the copy keeps the source's (a child
    // value of the camera).
    pCopy->m_UpDirection = m_UpDirection;
    return pCopy;
}

// ---- rebindable contract ----

void GLCamera::UpdateBackpointers(Platform::IRebindableParent* pParent) {
    m_pParent = pParent;
    // A parent that is no GLDevice leaves the device null. Activation then throws, while the view
    // size and position queries answer with zeros.
    m_pDevice = pParent != nullptr ? dynamic_cast<GLDevice*>(pParent) : nullptr;
}

void GLCamera::CreateNonSerializedObjects() {
    // An existing matrix is kept, but the values below are reset on every call, so changes to them
    // must come after it.
    if (!m_pProjectionMatrix) m_pProjectionMatrix = std::make_unique<GLMatrix>(4, 4);
    m_fViewWidth = 100.0f;
    m_fViewHeight = 100.0f;
    m_bUseViewportMargins = true;
    m_UpDirection.SetXYZ(0.0f, 1.0f, 0.0f);
}

// ---- setters ----

void GLCamera::SetLeftMargin(float value) { m_fLeftMargin = value > m_fRightMargin ? m_fRightMargin : value; }
// Each margin setter stops at its partner, which keeps left at or before right and top at or
// before bottom. The order of calls therefore matters: going from 10..90 to 92..98, right must be
// set first, since setting left to 92 first would store 90.
void GLCamera::SetRightMargin(float value) { m_fRightMargin = value < m_fLeftMargin ? m_fLeftMargin : value; }
void GLCamera::SetTopMargin(float value) { m_fTopMargin = value > m_fBottomMargin ? m_fBottomMargin : value; }
void GLCamera::SetBottomMargin(float value) { m_fBottomMargin = value < m_fTopMargin ? m_fTopMargin : value; }
// Zoom is a percentage: 100 leaves the size alone, and negative values become 0.
void GLCamera::SetZoom(float value) { m_fZoom = value < 0.0f ? 0.0f : value; }

void GLCamera::SetPerspectiveAngle(float value) {
    // The limits keep the tangent of the half angle finite and above zero; the perspective
    // projection divides by it to get the near distance.
    const double v = value;
    if (v < 0.01)
        m_fPerspectiveAngle = static_cast<float>(0.01);
    else if (v > 179.99)
        m_fPerspectiveAngle = static_cast<float>(179.99);
    else
        m_fPerspectiveAngle = value;
}

// Margins are percentages measured from the left and top edges. X and Y are the left and top
// margin, and Width and Height are the spans between the pairs.
RectangleF GLCamera::GetMarginsInternal() const {
    return RectangleF(m_fLeftMargin, m_fTopMargin, m_fRightMargin - m_fLeftMargin, m_fBottomMargin - m_fTopMargin);
}

// ---- activation ----

void GLCamera::Activate() {
    // Checked before anything else, so a camera that cannot be activated throws with the device's
    // arrays and OpenGL's matrices still untouched.
    CheckReady("GLCamera::Activate");
    m_pDevice->FlushArrays();
    InternalActivate(m_pDevice->GetEnableJittering());
}

// Runs a full activation only to refresh the stored matrices used for projecting points, then puts
// back both matrix stacks and the matrix mode. The viewport set on the way is not put back.
void GLCamera::StoreProjection() {
    CheckReady("GLCamera::StoreProjection");
    GLint nMatrixMode = GL_MODELVIEW;
    gl::GetIntegerv(GL_MATRIX_MODE, &nMatrixMode);
    gl::MatrixMode(GL_PROJECTION);
    gl::PushMatrix();
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    // Pops both matrices also when the host's callback throws.
    struct Restore {
        // The guard is created after both pushes, so its pops always match them. The mode is
        // restored last because popping has to switch it.
        GLint mode;
        ~Restore() {
            gl::MatrixMode(GL_PROJECTION);
            gl::PopMatrix();
            gl::MatrixMode(GL_MODELVIEW);
            gl::PopMatrix();
            gl::MatrixMode(static_cast<GLenum>(mode));
        }
    } restore{nMatrixMode};
    // No jitter, so that projected points do not depend on which pass is being drawn.
    InternalActivate(false);
    // InternalActivate returns before storing when the surface has no size; this call covers that
    // case.
    StoreProjectionInternal();
}

// Tests in advance everything the activation will dereference, so that a missing part gives a
// named exception rather than a failure halfway through. Its conditions must follow those of
// InternalActivate and ApplyProjection.
void GLCamera::CheckReady(const char* pszOperation) const {
    if (m_pDevice == nullptr) throw GLException(pszOperation, "the camera has no device");
    const GLRenderSurface* pSurface = m_pDevice->GetRenderSurface();
    if (pSurface == nullptr) throw GLException(pszOperation, "the camera's device has no render surface");
    const Size s = pSurface->GetSurfaceDimensions();
    if (s.Width == 0 || s.Height == 0) return;  // only the viewport is set
    int32_t x, y, w, h;
    ComputeViewport(x, y, w, h);
    // With an empty viewport ApplyProjection only loads identity matrices, so neither the work
    // matrix nor the model view step is reached.
    const bool bFrustum = IsFrustumProjection(m_nProjectionType) && w != 0 && h != 0;
    if (bFrustum && !m_pProjectionMatrix)
        throw GLException(pszOperation, "the camera has no projection matrix (CreateNonSerializedObjects)");
    // A fit strategy asks for the scene's offset and dimensions whatever the projection or
    // viewport, so it needs the callback even where the projection itself does not.
    if ((bFrustum || m_nMarginFitStrategy != MarginFitStrategy::None) && m_pSceneDimensionsCallback == nullptr)
        throw GLException(pszOperation, "the camera has no scene dimensions callback");
}

// Without a fit strategy the scene is projected once, shifted to the centre of the margins. With
// one, the box is first measured at scale 1 without zoom, the scales are derived, the box is
// measured again at those scales to find the offset, and only then is the final projection applied
// with zoom and jitter. Each measurement needs StoreProjectionInternal after ApplyProjection,
// because points are projected through the stored matrices and not OpenGL's current ones.
void GLCamera::InternalActivate(bool bEnableJittering) {
    CheckReady("GLCamera::InternalActivate");
    const Size s = m_pDevice->GetRenderSurface()->GetSurfaceDimensions();
    m_fSurfaceWidth = static_cast<float>(s.Width);
    m_fSurfaceHeight = static_cast<float>(s.Height);
    SetViewport();
    if (s.Width == 0 || s.Height == 0) return;

    if (m_nMarginFitStrategy == MarginFitStrategy::None) {
        // Centre of the margin rectangle relative to the surface centre, in pixels, y up.
        const RectangleF m = GetMarginsInternal();
        // For example, margins of 20 to 100 across 800 pixels have their centre at 60 percent, 10
        // past the middle, which gives 80 pixels to the right. Margins of 0 to 80 down 600 pixels
        // give 60 pixels up.
        const Point ptOffset(TruncToInt((m.Width * 0.5f + m.X - 50.0f) * m_fSurfaceWidth * 0.01f),
                             TruncToInt((m.Height * 0.5f + m.Y - 50.0f) * m_fSurfaceHeight * -0.01f));
        ApplyProjection(bEnableJittering, ptOffset, 1.0f, 1.0f, false);
        StoreProjectionInternal();
        return;
    }

    // The scene is measured without the pass's jitter: its projected size is rounded to whole
    // pixels, and a sub-pixel shift could change the fit scale from pass to pass, which would
    // smear a jittered frame.
    ApplyProjection(false, Point(0, 0), 1.0f, 1.0f, true);
    StoreProjectionInternal();
    const Size szView = CalculateCameraViewSize();
    // Zero scales are the result for an empty view or an empty box: the final projection then
    // shrinks the scene to nothing.
    float fScaleX = 0.0f;
    float fScaleY = 0.0f;
    GLBoundCube cube;
    const GLVector vecOffset = m_pSceneDimensionsCallback->GetSceneOffset();
    const GLVector vecDimensions = m_pSceneDimensionsCallback->GetSceneDimensions();
    cube.ConstructBoundCube(vecDimensions, vecOffset);
    if (szView.Width != 0 && szView.Height != 0) {
        ApplyProjection(false, Point(0, 0), 1.0f, 1.0f, true);
        StoreProjectionInternal();
        const RectangleF r = cube.GetCubeBoundRectangle(this);
        if (r.Width != 0.0f && r.Height != 0.0f) {
            // Rounds halves up: 0.4 pixels gives 0 and 0.5 gives 1. A NaN width passes the test
            // against zero above, and TruncToInt turns it into 0 here.
            const Size szCube(TruncToInt(r.Width + 0.5), TruncToInt(r.Height + 0.5));
            // A box that rounds to nothing (or whose rectangle is NaN) is as empty as one of no
            // size: the scales stay 0 rather than becoming infinite.
            if (szCube.Width != 0 && szCube.Height != 0) {
                if (m_nMarginFitStrategy == MarginFitStrategy::Fit) {
                    float fScale = 0.0f;
                    ApplyFitStrategy(szView, szCube, fScale);
                    // One scale for both axes keeps the scene's proportions.
                    fScaleX = fScaleY = fScale;
                } else if (m_nMarginFitStrategy == MarginFitStrategy::Stretch) {
                    ApplyStretchStrategy(szView, szCube, fScaleX, fScaleY);
                }
            }
        }
    }
    // The offset is measured at the final scales because the shift is applied after the scaling.
    // Zoom is left out of the measurement, so the box is centred as measured when the zoom is 100.
    const Point ptOffset = GetOffsetInPixels(fScaleX, fScaleY, &cube);
    ApplyProjection(bEnableJittering, ptOffset, fScaleX, fScaleY, false);
    StoreProjectionInternal();
}

// Needs a device with a surface, which CheckReady has established for its callers. Right() and
// Bottom() of the margin rectangle are taken as distances from the far edges: Left 10 and Right 30
// on a surface 800 wide give x = 10 and a width of 770 - 10 = 760. Margins that overlap give a
// size of 0, not a negative one.
void GLCamera::ComputeViewport(int32_t& nX, int32_t& nY, int32_t& nWidth, int32_t& nHeight) const {
    const Size s = m_pDevice->GetRenderSurface()->GetSurfaceDimensions();
    int32_t x = 0, y = 0, right = s.Width, bottom = s.Height;
    if (m_bUseViewportMargins) {
        const RectangleF M = m_pDevice->GetCameraViewportMargin();
        x = TruncToInt(M.Left());
        y = TruncToInt(M.Top());
        right = s.Width - TruncToInt(M.Right());
        bottom = s.Height - TruncToInt(M.Bottom());
    }
    nX = x;
    nY = y;
    nWidth = right - x < 0 ? 0 : right - x;
    nHeight = bottom - y < 0 ? 0 : bottom - y;
}

void GLCamera::SetViewport() {
    int32_t x, y, w, h;
    ComputeViewport(x, y, w, h);
    m_pDevice->GetRenderSurface()->SetViewport(x, y, w, h);
    // The projections divide by these two values, so SetViewport has to run before ApplyProjection
    // whenever the surface or its margins may have changed.
    m_fViewportWidth = static_cast<float>(w);
    m_fViewportHeight = static_cast<float>(h);
    m_fAspect = m_fViewportWidth / m_fViewportHeight;
}

Size GLCamera::GetAvailableCameraSurfaceDimensions() const {
    if (m_pDevice == nullptr || m_pDevice->GetRenderSurface() == nullptr) return Size(0, 0);
    const Size s = m_pDevice->GetRenderSurface()->GetSurfaceDimensions();
    if (!m_bUseViewportMargins) return s;
    const RectangleF M = m_pDevice->GetCameraViewportMargin();
    // The opposite margins are added before truncation, so 10.6 and 20.6 take off 31 pixels. The
    // result is negative when the margins exceed the surface; CalculateCameraViewSize clamps that
    // to 0.
    return Size(s.Width - TruncToInt(M.Right() + M.Left()), s.Height - TruncToInt(M.Bottom() + M.Top()));
}

// The margins' share of the available area in whole pixels, halves rounded up: 50 percent of 333
// is 166.5 and becomes 167.
Size GLCamera::CalculateCameraViewSize() const {
    if (m_pDevice == nullptr || m_pDevice->GetRenderSurface() == nullptr) return Size(0, 0);
    const Size A = GetAvailableCameraSurfaceDimensions();
    const RectangleF m = GetMarginsInternal();
    int32_t w = TruncToInt(static_cast<double>(static_cast<float>(A.Width) * m.Width * 0.01f) + 0.5);
    int32_t h = TruncToInt(static_cast<double>(static_cast<float>(A.Height) * m.Height * 0.01f) + 0.5);
    return Size(w < 0 ? 0 : w, h < 0 ? 0 : h);
}

// The position is relative to the available area; the viewport's own left and top margins are not
// added.
Point GLCamera::CalculateCameraViewLeftTop() const {
    if (m_pDevice == nullptr || m_pDevice->GetRenderSurface() == nullptr) return Point(0, 0);
    const Size A = GetAvailableCameraSurfaceDimensions();
    const RectangleF m = GetMarginsInternal();
    return Point(TruncToInt(static_cast<double>(static_cast<float>(A.Width) * m.X * 0.01f) + 0.5),
                 TruncToInt(static_cast<double>(static_cast<float>(A.Height) * m.Y * 0.01f) + 0.5));
}

// ---- projections ----

void GLCamera::ApplyProjection(bool bEnableJittering, Point ptOffsetInPixels, float fScaleX, float fScaleY,
                               bool bIgnozeZoom) {
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    // An empty viewport would mean dividing by zero in the projections, so both matrices are left
    // as identity.
    if (m_fViewportWidth == 0.0f || m_fViewportHeight == 0.0f) {
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        return;
    }
    switch (m_nProjectionType) {
        case GLProjectionType::Perspective:
            CalculatePerspectiveFrustrum(bEnableJittering, ptOffsetInPixels, fScaleX, fScaleY, bIgnozeZoom);
            break;
        case GLProjectionType::Orthogonal:
            CalculateOrthoFrustrum(bEnableJittering, ptOffsetInPixels, fScaleX, fScaleY, bIgnozeZoom);
            break;
        case GLProjectionType::OrthogonalViewport:
            CalculateOrthoFrustrumViewport(bEnableJittering, ptOffsetInPixels, bIgnozeZoom);
            break;
        // A type outside the three above keeps the identity projection, and the model view matrix
        // stays as it was.
        default:
            break;
    }
}

// OpenGL applies the later call to the points first, so the scene is scaled and then shifted, and
// the shift stays the same number of pixels at any zoom. Clip space is 2 units across the
// viewport, hence the doubling: 80 pixels of 800 become 0.2.
void GLCamera::ApplyOffsetAndScale(Point ptOffsetInPixels, float fScaleX, float fScaleY, bool bIgnozeZoom) {
    if (ptOffsetInPixels.X != 0 || ptOffsetInPixels.Y != 0) {
        // The doubling on the integers (widened, so that it cannot overflow).
        const float fDoubleX = static_cast<float>(2 * static_cast<int64_t>(ptOffsetInPixels.X));
        const float fDoubleY = static_cast<float>(2 * static_cast<int64_t>(ptOffsetInPixels.Y));
        gl::Translatef(fDoubleX / m_fViewportWidth, fDoubleY / m_fViewportHeight, 0.0f);
    }
    // Measuring passes leave the zoom out, so that the fit scales do not cancel it. Otherwise the
    // factor 0.01 turns the percentage into a scale, with 100 giving 1.
    if (bIgnozeZoom)
        gl::Scalef(fScaleX, fScaleY, 1.0f);
    else
        gl::Scalef(m_fZoom * fScaleX * 0.01f, m_fZoom * fScaleY * 0.01f, 1.0f);
}

// Read from the last call back: points are rotated about the origin, moved by the scene offset and
// then viewed from fEye on the z axis towards the origin. The up vector must therefore not lie
// along z. GL_MODELVIEW is left as the current matrix mode.
void GLCamera::ApplyModelView(float fEye) {
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::LookAt(0.0, 0.0, fEye, 0.0, 0.0, 0.0, m_UpDirection.x, m_UpDirection.y, m_UpDirection.z);
    const GLVector vecOffset = m_pSceneDimensionsCallback->GetSceneOffset();
    gl::Translatef(vecOffset.x, vecOffset.y, vecOffset.z);
    ApplyRotations();
}

// The order decides which axis stays fixed. Turntable turns the scene about its own vertical axis
// and then tilts it, so that axis never leans sideways; the other mode tilts first and then turns
// about the fixed y axis.
void GLCamera::ApplyRotations() {
    if (m_nRotationMode == GLRotationMode::Turntable) {
        // glRotatef normalises the axis, so 0.1 turns about x just as 1 would.
        gl::Rotatef(m_fElevation, 0.1f, 0.0f, 0.0f);
        gl::Rotatef(m_fRotation, 0.0f, 1.0f, 0.0f);
        return;
    }
    gl::Rotatef(m_fRotation, 0.0f, 1.0f, 0.0f);
    gl::Rotatef(m_fElevation, 0.1f, 0.0f, 0.0f);
}

// The shorter side of the viewport spans the view size and the longer side grows with the aspect,
// so the scene is not distorted. For 800 x 400 pixels, a view height of 100 and an angle of 90
// degrees, the half angle's tangent is 1, giving n = 50, h = 100 and w = 200.
void GLCamera::CalculatePerspectiveFrustrum(bool bEnableJittering, Point ptOffsetInPixels, float fScaleX,
                                            float fScaleY, bool bIgnozeZoom) {
    const float VW = m_fViewportWidth;
    const float VH = m_fViewportHeight;
    const float fTheta = GLUtils::Degree2Rad(m_fPerspectiveAngle * 0.5f);
    const float fTan = static_cast<float>(std::tan(static_cast<double>(fTheta)));
    float n, w, h;
    if (VW > VH) {
        n = m_fViewHeight / (fTan * 2.0f);
        h = m_fViewHeight;
        w = VW / VH * h;
    } else {
        n = m_fViewWidth / (fTan * 2.0f);
        w = m_fViewWidth;
        h = VH / VW * w;
    }
    // The eye stands so that the origin lies in the middle of the viewing volume. With n = 50 and
    // a volume of 1000, fEye is 550, the far plane is at 1050 and k is 11. Scaling x and y by k
    // undoes the shrinking at the origin's distance, so changing the angle alters the depth effect
    // but not the size of the scene's middle.
    const float fEye = n + m_fViewingVolume * 0.5f;
    const float k = fEye / n;
    m_fNear = n;
    m_fFar = m_fViewingVolume + n;

    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();

    // The matrix of glFrustum(l, r, b, t, n, f).
    const float l = -w / 2.0f, r = w / 2.0f, b = -h / 2.0f, t = h / 2.0f, f = m_fFar;
    GLMatrix& M = *m_pProjectionMatrix;
    // The work matrix is shared with the orthogonal projection, which leaves a 1 at (3, 3), so it
    // has to be cleared before each use.
    M.SetZero();
    M.SetElement(0, 0, 2.0f * n / (r - l));
    M.SetElement(0, 2, (r + l) / (r - l));
    M.SetElement(1, 1, 2.0f * n / (t - b));
    M.SetElement(1, 2, (b + t) / (t - b));
    M.SetElement(2, 2, -(f + n) / (f - n));
    M.SetElement(2, 3, -(2.0f * f * n) / (f - n));
    M.SetElement(3, 2, -1.0f);

    gl::LoadIdentity();
    // The calls from here on take effect on points in reverse order: the viewport correction comes
    // last, and jitter is added after scaling, so it stays a true pixel shift.
    m_pDevice->GetRenderSurface()->ApplyViewportCorrection();
    // The device's switch and the camera's own must both be on. Offsets are in pixels and are
    // converted to clip units of 2 per viewport.
    if (bEnableJittering && m_bUseJittering)
        gl::Translatef(m_pDevice->GetJitterOffsetX() / VW * 2.0f, m_pDevice->GetJitterOffsetY() / VH * 2.0f, 0.0f);
    ApplyOffsetAndScale(ptOffsetInPixels, fScaleX, fScaleY, bIgnozeZoom);
    gl::MultMatrixf(M.GetData());
    // Turns the picture about the line of sight. It belongs to the projection matrix so that it
    // acts after the whole model view transformation.
    gl::Rotatef(m_fViewerRotation, 0.0f, 0.0f, 1.0f);
    gl::Scalef(k, k, 1.0f);
    ApplyModelView(fEye);
}

// A parallel projection whose x and y may also shift with depth, by m_fXDepth and m_fYDepth, for
// an oblique view. With both at 0 it is a plain orthographic one.
void GLCamera::CalculateOrthoFrustrum(bool bEnableJittering, Point ptOffsetInPixels, float fScaleX, float fScaleY,
                                      bool bIgnozeZoom) {
    const float VW = m_fViewportWidth;
    const float VH = m_fViewportHeight;
    float w, h;
    if (VW > VH) {
        h = m_fViewHeight;
        w = VW / VH * h;
    } else {
        w = m_fViewWidth;
        h = VH / VW * w;
    }
    // The origin lies midway between the planes, and the near plane stays in front of the eye: a
    // volume of 1000 gives fEye = 1001, near 501 and far 1501.
    const float fEye = m_fViewingVolume + 1.0f;
    const float fNear = fEye - m_fViewingVolume * 0.5f;
    const float fFar = m_fViewingVolume * 0.5f + fEye;
    const float d = fFar - fNear;
    float xd, yd, kx, ky;
    if (w > h) {
        // A clip unit covers more pixels along the longer side, so the depth shift on that axis is
        // reduced by the aspect. At 800 x 400 the x depth is halved, and equal x and y depths then
        // move points by equal numbers of pixels.
        xd = m_fXDepth * (1.0f / w * h);
        yd = m_fYDepth;
        kx = 1.0f / h * w;
        ky = 1.0f;
    } else {
        xd = m_fXDepth;
        yd = m_fYDepth * (1.0f / h * w);
        kx = 1.0f;
        ky = 1.0f / w * h;
    }
    const float tz = -(fFar + fNear) / d;
    const float sz = -2.0f / d;

    const float l = -w / 2.0f, b = -h / 2.0f;
    GLMatrix& M = *m_pProjectionMatrix;
    M.SetZero();
    M.SetElement(0, 0, 1.0f / w * 2.0f);
    M.SetElement(0, 2, sz * xd);
    // l is -w / 2, so this term is zero, as is its counterpart for b: the view is symmetric about
    // its centre.
    M.SetElement(0, 3, -((l + w / 2.0f) / (w / 2.0f - l)));
    M.SetElement(1, 1, 1.0f / h * 2.0f);
    M.SetElement(1, 2, sz * yd);
    M.SetElement(1, 3, -((b + h / 2.0f) / (h / 2.0f - b)));
    M.SetElement(2, 2, sz);
    M.SetElement(2, 3, tz);
    M.SetElement(3, 3, 1.0f);

    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    m_pDevice->GetRenderSurface()->ApplyViewportCorrection();
    if (bEnableJittering && m_bUseJittering)
        gl::Translatef(m_pDevice->GetJitterOffsetX() / VW * 2.0f, m_pDevice->GetJitterOffsetY() * (ky / VH) * 2.0f,
                       0.0f);
    ApplyOffsetAndScale(ptOffsetInPixels, fScaleX, fScaleY, bIgnozeZoom);
    gl::MultMatrixf(M.GetData());
    // The depth terms shift the plane through the origin by -tz * xd and -tz * yd in clip units;
    // this moves it back, so changing the depths slants the scene about its middle. The 50 is half
    // the view size of 100, and the cancellation holds only for that size.
    gl::Translatef(tz * kx * xd * 50.0f, tz * ky * yd * 50.0f, 0.0f);
    gl::Rotatef(m_fViewerRotation, 0.0f, 0.0f, 1.0f);
    ApplyModelView(fEye);
}

// One unit is one pixel here, with the origin at the top left and y downwards. Offset and zoom are
// ignored, and neither the work matrix nor the scene callback is used.
void GLCamera::CalculateOrthoFrustrumViewport(bool bEnableJittering, Point /*ptOffsetInPixels*/,
                                              bool /*bIgnozeZoom*/) {
    gl::GetError();
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    m_pDevice->GetRenderSurface()->ApplyViewportCorrection();
    gl::Ortho(0.0, m_fViewportWidth, m_fViewportHeight, 0.0, 0.0, -1.0);
    // Keeps whole-number coordinates off the borders between pixels, where rounding would decide
    // which pixel is drawn.
    gl::Translatef(0.3f, 0.3f, 0.0f);
    // The jitter needs no conversion, as units are pixels already; its y is negated because y runs
    // downwards.
    if (bEnableJittering && m_bUseJittering)
        gl::Translatef(m_pDevice->GetJitterOffsetX(), -m_pDevice->GetJitterOffsetY(), 0.0f);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    ApplyRotations();
}

// Takes a snapshot of OpenGL's current matrices for ProjectInt and ProjectFloat. Until it is
// called again, they keep answering for the earlier projection.
void GLCamera::StoreProjectionInternal() {
    gl::GetDoublev(GL_MODELVIEW_MATRIX, m_StoredModelMatrix.data());
    gl::GetDoublev(GL_PROJECTION_MATRIX, m_StoredProjectionMatrix.data());
    gl::GetIntegerv(GL_VIEWPORT, m_StoredViewport.data());
    // Projected points are those of the whole picture's viewport, also where OpenGL was given
    // only the part of it that one portion shows.
    m_pDevice->GetRenderSurface()->GetLogicalProjection(m_StoredProjectionMatrix.data(), m_StoredViewport.data());
}

// ---- fitting ----

void GLCamera::ApplyFitStrategy(Size szCameraViewSize, Size szBoundCubeSize, float& fScale) const {
    // The side that would overflow first sets the scale. A 400 x 200 box in a 720 x 540 view has
    // ratio 2 against 1.33, so the width decides: 720 / 400 = 1.8, and the height becomes 360. The
    // caller has ruled out zero sizes.
    const float fCubeRatio = static_cast<float>(szBoundCubeSize.Width) / static_cast<float>(szBoundCubeSize.Height);
    const float fViewRatio = static_cast<float>(szCameraViewSize.Width) / static_cast<float>(szCameraViewSize.Height);
    if (fCubeRatio > fViewRatio)
        fScale = static_cast<float>(szCameraViewSize.Width) / static_cast<float>(szBoundCubeSize.Width);
    else
        fScale = static_cast<float>(szCameraViewSize.Height) / static_cast<float>(szBoundCubeSize.Height);
}

// Fills the view on both axes at the cost of proportions: a 400 x 200 box in a 720 x 540 view gets
// 1.8 and 2.7.
void GLCamera::ApplyStretchStrategy(Size szCameraViewSize, Size szBoundCubeSize, float& fScaleX,
                                    float& fScaleY) const {
    fScaleX = static_cast<float>(szCameraViewSize.Width) / static_cast<float>(szBoundCubeSize.Width);
    fScaleY = static_cast<float>(szCameraViewSize.Height) / static_cast<float>(szBoundCubeSize.Height);
}

// Leaves its measuring projection both in OpenGL and in the stored matrices, so the caller has to
// apply and store the final one afterwards.
Point GLCamera::GetOffsetInPixels(float fScaleX, float fScaleY, const GLBoundCube* pBoundCube) {
    ApplyProjection(false, Point(0, 0), fScaleX, fScaleY, true);
    StoreProjectionInternal();
    return CalculateOffsetInPixels(pBoundCube);
}

// The distance from the projected box's centre to the centre of the margin area. With 800 pixels
// available and margins of 10 to 90 the area's centre is 400; a box from 300 to 400 has its centre
// at 350, so x is 50. The y difference is taken the other way round because the rectangle's y runs
// down and the offset's y runs up.
Point GLCamera::CalculateOffsetInPixels(const GLBoundCube* pBoundCube) const {
    const Size A = GetAvailableCameraSurfaceDimensions();
    const RectangleF r = pBoundCube->GetCubeBoundRectangle(this);
    const RectangleF m = GetMarginsInternal();
    const float fAW = static_cast<float>(A.Width);
    const float fAH = static_cast<float>(A.Height);
    const float L = fAW * m.Left() * 0.01f;
    const float R = fAW * m.Right() * 0.01f;
    const float T = fAH * m.Top() * 0.01f;
    const float B = fAH * m.Bottom() * 0.01f;
    return Point(TruncToInt((L + R) * 0.5f) - TruncToInt(r.X + r.Width * 0.5f),
                 TruncToInt(r.Y + r.Height * 0.5f) - TruncToInt((T + B) * 0.5f));
}

// ---- point projection ----

void GLCamera::ProjectInt(const GLVector& vec3DPoint, GLVector& vec2DPoint) const {
    // gluProject fails when the transformed w is 0; the NaN result then tells callers that there
    // is no position.
    GLdouble wx, wy, wz;
    if (gl::Project(vec3DPoint.x, vec3DPoint.y, vec3DPoint.z, m_StoredModelMatrix.data(),
                    m_StoredProjectionMatrix.data(), m_StoredViewport.data(), &wx, &wy, &wz) == GL_FALSE) {
        const float fNaN = std::numeric_limits<float>::quiet_NaN();
        vec2DPoint.SetXYZ(fNaN, fNaN, fNaN);
        return;
    }
    // Window coordinates count from the bottom, results from the viewport's top left. With a
    // viewport at (10, 20) of height 600, the window point (110.7, 520) becomes x = trunc(101.2) =
    // 101 and y = trunc(100.5) = 100. The depth is passed on unrounded.
    const double vx = m_StoredViewport[0], vy = m_StoredViewport[1], vh = m_StoredViewport[3];
    // std::trunc truncates toward zero and keeps NaN a NaN.
    vec2DPoint.SetXYZ(static_cast<float>(std::trunc(wx - vx + 0.5)), static_cast<float>(std::trunc(vy + vh - wy + 0.5)),
                      static_cast<float>(wz));
}

// The same mapping as ProjectInt without the rounding, for callers that need positions between
// pixels.
void GLCamera::ProjectFloat(const GLVector& vec3DPoint, GLVector& vec2DPoint) const {
    GLdouble wx, wy, wz;
    if (gl::Project(vec3DPoint.x, vec3DPoint.y, vec3DPoint.z, m_StoredModelMatrix.data(),
                    m_StoredProjectionMatrix.data(), m_StoredViewport.data(), &wx, &wy, &wz) == GL_FALSE) {
        const float fNaN = std::numeric_limits<float>::quiet_NaN();
        vec2DPoint.SetXYZ(fNaN, fNaN, fNaN);
        return;
    }
    const float vx = static_cast<float>(m_StoredViewport[0]);
    const float vy = static_cast<float>(m_StoredViewport[1]);
    const float vh = static_cast<float>(m_StoredViewport[3]);
    vec2DPoint.SetXYZ(static_cast<float>(wx) - vx, vy + vh - static_cast<float>(wy), static_cast<float>(wz));
}

}  // namespace Vevoror::Chart::ZARazi
