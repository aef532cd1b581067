// GLDevice: the one object through which a host chart control reaches OpenGL. The host derives
// from it, draws its scene in OnRender, and asks for frames with Render.
//
// Threads: a device, its surface, its shapes and everything requested from its caches are used
// from one thread at a time (a device may move to another thread between calls). Different
// devices may render on different threads at the same time; they share no mutable state, and
// the binding of each thread's current context is that thread's own. With Mesa 22 such a
// process should run with LP_NUM_THREADS=0 in its environment (see the README, "Threads").
#pragma once

#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/PngRowWriter.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <functional>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

namespace Platform {
class X11Display;
}
class GL2SidedQuad;
class GL2SidedTriangle;
class GLBar;
class GLBitmapRenderSurface;
class GLCone;
class GLCross;
class GLCutEdgeBar;
class GLCutEdgeRect;
class GLCutEdgeRect2D;
class GLCylinder;
class GLDiagonalCross;
class GLDiamond2D;
class GLEllipse;
class GLEllipse2D;
class GLFontCollection;
class GLIntersectedCone;
class GLIntersectedPyramid;
class GLInvertedCone;
class GLInvertedPyramid;
class GLInvertedTriangle2D;
class GLLine;
class GLLineArray;
class GLLineStrip;
class GLMaterial;
class GLPie;
class GLPoint;
class GLPyramid;
class GLQuad;
class GLRectangle;
class GLRectangle2D;
class GLSmoothEdgeBar;
class GLSmoothEdgePie;
class GLSmoothEdgeRect2D;
class GLSphere;
class GLStar;
class GLSurfacePolygon;
class GLTexture;
class GLTextureCollection;
class GLTextureMapper;
class GLTorusSegment;
class GLTriangle;
class GLTriangle2D;
class GLVertexArray;

enum GLRenderMode : int32_t {
    rmImage = 0,      // normal rendering
    rmSelection = 1,  // every object in its identifying colour
    rmMask = 2,       // black-and-white mask
};

class GLDevice {
public:
    // Vertices in the shared batching array.
    static constexpr int32_t cVertexArraySize = 1024;

    // Sets the defaults, creates the texture and font caches and the vertex array. No surface,
    // no OpenGL call.
    GLDevice();
    virtual ~GLDevice();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    // Releases GL resources, caches, the text brush, the surface and the vertex array. Safe to
    // call twice.
    virtual void Dispose();
    // The host's scene. Runs inside Render with the context current and the pass's jitter
    // offsets set.
    virtual void OnRender() {}
    // Runs after every frame of Render, once the frame is in the surface's image and the
    // context is released, for 2D drawing onto the image through GetCachedGraphicsObject
    // (labels at the coordinates of the whole picture also when it is rendered in portions).
    // Empty in the device. Inside an outer ContextSelection the frame reaches the image only
    // when that selection ends.
    virtual void OnAfterRender() {}

    // Creates or replaces the surface. ColorDepth -1 means 24 for a bitmap surface. Throws
    // GLException when the pixel format cannot be chosen or set.
    void Init(bool bRenderToBitmap, Platform::Control* pOuterControl, Platform::Size SurfaceDimensions,
              int32_t ColorDepth);
    void Init(const GLRenderSurfaceInfo& rRenderSurfaceInfo);
    // Builds a surface like the current one.
    void RecreateRenderSurface();

    // The class of the window surface's inner windows, "ZGLWindow", registered with a display
    // (the class table is the display's). False when the class exists already.
    static bool RegisterGLWindowClass(Platform::X11Display& hInstance);
    static const char* GetGLWindowClassName();

