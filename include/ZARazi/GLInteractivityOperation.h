// Mouse input on the chart: the operations a host lists to act on mouse events, the ordered
// collection that offers each event to them, and the host control's callback.
#pragma once

#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Rebindable.h>
#include <ZARazi/Platform/Serialization.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {
class ToolTip;
}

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

// Implemented by the host control. Every method has a body that does nothing (no event is
// required, no camera): a host writes the ones it means.
class IFormControlCallback {
public:
    virtual ~IFormControlCallback() = default;
    virtual void OnMouseDownFCC(const Platform::MouseEventArgs*) {}
    virtual void OnMouseMoveFCC(const Platform::MouseEventArgs*) {}
    virtual void OnMouseUpFCC(const Platform::MouseEventArgs*) {}
    virtual void OnMouseWheelFCC(const Platform::MouseEventArgs*) {}
    virtual void OnMouseHoverFCC(const Platform::EventArgs*) {}
    virtual void OnMouseEnterFCC(const Platform::EventArgs*) {}
    virtual void OnMouseLeaveFCC(const Platform::EventArgs*) {}
    virtual bool RequiresMouseDown() { return false; }
    virtual bool RequiresMouseMove() { return false; }
    virtual bool RequiresMouseUp() { return false; }
    virtual bool RequiresMouseWheel() { return false; }
    virtual bool RequiresMouseHover() { return false; }
    virtual bool RequiresMouseEnter() { return false; }
    virtual bool RequiresMouseLeave() { return false; }
    // The scene's camera, or null.
    virtual GLCamera* GetCamera() { return nullptr; }
    // The user changed the camera.
    virtual void OnViewChange() {}
    virtual void OnRenderToBitmapChanged() {}
};

// Base of every operation. A mouse handler returns true when it keeps the event for itself (no
// later operation sees it) and sets bRelayToParent when the host control should see the event
// too. pEventSinkDescription is the object under the mouse, or null.
class GLInteractivityOperation : public Platform::IRebindable {
public:
    GLInteractivityOperation() = default;
    // Reading constructor: the persisted fields from a saved record (GetObjectData), by their
    // names; the device and callback come back with the collection's next Rebind. Throws
    // Platform::SerializationException naming a missing key or one of another type.
    GLInteractivityOperation(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    ~GLInteractivityOperation() override = default;

    // Writes the persisted fields under their field names (m_bActive, and the tooltip's delays).
    virtual void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const;
    // The class's name, which a collection's saved form keeps with each operation; a host's own
    // operation that keeps the base's name is saved but not restored by Load.
    virtual const char* GetTypeName() const { return "GLInteractivityOperation"; }
    // An operation of the class a saved record names (its "Type" entry), read from the record;
    // throws Platform::SerializationException for an unknown type or a bad record.
    static std::unique_ptr<GLInteractivityOperation> Load(const Platform::SerializationInfo& info,
                                                          const Platform::StreamingContext& context = {});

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
    // The saved form: "Count" and one record per operation, "Item0", "Item1", ..., each the
    // operation's own record with its class under "Type".
    void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const;
    // Replaces the operations with those of a saved record; attach the collection to a device
    // again afterwards so that they find their device and callback. Nothing changes when the
    // record cannot be read (the exception names the bad key).
    void Load(const Platform::SerializationInfo& info, const Platform::StreamingContext& context = {});
    int32_t Count() const { return int32_t(m_arrOperations.size()); }
    GLInteractivityOperation* GetAt(int32_t nIndex) const { return m_arrOperations[size_t(nIndex)].get(); }

    // Offers the event to the active operations in order until one keeps it; with no
    // operations at all the event is relayed to the host control. bRelayToParent is only set.
    void ProcessMouseAction(MouseAction nMouseAction, const Platform::EventArgs* pMouseEventInfo, bool& bRelayToParent);

protected:
    bool DispatchMouseAction(GLInteractivityOperation& op, MouseAction nMouseAction, const Platform::MouseEventArgs* m,
                             const Platform::EventArgs* e, GLEventSinkDescription* pDescription, bool& bRelay);
    // The device's hit test at (x, y): true and the description filled when an object is there.
    virtual bool HitTest(int32_t x, int32_t y, GLEventSinkDescription& rDescription);

    GLDevice* m_pDevice = nullptr;
    IFormControlCallback* m_pFormCallback = nullptr;
    std::vector<std::unique_ptr<GLInteractivityOperation>> m_arrOperations;
};

// Forwards mouse events to the chart object under the mouse, and leave, enter and hover to the
// host, each when the host's callback asks for that kind of event. Never keeps an event.
class GLEventInteractivityOperation : public GLInteractivityOperation {
public:
    GLEventInteractivityOperation() = default;
    using GLInteractivityOperation::GLInteractivityOperation;
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLEventInteractivityOperation>(*this); }
    const char* GetTypeName() const override { return "GLEventInteractivityOperation"; }
    void SetOperationTargetProvider(IFormControlCallback* pFormCallback) override { m_pFormCallback = pFormCallback; }

