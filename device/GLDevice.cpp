// Device lifecycle and frame rendering.
#include <ZARazi/GLDevice.h>

#include <ZARazi/GLBar.h>
#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLCones.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLIntersectedPrimitives.h>
#include <ZARazi/GLJitterOffsetManager.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/GLMarkers.h>
#include <ZARazi/GLPies.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLSmoothEdgeBar.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/GLWindowRenderSurface.h>

#include "device/GLCalls.h"
#include "device/GLPassSum.h"
#include "platform/OffscreenRenderer.h"

#include <optional>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// Runs a chart device from its first surface to its disposal: it owns the render surface, the
// texture and font collections and one instance of each shape, and draws frames through them. Init
// replaces the surface, moving the collections' GL resources from the old context to the new one.
// Render leads through RenderFrame and InnerRender to the scene in OnRender, once or, with
// jittering, several times into the accumulation buffer. GL work needs the surface's context to be
// current, which a ContextSelection on the stack ensures for its scope. Mouse events are only
// passed on to the attached interactivity operations.
GLDevice::ContextSelection::ContextSelection(GLDevice& device) : ContextSelection(&device) {}

// m_pDevice is set only if there is a device, a surface with a context, and SelectContext
// succeeded. Otherwise the object does nothing and the destructor has nothing to deactivate, so
// callers that must not go on without a context check GetGLContext themselves.
GLDevice::ContextSelection::ContextSelection(GLDevice* pDevice) {
    GLRenderSurface* pSurface = pDevice ? pDevice->GetRenderSurface() : nullptr;
    if (pSurface && pSurface->GetGLContext() && pDevice->SelectContext(true)) m_pDevice = pDevice;
}

GLDevice::ContextSelection::~ContextSelection() {
    if (m_pDevice) m_pDevice->SelectContext(false);
}

GLDevice::GLDevice()
    : m_pTextureCollection(std::make_unique<GLTextureCollection>(this)),
      m_pFontCollection(std::make_unique<GLFontCollection>(this)),
      m_pVertexArray(std::make_unique<GLVertexArray>()) {
    m_pVertexArray->Init(cVertexArraySize);
}

GLDevice::~GLDevice() {
    // The surface goes first, while the caches it releases through the device still exist;
    // the device no longer names it while it is being destroyed.
    m_pRenderSurface.reset();
}

// The order matters: ClearGLResources returns at once without a surface and its context, so it has
// to run before the surface is disposed. The pointers reset here are null afterwards, and the next
// Init counts as a first one again.
void GLDevice::Dispose() {
    ClearGLResources();
    ClearSelectionState();
    m_pSpareSelectionBitmap.reset();
    m_pTextureCollection->Dispose();
    m_pFontCollection->Dispose();
    if (m_pTextBrush) {
        m_pTextBrush->Dispose();
        m_pTextBrush.reset();
    }
    if (m_pRenderSurface) {
        m_pRenderSurface->Dispose();
        m_pRenderSurface.reset();
    }
    // The shapes that hold native buffers.
    if (LineArray) {
        LineArray->Dispose();
        LineArray.reset();
    }
    if (LineStrip) {
        LineStrip->Dispose();
        LineStrip.reset();
    }
    if (Sphere) {
        Sphere->Dispose();
        Sphere.reset();
    }
    m_pVertexArray->Free();
}

namespace {
// Serves the shapes whose Init takes nothing but the device; GLSphere, GLLineArray and GLLineStrip
// need a second argument and are built by hand in InitPrimitives.
template <class T>
std::unique_ptr<T> MakePrimitive(GLDevice* pDevice) {
    auto p = std::make_unique<T>();
    p->Init(pDevice);
    return p;
}
}  // namespace