    // One frame: a single pass, or with jittering one pass per step accumulated.
    void Render();
    // A check that every render of the device (Render, the bitmap outputs, selection
    // renderings) consults before each pass, whenever the vertex array draws a batch (also an
    // empty one) and before each shape that draws from arrays of its own (spheres, line lists
    // and strips, line markers), on the rendering thread. When it returns true the frame is abandoned:
    // the render throws GLRenderCancelled, having released the context, put the device's GL
    // state and matrix stacks back as they were when the frame began and dropped the pending
    // vertices, so the device renders the next frame as it would have. It is called
    // thousands of times in a large frame: it should cost no more than reading a flag or a
    // clock. An empty function (the default) checks nothing.
    void SetCancelCheck(std::function<bool()> check);
    // Throws GLRenderCancelled when the cancel check asks for it; scenes whose drawing does
    // not go through the vertex array may call it between their shapes.
    void CheckCancel();
    // Asks the surface to repaint and drops the cached selection rendering.
    void Refresh();
    // Counted activation of the surface's context; false without a surface.
    bool SelectContext(bool bSelect);

    // Selects the device's context for the lifetime of the object and deselects it when the
    // object goes, also by an exception. Selections nest (the activation is counted), and a
    // selection made while another device's context is current on this thread gives that
    // context back when it ends. Without a surface or a context nothing is selected and
    // IsSelected() is false. Fonts, textures, gradients and backgrounds use it to reach GL
    // outside OnRender.
    class ContextSelection {
    public:
        explicit ContextSelection(GLDevice& device);
        explicit ContextSelection(GLDevice* pDevice);
        ~ContextSelection();
        ContextSelection(const ContextSelection&) = delete;
        ContextSelection& operator=(const ContextSelection&) = delete;
        bool IsSelected() const { return m_pDevice != nullptr; }

    private:
        GLDevice* m_pDevice = nullptr;
    };
    bool IsBitmapRenderSurface() const;

    void CreateGLResources();
    void ClearGLResources();

    // ---- bitmap output; every one needs an initialised device ----
    // Renders the scene into the bitmap (any size, not 8-bit) and leaves the device with the
    // surface it had. When the current surface is not an off-screen one of the bitmap's size
    // and depth, a temporary 24-bit surface is used, and a fresh set of shapes with it.
    void RenderToBitmap(Platform::Bitmap* pBitmap);
    // RenderToBitmap, then the bitmap turned gray in place.
    void RenderToGrayBitmap(Platform::Bitmap* pBitmap);
    // Renders into the bitmap and keeps the off-screen surface made for it.
    void RenderToBitmapAndLeaveSurface(Platform::Bitmap* pBitmap);
    // Renders a picture of szImage without ever holding it whole: in bands of portions, top to
    // bottom, each band of rows handed to the sink as soon as it is complete. The portions are
    // MaxBitmapWidth x MaxBitmapHeight (or the screen), as for RenderLargeBitmap, whatever
    // RenderLargeBitmapsOnPortions says. The device keeps the surface it had.
    void RenderToRowSink(Platform::Size szImage, Platform::IBitmapRowSink& rSink);
    // Releases the GL resources of the current surface and hands the surface over; the device
    // then has none. Null without a surface.
    std::unique_ptr<GLRenderSurface> DisconnectFromRenderSurface();
    // Makes the surface current again (replacing and disposing a temporary one) and rebuilds
    // textures, fonts and the default states in its context.
    void ConnectToRenderSurface(std::unique_ptr<GLRenderSurface> pRenderSurface);
    // The portion loop: renders the current bitmap surface's whole picture portion by portion
    // (columns left to right, rows top to bottom) and copies each into place in the bitmap.
    void RenderLargeBitmap(Platform::Bitmap* pBitmap);

