// GLCamera: viewport, projection (perspective, orthogonal or pixel-aligned) and viewer placement
// for one frame, with margins, zoom, rotations, jitter and fitting of the scene's bounding box
// into a margin rectangle; it keeps the matrices of its last activation so that scene points can
// be projected to viewport pixels later. ISceneDimensionsCallback is the host's side of the
// scene fitting.
#pragma once

#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Rebindable.h>
#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <array>
#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLBoundCube;
class GLDevice;
class GLMatrix;

// Scoped enumerations: the scope stands in for the enumerator prefix (Perspective, None, ...).
enum class GLProjectionType : int32_t {
    Perspective = 0,         // perspective frustum
    Orthogonal = 1,          // parallel projection, optionally oblique (XDepth, YDepth)
    OrthogonalViewport = 2,  // parallel projection in viewport pixels, origin at the top left
};

enum class MarginFitStrategy : int32_t {
    None = 0,     // the scene is only centred on the margin rectangle
    Fit = 1,      // the projected bounding box is scaled uniformly into the margin rectangle
    Stretch = 2,  // the projected bounding box is scaled separately in x and y to fill it
};

// The order of the camera's two scene rotations.
enum class GLRotationMode : int32_t {
    // Elevation about the scene's x axis first, then Rotation about the viewer's vertical: a
    // scene both turned and tilted leans its verticals.
    Trackball = 0,
    // Rotation about the scene's vertical first, then the Elevation tilt towards the viewer:
    // the scene turns as on a turntable and its verticals stay vertical on the screen (in
    // parallel projections, and through the centre of the view in perspective).
    Turntable = 1,
};

// Implemented by the host and handed to the camera with SetSceneDimensionsCallback.
class ISceneDimensionsCallback {
public:
    virtual ~ISceneDimensionsCallback() = default;
    // Full extent of the scene along x, y and z.
    virtual GLVector GetSceneDimensions() = 0;
    // Translation applied to the scene after rotation; the scene's centre is at minus this
    // (none unless the host says).
    virtual GLVector GetSceneOffset() { return GLVector(); }
    // For the host's own use; the library never calls these two.
    virtual Platform::Size GetScene2DXMargin() { return Platform::Size(); }
    virtual Platform::Size GetScene2DYMargin() { return Platform::Size(); }
};