// Init calls this before it creates the surface, so a shape's Init cannot count on a current
// context of this device. Running it again replaces the earlier instances.
void GLDevice::InitPrimitives() {
    // Every chart shape the library offers gets one instance here, in a fixed order.
    Bar = MakePrimitive<GLBar>(this);
    Pyramid = MakePrimitive<GLPyramid>(this);
    InvertedPyramid = MakePrimitive<GLInvertedPyramid>(this);
    IntersectedPyramid = MakePrimitive<GLIntersectedPyramid>(this);
    Cone = MakePrimitive<GLCone>(this);
    InvertedCone = MakePrimitive<GLInvertedCone>(this);
    IntersectedCone = MakePrimitive<GLIntersectedCone>(this);
    Quad = MakePrimitive<GLQuad>(this);
    Pie = MakePrimitive<GLPie>(this);
    Line = MakePrimitive<GLLine>(this);
    Cylinder = MakePrimitive<GLCylinder>(this);
    Sphere = std::make_unique<GLSphere>();
    Sphere->Init(this, 4);
    Triangle = MakePrimitive<GLTriangle>(this);
    TorusSegment = MakePrimitive<GLTorusSegment>(this);
    Diamond2D = MakePrimitive<GLDiamond2D>(this);
    Triangle2D = MakePrimitive<GLTriangle2D>(this);
    InvertedTriangle2D = MakePrimitive<GLInvertedTriangle2D>(this);
    Rectangle = MakePrimitive<GLRectangle>(this);
    Rectangle2D = MakePrimitive<GLRectangle2D>(this);
    Ellipse = MakePrimitive<GLEllipse>(this);
    Ellipse2D = MakePrimitive<GLEllipse2D>(this);
    CutEdgeRect = MakePrimitive<GLCutEdgeRect>(this);
    CutEdgeRect2D = MakePrimitive<GLCutEdgeRect2D>(this);
    SmoothEdgeRect2D = MakePrimitive<GLSmoothEdgeRect2D>(this);
    Star = MakePrimitive<GLStar>(this);
    Cross = MakePrimitive<GLCross>(this);
    DiagonalCross = MakePrimitive<GLDiagonalCross>(this);
    Quad2S = MakePrimitive<GL2SidedQuad>(this);
    Triangle2S = MakePrimitive<GL2SidedTriangle>(this);
    LineArray = std::make_unique<GLLineArray>();
    LineArray->Init(this, 64);
    LineStrip = std::make_unique<GLLineStrip>();
    LineStrip->Init(this, 64);
    Point = MakePrimitive<GLPoint>(this);
    SmoothEdgePie = MakePrimitive<GLSmoothEdgePie>(this);
    SmoothEdgeBar = MakePrimitive<GLSmoothEdgeBar>(this);
    CutEdgeBar = MakePrimitive<GLCutEdgeBar>(this);
    SurfacePolygon = MakePrimitive<GLSurfacePolygon>(this);
}

void GLDevice::Init(bool bRenderToBitmap, Control* pOuterControl, Size SurfaceDimensions, int32_t ColorDepth) {
    const bool bFirst = !m_pRenderSurface;
    if (bFirst) {
        InitPrimitives();
    } else {
        // The old context must still exist while the collections let go of their GL resources,
        // hence before the surface is disposed. The shapes are kept, as they are made only for a
        // first surface.
        ClearGLResources();
        m_pRenderSurface->Dispose();
        m_pRenderSurface.reset();
    }
    if (bRenderToBitmap)
        m_pRenderSurface = std::make_unique<GLBitmapRenderSurface>(this);
    else
        m_pRenderSurface = std::make_unique<GLWindowRenderSurface>(this);
    m_pRenderSurface->Init(pOuterControl, SurfaceDimensions, ColorDepth);
    // A surface whose context could not be created renders nothing until the next Init.
    if (!m_pRenderSurface->GetGLContext()) return;

    // Held until the function returns, because the queries, the resource creation and the default
    // states below all go to the new context.
    ContextSelection selection(*this);
    // A new context has no texture bound: the one current in the old context is current no more.
    m_pCurrentTexture = nullptr;
    m_pTextureMapper = nullptr;
    InitDeviceParams();
    // The counterpart of ClearGLResources above: what was dropped with the old context is built
    // again in the new one.
    if (!bFirst) CreateGLResources();
    SetDefaultGLStates();
}

void GLDevice::Init(const GLRenderSurfaceInfo& info) {
    Init(info.m_bRenderToBitmap, info.m_pOuterControl, info.m_SurfaceDimensions, info.m_nBitsPerPixel);
}