    // ---- selection rendering and hit testing ----
    // Called by the host right before it draws element nID of an object: in selection
    // rendering draws with the pair's colour code, in mask rendering black for the first sink
    // and white for every later one; nothing in normal rendering or without a cached state.
    void SetEventSink(IObjectEventSink* pObjectEventSink, int32_t nID);
    // The same for the scene's background (element 0), through the clear colour.
    void SetEventSinkBackground(IObjectEventSink* pObjectEventSink);
    // Renders a new selection rendering of the current surface's size and keeps it as the
    // cached state, replacing any earlier one.
    GLImageMapState* GetImageMapState();
    // The cached state, or null.
    GLImageMapState* GetCachedImageMapState() const { return m_pImageMapState.get(); }
    // Hit test at pixel (nX, nY) of the surface, top-left origin. Renders the selection only
    // when no state is cached; with CacheSelectionRendering off the state goes again at once.
    bool GetSelectedObject(int32_t nX, int32_t nY, GLEventSinkDescription& rEventSinkDescription);
    // In selection and mask rendering, empties the cached state's registry and counter so that
    // the scene can be rendered again in that mode.
    void ResetSelectionState();
    // Drops the cached selection rendering.
    void ClearSelectionState();
    // Draws the vertices pending in the shared array.
    void FlushArrays();

    // ---- rendering phases; the host keeps each activation paired with its deactivation ----
    void ActivatePolygonRendering();
    void DeactivatePolygonRendering();
    void ActivateAlphaRendering();
    void DeactivateAlphaRendering();
    void ActivateLineRendering();
    void DeactivateLineRendering();
    void Activate2DRendering();
    void Deactivate2DRendering();
    void Activate2DTexts();
    void Deactivate2DTexts();
    void Activate2DPolygons(bool bEnableBlending);
    void Deactivate2DPolygons();
    void Activate2DLines(bool bEnableBlending);
    void Activate2DLinesNoAA();
    void Deactivate2DLines();

    // ---- colours and materials; ignored in selection and mask rendering. The NF variants do
    // not draw the pending batch first. ----
    void SetColor(float r, float g, float b, float a);
    void SetColorNF(float r, float g, float b, float a);
    void SetColorNF(Platform::Color rgbColor);
    void SetMaterial(const GLMaterial& material);
    void SetMaterialNF(const GLMaterial& material);
    void SetColorMaterialNF(const GLMaterial& material);

    // ---- textures ----
    void SetTexture(GLTexture* pTexture, GLTextureMapper* pTextureMapper);
    void SetTextureNF(GLTexture* pTexture, GLTextureMapper* pTextureMapper);

    // ---- lines, in every render mode; a pattern of 0xFFFF is a solid line ----
    void SetLineProperties(float fWidth, int32_t nPattern, int32_t nFactor);
    void SetLinePropertiesNF(float fWidth, int32_t nPattern, int32_t nFactor);
    // Whether the line properties set last have a stipple pattern.
    bool IsLineStippled() const { return m_bLineStippled; }

    // ---- fixed-function switches, in every render mode, without flushing ----
    void EnablePolygonOffset();
    void DisablePolygonOffset();
    void PolygonOffset(float fFactor, float fUnits);
    void EnableCulling();
    void DisableCulling();
    void EnableDepthTest();
    void DisableDepthTest();
    // Returns whether culling was on; pass that to DisableTwoSidedRendering.
    bool EnableTwoSidedRendering();
    void DisableTwoSidedRendering(bool bEnableCulling);
    void EnableColorMaterial();
    void DisableColorMaterial();
    // Normals scaled by an uneven modelview (a scene squeezed into pixels) normalised again
    // before lighting.
    void EnableNormalizing();
    void DisableNormalizing();
    // Keeps the side of the plane the normal points to, in the current modelview coordinates.
    void EnableClipPlane(int32_t nClipPlane, const GLVector& vecPoint, const GLVector& vecNormal);
    void DisableClipPlane(int32_t nClipPlane);

