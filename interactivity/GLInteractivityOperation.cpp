// Interactivity operations and their dispatch.
#include <ZARazi/GLInteractivityOperation.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLDragOperation.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/ToolTip.h>

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {
// Routes mouse events from the host to a list of operations and saves and restores that list.
// ProcessMouseAction walks the operations in the order they were added, hit-tests the chart at
// most once per event and stops at the first operation that returns true. The operations here
// return false, so forwarding, tooltips, cursor changes and the context menu can all react to one
// event. The collection owns its operations and hands each one its device and host callback, in
// Add and again in Rebind. In the saved form each operation has its own record, whose type name
// picks the class on loading.
constexpr const char* cKeyActive = "m_bActive";
constexpr const char* cKeyAutoPopDelay = "m_nAutoPopDelay";
constexpr const char* cKeyInitialDelay = "m_nInitialDelay";
constexpr const char* cKeyReshowDelay = "m_nReshowDelay";
// The collection adds this entry to an operation's record; the operations do not write it
// themselves. GLInteractivityOperation::Load reads it back to choose the class.
constexpr const char* cKeyType = "Type";
constexpr const char* cKeyCount = "Count";

// Saving and loading both build their record names here, so the two stay in step: the first
// operation is "Item0", the second "Item1".
std::string ItemKey(int32_t n) { return "Item" + std::to_string(n); }

// A constructor has no address, so this wrapper gives each class's loading constructor a plain
// function signature that the table in Load can hold.
template <class T>
std::unique_ptr<GLInteractivityOperation> Read(const SerializationInfo& info, const StreamingContext& context) {
    return std::make_unique<T>(info, context);
}
}  // namespace

// Restores only the active flag. The device and the host callback are not part of the saved form;
// the collection supplies them in Add.
GLInteractivityOperation::GLInteractivityOperation(const SerializationInfo& info, const StreamingContext&)
    : m_bActive(info.GetBoolean(cKeyActive)) {}

void GLInteractivityOperation::GetObjectData(SerializationInfo& info, const StreamingContext&) const {
    info.AddValue(cKeyActive, m_bActive);
}

// Creates the operation whose class is named in the record, by an exact, case-sensitive search of
// the table. The chosen class's constructor then reads its own entries from the same record.
std::unique_ptr<GLInteractivityOperation> GLInteractivityOperation::Load(const SerializationInfo& info,
                                                                         const StreamingContext& context) {
    using Reader = std::unique_ptr<GLInteractivityOperation> (*)(const SerializationInfo&, const StreamingContext&);
    // Each name must equal what GetTypeName returns for that class, because that is what the
    // collection saves. A class without a row here can be saved but not loaded.
    static constexpr std::pair<const char*, Reader> c_Readers[] = {
        {"GLEventInteractivityOperation", &Read<GLEventInteractivityOperation>},
        {"GLTooltipInteractivityOperation", &Read<GLTooltipInteractivityOperation>},
        {"GLCursorChangeInteractivityOperation", &Read<GLCursorChangeInteractivityOperation>},
        {"GLContextMenuInteractivityOperation", &Read<GLContextMenuInteractivityOperation>},
        {"GLOffsetDragOperation", &Read<GLOffsetDragOperation>},
        {"GLZoomDragOperation", &Read<GLZoomDragOperation>},
        {"GLTrackballDragOperation", &Read<GLTrackballDragOperation>},
    };
    const std::string type = info.GetString(cKeyType);
    for (const auto& [name, reader] : c_Readers)
        if (type == name) return reader(info, context);
    // The exception carries the key "Type"; the collection's Load puts the item in front, so a bad
    // third entry is reported under "Item2.Type".
    throw SerializationException(cKeyType, "unknown interactivity operation \"" + type + "\"");
}

