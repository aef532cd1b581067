// Fonts: metrics, kerning, descriptions, UTF-8, measuring, alignment, glyph sheets, and the
// textured and platform-drawn text as it lands in the picture. Every font is DejaVu Sans,
// named explicitly.
#include "tests/TestSupport.h"

#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Graphics.h>

#include "platform/FontFace.h"

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace ZARaziTest {
namespace {

namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::HorizontalAlign;
using Z::VerticalAlign;

const char* const cFamily = "DejaVu Sans";

// ---- the platform font ----

TEST(PlatformFont, ResolvesTheNamedFamilyAndFallsBackForAMissingOne) {
    P::Font font(cFamily, 13.0f);
    EXPECT_EQ(font.GetResolvedFamily(), cFamily);
    const P::TextMetric& tm = font.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(font.GetTextExtent(u'M'), P::Size(font.GetCharacterAdvance(u'M'), tm.tmHeight));

    P::Font missing("No Such Family Anywhere", 13.0f);
    EXPECT_FALSE(missing.GetResolvedFamily().empty());
    EXPECT_GT(missing.GetHeight(), 0);
    EXPECT_GT(missing.GetCharacterAdvance(u'a'), 0);
}

TEST(PlatformFont, LogFontBothWaysAndEquality) {
    P::Font font(cFamily, 13.0f, P::FontStyle::Bold);
    P::LogFont lf;
    font.ToLogFont(lf);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfFaceName, cFamily);
    auto pBack = P::Font::FromLogFont(lf);
    EXPECT_TRUE(pBack->Equals(font));
    EXPECT_FALSE(P::Font(cFamily, 13.0f).Equals(font));
    EXPECT_FALSE(P::Font(cFamily, 14.0f, P::FontStyle::Bold).Equals(font));
    EXPECT_TRUE(P::Font("dejavu sans", 13.0f, P::FontStyle::Bold).Equals(font));

    // A positive height is the cell: the font whose ascent and descent make it.
    P::LogFont cell;
    cell.lfFaceName = cFamily;
    cell.lfHeight = 30;
    EXPECT_NEAR(P::Font::FromLogFont(cell)->GetHeight(), 30, 1);
}

TEST(PlatformFont, KerningPairsComeFromTheFace) {
    P::Font font(cFamily, 40.0f);
    EXPECT_LT(font.GetKerning(u'A', u'V'), 0);
    const auto pairs = font.GetKerningPairs();
    const auto av = std::find_if(pairs.begin(), pairs.end(), [](const P::KerningPair& p) {
        return p.wFirst == u'A' && p.wSecond == u'V';
    });
    ASSERT_NE(av, pairs.end());
    EXPECT_EQ(av->iKernAmount, font.GetKerning(u'A', u'V'));
    EXPECT_EQ(font.GetKerning(u'x', u'x'), 0);
}

TEST(PlatformFont, DecodesUtf8ToCodes) {
    const struct {
        const char* text;
        std::u32string codes;
    } cases[] = {
        {"aZ", U"aZ"},
        {"\xC3\xA9\xCE\xA9\xD0\x96", U"\u00E9\u03A9\u0416"},   // é Ω Ж
        {"\xE2\x82\xAC", U"\u20AC"},                           // €
        {"\xF0\x9F\x98\x80x", U"\U0001F600x"},                 // beyond U+FFFF
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},                   // the last code
        {"\xF4\x90\x80\x80", U"\uFFFD"},                       // beyond U+10FFFF
        {"\xFFx", U"\uFFFDx"},                                 // no lead byte
        {"\xE2\x82", U"\uFFFD"},                               // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                         // overlong
        {"\xED\xA0\x80", U"\uFFFD"},                           // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(P::DecodeCharacterCodes(c.text), c.codes) << c.text;
}

// Characters of every script, each as UTF-8, that the installed fonts have (DejaVu for the
// first ones, the CJK and symbol fonts of the setup for the others), and one that no font has.
const char* const cScripts[] = {
    "a", "\xC3\xA9", "\xCE\xA9", "\xD0\x96",   // a é Ω Ж
    "\xE6\xBC\xA2", "\xE3\x81\x82", "\xED\x95\x9C",  // 漢 あ 한
    "\xF0\x9F\x98\x80", "\xF0\x9F\x8C\x8D",     // 😀 🌍
};
const char* const cNoFontHasIt = "\xF4\x8F\xBF\xBD";  // U+10FFFD, private use

// The box of the pixels darker than a white background: left, top, right, bottom (exclusive).
std::array<int, 4> InkBox(const P::Bitmap& b) {
    std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (b.GetPixel(x, y).R < 160) {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
            }
    return box;
}

std::vector<uint8_t> RedChannel(const P::Bitmap& b) {
    std::vector<uint8_t> arr;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) arr.push_back(b.GetPixel(x, y).R);
    return arr;
}