    bool OnMouseDown(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseUp(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseMove(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseWheel(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool OnMouseLeave(const Platform::EventArgs* e, bool& bRelayToParent) override;
    bool OnMouseEnter(const Platform::EventArgs* e, bool& bRelayToParent) override;
    bool OnMouseHover(const Platform::EventArgs* e, bool& bRelayToParent) override;
    // The callback's answer for the action; false without a callback.
    bool GetRequiresObjectSink(MouseAction nMouseAction) override;

protected:
    IFormControlCallback* m_pFormCallback = nullptr;
};

// Shows the tooltip text of the object under the mouse with the platform's tooltip component,
// attached to the surface's outer control. The host control must see the moves too (the
// operation asks for them to be relayed), so that the component follows the pointer.
class GLTooltipInteractivityOperation : public GLInteractivityOperation {
public:
    GLTooltipInteractivityOperation();
    GLTooltipInteractivityOperation(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    // A copy has the delays and no component of its own.
    GLTooltipInteractivityOperation(const GLTooltipInteractivityOperation& other);
    ~GLTooltipInteractivityOperation() override;
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLTooltipInteractivityOperation>(*this); }
    const char* GetTypeName() const override { return "GLTooltipInteractivityOperation"; }
    void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const override;
    void Dispose() override { ClearTooltip(); }

    bool OnMouseMove(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool GetRequiresObjectSink(MouseAction) override { return true; }

    // Milliseconds; a negative value counts as 0.
    int32_t GetAutoPopDelay() const { return m_nAutoPopDelay; }
    void SetAutoPopDelay(int32_t n) { m_nAutoPopDelay = n < 0 ? 0 : n; }
    int32_t GetInitialDelay() const { return m_nInitialDelay; }
    void SetInitialDelay(int32_t n) { m_nInitialDelay = n < 0 ? 0 : n; }
    int32_t GetReshowDelay() const { return m_nReshowDelay; }
    void SetReshowDelay(int32_t n) { m_nReshowDelay = n < 0 ? 0 : n; }
    // The component, null until the first text is shown.
    Platform::ToolTip* GetTooltip() const { return m_pTooltip.get(); }
    // The text last assigned to the control.
    const std::string& GetTooltipText() const { return m_pOldTooltipText; }

protected:
    void InitTooltip();
    void ClearTooltip();

    int32_t m_nAutoPopDelay = 5000;
    int32_t m_nInitialDelay = 500;
    int32_t m_nReshowDelay = 100;
    std::string m_pTooltipText;
    std::string m_pOldTooltipText;
    std::unique_ptr<Platform::ToolTip> m_pTooltip;
};

// Shows the cursor that the object under the mouse asks for (GetCursor; null is the default
// cursor). Over empty chart area the cursor stays as it was.
class GLCursorChangeInteractivityOperation : public GLInteractivityOperation {
public:
    GLCursorChangeInteractivityOperation() = default;
    using GLInteractivityOperation::GLInteractivityOperation;
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLCursorChangeInteractivityOperation>(*this); }
    const char* GetTypeName() const override { return "GLCursorChangeInteractivityOperation"; }
    bool OnMouseMove(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    bool GetRequiresObjectSink(MouseAction) override { return true; }

protected:
    bool m_bMouseCaptured = false;
};

// Keeps every event's base result (not exclusive, no relay, no hit test). The host shows its
// own menu: the handler it sets is called with each right-button release the operation sees.
class GLContextMenuInteractivityOperation : public GLInteractivityOperation {
public:
    using ContextMenuHandler = std::function<void(const Platform::MouseEventArgs& e)>;
    GLContextMenuInteractivityOperation() = default;
    using GLInteractivityOperation::GLInteractivityOperation;
    std::unique_ptr<GLInteractivityOperation> Clone() const override { return std::make_unique<GLContextMenuInteractivityOperation>(*this); }
    const char* GetTypeName() const override { return "GLContextMenuInteractivityOperation"; }
    bool OnMouseUp(const Platform::MouseEventArgs* e, GLEventSinkDescription* pEventSinkDescription, bool& bRelayToParent) override;
    // Transient: not saved.
    void SetContextMenuHandler(ContextMenuHandler handler) { m_ContextMenuHandler = std::move(handler); }

protected:
    ContextMenuHandler m_ContextMenuHandler;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