void GLDevice::RecreateRenderSurface() {
    if (!m_pRenderSurface) return;
    GLRenderSurfaceInfo info;
    // The settings are copied out first, since Init disposes the surface they come from.
    m_pRenderSurface->GetSurfaceInfo(info);
    Init(info);
}

void GLDevice::InitDeviceParams() {
    // Starting from 0 leaves a defined limit if the query writes nothing; n is reset for the
    // second query so that the texture size cannot pass for a light count.
    GLint n = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    m_nMaxTextureSize = n;
    n = 0;
    gl::GetIntegerv(GL_MAX_LIGHTS, &n);
    m_nMaxLightsCount = n;
}

void GLDevice::SetDefaultGLStates() {
    gl::ClearDepth(1.0);
    gl::Enable(GL_DEPTH_TEST);
    // Lets a fragment at the same depth as an earlier one be drawn over it; GL's default, GL_LESS,
    // would discard it.
    gl::DepthFunc(GL_LEQUAL);
    gl::FrontFace(GL_CCW);
    gl::CullFace(GL_BACK);
    gl::Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl::Hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::EnableClientState(GL_VERTEX_ARRAY);
    // Only switches the offset on: in a new context its factor and units are 0, so nothing moves
    // until glPolygonOffset is called.
    gl::Enable(GL_POLYGON_OFFSET_LINE);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
}

void GLDevice::Render() {
    // A surface whose context could not be had renders nothing: the scene's GL calls would
    // have no context to go to.
    if (!m_pRenderSurface || !m_pRenderSurface->GetGLContext()) return;
    RenderFrame();
    OnAfterRender();
}

void GLDevice::SetCancelCheck(std::function<bool()> check) {
    m_CancelCheck = check;
    m_pVertexArray->SetCancelCheck(std::move(check));
}

void GLDevice::CheckCancel() { m_pVertexArray->CheckCancel(); }

// The depths of the stacks that a scene pushes onto and pops again; a cancelled frame leaves
// them deeper.
struct GLDevice::FrameStart {
    GLint nModelView = 1, nProjection = 1, nTexture = 1, nAttrib = 0, nClientAttrib = 0;
};

GLDevice::FrameStart GLDevice::RecordFrameStart() {
    FrameStart f;
    gl::GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &f.nModelView);
    gl::GetIntegerv(GL_PROJECTION_STACK_DEPTH, &f.nProjection);
    gl::GetIntegerv(GL_TEXTURE_STACK_DEPTH, &f.nTexture);
    gl::GetIntegerv(GL_ATTRIB_STACK_DEPTH, &f.nAttrib);
    gl::GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &f.nClientAttrib);
    return f;
}

void GLDevice::RestoreFrameStart(const FrameStart& start) {
    const auto pop = [](GLenum depth, GLint wanted, auto popOne) {
        GLint n = 0;
        gl::GetIntegerv(depth, &n);
        for (; n > wanted; --n) popOne();
    };
    pop(GL_ATTRIB_STACK_DEPTH, start.nAttrib, [] { gl::PopAttrib(); });
    pop(GL_CLIENT_ATTRIB_STACK_DEPTH, start.nClientAttrib, [] { gl::PopClientAttrib(); });
    const std::pair<GLenum, GLint> stacks[] = {{GL_TEXTURE, start.nTexture}, {GL_PROJECTION, start.nProjection},
                                               {GL_MODELVIEW, start.nModelView}};
    for (auto [mode, wanted] : stacks) {
        gl::MatrixMode(mode);
        const GLenum depth = mode == GL_TEXTURE ? GL_TEXTURE_STACK_DEPTH
                             : mode == GL_PROJECTION ? GL_PROJECTION_STACK_DEPTH
                                                     : GL_MODELVIEW_STACK_DEPTH;
        pop(depth, wanted, [] { gl::PopMatrix(); });
    }
    // What the rendering phases switch on and off, as a new context has it.
    for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_CULL_FACE, GL_BLEND,
                       GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_LINE_STIPPLE, GL_NORMALIZE, GL_COLOR_MATERIAL})
        gl::Disable(cap);
    GLint nClipPlanes = 0;
    gl::GetIntegerv(GL_MAX_CLIP_PLANES, &nClipPlanes);
    for (GLint i = 0; i < nClipPlanes; ++i) gl::Disable(GLenum(GL_CLIP_PLANE0 + i));
    gl::DisableClientState(GL_NORMAL_ARRAY);
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::LineWidth(1.0f);
    gl::PointSize(1.0f);
    SetDefaultGLStates();
    m_pCurrentTexture = nullptr;
    m_pTextureMapper = nullptr;
    m_bRenderNormals = true;
    m_bRenderLinesOnTwoStages = true;
}