// What a text draws as black on white, and its box.
struct DrawnText {
    std::vector<uint8_t> arrPixels;
    std::array<int, 4> box;
};

DrawnText Draw(const std::string& text, const P::Font& font) {
    P::Bitmap b(120, 60, P::PixelFormat::Format24bppRgb);
    auto pGraphics = P::Graphics::FromImage(b);
    pGraphics->Clear(P::Color::FromArgb(255, 255, 255));
    pGraphics->DrawString(text, font, P::SolidBrush(P::Color::FromArgb(0, 0, 0)), 10, 10,
                          P::StringFormat::GenericTypographic());
    return DrawnText{RedChannel(b), InkBox(b)};
}

TEST(PlatformFont, EveryCharacterComesFromAFontThatHasIt) {
    const P::Font font(cFamily, 24.0f);
    const DrawnText box = Draw(cNoFontHasIt, font);
    ASSERT_GE(box.box[2], 0);
    EXPECT_EQ(P::Internal::GetGlyphIndex(font, U'\U0010FFFD'), 0u);
    for (const char* text : cScripts) {
        const char32_t c = P::DecodeCharacterCodes(text)[0];
        EXPECT_NE(P::Internal::GetGlyphIndex(font, c), 0u) << text;
        const DrawnText drawn = Draw(text, font);
        EXPECT_GE(drawn.box[2], 0) << text;
        EXPECT_NE(drawn.arrPixels, box.arrPixels) << text << " is drawn as the missing-glyph box";
        // The pen moves by what the drawing font gives, never by nothing.
        EXPECT_GT(font.GetCharacterAdvance(c), 0) << text;
    }
    // A character no font has is the face's own missing glyph, whatever the code.
    EXPECT_EQ(Draw("\xCD\xB8", font).arrPixels, box.arrPixels);  // U+0378, unassigned
    // A variation selector that no font has takes no room and draws nothing.
    EXPECT_EQ(Draw("A\xEF\xB8\x80", font).arrPixels, Draw("A", font).arrPixels);  // A + VS1
}

// A mixed line is shaped as a whole, the face's kerning applied between its own letters; a
// string of the face alone lays out as before the fallback fonts were opened.
TEST(PlatformFont, MixedStringsMeasureFromEveryFontAndKernWithinTheFace) {
    const P::Font font(cFamily, 30.0f);
    P::Bitmap probe(4, 4, P::PixelFormat::Format24bppRgb);
    auto pGraphics = P::Graphics::FromImage(probe);
    const auto measure = [&](const std::string& text) {
        return pGraphics->MeasureString(text, font, P::SizeF(1e5f, 1e5f), P::StringFormat::GenericTypographic()).Width;
    };
    const std::string mixed = "AV\xE6\xBC\xA2V\xF0\x9F\x98\x80" "A";  // A V 漢 V 😀 A
    float fUnkerned = 0;
    for (char32_t c : P::DecodeCharacterCodes(mixed)) fUnkerned += float(font.GetCharacterAdvance(c));
    EXPECT_LT(font.GetKerning(U'A', U'V'), 0);
    EXPECT_EQ(font.GetKerning(U'V', U'\u6F22'), 0);
    EXPECT_LT(measure(mixed), fUnkerned);
    EXPECT_GT(measure(mixed), fUnkerned - 12.0f);
    const DrawnText before = Draw("AVATAR", font);
    Draw(mixed, font);
    EXPECT_EQ(Draw("AVATAR", font).arrPixels, before.arrPixels);
}

