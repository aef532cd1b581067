// The palette of 8-bit surfaces: OpenGL writes 3 bits of red (bits 0-2), 3 of green (bits 3-5)
// and 2 of blue (bits 6-7) into each 8-bit pixel; the palette makes those values show the right
// colours, with twelve entries given the window system's fixed colours so that those keep
// their places.
#pragma once

#include <ZARazi/Platform/DeviceContext.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLPaletteManager {
public:
    GLPaletteManager() = default;
    virtual ~GLPaletteManager();
    GLPaletteManager(const GLPaletteManager&) = delete;
    GLPaletteManager& operator=(const GLPaletteManager&) = delete;

    // Builds the fixed 3-3-2 palette; with bGrayScale every entry becomes its gray level.
    void InitPalette(bool bGrayScale);
    // Selects the palette into hDC (in the background when bForceBackground) and realises it.
    void ApplyPalette(Platform::DeviceContext& hDC, bool bForceBackground);
    // Copies the 256 palette colours into the colour table of the 8-bit bitmap selected in hDC.
    void SetBitmapColorTable(Platform::DeviceContext& hDC);
    // A copy of the palette; null without one.
    std::unique_ptr<Platform::LogPalette> GetLogPalette() const;
    // Lowest index with exactly this colour; -1 when none has it (or there is no palette).
    int32_t FindColor(int32_t nRed, int32_t nGreen, int32_t nBlue) const;
    // Copies entry nIndex; false for an index outside the palette.
    bool GetPalEntry(int32_t nIndex, Platform::PaletteEntry* pPalEntry) const;
    Platform::Palette* GetPalette() const { return m_hPalette.get(); }
    // The 256-entry palette, with the fixed colours when bFix; null when memory runs out.
    static std::unique_ptr<Platform::LogPalette> GetStaticLogPallete(bool bFix);

    // Intensity of the nbits-bit component of i that starts at bit shift; 0 for widths other
    // than 1, 2 and 3.
    static uint8_t ComponentFromIndex(int32_t i, uint32_t nbits, uint32_t shift);
    // Position of an intensity in the table for nBits; 0 when it is not there.
    static int32_t IndexFromComponent(uint8_t component, uint32_t nBits);

    static constexpr uint8_t m_threeto8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static constexpr uint8_t m_twoto8[4] = {0, 85, 170, 255};
    static constexpr uint8_t m_oneto8[2] = {0, 255};
    // Palette entries given the fixed colours of the same position in m_defaultPalEntry
    // (element 0 of both is not used).
    static constexpr int32_t m_defaultOverride[13] = {0, 3, 24, 27, 64, 67, 88, 173, 181, 236, 247, 164, 91};
    static constexpr Platform::PaletteEntry m_defaultPalEntry[20] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };

protected:
    static void InitPalEntries(Platform::LogPalette& pPal);
    void DeleteContents();

    std::unique_ptr<Platform::Palette> m_hPalette;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
