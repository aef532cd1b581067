// Mouse input on the chart: the operations a host lists to act on mouse events, the ordered
// collection that offers each event to them, and the host control's callback.
#pragma once

#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Rebindable.h>

#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLCamera;
class GLDevice;
class GLEventSinkDescription;

enum MouseAction : int32_t {
    maMouseDown = 0,
    maMouseUp = 1,
    maMouseMove = 2,
    maMouseLeave = 3,
    maMouseEnter = 4,
    maMouseHover = 5,
    maMouseWheel = 6,
};

// Implemented by the host control.
class IFormControlCallback {
public:
    virtual ~IFormControlCallback() = default;
    virtual void OnMouseDownFCC(const Platform::MouseEventArgs* pMouseEventArgs) = 0;
    virtual void OnMouseMoveFCC(const Platform::MouseEventArgs* pMouseEventArgs) = 0;
    virtual void OnMouseUpFCC(const Platform::MouseEventArgs* pMouseEventArgs) = 0;
    virtual void OnMouseWheelFCC(const Platform::MouseEventArgs* pMouseEventArgs) = 0;
    virtual void OnMouseHoverFCC(const Platform::EventArgs* pEventArgs) = 0;
    virtual void OnMouseEnterFCC(const Platform::EventArgs* pEventArgs) = 0;
    virtual void OnMouseLeaveFCC(const Platform::EventArgs* pEventArgs) = 0;
    virtual bool RequiresMouseDown() = 0;
    virtual bool RequiresMouseMove() = 0;
    virtual bool RequiresMouseUp() = 0;
    virtual bool RequiresMouseWheel() = 0;
    virtual bool RequiresMouseHover() = 0;
    virtual bool RequiresMouseEnter() = 0;
    virtual bool RequiresMouseLeave() = 0;
    // The scene's camera, or null.
    virtual GLCamera* GetCamera() = 0;
    // The user changed the camera.
    virtual void OnViewChange() = 0;
    virtual void OnRenderToBitmapChanged() = 0;
};

// Base of every operation. A mouse handler returns true when it keeps the event for itself (no
// later operation sees it) and sets bRelayToParent when the host control should see the event
// too. pEventSinkDescription is the object under the mouse, or null.
class GLInteractivityOperation : public Platform::IRebindable {
public:
    GLInteractivityOperation() = default;
    ~GLInteractivityOperation() override = default;

    virtual void Dispose() {}
    // A member-wise copy.
    virtual std::unique_ptr<GLInteractivityOperation> Clone() const = 0;
    void UpdateBackpointers(Platform::IRebindableParent* pParent) override { m_pParent = pParent; }
    void ClearBackpointers() override { m_pParent = nullptr; }
    void CreateNonSerializedObjects() override {}
    Platform::IRebindableParent* GetParent() const override { return m_pParent; }
    void SetParent(Platform::IRebindableParent* pParent) override { m_pParent = pParent; }
    virtual void SetOperationTargetProvider(IFormControlCallback*) {}

    virtual bool OnMouseDown(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent);
    virtual bool OnMouseUp(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent);
    virtual bool OnMouseMove(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent);
    virtual bool OnMouseWheel(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent);
    virtual bool OnMouseLeave(const Platform::EventArgs* e, bool& bRelayToParent);
    virtual bool OnMouseEnter(const Platform::EventArgs* e, bool& bRelayToParent);
    virtual bool OnMouseHover(const Platform::EventArgs* e, bool& bRelayToParent);
    // Whether the operation needs the object under the mouse for this action.
    virtual bool GetRequiresObjectSink(MouseAction nMouseAction);

    // "When set to false the operation is not performed."
    bool GetActive() const { return m_bActive; }
    void SetActive(bool b) { m_bActive = b; }
    GLDevice* GetDevice() const { return m_pDevice; }
    void SetDevice(GLDevice* pDevice) { m_pDevice = pDevice; }

protected:
    GLInteractivityOperation(const GLInteractivityOperation&) = default;
    GLInteractivityOperation& operator=(const GLInteractivityOperation&) = default;

    bool m_bActive = true;
    GLDevice* m_pDevice = nullptr;
    Platform::IRebindableParent* m_pParent = nullptr;
};

// The host's ordered list of operations; it owns them.
class GLInteractivityOperationsCollection : public Platform::IRebindableParent {
public:
    GLInteractivityOperationsCollection() = default;
    ~GLInteractivityOperationsCollection() override;

    // Appends the operation and binds it to the collection's device and callback.
    void Add(std::unique_ptr<GLInteractivityOperation> InteractivityOperation);
    // Disposes every operation, then empties the list.
    void Clear();
    void Rebind(GLDevice* pDevice, IFormControlCallback* pFormCallback);
    int32_t Count() const { return int32_t(m_arrOperations.size()); }
    GLInteractivityOperation* GetAt(int32_t nIndex) const { return m_arrOperations[size_t(nIndex)].get(); }

    // Offers the event to the active operations in order until one keeps it; with no
    // operations at all the event is relayed to the host control. bRelayToParent is only set.
    void ProcessMouseAction(MouseAction nMouseAction, const Platform::EventArgs* pMouseEventInfo, bool& bRelayToParent);

protected:
    bool DispatchMouseAction(GLInteractivityOperation& op, MouseAction nMouseAction, const Platform::MouseEventArgs* m,
                             const Platform::EventArgs* e, GLEventSinkDescription* pDescription, bool& bRelay);
    // The object under the mouse at (x, y) for the operations that ask for it, or null.
    virtual GLEventSinkDescription* HitTest(int32_t x, int32_t y);

    GLDevice* m_pDevice = nullptr;
    IFormControlCallback* m_pFormCallback = nullptr;
    std::vector<std::unique_ptr<GLInteractivityOperation>> m_arrOperations;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