// What a font measures and draws: metrics, advances, kerning and the coverage of its glyphs.
struct FontOutput {
    int32_t nHeight = 0;
    std::vector<int32_t> arrAdvances;
    std::vector<P::KerningPair> arrPairs;
    std::vector<std::vector<uint8_t>> arrCoverage;
};

FontOutput OutputOf(const P::Font& font) {
    FontOutput o;
    o.nHeight = font.GetHeight();
    for (char32_t c : P::DecodeCharacterCodes("AVWa\xC3\xBC\xCE\xB8\xE6\x9D\xB1")) {
        o.arrAdvances.push_back(font.GetCharacterAdvance(c));
        o.arrCoverage.push_back(P::Internal::GetGlyphCoverage(font, P::Internal::GetGlyphIndex(font, c)).arrCoverage);
    }
    o.arrPairs = font.GetKerningPairs();
    return o;
}

void ExpectSameOutput(const FontOutput& a, const FontOutput& b) {
    EXPECT_EQ(a.nHeight, b.nHeight);
    EXPECT_EQ(a.arrAdvances, b.arrAdvances);
    EXPECT_EQ(a.arrCoverage, b.arrCoverage);
    ASSERT_EQ(a.arrPairs.size(), b.arrPairs.size());
    for (size_t i = 0; i < a.arrPairs.size(); ++i) {
        EXPECT_EQ(a.arrPairs[i].wFirst, b.arrPairs[i].wFirst);
        EXPECT_EQ(a.arrPairs[i].wSecond, b.arrPairs[i].wSecond);
        EXPECT_EQ(a.arrPairs[i].iKernAmount, b.arrPairs[i].iKernAmount);
    }
}

// A font that goes leaves its face, glyphs and advances to a later font of the same family,
// size and style on its thread; two fonts alive at once, and fonts of other threads, never use
// one face, and what a font measures and draws does not depend on where its face came from.
TEST(PlatformFont, FacesPassToLaterFontsOfTheirThreadOnly) {
    const P::Font::Impl* pGone = nullptr;
    FontOutput first;
    {
        P::Font font(cFamily, 15.5f, P::FontStyle::Bold);
        first = OutputOf(font);
        pGone = font.GetImpl();
        P::Font twin(cFamily, 15.5f, P::FontStyle::Bold);
        EXPECT_NE(twin.GetImpl(), pGone);
    }
    // Made now, a font of another size would take the place of a face that was freed.
    P::Font other(cFamily, 9.5f);
    P::Font again(cFamily, 15.5f, P::FontStyle::Bold);
    EXPECT_EQ(again.GetImpl(), pGone);
    ExpectSameOutput(OutputOf(again), first);
    for (const auto& [em, style] : {std::pair{15.5f, P::FontStyle::Regular}, std::pair{16.0f, P::FontStyle::Bold}}) {
        P::Font near(cFamily, em, style);
        EXPECT_NE(near.GetImpl(), pGone);
    }
    // Another thread opens its own face, and draws the same glyphs from it.
    again.Dispose();
    EXPECT_EQ(again.GetHeight(), 0);
    std::thread([&] {
        P::Font font(cFamily, 15.5f, P::FontStyle::Bold);
        EXPECT_NE(font.GetImpl(), pGone);
        ExpectSameOutput(OutputOf(font), first);
    }).join();
    P::Font back(cFamily, 15.5f, P::FontStyle::Bold);
    EXPECT_EQ(back.GetImpl(), pGone);
}