// The defaults for an operation that ignores an event: false lets the next operation have it, and
// the relay flag stays as the caller set it.
bool GLInteractivityOperation::OnMouseDown(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseUp(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseMove(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseWheel(const MouseEventArgs*, GLEventSinkDescription*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseLeave(const EventArgs*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseEnter(const EventArgs*, bool&) { return false; }
bool GLInteractivityOperation::OnMouseHover(const EventArgs*, bool&) { return false; }
// By default an operation asks for no hit test. It can still receive a description when an earlier
// operation in the same pass asked for one.
bool GLInteractivityOperation::GetRequiresObjectSink(MouseAction) { return false; }

// The operations are destroyed after this body has run, so they first drop their pointers to the
// collection, which is already going away.
GLInteractivityOperationsCollection::~GLInteractivityOperationsCollection() {
    for (auto& op : m_arrOperations) op->ClearBackpointers();
}

// Takes ownership; null is ignored. The reference is taken before the move, which empties the
// parameter, and it stays valid if the vector grows because the operation itself does not move. A
// new operation receives the current device and callback, so it works whether it is added before
// or after Rebind.
void GLInteractivityOperationsCollection::Add(std::unique_ptr<GLInteractivityOperation> InteractivityOperation) {
    if (!InteractivityOperation) return;
    GLInteractivityOperation& op = *InteractivityOperation;
    m_arrOperations.push_back(std::move(InteractivityOperation));
    op.UpdateBackpointers(this);
    op.SetDevice(m_pDevice);
    op.SetOperationTargetProvider(m_pFormCallback);
}

// Every operation is disposed while all of them are still in the list; only then are they
// destroyed.
void GLInteractivityOperationsCollection::Clear() {
    for (auto& op : m_arrOperations) op->Dispose();
    m_arrOperations.clear();
}

// The pointers are kept as well as passed on, because Add gives them to operations that arrive
// later.
void GLInteractivityOperationsCollection::Rebind(GLDevice* pDevice, IFormControlCallback* pFormCallback) {
    m_pDevice = pDevice;
    m_pFormCallback = pFormCallback;
    for (auto& op : m_arrOperations) {
        op->SetDevice(pDevice);
        op->SetOperationTargetProvider(pFormCallback);
    }
}

// Writes the count and one nested record per operation. Two operations give Count = 2, "Item0" and
// "Item1", in list order, which is also the order of dispatch after loading.
void GLInteractivityOperationsCollection::GetObjectData(SerializationInfo& info, const StreamingContext& context) const {
    info.AddValue(cKeyCount, Count());
    for (int32_t i = 0; i < Count(); ++i) {
        SerializationInfo item;
        m_arrOperations[size_t(i)]->GetObjectData(item, context);
        item.AddValue(cKeyType, m_arrOperations[size_t(i)]->GetTypeName());
        info.AddValue(ItemKey(i), item);
    }
}

// Replaces the list only after every record has been read. If one throws, the operations built so
// far are released with the local vector and the present list is untouched.
void GLInteractivityOperationsCollection::Load(const SerializationInfo& info, const StreamingContext& context) {
    const int32_t n = info.GetInt32(cKeyCount);
    if (n < 0) throw SerializationException(cKeyCount, "negative count of interactivity operations");
    std::vector<std::unique_ptr<GLInteractivityOperation>> loaded;
    for (int32_t i = 0; i < n; ++i) {
        const std::string key = ItemKey(i);
        // Puts the item's key in front of the inner one, so that the error says which operation
        // failed as well as which entry.
        try {
            loaded.push_back(GLInteractivityOperation::Load(info.GetRecord(key), context));
        } catch (const SerializationException& e) {
            throw SerializationException(key + "." + e.GetKey(), e.what());
        }
    }
    Clear();
    // Going through Add binds each loaded operation to this collection's present device and
    // callback.
    for (auto& op : loaded) Add(std::move(op));
}

// Without a device nothing is hit, and rDescription is left unchanged.
bool GLInteractivityOperationsCollection::HitTest(int32_t x, int32_t y, GLEventSinkDescription& rDescription) {
    return m_pDevice && m_pDevice->GetSelectedObject(x, y, rDescription);
}

// Offers one event to the active operations in order. bRelayToParent is only ever set to true
// here; when no operation asks for the relay, the caller's value stands.
void GLInteractivityOperationsCollection::ProcessMouseAction(MouseAction nMouseAction, const EventArgs* pMouseEventInfo,
                                                             bool& bRelayToParent) {
    // Only these four actions carry MouseEventArgs. The cast is unchecked, so the caller must pass
    // that type with them; for the others m stays null and no hit test takes place.
    const bool bMouseArgs = nMouseAction == maMouseDown || nMouseAction == maMouseUp ||
                            nMouseAction == maMouseMove || nMouseAction == maMouseWheel;
    const MouseEventArgs* m = bMouseArgs ? static_cast<const MouseEventArgs*>(pMouseEventInfo) : nullptr;
    // With no operations there is nobody to use the event, so it goes to the parent.
    if (m_arrOperations.empty()) {
        bRelayToParent = true;
        return;
    }
    // Declared outside the loop because description points into it for all the operations that
    // follow the hit test.
    GLEventSinkDescription hit;
    GLEventSinkDescription* description = nullptr;
    bool hitTested = false;
    // The list may change while an operation runs (a host handler may edit it): walk a copy.
    std::vector<GLInteractivityOperation*> ops;
    for (auto& op : m_arrOperations) ops.push_back(op.get());
    for (GLInteractivityOperation* op : ops) {
        // One that an earlier handler removed (and so destroyed) is not offered the event.
        const bool present = std::any_of(m_arrOperations.begin(), m_arrOperations.end(),
                                         [op](const std::unique_ptr<GLInteractivityOperation>& p) { return p.get() == op; });
        if (!present || !op->GetActive()) continue;
        // The hit test waits until an active operation needs it, and hitTested makes the result,
        // even a miss, serve the rest of the pass. Operations that ran earlier received a null
        // description.
        if (!hitTested && m && op->GetRequiresObjectSink(nMouseAction)) {
            description = HitTest(m->X, m->Y, hit) ? &hit : nullptr;
            hitTested = true;
        }
        // Each operation gets a fresh flag, so a later one cannot withdraw a relay that an earlier
        // one requested. The flag is merged before the break, so an exclusive operation's request
        // counts too.
        bool relay = false;
        const bool exclusive = DispatchMouseAction(*op, nMouseAction, m, pMouseEventInfo, description, relay);
        if (relay) bRelayToParent = true;
        if (exclusive) break;
    }
}

// Returns true when the operation claims the event for itself, which ends the walk in
// ProcessMouseAction.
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

// ---- forwarding to the chart objects ----

bool GLEventInteractivityOperation::GetRequiresObjectSink(MouseAction nMouseAction) {
    // The host decides which events it wants, so a chart whose host listens to nothing causes no
    // hit test on behalf of this operation.
    IFormControlCallback* cb = m_pFormCallback;
    if (!cb) return false;
    switch (nMouseAction) {
        case maMouseDown: return cb->RequiresMouseDown();
        case maMouseUp: return cb->RequiresMouseUp();
        case maMouseMove: return cb->RequiresMouseMove();
        case maMouseWheel: return cb->RequiresMouseWheel();
        case maMouseLeave: return cb->RequiresMouseLeave();
        case maMouseEnter: return cb->RequiresMouseEnter();
        case maMouseHover: return cb->RequiresMouseHover();
    }
    return false;
}

namespace {
using ObjectHandler = void (IObjectEventSink::*)(IFormControlCallback*, const MouseEventArgs&, int32_t);
// Calls the hit object's handler if there is a host, arguments, a hit and an object to call. The
// host is asked again whether it wants the event, because the description may come from a hit test
// that another operation requested.
void Forward(IFormControlCallback* cb, bool (IFormControlCallback::*pRequires)(), ObjectHandler handler,
             const MouseEventArgs* e, GLEventSinkDescription* d) {
    if (cb && e && d && d->ObjectEventSink && (cb->*pRequires)()) (d->ObjectEventSink->*handler)(cb, *e, d->ID);
}
}  // namespace

// This and the next three handlers pair the host's question with the matching object handler. They
// return false so that the operations after this one still see the event.
bool GLEventInteractivityOperation::OnMouseDown(const MouseEventArgs* e, GLEventSinkDescription* d, bool&) {
    Forward(m_pFormCallback, &IFormControlCallback::RequiresMouseDown, &IObjectEventSink::OnMouseDown, e, d);
    return false;
}
bool GLEventInteractivityOperation::OnMouseUp(const MouseEventArgs* e, GLEventSinkDescription* d, bool&) {
    Forward(m_pFormCallback, &IFormControlCallback::RequiresMouseUp, &IObjectEventSink::OnMouseUp, e, d);
    return false;
}
bool GLEventInteractivityOperation::OnMouseMove(const MouseEventArgs* e, GLEventSinkDescription* d, bool&) {
    Forward(m_pFormCallback, &IFormControlCallback::RequiresMouseMove, &IObjectEventSink::OnMouseMove, e, d);
    return false;
}
bool GLEventInteractivityOperation::OnMouseWheel(const MouseEventArgs* e, GLEventSinkDescription* d, bool&) {
    Forward(m_pFormCallback, &IFormControlCallback::RequiresMouseWheel, &IObjectEventSink::OnMouseWheel, e, d);
    return false;
}
// Leave, enter and hover concern the whole control, not one object, so they go straight to the
// host. The collection passes null arguments for them.
bool GLEventInteractivityOperation::OnMouseLeave(const EventArgs* e, bool&) {
    if (m_pFormCallback && m_pFormCallback->RequiresMouseLeave()) m_pFormCallback->OnMouseLeaveFCC(e);
    return false;
}
bool GLEventInteractivityOperation::OnMouseEnter(const EventArgs* e, bool&) {
    if (m_pFormCallback && m_pFormCallback->RequiresMouseEnter()) m_pFormCallback->OnMouseEnterFCC(e);
    return false;
}
bool GLEventInteractivityOperation::OnMouseHover(const EventArgs* e, bool&) {
    if (m_pFormCallback && m_pFormCallback->RequiresMouseHover()) m_pFormCallback->OnMouseHoverFCC(e);
    return false;
}

// ---- tooltips ----

GLTooltipInteractivityOperation::GLTooltipInteractivityOperation() = default;

GLTooltipInteractivityOperation::GLTooltipInteractivityOperation(const SerializationInfo& info, const StreamingContext& context)
    : GLInteractivityOperation(info, context),
      m_nAutoPopDelay(info.GetInt32(cKeyAutoPopDelay)),
      m_nInitialDelay(info.GetInt32(cKeyInitialDelay)),
      m_nReshowDelay(info.GetInt32(cKeyReshowDelay)) {}

// The tooltip window and the remembered texts are not copied: the copy creates its own tooltip
// when it first needs one.
GLTooltipInteractivityOperation::GLTooltipInteractivityOperation(const GLTooltipInteractivityOperation& other)
    : GLInteractivityOperation(other),
      m_nAutoPopDelay(other.m_nAutoPopDelay),
      m_nInitialDelay(other.m_nInitialDelay),
      m_nReshowDelay(other.m_nReshowDelay) {}

GLTooltipInteractivityOperation::~GLTooltipInteractivityOperation() { ClearTooltip(); }

// The base class writes the active flag, which the loading constructor reads back through its own
// base call.
void GLTooltipInteractivityOperation::GetObjectData(SerializationInfo& info, const StreamingContext& context) const {
    GLInteractivityOperation::GetObjectData(info, context);
    info.AddValue(cKeyAutoPopDelay, m_nAutoPopDelay);
    info.AddValue(cKeyInitialDelay, m_nInitialDelay);
    info.AddValue(cKeyReshowDelay, m_nReshowDelay);
}

// Creates the tooltip on first use and reuses it afterwards. The delays are set on every call, so
// changed values take effect the next time the text changes. Without a device or a render surface
// it does nothing.
void GLTooltipInteractivityOperation::InitTooltip() {
    if (!m_pDevice || !m_pDevice->GetRenderSurface()) return;
    if (!m_pTooltip) m_pTooltip = std::make_unique<ToolTip>();
    m_pTooltip->SetAutoPopDelay(m_nAutoPopDelay);
    m_pTooltip->SetInitialDelay(m_nInitialDelay);
    m_pTooltip->SetReshowDelay(m_nReshowDelay);
    m_pTooltip->SetShowAlways(false);
}

// Can be called repeatedly, since it does nothing once the tooltip is gone.
void GLTooltipInteractivityOperation::ClearTooltip() {
    if (m_pTooltip) m_pTooltip->Dispose();
    m_pTooltip.reset();
}

// Updates the tooltip only when the text differs from the last one, so moving within one object
// does not restart it.
bool GLTooltipInteractivityOperation::OnMouseMove(const MouseEventArgs*, GLEventSinkDescription* d, bool& bRelayToParent) {
    if (!d || !d->ObjectEventSink) return false;
    m_pTooltipText = d->ObjectEventSink->GetTooltipText(d->ID);
    if (m_pTooltipText != m_pOldTooltipText) {
        InitTooltip();
        if (m_pTooltip) {
            // The old text is removed before the new one is attached to the surface's outer
            // control.
            m_pTooltip->RemoveAll();
            m_pTooltip->SetToolTip(m_pDevice->GetRenderSurface()->GetOuterControl(), m_pTooltipText);
        }
        m_pOldTooltipText = m_pTooltipText;
    }
    // Reached for every move over an object, whether or not the text changed.
    bRelayToParent = true;
    return false;
}

// ---- cursors and the context menu ----

bool GLCursorChangeInteractivityOperation::OnMouseMove(const MouseEventArgs*, GLEventSinkDescription* d, bool&) {
    // The cursor is requested from the object on each move over it; a move that hits nothing
    // leaves the cursor as it is.
    if (d && d->ObjectEventSink && m_pDevice && m_pDevice->GetRenderSurface())
        m_pDevice->GetRenderSurface()->SetCursor(d->ObjectEventSink->GetCursor(d->ID));
    return false;
}

// Reacts to the release of the right button and ignores the hit description, so the menu handler
// runs wherever on the chart the click was. Without a handler nothing happens.
bool GLContextMenuInteractivityOperation::OnMouseUp(const MouseEventArgs* e, GLEventSinkDescription*, bool&) {
    if (e && e->Button == MouseButtons::Right && m_ContextMenuHandler) m_ContextMenuHandler(*e);
    return false;
}

}  // namespace Vevoror::Chart::ZARazi