    // ---- transforms of the modelview stack ----
    void BeginTransform();
    void BeginTransformNF();
    void EndTransform();
    void EndTransformNF();
    void SetRotation(float fAngle, float x, float y, float z);
    void SetTranslation(float x, float y, float z);
    void SetScale(float x, float y, float z);
    // A local frame centred between the points whose +Y axis runs from v1 to v2.
    void TwoPointTransform(const GLVector& v1, const GLVector& v2);
    // The whole picture's pixels with y down (one unit a pixel, the origin at the top left),
    // also in a portion of it: the viewport and the projection of the surface's whole picture
    // (with the surface's viewport correction), an identity modelview.
    void UsePixelRowsDown();

    int32_t GetMaxLightsCount() const { return m_nMaxLightsCount; }
    int32_t GetMaxTextureSize() const { return m_nMaxTextureSize; }

    // ---- settings ----
    GLRenderSurface* GetRenderSurface() const { return m_pRenderSurface.get(); }
    GLTextureCollection* GetTextureCollection() const { return m_pTextureCollection.get(); }
    GLFontCollection* GetFontCollection() const { return m_pFontCollection.get(); }
    GLVertexArray* GetVertexArray() const { return m_pVertexArray.get(); }
    float GetScale2DObjects() const { return m_fScale2DObjects; }
    void SetScale2DObjects(float value);
    bool GetEnableJittering() const { return m_bEnableJittering; }
    void SetEnableJittering(bool b) { m_bEnableJittering = b; }
    int32_t GetJitteringSteps() const { return m_nJitteringSteps; }
    void SetJitteringSteps(int32_t n) { m_nJitteringSteps = n; }
    float GetJitteringDeviation() const { return m_fJitteringDeviation; }
    void SetJitteringDeviation(float f) { m_fJitteringDeviation = f; }
    float GetJitterOffsetX() const { return m_fJitterOffsetX; }
    float GetJitterOffsetY() const { return m_fJitterOffsetY; }
    GLTexture* GetCurrentTexture() const { return m_pCurrentTexture; }
    GLTextureMapper* GetTextureMapper() const { return m_pTextureMapper; }
    float GetCoordinatesRatio() const { return m_fCoordinatesRatio; }
    void SetCoordinatesRatio(float f) { m_fCoordinatesRatio = f; }
    bool GetEnableAntialiasing() const { return m_bEnableAntialiasing; }
    void SetEnableAntialiasing(bool b) { m_bEnableAntialiasing = b; }
    bool GetCacheSelectionRendering() const { return m_bCacheSelectionRendering; }
    void SetCacheSelectionRendering(bool b);
    bool GetRenderLargeBitmapsOnPortions() const { return m_bRenderLargeBitmapsOnPortions; }
    void SetRenderLargeBitmapsOnPortions(bool b) { m_bRenderLargeBitmapsOnPortions = b; }
    bool GetMaxBitmapSizeEqualsScreen() const { return m_bMaxBitmapSizeEqualsScreen; }
    void SetMaxBitmapSizeEqualsScreen(bool b) { m_bMaxBitmapSizeEqualsScreen = b; }
    int32_t GetMaxBitmapWidth() const { return m_nMaxBitmapWidth; }
    void SetMaxBitmapWidth(int32_t n) { m_nMaxBitmapWidth = n; }
    int32_t GetMaxBitmapHeight() const { return m_nMaxBitmapHeight; }
    void SetMaxBitmapHeight(int32_t n) { m_nMaxBitmapHeight = n; }
    Platform::RectangleF GetCameraViewportMargin() const { return m_CameraViewportMargin; }
    void SetCameraViewportMargin(Platform::RectangleF r) { m_CameraViewportMargin = r; }
    GLRenderMode GetRenderMode() const { return m_nRenderMode; }
    void SetRenderMode(GLRenderMode mode) { m_nRenderMode = mode; }
    Platform::Brush* GetTextBrush() const { return m_pTextBrush.get(); }
    // Disposes the previous brush and takes the new one.
    void SetTextBrush(std::unique_ptr<Platform::Brush> pBrush);
    // The surface's 2D drawing object on the rendered image; null without a surface.
    Platform::Graphics* GetCachedGraphicsObject() const;

