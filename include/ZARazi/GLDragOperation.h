// Drag operations on the camera with the left mouse button: pan (offset), zoom and trackball
// rotation. A drag captures the mouse and shows the four-way cursor while it lasts; every move
// recomputes the camera from its values at the press and the travel since then.
#pragma once

#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/Platform/Types.h>

#include <optional>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLCamera;

class GLDragOperation : public GLInteractivityOperation {
public:
    GLDragOperation() = default;
    using GLInteractivityOperation::GLInteractivityOperation;
    bool OnMouseDown(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseUp(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseMove(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;

    virtual void ProcessOperation(const Platform::MouseEventArgs&) {}
    virtual void EndOperation(const Platform::MouseEventArgs& e);
    virtual void StartOperation(const Platform::MouseEventArgs& e);

    // The host's camera (the device's callback's), or null.
    GLCamera* GetCamera() const;
    void FireViewChange();
    bool IsProcessing() const { return m_bProcessing; }

protected:
    // Tells the host and asks the camera's device for a new frame.
    void Finish(GLCamera& camera);

    bool m_bProcessing = false;
    std::optional<Platform::MouseEventArgs> m_pStartMouseEventInfo;
};

class GLOffsetDragOperation : public GLDragOperation {
public:
    GLOffsetDragOperation() = default;
    using GLDragOperation::GLDragOperation;
    const char* GetTypeName() const override { return "GLOffsetDragOperation"; }
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLOffsetDragOperation>(*this); }
    void StartOperation(const Platform::MouseEventArgs& e) override;
    void ProcessOperation(const Platform::MouseEventArgs& e) override;

protected:
    float m_fLeftMargin = 0, m_fRightMargin = 0, m_fTopMargin = 0, m_fBottomMargin = 0;
};

class GLZoomDragOperation : public GLDragOperation {
public:
    GLZoomDragOperation() = default;
    using GLDragOperation::GLDragOperation;
    const char* GetTypeName() const override { return "GLZoomDragOperation"; }
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLZoomDragOperation>(*this); }
    void StartOperation(const Platform::MouseEventArgs& e) override;
    void ProcessOperation(const Platform::MouseEventArgs& e) override;

protected:
    float m_fZoom = 0;
};

// Turns the camera's Rotation and Elevation by the drag on a virtual sphere; with a turntable
// camera (GLRotationMode::Turntable) the elevation stays within −90 … 90 degrees.
class GLTrackballDragOperation : public GLDragOperation {
public:
    GLTrackballDragOperation() = default;
    using GLDragOperation::GLDragOperation;
    const char* GetTypeName() const override { return "GLTrackballDragOperation"; }
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLTrackballDragOperation>(*this); }
    void StartOperation(const Platform::MouseEventArgs& e) override;
    void ProcessOperation(const Platform::MouseEventArgs& e) override;

protected:
    Platform::PointF ClampPointToSphere(Platform::PointF p) const;
    // Angles in degrees of a point seen from the centre of the sphere.
    Platform::PointF GetPolarCoordinates(Platform::PointF p, Platform::PointF c) const;

    Platform::PointF m_ptStart, m_ptEnd, m_ptCenter;
    float m_fRotation = 0, m_fElevation = 0, m_fSquareSize = 0;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