void GLDevice::RenderFrame() {
    ContextSelection selection(*this);
    // The offsets of the last pass do not outlive the frame, also when the scene throws.
    struct OffsetReset {
        GLDevice* d;
        ~OffsetReset() { d->m_fJitterOffsetX = d->m_fJitterOffsetY = 0.0f; }
    } offsetReset{this};
    // Without a cancel check the frame makes no call beyond its own.
    if (!m_CancelCheck || !selection.IsSelected()) return RenderPasses();
    const FrameStart start = RecordFrameStart();
    try {
        RenderPasses();
    } catch (const GLRenderCancelled&) {
        RestoreFrameStart(start);
        throw;
    }
}

void GLDevice::RenderPasses() {
    // A step count of 0 or less would accumulate nothing and return a black frame: such a
    // frame is rendered once, unjittered.
    if (m_bEnableJittering && m_nRenderMode == rmImage && m_nJitteringSteps > 0) {
        // A surface without an accumulation buffer (an EGL pbuffer) has the passes summed on
        // the processor instead.
        GLint nAccumBits = 0;
        gl::GetIntegerv(GL_ACCUM_RED_BITS, &nAccumBits);
        std::optional<GLPassSum> sum;
        if (nAccumBits == 0)
            sum.emplace(m_nJitteringSteps, Platform::Internal::CurrentDrawableSize());
        else
            gl::Clear(GL_ACCUM_BUFFER_BIT);
        const float half = m_fJitteringDeviation * 0.5f;
        const float weight = 1.0f / float(m_nJitteringSteps);
        for (int32_t i = 0; i < m_nJitteringSteps; ++i) {
            float jx = 0.0f, jy = 0.0f;
            GLJitterOffsetManager::GetJitterXY(m_nJitteringSteps, i, jx, jy);
            m_fJitterOffsetX = m_fJitteringDeviation * jx - half;
            m_fJitterOffsetY = m_fJitteringDeviation * jy - half;
            InnerRender();
            if (sum)
                sum->Add();
            else
                gl::Accum(GL_ACCUM, weight);
        }
        if (sum)
            sum->Return();
        else
            gl::Accum(GL_RETURN, 1.0f);
        m_fJitterOffsetX = m_fJitterOffsetY = 0.0f;
        gl::Flush();
        gl::Finish();
    } else {
        InnerRender();
    }
}

// Image passes keep the state they find. For the other modes texturing, lighting and blending go
// off, so that fragments keep their plain vertex colours. The cached texture pointers and
// m_bRenderNormals are changed along with the GL switches and must stay in agreement with them.
void GLDevice::PrepareRender() {
    if (m_nRenderMode == rmImage) return;
    gl::Disable(GL_TEXTURE_2D);
    m_pCurrentTexture = nullptr;
    m_pTextureMapper = nullptr;
    gl::Disable(GL_LIGHTING);
    gl::DisableClientState(GL_NORMAL_ARRAY);
    m_bRenderNormals = false;
    gl::Disable(GL_BLEND);
    m_bRenderLinesOnTwoStages = false;
}