    // Stores a non-null collection (not owned) and binds it to the device and the callback.
    void AttachInteractivity(GLInteractivityOperationsCollection* pInteractOp);
    GLInteractivityOperationsCollection* GetInteractivityOperations() const { return m_pInteractivityOperations; }
    IFormControlCallback* GetFormControlCallback() const { return m_pFormControlCallback; }
    void SetFormControlCallback(IFormControlCallback* p) { m_pFormControlCallback = p; }

    // ---- mouse entry points; forwarded to the attached interactivity operations ----
    void OnMouseDown(const Platform::MouseEventArgs& e, bool& bRelayToParent);
    void OnMouseUp(const Platform::MouseEventArgs& e, bool& bRelayToParent);
    void OnMouseMove(const Platform::MouseEventArgs& e, bool& bRelayToParent);
    void OnMouseLeave(const Platform::EventArgs& e, bool& bRelayToParent);
    void OnMouseEnter(const Platform::EventArgs& e, bool& bRelayToParent);
    void OnMouseHover(const Platform::EventArgs& e, bool& bRelayToParent);
    void OnMouseWheel(const Platform::MouseEventArgs& e, bool& bRelayToParent);

    // ---- state read and written on every face by the library's own classes ----
    bool m_bLightsEnabled = true;
    bool m_bRenderNormals = true;
    bool m_bRenderLinesOnTwoStages = true;
    float m_fScale2DObjects = 1.0f;
    float m_fCoordinatesRatio = 1.0f;
    GLTexture* m_pCurrentTexture = nullptr;
    GLTextureMapper* m_pTextureMapper = nullptr;
    std::unique_ptr<GLTextureCollection> m_pTextureCollection;
    std::unique_ptr<GLFontCollection> m_pFontCollection;
    std::unique_ptr<GLVertexArray> m_pVertexArray;

