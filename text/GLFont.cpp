// The font base: metrics, kerning, character blocks, measuring and alignment.
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLFont.h>

#include <cmath>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// Measures text and finds glyph data through blocks of character codes that are filled on first
// use. A code divided by m_nCharacterBlockSize gives an index into m_arrCharacterBlocks, and an
// empty slot is handed to PrepareCharacterBlock. The version here does nothing, so without an
// override the slot stays empty and its characters add no width. Kerning pairs are stored and
// found under one key packed from both codes; measuring leaves them out.
ManagedLOGFONT ManagedLOGFONT::FromFont(const Font& font) {
    ManagedLOGFONT lf;
    font.ToLogFont(lf);
    return lf;
}

std::unique_ptr<Font> ManagedLOGFONT::ToFont() const { return Font::FromLogFont(*this); }

GLFont::GLFont(GLDevice* pDevice) : m_pDevice(pDevice) {}

GLFont::~GLFont() { Clear(); }

void GLFont::ClearGLResources() {
    for (auto& pBlock : m_arrCharacterBlocks)
        if (pBlock) pBlock->ClearGLResources();
}

void GLFont::CreateGLResources() {
    if (m_arrCharacterBlocks.empty()) return;
    GLDevice::ContextSelection selection(m_pDevice);
    for (auto& pBlock : m_arrCharacterBlocks)
        if (pBlock) pBlock->CreateGLResources();
}

void GLFont::Dispose() { Clear(); }

// Can run twice, as when Dispose is followed by the destructor: after the first call m_pFont is
// null and the pairs are gone.
void GLFont::Clear() {
    if (m_pFont) m_pFont->Dispose();
    m_pFont.reset();
    m_pKerningPairs.clear();
}

void GLFont::Create(const Font&) {}
void GLFont::DrawStringAlign(float, float, float, const std::string&, HorizontalAlign, VerticalAlign, int32_t) {}
void GLFont::DrawMeasuredStringAlign(float, float, float, SizeF, const std::string&, HorizontalAlign, VerticalAlign,
                                     int32_t) {}
void GLFont::DrawString(float, float, float, const std::string&, int32_t) {}
void GLFont::PrepareCharacterBlock(int32_t) {}

void GLFont::InitFontParameters(const Font& font, bool bUpdateKerningPairs) {
    m_TextMetrics = font.GetTextMetrics();
    // The metrics are refreshed either way; without the flag the existing kerning table stays in
    // force.
    if (!bUpdateKerningPairs) return;
    const std::vector<KerningPair> pairs = font.GetKerningPairs();
    m_pKerningPairs.clear();
    for (const KerningPair& p : pairs) AddPair(p.wFirst, p.wSecond, p.iKernAmount);
}

void GLFont::AddPair(uint16_t nFirst, uint16_t nSecond, int32_t nKernAmount) {
    // The second code takes the upper 16 bits and the first the lower: 0x41 followed by 0x56 gives
    // 0x00560041. GetKernAmount must build its key the same way.
    m_pKerningPairs.emplace(int32_t(uint32_t(nSecond) << 16 | nFirst), nKernAmount);
}

int32_t GLFont::GetKernAmount(char32_t nFirst, char32_t nSecond) const {
    // A code above 0xFFFF would spill out of its half of the key and could match another pair.
    if (nFirst > 0xFFFF || nSecond > 0xFFFF) return 0;
    const auto it = m_pKerningPairs.find(int32_t(uint32_t(nSecond) << 16 | nFirst));
    return it == m_pKerningPairs.end() ? 0 : it->second;
}

GLFontCharacterBlock* GLFont::GetCharacterBlock(int32_t nKey) const {
    // Unlike LookUpCharacter, this does not prepare an empty slot but returns null for it.
    if (nKey < 0 || size_t(nKey) >= m_arrCharacterBlocks.size()) return nullptr;
    return m_arrCharacterBlocks[size_t(nKey)].get();
}

void GLFont::PrepareToDrawString(const std::u32string& codes) {
    for (char32_t c : codes) {
        const int32_t nKey = int32_t(c) / m_nCharacterBlockSize;
        // The cast turns a negative key into a huge number, so one comparison covers both ends of
        // the array.
        if (size_t(nKey) < m_arrCharacterBlocks.size() && !m_arrCharacterBlocks[size_t(nKey)]) PrepareCharacterBlock(nKey);
    }
}

const GLCharacterInfo* GLFont::LookUpCharacter(char32_t code, int32_t& nBlockInUse, GLFontCharacterBlock*& pBlockInUse) {
    const int32_t nKey = int32_t(code) / m_nCharacterBlockSize;
    // The caller keeps the last block between calls, so a run of neighbouring codes skips the
    // array. It starts with -1 and null.
    if (nKey != nBlockInUse || !pBlockInUse) {
        if (size_t(nKey) >= m_arrCharacterBlocks.size()) return nullptr;
        if (!m_arrCharacterBlocks[size_t(nKey)]) PrepareCharacterBlock(nKey);
        pBlockInUse = m_arrCharacterBlocks[size_t(nKey)].get();
        nBlockInUse = nKey;
    }
    return pBlockInUse ? &pBlockInUse->GetCharacterInfo(code) : nullptr;
}

SizeF GLFont::MeasureString(const std::string& text) { return MeasureCodes(DecodeCharacterCodes(text)); }

SizeF GLFont::MeasureCodes(const std::u32string& codes) {
    if (codes.empty()) return SizeF(0, 0);
    float fWidth = 0.0f, fHeight = float(GetHeight()), fLine = 0.0f;
    int32_t nBlockInUse = -1;
    GLFontCharacterBlock* pBlockInUse = nullptr;
    for (char32_t c : codes) {
        if (c == u'\n') {
            fWidth = std::max(fWidth, fLine);
            fLine = 0.0f;
            // A newline adds a full line even at the end of the text: at a height of 20, "a\n"
            // measures 40.
            fHeight += float(GetHeight());
            continue;
        }
        if (const GLCharacterInfo* pInfo = LookUpCharacter(c, nBlockInUse, pBlockInUse)) fLine += pInfo->m_fWidth;
    }
    return SizeF(std::max(fWidth, fLine), fHeight);
}

PointF GLFont::GetOffset(HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalTextAlign, const SizeF& sz) {
    PointF pt;
    switch (nHorizontalAlign) {
    case HorizontalAlign::Left: pt.X = 0.0f; break;
    case HorizontalAlign::Right: pt.X = -sz.Width; break;
    // Truncation keeps the shift whole: a width of 10 gives -5.5 and so -5, a width of 7 gives -4.
    case HorizontalAlign::Center: pt.X = std::trunc(-(sz.Width + 1.0f) * 0.5f); break;
    }
    switch (nVerticalTextAlign) {
    case VerticalAlign::Top: pt.Y = 0.0f; break;
    case VerticalAlign::Bottom: pt.Y = -sz.Height; break;
    case VerticalAlign::Center: pt.Y = std::trunc(-(sz.Height + 1.0f) * 0.5f); break;
    }
    return pt;
}

}  // namespace Vevoror::Chart::ZARazi