void GLDevice::InnerRender() {
    CheckCancel();
    PrepareRender();
    m_bLightsEnabled = false;
    // The selection rendering gives each element's vertices its colour in the batch, so that
    // the elements of a run of shapes are drawn together instead of one draw each.
    struct VertexColors {
        GLVertexArray* pArray;
        ~VertexColors() {
            if (pArray) pArray->SetVertexColors(false);
        }
    } colors{m_nRenderMode == rmSelection && m_pImageMapState ? m_pVertexArray.get() : nullptr};
    if (colors.pArray) {
        GLfloat current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        gl::GetFloatv(GL_CURRENT_COLOR, current);
        colors.pArray->SetVertexColors(true);
        colors.pArray->SetVertexColor(current[0], current[1], current[2]);
    }
    OnRender();
    if (colors.pArray) colors.pArray->FlushArrays();
    gl::Finish();
}

void GLDevice::Refresh() {
    if (m_pRenderSurface) m_pRenderSurface->Refresh();
    ClearSelectionState();
}

// False means only that there is no surface. True does not tell whether a context became current,
// which is why ContextSelection asks for GetGLContext as well.
bool GLDevice::SelectContext(bool bSelect) {
    if (!m_pRenderSurface) return false;
    if (bSelect)
        m_pRenderSurface->Activate();
    else
        m_pRenderSurface->Deactivate();
    return true;
}

bool GLDevice::IsBitmapRenderSurface() const {
    return dynamic_cast<GLBitmapRenderSurface*>(m_pRenderSurface.get()) != nullptr;
}

// Selects no context itself, unlike ClearGLResources; Init calls it while its own selection is
// held.
void GLDevice::CreateGLResources() {
    m_pTextureCollection->CreateGLResources();
    m_pFontCollection->CreateGLResources();
}

void GLDevice::ClearGLResources() {
    if (!m_pRenderSurface || !m_pRenderSurface->GetGLContext()) return;
    ContextSelection selection(*this);
    m_pTextureCollection->ClearGLResources();
    m_pFontCollection->ClearGLResources();
}

void GLDevice::FlushArrays() { m_pVertexArray->FlushArrays(); }

void GLDevice::SetScale2DObjects(float value) {
    // Recreating the fonts is skipped when the scale is exactly the same.
    if (value == m_fScale2DObjects) return;
    m_fScale2DObjects = value;
    ContextSelection selection(*this);
    m_pFontCollection->Recreate2DFonts(value);
}

void GLDevice::SetCacheSelectionRendering(bool b) {
    // Switching the cache off also drops the state kept so far, so switching it on later starts
    // afresh.
    if (!b) ClearSelectionState();
    m_bCacheSelectionRendering = b;
}

void GLDevice::SetTextBrush(std::unique_ptr<Brush> pBrush) {
    // The device owns its brush, so the old one is disposed before it is replaced; passing null
    // just removes it.
    if (m_pTextBrush) m_pTextBrush->Dispose();
    m_pTextBrush = std::move(pBrush);
}

Graphics* GLDevice::GetCachedGraphicsObject() const {
    return m_pRenderSurface ? m_pRenderSurface->GetCachedGraphicsObject() : nullptr;
}

// Mouse input reaches the interactivity operations once a collection is attached; until then
// the device has nothing to forward it to.
void GLDevice::AttachInteractivity(GLInteractivityOperationsCollection* pInteractOp) {
    if (!pInteractOp) return;
    m_pInteractivityOperations = pInteractOp;
    pInteractOp->Rebind(this, m_pFormControlCallback);
}

namespace {
// Without operations relay keeps the value the caller gave it.
void Forward(GLInteractivityOperationsCollection* ops, MouseAction action, const EventArgs& e, bool& relay) {
    if (ops) ops->ProcessMouseAction(action, &e, relay);
}
}  // namespace

void GLDevice::OnMouseDown(const MouseEventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseDown, e, r); }
void GLDevice::OnMouseUp(const MouseEventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseUp, e, r); }
void GLDevice::OnMouseMove(const MouseEventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseMove, e, r); }
void GLDevice::OnMouseLeave(const EventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseLeave, e, r); }
void GLDevice::OnMouseEnter(const EventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseEnter, e, r); }
void GLDevice::OnMouseHover(const EventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseHover, e, r); }
void GLDevice::OnMouseWheel(const MouseEventArgs& e, bool& r) { Forward(m_pInteractivityOperations, maMouseWheel, e, r); }

}  // namespace Vevoror::Chart::ZARazi