    // ---- the chart shapes, one instance each, created by the first Init; the host sets a
    // shape's fields and calls its Render or RenderBorder ----
    std::unique_ptr<GLBar> Bar;
    std::unique_ptr<GLPyramid> Pyramid;
    std::unique_ptr<GLInvertedPyramid> InvertedPyramid;
    std::unique_ptr<GLIntersectedPyramid> IntersectedPyramid;
    std::unique_ptr<GLCone> Cone;
    std::unique_ptr<GLInvertedCone> InvertedCone;
    std::unique_ptr<GLIntersectedCone> IntersectedCone;
    std::unique_ptr<GLQuad> Quad;
    std::unique_ptr<GLPie> Pie;
    std::unique_ptr<GLLine> Line;
    std::unique_ptr<GLCylinder> Cylinder;
    // Subdivision level 4: 3840 vertices of its own, released by Dispose.
    std::unique_ptr<GLSphere> Sphere;
    std::unique_ptr<GLTriangle> Triangle;
    std::unique_ptr<GLTorusSegment> TorusSegment;
    // The flat markers; the 2D ones are drawn in the 2D phase, in pixels with y down.
    std::unique_ptr<GLDiamond2D> Diamond2D;
    std::unique_ptr<GLTriangle2D> Triangle2D;
    std::unique_ptr<GLInvertedTriangle2D> InvertedTriangle2D;
    std::unique_ptr<GLRectangle> Rectangle;
    std::unique_ptr<GLRectangle2D> Rectangle2D;
    std::unique_ptr<GLEllipse> Ellipse;
    std::unique_ptr<GLEllipse2D> Ellipse2D;
    std::unique_ptr<GLCutEdgeRect> CutEdgeRect;
    std::unique_ptr<GLCutEdgeRect2D> CutEdgeRect2D;
    std::unique_ptr<GLSmoothEdgeRect2D> SmoothEdgeRect2D;
    std::unique_ptr<GLStar> Star;
    std::unique_ptr<GLCross> Cross;
    std::unique_ptr<GLDiagonalCross> DiagonalCross;
    std::unique_ptr<GL2SidedQuad> Quad2S;
    std::unique_ptr<GL2SidedTriangle> Triangle2S;
    // At most 64 lines pending.
    std::unique_ptr<GLLineArray> LineArray;
    // At most 64 vertices pending.
    std::unique_ptr<GLLineStrip> LineStrip;
    std::unique_ptr<GLPoint> Point;
    std::unique_ptr<GLSmoothEdgePie> SmoothEdgePie;
    std::unique_ptr<GLSmoothEdgeBar> SmoothEdgeBar;
    std::unique_ptr<GLCutEdgeBar> CutEdgeBar;
    std::unique_ptr<GLSurfacePolygon> SurfacePolygon;

protected:
    // Creates one instance of every chart shape.
    void InitPrimitives();
    void InitDeviceParams();
    void SetDefaultGLStates();
    void PrepareRender();
    // The passes of one frame, with the context selected.
    void RenderFrame();
    void RenderPasses();
    void InnerRender();
    // The state the frame began with, after a cancelled frame: see SetCancelCheck.
    struct FrameStart;
    FrameStart RecordFrameStart();
    void RestoreFrameStart(const FrameStart& start);
    bool IsNormalMode() const { return m_nRenderMode == rmImage; }
    // Lighting on or off as the scene's light model asked, for the polygon phases.
    void ApplyLighting();
    void TexturingOff();
    // One portion of a bitmap surface's picture: the viewport and the surface's drawing object
    // are shifted so that the part whose top-left corner is (x, y) falls into its bitmap, then a
    // frame is rendered. A mask rendering starts every portion with the object counter at
    // nMaskCounter, the count it had before the first, so that every portion blackens the same
    // object.
    void RenderPortion(GLBitmapRenderSurface& s, int32_t x, int32_t y, int32_t nPortionHeight, int32_t nMaskCounter);
    // The mask counter of the cached selection state; 0 without one.
    int32_t MaskCounter() const;
    // Runs render on an off-screen surface of that description: the current one when it
    // matches, otherwise a temporary 24-bit one, after which the previous surface comes back.
    GLBitmapRenderSurface& CurrentBitmapSurface(const char* pszOperation) const;
    void RenderOnBitmapSurface(const GLRenderSurfaceInfo& wanted, bool bForcePortions, const std::function<void()>& render);

private:
    bool m_bCacheSelectionRendering = true;
    bool m_bRenderLargeBitmapsOnPortions = false;
    bool m_bMaxBitmapSizeEqualsScreen = false;
    bool m_bEnableAntialiasing = true;
    bool m_bLineStippled = false;
    bool m_bEnableJittering = false;
    int32_t m_nJitteringSteps = 2;
    float m_fJitteringDeviation = 1.0f;
    std::unique_ptr<Platform::Brush> m_pTextBrush;
    float m_fJitterOffsetX = 0.0f;
    float m_fJitterOffsetY = 0.0f;
    int32_t m_nMaxTextureSize = 0;
    int32_t m_nMaxLightsCount = 0;
    int32_t m_nMaxBitmapHeight = 1024;
    int32_t m_nMaxBitmapWidth = 1024;
    Platform::RectangleF m_CameraViewportMargin;
    GLRenderMode m_nRenderMode = rmImage;
    std::unique_ptr<GLRenderSurface> m_pRenderSurface;
    GLInteractivityOperationsCollection* m_pInteractivityOperations = nullptr;
    IFormControlCallback* m_pFormControlCallback = nullptr;
    std::unique_ptr<GLImageMapState> m_pImageMapState;
    std::function<bool()> m_CancelCheck;
    // The bitmap of the last selection rendering, kept for the next one of the same size.
    std::unique_ptr<Platform::Bitmap> m_pSpareSelectionBitmap;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