// The thread keeps the faces of the 32 fonts that went last.
TEST(PlatformFont, TheThreadKeepsTheFacesOfTheLatestFontsOnly) {
    constexpr int cFonts = 40, cKept = 32;
    std::vector<const P::Font::Impl*> faces;
    {
        std::vector<std::unique_ptr<P::Font>> fonts;
        for (int i = 0; i < cFonts; ++i) {
            fonts.push_back(std::make_unique<P::Font>(cFamily, 30.0f + float(i)));
            faces.push_back(fonts.back()->GetImpl());
        }
        for (auto& f : fonts) f.reset();
    }
    std::vector<std::unique_ptr<P::Font>> fonts;
    for (int i = cFonts - cKept; i < cFonts; ++i) {
        fonts.push_back(std::make_unique<P::Font>(cFamily, 30.0f + float(i)));
        EXPECT_EQ(fonts.back()->GetImpl(), faces[size_t(i)]) << i;
    }
    // Fonts of other sizes take the places of the faces let go, which are not handed out again.
    for (int i = 0; i < cFonts - cKept; ++i) fonts.push_back(std::make_unique<P::Font>(cFamily, 80.0f + float(i)));
    for (int i = 0; i < cFonts - cKept; ++i) {
        fonts.push_back(std::make_unique<P::Font>(cFamily, 30.0f + float(i)));
        EXPECT_NE(fonts.back()->GetImpl(), faces[size_t(i)]) << i;
    }
}

TEST(FontOffset, AlignsTheBoxToThePoint) {
    const struct {
        HorizontalAlign h;
        VerticalAlign v;
        P::SizeF size;
        P::PointF offset;
    } cases[] = {
        {HorizontalAlign::Center, VerticalAlign::Center, {10, 20}, {-5, -10}},
        {HorizontalAlign::Center, VerticalAlign::Center, {11, 21}, {-6, -11}},
        {HorizontalAlign::Right, VerticalAlign::Bottom, {10, 20}, {-10, -20}},
        {HorizontalAlign::Left, VerticalAlign::Top, {10, 20}, {0, 0}},
        {HorizontalAlign(7), VerticalAlign(7), {10, 20}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Z::GLFont::GetOffset(c.h, c.v, c.size), c.offset);
}

// ---- fonts on a device ----

// A bitmap device drawing black text on white in a pixel projection whose y grows downwards.
class TextDevice : public TestDevice {
public:
    TextDevice(int w = 240, int h = 80) {
        Init(true, nullptr, P::Size(w, h), -1);
        SetTextBrush(std::make_unique<P::SolidBrush>(P::Color::FromArgb(0, 0, 0)));
    }
    ~TextDevice() override { Dispose(); }

    // Renders the text with the font at (x, y).
    void RenderText(Z::GL2DFont* pFont, float x, float y, const std::string& text) {
        scene = [=](TestDevice& d) {
            ClearTo(1, 1, 1);
            const P::Size s = d.GetRenderSurface()->GetSurfaceDimensions();
            gl::Viewport(0, 0, s.Width, s.Height);
            gl::MatrixMode(GL_PROJECTION);
            gl::LoadIdentity();
            gl::Ortho(0, s.Width, s.Height, 0, -1, 1);
            gl::MatrixMode(GL_MODELVIEW);
            gl::LoadIdentity();
            d.Activate2DRendering();
            d.Activate2DTexts();
            d.SetColor(0, 0, 0, 1);
            pFont->DrawString(x, y, 0.0f, text, 0);
            d.Deactivate2DTexts();
            d.Deactivate2DRendering();
        };
        Render();
    }

    std::array<int, 4> Ink() const { return InkBox(Output()); }

    // A font the test holds: requests and rescaling sweep fonts that nobody holds.
    Z::GL2DFont* Font(float em, bool bTextOverlapsImage = false) {
        Z::GL2DFont* pFont = GetFontCollection()->Request2DFont(P::Font(cFamily, em), bTextOverlapsImage);
        pFont->AddRef();
        return pFont;
    }
};

const Z::GL2DCharacterInfo& Info(Z::GL2DFont* pFont, char16_t c) {
    return static_cast<Z::GL2DFontCharacterBlock*>(pFont->GetCharacterBlock(c / 128))->GetCharacterInfo(c);
}

TEST(GL2DFont, TexturedOrPlatformDrawnByRequestOnABitmapSurface) {
    TextDevice d;
    Z::GL2DFont* pTextured = d.Font(13.0f, false);
    Z::GL2DFont* pDrawn = d.Font(13.0f, true);
    EXPECT_NE(pTextured, pDrawn);
    EXPECT_TRUE(pTextured->IsGLFont());
    EXPECT_NE(pTextured->GetCharacterBlock(0), nullptr);
    EXPECT_FALSE(pDrawn->IsGLFont());
    EXPECT_EQ(pDrawn->GetCharacterBlock(0), nullptr);
    EXPECT_EQ(d.Font(13.0f, false), pTextured);
    EXPECT_EQ(pTextured->GetReferenceCount(), 2);
    EXPECT_EQ(d.GetFontCollection()->GetCount(), 2);
}

TEST(GL2DFont, MeasuresLinesFromTheCharacterBoxes) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(13.0f);
    EXPECT_EQ(pFont->MeasureString(""), P::SizeF(0, 0));
    const auto w = [&](char16_t c) { return Info(pFont, c).m_fWidth; };
    const float h = float(pFont->GetHeight());
    EXPECT_EQ(pFont->MeasureString("ab\ncde"), P::SizeF(std::max(w('a') + w('b'), w('c') + w('d') + w('e')), 2 * h));
    EXPECT_EQ(pFont->MeasureString("ab\n"), P::SizeF(w('a') + w('b'), 2 * h));
    // Kerning does not enter the measure.
    EXPECT_EQ(pFont->MeasureString("AV").Width, w('A') + w('V'));
}

