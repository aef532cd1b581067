// Interactivity operations and their dispatch.
#include <ZARazi/GLInteractivityOperation.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

bool GLInteractivityOperation::OnMouseDown(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseUp(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseMove(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseWheel(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseLeave(const EventArgs*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseEnter(const EventArgs*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseHover(const EventArgs*, bool&) { return false; }
bool GLInteractivityOperation::GetRequiresObjectSink(MouseAction) { return false; }

GLInteractivityOperationsCollection::~GLInteractivityOperationsCollection() {
    for (auto& op : m_arrOperations) op->ClearBackpointers();
}

void GLInteractivityOperationsCollection::Add(std::unique_ptr<GLInteractivityOperation> InteractivityOperation) {
    if (!InteractivityOperation) return;
    GLInteractivityOperation& op = *InteractivityOperation;
    m_arrOperations.push_back(std::move(InteractivityOperation));
    op.UpdateBackpointers(this);
    op.SetDevice(m_pDevice);
    op.SetOperationTargetProvider(m_pFormCallback);
}

void GLInteractivityOperationsCollection::Clear() {
    for (auto& op : m_arrOperations) op->Dispose();
    m_arrOperations.clear();
}

void GLInteractivityOperationsCollection::Rebind(GLDevice* pDevice, IFormControlCallback* pFormCallback) {
    m_pDevice = pDevice;
    m_pFormCallback = pFormCallback;
    for (auto& op : m_arrOperations) {
        op->SetDevice(pDevice);
        op->SetOperationTargetProvider(pFormCallback);
    }
}

GLEventSinkDescription* GLInteractivityOperationsCollection::HitTest(int32_t, int32_t) {
    // The device's lookup of the object under a pixel comes with the selection rendering; until
    // then nothing is ever found.
    return nullptr;
}

void GLInteractivityOperationsCollection::ProcessMouseAction(MouseAction nMouseAction, const EventArgs* pMouseEventInfo,
                                                             bool& bRelayToParent) {
    const bool bMouseArgs = nMouseAction == maMouseDown || nMouseAction == maMouseUp ||
                            nMouseAction == maMouseMove || nMouseAction == maMouseWheel;
    const MouseEventArgs* m = bMouseArgs ? static_cast<const MouseEventArgs*>(pMouseEventInfo) : nullptr;
    if (m_arrOperations.empty()) {
        bRelayToParent = true;
        return;
    }
    GLEventSinkDescription* description = nullptr;
    bool hitTested = false;
    // The list may change while an operation runs (a host handler may edit it): walk a copy.
    std::vector<GLInteractivityOperation*> ops;
    for (auto& op : m_arrOperations) ops.push_back(op.get());
    for (GLInteractivityOperation* op : ops) {
        if (!op->GetActive()) continue;
        if (!hitTested && m && op->GetRequiresObjectSink(nMouseAction)) {
            description = HitTest(m->X, m->Y);
            hitTested = true;
        }
        bool relay = false;
        const bool exclusive = DispatchMouseAction(*op, nMouseAction, m, pMouseEventInfo, description, relay);
        if (relay) bRelayToParent = true;
        if (exclusive) break;
    }
}

bool GLInteractivityOperationsCollection::DispatchMouseAction(GLInteractivityOperation& op, MouseAction nMouseAction,
                                                              const MouseEventArgs* m, const EventArgs*,
                                                              GLEventSinkDescription* pDescription, bool& bRelay) {
    switch (nMouseAction) {
        case maMouseDown: return op.OnMouseDown(m, pDescription, bRelay);
        case maMouseUp: return op.OnMouseUp(m, pDescription, bRelay);
        case maMouseMove: return op.OnMouseMove(m, pDescription, bRelay);
        case maMouseWheel: return op.OnMouseWheel(m, pDescription, bRelay);
        // Leave, enter and hover reach the operations without event arguments.
        case maMouseLeave: return op.OnMouseLeave(nullptr, bRelay);
        case maMouseEnter: return op.OnMouseEnter(nullptr, bRelay);
        case maMouseHover: return op.OnMouseHover(nullptr, bRelay);
    }
    return false;
}

}  // namespace Vevoror::Chart::ZARazi
