// The registry of a selection rendering and the hit test on its bitmap.
#include <ZARazi/GLImageMapState.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// Gives each pair of object number and ID a colour index, and turns a bitmap pixel back into that
// pair. AddEventSink hands out the indices, GetColorOfIndex converts one into channels to draw
// with, and GetEventSinkForPoint reads a pixel and resolves it through GetAt. An index is the
// position of its key in m_pmapColor2UNAndID, so entries must not be removed or reordered between
// drawing and hit test. Init replaces only the bitmap; Reset drops the registrations and
// ClearState drops both.
GLImageMapState::GLImageMapState() = default;

GLImageMapState::~GLImageMapState() = default;

void GLImageMapState::Init(Size szDimensions) {
    m_pBitmap = std::make_unique<Bitmap>(szDimensions.Width, szDimensions.Height, PixelFormat::Format24bppRgb);
}

// Adopts the given bitmap only if its size and format match; otherwise it allocates a new one and
// the given one is destroyed.
void GLImageMapState::Init(Size szDimensions, std::unique_ptr<Bitmap> pBitmap) {
    if (pBitmap && pBitmap->GetWidth() == szDimensions.Width && pBitmap->GetHeight() == szDimensions.Height &&
        pBitmap->GetPixelFormat() == PixelFormat::Format24bppRgb)
        m_pBitmap = std::move(pBitmap);
    else
        Init(szDimensions);
}

void GLImageMapState::Reset() {
    m_pmapUNAndID2Color.clear();
    m_pmapColor2UNAndID.clear();
    m_pmapUN2Object.clear();
    m_nObjectCounter = 0;
    m_nUnregisteredCount = 0;
}

void GLImageMapState::ClearState() {
    m_pBitmap.reset();
    Reset();
}

// The casts through uint32_t stop a negative ID from sign-extending into the upper half: (1, -1)
// becomes 0x00000001FFFFFFFF.
int64_t GLImageMapState::GetKeyFromUniqueNumberAndID(int32_t nUniqueNumber, int32_t nID) {
    return int64_t(uint64_t(uint32_t(nUniqueNumber)) << 32 | uint64_t(uint32_t(nID)));
}

void GLImageMapState::GetUniqueNumberAndIDFromKey(int64_t nKey, int32_t& nUniqueNumber, int32_t& nID) {
    nUniqueNumber = int32_t(uint32_t(uint64_t(nKey) >> 32));
    nID = int32_t(uint32_t(uint64_t(nKey) & 0xffffffffu));
}

uint32_t GLImageMapState::AddEventSink(IObjectEventSink* pObject, int32_t nID) {
    // No object: drawn in the code that hit tests never find, and not counted as left out.
    if (!pObject) return cUnregisteredColorIndex;
    const int32_t un = pObject->GetUniqueNumber();
    const int64_t key = GetKeyFromUniqueNumberAndID(un, nID);
    // One search serves both as the lookup and as the insertion hint further down.
    const auto it = m_pmapUNAndID2Color.lower_bound(key);
    if (it != m_pmapUNAndID2Color.end() && it->first == key) return uint32_t(it->second);
    if (m_pmapColor2UNAndID.size() >= m_nRegistrableCount) {
        // The refused pair is not stored, so registering it again counts it again.
        ++m_nUnregisteredCount;
        return cUnregisteredColorIndex;
    }
    const auto index = int32_t(m_pmapColor2UNAndID.size());
    m_pmapColor2UNAndID.push_back(key);
    m_pmapUNAndID2Color.emplace_hint(it, key, index);
    // Has no effect when another ID of the same object is already registered, as emplace keeps the
    // existing entry.
    m_pmapUN2Object.emplace(un, pObject);
    return uint32_t(index);
}

bool GLImageMapState::GetEventSinkForPoint(int32_t nX, int32_t nY, GLEventSinkDescription& rDescription) const {
    if (!m_pBitmap || nX < 0 || nY < 0 || nX >= m_pBitmap->GetWidth() || nY >= m_pBitmap->GetHeight()) return false;
    const uint32_t i = GetIndexOfColor(m_pBitmap->GetPixel(nX, nY));
    if (i >= m_pmapColor2UNAndID.size()) return false;
    return GetAt(int32_t(i), rDescription);
}

bool GLImageMapState::GetAt(int32_t nIndex, GLEventSinkDescription& rDescription) const {
    if (nIndex < 0 || size_t(nIndex) >= m_pmapColor2UNAndID.size()) return false;
    int32_t un = 0, id = 0;
    GetUniqueNumberAndIDFromKey(m_pmapColor2UNAndID[size_t(nIndex)], un, id);
    const auto it = m_pmapUN2Object.find(un);
    if (it == m_pmapUN2Object.end()) return false;
    rDescription.ObjectEventSink = it->second;
    rDescription.ID = id;
    return true;
}

// Red carries the lowest byte: index 0x010203 gives 3/255, 2/255 and 1/255. Bits above the 24th
// are dropped.
void GLImageMapState::GetColorOfIndex(uint32_t nIndex, float& r, float& g, float& b) {
    constexpr float cByte = 1.0f / 255.0f;
    r = float(nIndex & 0xff) * cByte;
    g = float(nIndex >> 8 & 0xff) * cByte;
    b = float(nIndex >> 16 & 0xff) * cByte;
}

}  // namespace Vevoror::Chart::ZARazi