TEST(GL2DFont, PreparesOnlyTheBlocksItsCharactersNeed) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(13.0f);
    EXPECT_EQ(pFont->GetCharacterBlock(1), nullptr);
    pFont->MeasureString("\xC3\x88");  // code 200
    for (int k = 0; k < pFont->GetCharacterBlockCount(); ++k)
        EXPECT_EQ(pFont->GetCharacterBlock(k) != nullptr, k <= 1) << k;
    // A character of a fallback font is shaped, its glyph kept in a glyph sheet: no block is
    // painted for it. Broken UTF-8 measures as U+FFFD.
    pFont->MeasureString("\xF0\x9F\x98\x80");
    EXPECT_EQ(pFont->GetCharacterBlock(0x1F600 / 128), nullptr);
    EXPECT_EQ(pFont->MeasureString("\xFF").Width, pFont->MeasureString("\xEF\xBF\xBD").Width);
    EXPECT_NE(pFont->GetCharacterBlock(0xFFFD / 128), nullptr);
}

TEST(GL2DFont, EmitsSixVerticesPerVisibleCharacterAndKerns) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(30.0f);
    Z::GLDevice::ContextSelection selection(d);
    d.Activate2DTexts();
    Z::GLVertexArray* pArray = d.GetVertexArray();
    pFont->DrawString(0, 0, 0, "AB C\r\nD", 0);
    EXPECT_EQ(pArray->GetCount(), 24);
    EXPECT_EQ(pArray->GetMode(), GLenum(GL_TRIANGLES));
    // D starts the second line one font height lower.
    EXPECT_EQ(pArray->GetVertices()[19].y, float(pFont->GetHeight()));
    EXPECT_EQ(pArray->GetVertices()[19].x, 0.0f);
    d.FlushArrays();

    pFont->DrawString(0, 0, 0, "AV", 0);
    const float fAdvanceA = std::trunc(Info(pFont, 'A').m_fCharacterWidth + 0.5f);
    EXPECT_EQ(pArray->GetVertices()[7].x, fAdvanceA + float(pFont->GetKernAmount('A', 'V')));
    EXPECT_LT(pFont->GetKernAmount('A', 'V'), 0);
    d.FlushArrays();
    d.Deactivate2DTexts();
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

TEST(GL2DFont, StraightTextSamplesNearestAndTurnedTextLinear) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(13.0f);
    Z::GLDevice::ContextSelection selection(d);
    d.Activate2DTexts();
    for (int nOrientation : {0, 90, 180, 270, 45}) {
        gl::ScopedRecording rec;
        pFont->DrawString(0, 0, 0, "x", nOrientation);
        d.FlushArrays();
        const GLint nWanted = nOrientation % 90 == 0 ? GL_NEAREST : GL_LINEAR;
        int nFilters = 0, nClamps = 0;
        for (const auto& call : rec->Of("glTexParameteri")) {
            if (call.args[1] == GL_TEXTURE_MAG_FILTER || call.args[1] == GL_TEXTURE_MIN_FILTER)
                nFilters += call.args[2] == nWanted;
            nClamps += call.args[2] == GL_CLAMP;
        }
        EXPECT_EQ(nFilters, nOrientation == 90 || nOrientation == 180 || nOrientation == 270 ? 0 : 2) << nOrientation;
        // A sheet whose filter is set is clamped at its edges too.
        EXPECT_EQ(nClamps, nFilters) << nOrientation;
    }
    d.Deactivate2DTexts();
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

