// Drag operations on the camera.
#include <ZARazi/GLDragOperation.h>

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLUtils.h>

#include <algorithm>
#include <cmath>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// The camera is looked up through the device's callback on each call and is not cached here. Null
// means that some link is absent, and callers then do nothing.
GLCamera* GLDragOperation::GetCamera() const {
    IFormControlCallback* cb = m_pDevice ? m_pDevice->GetFormControlCallback() : nullptr;
    return cb ? cb->GetCamera() : nullptr;
}

void GLDragOperation::FireViewChange() {
    if (IFormControlCallback* cb = m_pDevice ? m_pDevice->GetFormControlCallback() : nullptr) cb->OnViewChange();
}

// Ends each drag step after the camera has been changed: listeners are told first, then the
// camera's own device is refreshed.
void GLDragOperation::Finish(GLCamera& camera) {
    FireViewChange();
    if (GLDevice* d = camera.GetDevice()) d->Refresh();
}

// Starts a drag only for the left button and when a camera can be reached. A refused press leaves
// bRelayToParent as the caller set it.
bool GLDragOperation::OnMouseDown(const MouseEventArgs* e, GLEventSinkDescription*, bool& bRelayToParent) {
    if (!e || !GetCamera() || e->Button != MouseButtons::Left) return false;
    m_bProcessing = true;
    StartOperation(*e);
    bRelayToParent = m_pDevice && m_pDevice->IsBitmapRenderSurface();
    return true;
}

bool GLDragOperation::OnMouseMove(const MouseEventArgs* e, GLEventSinkDescription*, bool&) {
    if (!m_bProcessing || !e) return false;
    ProcessOperation(*e);
    return true;
}

bool GLDragOperation::OnMouseUp(const MouseEventArgs* e, GLEventSinkDescription*, bool&) {
    // Releasing another button during a drag is ignored, so the drag goes on until the left button
    // comes up.
    if (!e || e->Button != MouseButtons::Left || !m_bProcessing) return false;
    m_bProcessing = false;
    EndOperation(*e);
    return true;
}

void GLDragOperation::StartOperation(const MouseEventArgs& e) {
    GLCamera* camera = GetCamera();
    if (!camera) return;
    // Stored before the surface is looked up, so the press position is known even when there is no
    // surface to capture the mouse on.
    m_pStartMouseEventInfo = e;
    GLRenderSurface* s = camera->GetDevice() ? camera->GetDevice()->GetRenderSurface() : nullptr;
    if (!s) return;
    s->CaptureMouse();
    s->SetCursor(Cursors::SizeAll());
}

// Undoes the cursor and capture set by StartOperation. The release position is not applied; the
// camera keeps what the last move gave it.
void GLDragOperation::EndOperation(const MouseEventArgs&) {
    GLCamera* camera = GetCamera();
    GLRenderSurface* s = camera && camera->GetDevice() ? camera->GetDevice()->GetRenderSurface() : nullptr;
    if (!s) return;
    s->SetCursor(Cursors::Default());
    s->ReleaseMouseCapture();
}

// ---- pan ----

void GLOffsetDragOperation::StartOperation(const MouseEventArgs& e) {
    GLDragOperation::StartOperation(e);
    if (GLCamera* c = GetCamera()) {
        // Margins are remembered at the press, and each move is computed from them and the total
        // distance, so rounding does not build up over many moves.
        m_fLeftMargin = c->GetLeftMargin();
        m_fRightMargin = c->GetRightMargin();
        m_fTopMargin = c->GetTopMargin();
        m_fBottomMargin = c->GetBottomMargin();
    }
}

void GLOffsetDragOperation::ProcessOperation(const MouseEventArgs& e) {
    GLCamera* c = GetCamera();
    if (!c || !m_pStartMouseEventInfo || !c->GetDevice() || !c->GetDevice()->GetRenderSurface()) return;
    const Size s = c->GetDevice()->GetRenderSurface()->GetSurfaceDimensions();
    if (s.Width == 0 || s.Height == 0) return;
    const int32_t dx = e.X - m_pStartMouseEventInfo->X, dy = e.Y - m_pStartMouseEventInfo->Y;
    // Pixels become a percentage of the surface: 50 pixels on a width of 400 give 12.5. Both
    // margins of an axis get the same shift, so their difference stays as it was at the press.
    const float fx = float(dx) * 100.0f / float(s.Width);
    const float fy = float(dy) * 100.0f / float(s.Height);
    c->SetLeftMargin(m_fLeftMargin + fx);
    c->SetRightMargin(m_fRightMargin + fx);
    c->SetTopMargin(m_fTopMargin + fy);
    c->SetBottomMargin(m_fBottomMargin + fy);
    Finish(*c);
}