class GLCamera : public Platform::IRebindable {
public:
    // The defaults. Not usable yet: call CreateNonSerializedObjects first (no
    // projection matrix, view size 0, up vector 0).
    GLCamera();
    // Reading constructor: the persisted fields from a saved record, by their names; every
    // other field as after GLCamera(). Throws Platform::SerializationException naming the key
    // when a key is missing or holds another type; extra keys are ignored. Call
    // CreateNonSerializedObjects afterwards (or use Load).
    GLCamera(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    ~GLCamera() override;
    GLCamera& operator=(const GLCamera&) = delete;

    // A restored camera, ready to use: the reading constructor followed by
    // CreateNonSerializedObjects.
    static std::unique_ptr<GLCamera> Load(const Platform::SerializationInfo& info,
                                          const Platform::StreamingContext& context = {});
    // Writes the fifteen persisted fields under their field names (floats, int32 for the two
    // enumerations, a bool for m_bUseJittering). No GLVector is saved: the one vector field,
    // m_UpDirection, is transient and comes back as (0, 1, 0) from CreateNonSerializedObjects.
    // Values are written and read back exactly, without the setters' clamping, and any int32
    // is taken for an enumeration (ApplyProjection ignores an unknown projection).
    virtual void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const;

    // Flushes the device's vertex array, then sets viewport, projection and modelview for the
    // current pass (jitter included when the device jitters). Needs the device's context.
    // Throws GLException when the camera has no device, the device no surface, or when the
    // projection or strategy in use needs the projection matrix (CreateNonSerializedObjects)
    // or the scene callback and the camera lacks it; nothing is changed then.
    virtual void Activate();
    // Recomputes and stores the matrices without jitter and without disturbing OpenGL's
    // matrices (the matrix mode is restored as well); the viewport it sets stays in effect.
    void StoreProjection();
    // Projects a scene point to viewport pixels (origin at the top left, y downward, z the
    // window depth) with the stored matrices. ProjectInt rounds x and y to whole pixels. A
    // point that has no projection (on the eye plane, or before any activation) gives NaN.
    void ProjectInt(const GLVector& vec3DPoint, GLVector& vec2DPoint) const;
    void ProjectFloat(const GLVector& vec3DPoint, GLVector& vec2DPoint) const;
    // The margin rectangle in pixels of the available surface; (0, 0) without a device or
    // surface.
    Platform::Size CalculateCameraViewSize() const;
    Platform::Point CalculateCameraViewLeftTop() const;
    // The surface size, less the device's camera viewport margin when UseViewportMargins.
    Platform::Size GetAvailableCameraSurfaceDimensions() const;
    // Not owned.
    void SetSceneDimensionsCallback(ISceneDimensionsCallback* pSceneDimensionsCallback) {
        m_pSceneDimensionsCallback = pSceneDimensionsCallback;
    }
    ISceneDimensionsCallback* GetSceneDimensionsCallback() const { return m_pSceneDimensionsCallback; }

    // ---- rebindable-object contract ----
    // Stores the parent; the device becomes the parent converted to GLDevice (null when the
    // parent is null or is no device).
    void UpdateBackpointers(Platform::IRebindableParent* pParent) override;
    // Forgets the parent; the device stays.
    void ClearBackpointers() override { m_pParent = nullptr; }
    Platform::IRebindableParent* GetParent() const override { return m_pParent; }
    void SetParent(Platform::IRebindableParent* pParent) override { m_pParent = pParent; }
    // Creates the 4 × 4 projection matrix if there is none; view size 100 × 100, viewport
    // margins on, up vector (0, 1, 0).
    void CreateNonSerializedObjects() override;

    // A copy with the persisted fields, the up vector, the device, the scene callback and the
    // remaining transient values of this camera, its own projection matrix and no parent.
    // Derived classes override CreateCopy.
    virtual std::unique_ptr<GLCamera> Clone() const;

    // ---- properties ----
    GLProjectionType GetProjection() const { return m_nProjectionType; }
    void SetProjection(GLProjectionType value) { m_nProjectionType = value; }
    float GetLeftMargin() const { return m_fLeftMargin; }
    // A value above RightMargin is replaced by RightMargin.
    void SetLeftMargin(float value);
    float GetRightMargin() const { return m_fRightMargin; }
    // A value below LeftMargin is replaced by LeftMargin.
    void SetRightMargin(float value);
    float GetTopMargin() const { return m_fTopMargin; }
    // A value above BottomMargin is replaced by BottomMargin.
    void SetTopMargin(float value);
    float GetBottomMargin() const { return m_fBottomMargin; }
    // A value below TopMargin is replaced by TopMargin.
    void SetBottomMargin(float value);
    const GLVector& GetUpDirection() const { return m_UpDirection; }
    void SetUpDirection(const GLVector& value) { m_UpDirection = value; }
    float GetViewingVolume() const { return m_fViewingVolume; }
    void SetViewingVolume(float value) { m_fViewingVolume = value; }
    float GetZoom() const { return m_fZoom; }
    // A negative value is replaced by 0.
    void SetZoom(float value);
    float GetPerspectiveAngle() const { return m_fPerspectiveAngle; }
    // Limited to 0.01 .. 179.99 degrees.
    void SetPerspectiveAngle(float value);
    float GetViewerRotation() const { return m_fViewerRotation; }
    void SetViewerRotation(float value) { m_fViewerRotation = value; }
    float GetXDepth() const { return m_fXDepth; }
    void SetXDepth(float value) { m_fXDepth = value; }
    float GetYDepth() const { return m_fYDepth; }
    void SetYDepth(float value) { m_fYDepth = value; }
    float GetRotation() const { return m_fRotation; }
    void SetRotation(float value) { m_fRotation = value; }
    float GetElevation() const { return m_fElevation; }
    void SetElevation(float value) { m_fElevation = value; }
    bool GetUseJittering() const { return m_bUseJittering; }
    void SetUseJittering(bool value) { m_bUseJittering = value; }
    bool GetUseViewportMargins() const { return m_bUseViewportMargins; }
    void SetUseViewportMargins(bool value) { m_bUseViewportMargins = value; }
    // Trackball unless set; not saved with the camera, copied by Clone.
    GLRotationMode GetRotationMode() const { return m_nRotationMode; }
    void SetRotationMode(GLRotationMode value) { m_nRotationMode = value; }
    // Not owned.
    GLDevice* GetDevice() const { return m_pDevice; }
    void SetDevice(GLDevice* value) { m_pDevice = value; }
    MarginFitStrategy GetFitStrategy() const { return m_nMarginFitStrategy; }
    void SetFitStrategy(MarginFitStrategy value) { m_nMarginFitStrategy = value; }

protected:
    // Field-by-field copy for Clone: everything but the projection matrix (none) and the
    // parent (none).
    GLCamera(const GLCamera& rFrom);
    // The replicator's part of Clone: a field copy of the most-derived camera.
    virtual std::unique_ptr<GLCamera> CreateCopy() const;

    // (100, 100, 150); not called by the library.
    virtual GLVector GetXYZDimensions() const { return GLVector(100.0f, 100.0f, 150.0f); }
    // The margins in percent: x = Left, y = Top, width = Right − Left, height = Bottom − Top.
    Platform::RectangleF GetMarginsInternal() const;

    // ---- the steps of activation ----
    void InternalActivate(bool bEnableJittering);
    void SetViewport();
    void ApplyProjection(bool bEnableJittering, Platform::Point ptOffsetInPixels, float fScaleX, float fScaleY,
                         bool bIgnozeZoom);
    void CalculatePerspectiveFrustrum(bool bEnableJittering, Platform::Point ptOffsetInPixels, float fScaleX,
                                      float fScaleY, bool bIgnozeZoom);
    void CalculateOrthoFrustrum(bool bEnableJittering, Platform::Point ptOffsetInPixels, float fScaleX, float fScaleY,
                                bool bIgnozeZoom);
    void CalculateOrthoFrustrumViewport(bool bEnableJittering, Platform::Point ptOffsetInPixels, bool bIgnozeZoom);
    void StoreProjectionInternal();
    void ApplyFitStrategy(Platform::Size szCameraViewSize, Platform::Size szBoundCubeSize, float& fScale) const;
    void ApplyStretchStrategy(Platform::Size szCameraViewSize, Platform::Size szBoundCubeSize, float& fScaleX,
                              float& fScaleY) const;
    Platform::Point GetOffsetInPixels(float fScaleX, float fScaleY, const GLBoundCube* pBoundCube);
    Platform::Point CalculateOffsetInPixels(const GLBoundCube* pBoundCube) const;

    // ---- persisted fields ----
    float m_fRotation = 0.0f;
    float m_fElevation = 0.0f;
    float m_fZoom = 100.0f;
    float m_fViewerRotation = 0.0f;
    float m_fViewingVolume = 150.0f;
    float m_fLeftMargin = 0.0f;
    float m_fRightMargin = 100.0f;
    float m_fTopMargin = 0.0f;
    float m_fBottomMargin = 100.0f;
    MarginFitStrategy m_nMarginFitStrategy = MarginFitStrategy::None;
    GLProjectionType m_nProjectionType = GLProjectionType::Perspective;
    bool m_bUseJittering = true;
    float m_fPerspectiveAngle = 65.0f;
    float m_fXDepth = 0.0f;
    float m_fYDepth = 0.0f;

    // ---- transient fields ----
    bool m_bUseViewportMargins = true;
    float m_fViewWidth = 0.0f;
    float m_fViewHeight = 0.0f;
    GLVector m_UpDirection;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fSurfaceWidth = 0.0f;
    float m_fSurfaceHeight = 0.0f;
    float m_fViewportWidth = 0.0f;
    float m_fViewportHeight = 0.0f;
    float m_fAspect = 0.0f;
    std::unique_ptr<GLMatrix> m_pProjectionMatrix;
    GLDevice* m_pDevice = nullptr;
    std::array<double, 16> m_StoredModelMatrix{};
    std::array<double, 16> m_StoredProjectionMatrix{};
    std::array<int32_t, 4> m_StoredViewport{};
    Platform::IRebindableParent* m_pParent = nullptr;
    ISceneDimensionsCallback* m_pSceneDimensionsCallback = nullptr;
    GLRotationMode m_nRotationMode = GLRotationMode::Trackball;

private:
    // Throws GLException (source pszOperation) when activation would need something the
    // camera lacks.
    void CheckReady(const char* pszOperation) const;
    // The viewport SetViewport sets, computed without touching OpenGL.
    void ComputeViewport(int32_t& nX, int32_t& nY, int32_t& nWidth, int32_t& nHeight) const;
    // Steps 9 and 10 of the perspective frustum: offset translation, then scale and zoom.
    void ApplyOffsetAndScale(Platform::Point ptOffsetInPixels, float fScaleX, float fScaleY, bool bIgnozeZoom);
    // Steps 14 to 18 of the perspective frustum: look-at, scene offset, rotation, elevation.
    void ApplyModelView(float fEye);
    // Rotation and elevation in the order of the rotation mode.
    void ApplyRotations();
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