TEST(GL2DFont, DrawnAVIsNarrowerThanAPlusV) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(40.0f);
    d.RenderText(pFont, 10, 10, "AV");
    const int nKerned = d.Ink()[2];
    d.RenderText(pFont, 10 + std::trunc(Info(pFont, 'A').m_fCharacterWidth + 0.5f), 10, "V");
    EXPECT_LT(nKerned, d.Ink()[2]);
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

// The textured and the platform-drawn label land on the same pixels.
TEST(GL2DFont, TexturedAndPlatformDrawnTextAgree) {
    for (const char* text : {"Tokyo 2024", "AVATAR", "\xC3\x89t\xC3\xA9 \xCE\xA9 \xD0\x96", "two\nlines",
                             "A\xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 V"}) {
        TextDevice textured, drawn;
        textured.RenderText(textured.Font(15.0f, false), 20, 25, text);
        drawn.RenderText(drawn.Font(15.0f, true), 20, 25, text);
        const auto a = textured.Ink(), b = drawn.Ink();
        ASSERT_GE(a[2], 0) << text;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1) << text << " side " << i;
        // The platform-drawn text was drawn over the frame, which the frame kept.
        EXPECT_EQ(drawn.Output().GetPixel(2, 2), P::Color::FromArgb(255, 255, 255));
    }
}

// The glyph sheets take each character from the font that has it, as the platform drawing does.
TEST(GL2DFont, SheetsDrawEveryScriptFromAFontThatHasIt) {
    TextDevice d(80, 60);
    Z::GL2DFont* pFont = d.Font(24.0f);
    d.RenderText(pFont, 10, 10, cNoFontHasIt);
    const std::vector<uint8_t> box = RedChannel(d.Output());
    for (const char* text : cScripts) {
        d.RenderText(pFont, 10, 10, text);
        EXPECT_GE(d.Ink()[2], 0) << text;
        EXPECT_NE(RedChannel(d.Output()), box) << text << " is drawn as the missing-glyph box";
        // The face's own characters measure by its advances; the others as shaped.
        const char32_t c = P::DecodeCharacterCodes(text)[0];
        if (!P::Internal::NeedsShaping(*pFont->GetScaledFont(), {c}))
            EXPECT_EQ(pFont->MeasureString(text).Width, float(pFont->GetScaledFont()->GetCharacterAdvance(c))) << text;
        else
            EXPECT_GT(pFont->MeasureString(text).Width, 0.0f) << text;
    }
}

TEST(GL2DFont, ScaleKeepsHeightsAtOneAndRebuildsOnAChange) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(13.0f);
    EXPECT_EQ(pFont->GetScaledFont()->GetSize(), 13.0f);
    Z::GLFontCharacterBlock* pBlock0 = pFont->GetCharacterBlock(0);
    pFont->MeasureString("\xC3\x88");
    pFont->SetScale(1.0f);
    EXPECT_EQ(pFont->GetCharacterBlock(0), pBlock0);

    d.SetScale2DObjects(1.5f);
    EXPECT_EQ(pFont->GetScale(), 1.5f);
    // -13 × 1.5 = -19.5, rounded away from zero.
    EXPECT_EQ(pFont->GetScaledFont()->GetSize(), 20.0f);
    EXPECT_NE(pFont->GetCharacterBlock(0), nullptr);
    EXPECT_EQ(pFont->GetCharacterBlock(1), nullptr);
    // A font made at the new scale starts with it.
    EXPECT_EQ(d.Font(10.0f)->GetScaledFont()->GetSize(), 15.0f);
}