// ---- zoom ----

void GLZoomDragOperation::StartOperation(const MouseEventArgs& e) {
    GLDragOperation::StartOperation(e);
    if (GLCamera* c = GetCamera()) m_fZoom = c->GetZoom();
}

void GLZoomDragOperation::ProcessOperation(const MouseEventArgs& e) {
    GLCamera* c = GetCamera();
    if (!c || !m_pStartMouseEventInfo) return;
    const int32_t h = c->CalculateCameraViewSize().Height;
    if (h == 0) return;
    // The drag distance as a fraction of the view height, limited to ±1, so one drag can at most
    // double the zoom. With height 400 and a starting zoom of 2, 100 pixels down give 2.5; 300 up
    // would give 0.5, which is raised to the minimum of 1.
    const float f = std::clamp(float(e.Y - m_pStartMouseEventInfo->Y) / float(h), -1.0f, 1.0f);
    c->SetZoom(std::max(m_fZoom * (f + 1.0f), 1.0f));
    Finish(*c);
}

// ---- trackball ----

void GLTrackballDragOperation::StartOperation(const MouseEventArgs& e) {
    GLDragOperation::StartOperation(e);
    GLCamera* c = GetCamera();
    if (!c) return;
    m_fRotation = c->GetRotation();
    m_fElevation = c->GetElevation();
    const Point lt = c->CalculateCameraViewLeftTop();
    const Size sz = c->CalculateCameraViewSize();
    const float w = float(sz.Width), h = float(sz.Height);
    // The radius is half the shorter side: an 800 by 600 view gives 300, centred 400 right of and
    // 300 below its top left corner. Radius and centre must be set before the start point is
    // clamped, since ClampPointToSphere reads both.
    m_fSquareSize = w > h ? h * 0.5f : w * 0.5f;
    m_ptCenter = PointF(float(lt.X) + w * 0.5f, float(lt.Y) + h * 0.5f);
    m_ptStart = ClampPointToSphere(PointF(float(e.X), float(e.Y)));
}

void GLTrackballDragOperation::ProcessOperation(const MouseEventArgs& e) {
    GLCamera* c = GetCamera();
    // GetPolarCoordinates divides by the radius, so an empty view has to stop here.
    if (!c || m_fSquareSize == 0) return;
    m_ptStart = ClampPointToSphere(m_ptStart);
    m_ptEnd = ClampPointToSphere(PointF(float(e.X), float(e.Y)));
    const PointF ps = GetPolarCoordinates(m_ptStart, m_ptCenter);
    const PointF pe = GetPolarCoordinates(m_ptEnd, m_ptCenter);
    // Angles are differences from the press added to the starting rotation. With centre x 400 and
    // radius 300, dragging from the centre to x 550 gives asin(-0.5) = -30 degrees, so the
    // rotation grows by 30.
    c->SetRotation((ps.X - pe.X) + m_fRotation);
    float fElevation = (ps.Y - pe.Y) + m_fElevation;
    // A turntable tilts from straight in front to straight above or below, never past them,
    // where the scene would stand on its head.
    if (c->GetRotationMode() == GLRotationMode::Turntable) fElevation = std::clamp(fElevation, -90.0f, 90.0f);
    c->SetElevation(fElevation);
    Finish(*c);
}

// Pulls a point outside the circle back onto its edge along the line to the centre: at distance
// 600 with radius 300, k is 0.5. Points inside are returned unchanged, and the length is above
// zero wherever it divides.
PointF GLTrackballDragOperation::ClampPointToSphere(PointF p) const {
    const float dx = m_ptCenter.X - p.X, dy = m_ptCenter.Y - p.Y;
    const float length = float(std::sqrt(double(dy * dy + dx * dx)));
    if (length > m_fSquareSize) {
        const float k = m_fSquareSize * (1.0f / length);
        p = PointF(m_ptCenter.X + (p.X - m_ptCenter.X) * k, m_ptCenter.Y + (p.Y - m_ptCenter.Y) * k);
    }
    return p;
}

// Each axis goes through its own arcsine, giving two angles from -90 to 90 degrees rather than an
// angle and a distance. The clamp matters because rounding can push a ratio just past 1, where
// asin returns NaN.
PointF GLTrackballDragOperation::GetPolarCoordinates(PointF p, PointF c) const {
    const float ax = std::clamp((c.X - p.X) / m_fSquareSize, -1.0f, 1.0f);
    const float ay = std::clamp((c.Y - p.Y) / m_fSquareSize, -1.0f, 1.0f);
    return PointF(GLUtils::Rad2Degree(float(std::asin(double(ax)))), GLUtils::Rad2Degree(float(std::asin(double(ay)))));
}

}  // namespace Vevoror::Chart::ZARazi
