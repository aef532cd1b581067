// The 3-3-2 palette of 8-bit surfaces.
#include <ZARazi/GLPaletteManager.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// Builds a 256-colour palette and hands it to device contexts and bitmap colour tables. An index
// packs red into bits 0 to 2, green into bits 3 to 5 and blue into bits 6 and 7. InitPalette has
// to succeed first: while there is no palette, applying it does nothing and the lookups answer
// with null, -1 or false.
GLPaletteManager::~GLPaletteManager() { DeleteContents(); }

void GLPaletteManager::DeleteContents() { m_hPalette.reset(); }

// Shifts the wanted field down, masks it to its width and looks up the 8-bit intensity. Widths
// other than 1 to 3 give 0.
uint8_t GLPaletteManager::ComponentFromIndex(int32_t i, uint32_t nbits, uint32_t shift) {
    const uint32_t v = uint32_t(i) >> shift;
    switch (nbits) {
        case 1: return m_oneto8[v & 1];
        case 2: return m_twoto8[v & 3];
        case 3: return m_threeto8[v & 7];
        default: return 0;
    }
}

// The reverse lookup, by exact match. An intensity that is not in the table gives 0, the same
// answer as a match in the first place.
int32_t GLPaletteManager::IndexFromComponent(uint8_t component, uint32_t nBits) {
    const uint8_t* table = nBits == 1 ? m_oneto8 : nBits == 2 ? m_twoto8 : nBits == 3 ? m_threeto8 : nullptr;
    if (!table) return 0;
    const int32_t n = 1 << nBits;
    for (int32_t k = 0; k < n; ++k)
        if (table[k] == component) return k;
    return 0;
}

// Index 157, for example, splits into red 5, green 3 and blue 2, since 5 + 3 · 8 + 2 · 64 = 157.
// The entry list must already hold 256 elements.
void GLPaletteManager::InitPalEntries(LogPalette& pPal) {
    for (int32_t i = 0; i < 256; ++i) {
        PaletteEntry& e = pPal.palPalEntry[size_t(i)];
        e.peRed = ComponentFromIndex(i, 3, 0);
        e.peGreen = ComponentFromIndex(i, 3, 3);
        e.peBlue = ComponentFromIndex(i, 2, 6);
        e.peFlags = 0;
    }
}

std::unique_ptr<LogPalette> GLPaletteManager::GetStaticLogPallete(bool bFix) {
    std::unique_ptr<LogPalette> pal;
    try {
        pal = std::make_unique<LogPalette>();
        pal->palPalEntry.assign(256, PaletteEntry{});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    pal->palVersion = 0x300;
    pal->palNumEntries = 256;
    InitPalEntries(*pal);
    // Twelve fixed colours are written over the slots that m_defaultOverride names; position 0 of
    // both tables is skipped.
    if (bFix)
        for (int k = 1; k <= 12; ++k) pal->palPalEntry[size_t(m_defaultOverride[k])] = m_defaultPalEntry[k];
    return pal;
}

// The old palette goes first, so running out of memory for the table leaves the manager with none
// rather than with an outdated one.
void GLPaletteManager::InitPalette(bool bGrayScale) {
    DeleteContents();
    std::unique_ptr<LogPalette> pal = GetStaticLogPallete(true);
    if (!pal) return;
    if (bGrayScale) {
        for (PaletteEntry& e : pal->palPalEntry) {
            const float sum = float(e.peRed) * float(e.peRed) + float(e.peGreen) * float(e.peGreen) +
                              float(e.peBlue) * float(e.peBlue);
            const float len = float(std::sqrt(double(sum)));
            // Grey is the length of the colour vector, scaled so that white's length of about
            // 441.67 becomes 1. Pure red has length 255, giving 147.2, which is cut to 147.
            const auto g = uint8_t(int32_t(len * 0.0022641197f * 255.0f));
            e.peRed = e.peGreen = e.peBlue = g;
        }
    }
    m_hPalette = CreatePalette(*pal);
}

// Realizing acts on the palette currently selected in the device context, so the selection has to
// come first.
void GLPaletteManager::ApplyPalette(DeviceContext& hDC, bool bForceBackground) {
    if (!m_hPalette) return;
    SelectPalette(hDC, m_hPalette.get(), bForceBackground);
    RealizePalette(hDC);
}

// Changes the bitmap that is selected in the device context, so that bitmap must be selected
// before the call. Fields are copied one by one because the two colour structures order them
// differently.
void GLPaletteManager::SetBitmapColorTable(DeviceContext& hDC) {
    if (!m_hPalette) return;
    const auto& entries = m_hPalette->GetEntries();
    RGBQuad table[256];
    const int n = int(std::min<size_t>(entries.size(), 256));
    for (int i = 0; i < n; ++i) {
        table[i].rgbRed = entries[size_t(i)].peRed;
        table[i].rgbGreen = entries[size_t(i)].peGreen;
        table[i].rgbBlue = entries[size_t(i)].peBlue;
        table[i].rgbReserved = 0;
    }
    SetDIBColorTable(hDC, 0, n, table);
}

// Builds a separate description that the caller owns; null means no palette or no memory.
std::unique_ptr<LogPalette> GLPaletteManager::GetLogPalette() const {
    if (!m_hPalette) return nullptr;
    try {
        auto pal = std::make_unique<LogPalette>();
        pal->palVersion = 0x300;
        pal->palPalEntry = m_hPalette->GetEntries();
        pal->palNumEntries = uint16_t(pal->palPalEntry.size());
        return pal;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Finds exact matches, not the nearest colour. Of equal entries the lowest index wins, and a
// component outside 0 to 255 matches nothing.
int32_t GLPaletteManager::FindColor(int32_t nRed, int32_t nGreen, int32_t nBlue) const {
    if (!m_hPalette) return -1;
    const auto& entries = m_hPalette->GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].peRed == nRed && entries[i].peGreen == nGreen && entries[i].peBlue == nBlue) return int32_t(i);
    return -1;
}

bool GLPaletteManager::GetPalEntry(int32_t nIndex, PaletteEntry* pPalEntry) const {
    if (!m_hPalette || !pPalEntry) return false;
    return GetPaletteEntries(*m_hPalette, nIndex, 1, pPalEntry) == 1;
}

}  // namespace Vevoror::Chart::ZARazi