// The scale is a factor on the height at every value: a 4 px font scaled by s is the font of
// 4·s px, 100 included. The fonts are platform-drawn: both modes take the same scaled font, and
// glyph sheets of 400 px characters would only make the test slow.
TEST(GL2DFont, ScaleMultipliesTheHeightAtEveryValue) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(4.0f, true);
    for (float fScale : {2.5f, 10.0f, 99.0f, 100.0f, 101.0f}) {
        d.SetScale2DObjects(fScale);
        TextDevice direct;
        Z::GL2DFont* pDirect = direct.Font(4.0f * fScale, true);
        EXPECT_EQ(pFont->GetScaledFont()->GetSize(), 4.0f * fScale) << fScale;
        EXPECT_EQ(pFont->GetHeight(), pDirect->GetHeight()) << fScale;
        EXPECT_EQ(pFont->MeasureString("MMMM"), pDirect->MeasureString("MMMM")) << fScale;
    }
}

// Creating a font again builds all its blocks from the new font, those already prepared too.
TEST(GL2DFont, CreatingAgainRebuildsEveryPreparedBlock) {
    TextDevice d, fresh;
    Z::GL2DFont* pFont = d.Font(16.0f);
    const std::string text = "MM\xC3\x88";  // an È from block 1
    pFont->MeasureString(text);
    pFont->Create(P::Font(cFamily, 32.0f), false);
    Z::GL2DFont* pFresh = fresh.Font(32.0f);
    EXPECT_EQ(pFont->GetHeight(), pFresh->GetHeight());
    for (const std::string& s : {std::string("MMMM"), text}) EXPECT_EQ(pFont->MeasureString(s), pFresh->MeasureString(s)) << s;
    d.RenderText(pFont, 10, 10, text);
    fresh.RenderText(pFresh, 10, 10, text);
    EXPECT_EQ(d.Ink(), fresh.Ink());
}

TEST(GL2DFont, ARequestSweepsReleasedFontsFirst) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(13.0f);
    EXPECT_EQ(d.Font(13.0f), pFont);
    pFont->Release();
    pFont->Release();
    d.Font(14.0f);
    EXPECT_EQ(d.GetFontCollection()->GetCount(), 1);
}

// A block built against a small maximum texture size.
class SmallSheetBlock : public Z::GL2DFontCharacterBlock {
public:
    using Z::GL2DFontCharacterBlock::Create;
    using Z::GL2DFontCharacterBlock::GL2DFontCharacterBlock;
};

TEST(GL2DFont, ABlockTooLargeForItsSheetShrinksThePaintedFont) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(40.0f);
    SmallSheetBlock block(pFont, 0, 128);
    block.Create(256);
    EXPECT_GT(block.GetScale(), 1.0f);
    EXPECT_LE(block.GetTextureWidth(), 256.0f);
    EXPECT_LE(block.GetTextureHeight(), 256.0f);
    // The shrinking goes in steps of 1.1.
    const float fSteps = std::log(block.GetScale()) / std::log(1.1f);
    EXPECT_NEAR(fSteps, std::round(fSteps), 1e-3);
    // Widths stay those of the unshrunk font, up to the rounding of the smaller one.
    const P::Font* pScaled = pFont->GetScaledFont();
    float fDrawn = 0.0f, fWanted = 0.0f;
    for (char c : std::string("The quick brown fox jumps over the lazy dog")) {
        fDrawn += block.GetCharacterInfo(c).m_fWidth;
        fWanted += float(pScaled->GetCharacterAdvance(char16_t(c)));
        EXPECT_NEAR(block.GetCharacterInfo(c).m_fWidth, float(pScaled->GetCharacterAdvance(char16_t(c))),
                    block.GetScale())
            << c;
    }
    EXPECT_NEAR(fDrawn, fWanted, fWanted * 0.05f);
    block.Dispose();
}

TEST(GL2DFont, SurvivesANewContext) {
    TextDevice d;
    Z::GL2DFont* pFont = d.Font(20.0f);
    d.RenderText(pFont, 10, 10, "Tokyo");
    const auto before = d.Ink();
    d.RecreateRenderSurface();
    d.RenderText(pFont, 10, 10, "Tokyo");
    EXPECT_EQ(d.Ink(), before);
    EXPECT_TRUE(pFont->IsGLFont());
}

}  // namespace
}  // namespace ZARaziTest
