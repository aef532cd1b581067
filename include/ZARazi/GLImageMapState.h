// Selection rendering: chart objects announce themselves through IObjectEventSink, the scene is
// drawn once more with every (object, element) pair in a colour of its own, and the colour under
// a pixel gives the pair back. GLImageMapState holds one such rendering and its registry.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class IFormControlCallback;

// Implemented by the host's chart objects. nID numbers an element within the object (a bar of
// a series, a slice of a pie); the object chooses the numbers. Every method has a body that
// does nothing (no cursor, tooltip, link or attributes): a host writes the ones it means.
class IObjectEventSink {
public:
    virtual ~IObjectEventSink() = default;
    virtual void OnMouseDown(IFormControlCallback*, const Platform::MouseEventArgs&, int32_t) {}
    virtual void OnMouseMove(IFormControlCallback*, const Platform::MouseEventArgs&, int32_t) {}
    virtual void OnMouseUp(IFormControlCallback*, const Platform::MouseEventArgs&, int32_t) {}
    virtual void OnMouseWheel(IFormControlCallback*, const Platform::MouseEventArgs&, int32_t) {}
    virtual bool GetChangeCursor(int32_t) { return false; }
    virtual int32_t GetCursorType(int32_t) { return 0; }
    // Image-map link attribute: the URL opens in a new window.
    virtual bool GetOpenInNewWindow(int32_t) { return false; }
    // Empty for no tooltip.
    virtual std::string GetTooltipText(int32_t) { return {}; }
    virtual std::string GetURL(int32_t) { return {}; }
    virtual const Platform::Cursor* GetCursor(int32_t) { return nullptr; }
    virtual std::string GetServerEventDescription(int32_t) { return {}; }
    // Extra attributes for the element's image-map area, as HTML attribute text.
    virtual std::string GetCustomMapAreaAttributes(int32_t) { return {}; }
    // Identifies the object among all objects of the scene and stays the same between renderings.
    virtual int32_t GetUniqueNumber() { return 0; }
};

// The result of a hit test: the object and the element number.
class GLEventSinkDescription {
public:
    int32_t ID = 0;
    IObjectEventSink* ObjectEventSink = nullptr;
};

class GLImageMapState {
public:
    // Colour codes a 24-bit image can hold. The last one, white, is kept for pairs met after all
    // others were handed out: it is never registered, so a hit on such a pair finds nothing
    // instead of an object registered earlier.
    static constexpr uint32_t cColorCodeCount = 1u << 24;
    static constexpr uint32_t cUnregisteredColorIndex = cColorCodeCount - 1;

    // No bitmap, empty registry, counter 0.
    GLImageMapState();
    virtual ~GLImageMapState();
    GLImageMapState(const GLImageMapState&) = delete;
    GLImageMapState& operator=(const GLImageMapState&) = delete;

    // Creates the 24-bit RGB bitmap of the selection rendering.
    void Init(Platform::Size szDimensions);
    // Library-internal: takes pBitmap as the selection rendering's bitmap when it is a 24-bit
    // bitmap of that size (its pixels are drawn over), else makes a new one.
    void Init(Platform::Size szDimensions, std::unique_ptr<Platform::Bitmap> pBitmap);
    // Library-internal: gives the bitmap up, for the next selection rendering of the same size.
    std::unique_ptr<Platform::Bitmap> TakeBitmap() { return std::move(m_pBitmap); }
    // Empties the registry and the counter; the bitmap stays.
    void Reset();
    // Disposes the bitmap, then Reset.
    void ClearState();
    void Dispose() { ClearState(); }

    // Registered colour indexes.
    int32_t GetCount() const { return int32_t(m_pmapColor2UNAndID.size()); }
    int32_t GetObjectCounter() const { return m_nObjectCounter; }
    Platform::Bitmap* GetBitmap() const { return m_pBitmap.get(); }
    // Pairs that were drawn after every colour code was taken, and so cannot be hit.
    int64_t GetUnregisteredCount() const { return m_nUnregisteredCount; }

    void IncreaseObjectCounter() { ++m_nObjectCounter; }
    // Library-internal: puts the counter back to a count it had, for a frame drawn again.
    void SetObjectCounter(int32_t nCount) { m_nObjectCounter = nCount; }
    // The colour index of the pair, registering it when it is new. The first registration of a
    // unique number names its object; a later object with the same number does not replace it.
    // A null object gets the unregistered code: it hides what lies behind it from hit tests.
    uint32_t AddEventSink(IObjectEventSink* pObject, int32_t nID);
    // Hit test at (nX, nY) of the bitmap, top-left origin; false (description untouched) outside
    // the bitmap, on a colour that was never registered, or on a number without an object.
    bool GetEventSinkForPoint(int32_t nX, int32_t nY, GLEventSinkDescription& rEventSinkDescription) const;
    // The pair of colour index nIndex; false outside 0 .. Count - 1.
    bool GetAt(int32_t nIndex, GLEventSinkDescription& rEventSinkDescription) const;

    // The colour of an index: red bits 0-7, green 8-15, blue 16-23, as OpenGL floats.
    static void GetColorOfIndex(uint32_t nIndex, float& r, float& g, float& b);
    // The index whose colour a pixel of the selection rendering shows.
    static uint32_t GetIndexOfColor(Platform::Color c) { return uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16; }

protected:
    static int64_t GetKeyFromUniqueNumberAndID(int32_t nUniqueNumber, int32_t nID);
    static void GetUniqueNumberAndIDFromKey(int64_t nKey, int32_t& nUniqueNumber, int32_t& nID);
    // How many pairs may be registered; below cColorCodeCount only to exercise the limit.
    uint32_t m_nRegistrableCount = cUnregisteredColorIndex;

private:
    std::map<int64_t, int32_t> m_pmapUNAndID2Color;
    std::vector<int64_t> m_pmapColor2UNAndID;
    std::map<int32_t, IObjectEventSink*> m_pmapUN2Object;
    int32_t m_nObjectCounter = 0;
    int64_t m_nUnregisteredCount = 0;
    std::unique_ptr<Platform::Bitmap> m_pBitmap;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
