// Text in every script: strings of right-to-left, joining, Indic, Thai, CJK and emoji text,
// drawn through the platform drawing, the textured 2D font, the platform-drawn 2D font and a
// chart's title, are checked against the same string drawn by pango-view at the same font and
// size (glyph order, positions within a pixel, joined forms), and the old drawing (each
// character alone, left to right in logical order) is shown to fail the same check. Then labels cut to fit, glyph sheets
// refilled, and the budget of the shaping caches.
#include "tests/TestSupport.h"

#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Graphics.h>

#include "charts/frame/ChartDevice.h"
#include "device/GLCalls.h"
#include "platform/FontFace.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ZARaziTest {
namespace {

namespace gl = Vevoror::Chart::ZARazi::gl;

const char* const cFamily = "Noto Sans";
constexpr float cEm = 32.0f;

struct Script {
    const char* name;
    const char* text;
    // Whether drawing each character alone, left to right, draws something else.
    bool bOldDrawingDiffers;
};
const Script cScripts[] = {
    {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", true},  // שלום עולם
    {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85",
     true},  // مرحبا بالعالم
    {"Devanagari", "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",
     true},  // हिंदी क्ष
    {"Thai", "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x99\xE0\xB8\xB5\xE0\xB9\x88", true},  // ที่นี่
    {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xED\x95\x9C", false},             // 漢字かな한
    {"emoji", "\xF0\x9F\x98\x80\xF0\x9F\x8C\x8D\xE2\x9C\x88", false},                          // 😀🌍✈
    {"Hebrew with numbers", "\xD7\xA9\xD7\xA0\xD7\x94 2024 \xD7\x97\xD7\x93\xD7\xA9\xD7\x94", true},  // שנה 2024 חדשה
    {"Latin inside Arabic", "\xD8\xB3\xD9\x88\xD9\x82 Tokyo \xD9\x83\xD8\xA8\xD9\x8A\xD8\xB1", true},  // سوق Tokyo كبير
};

// Pixels darker than the middle gray, w × h.
struct Ink {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    int x0 = 1 << 20, y0 = 1 << 20, count = 0;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * size_t(w) + size_t(x)]; }
};

Ink InkOf(const P::Bitmap& b) {
    Ink ink;
    ink.w = b.GetWidth();
    ink.h = b.GetHeight();
    ink.on.assign(size_t(ink.w) * size_t(ink.h), 0);
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x) {
            const P::Color c = b.GetPixel(x, y);
            if (int(c.R) + c.G + c.B >= 3 * 128) continue;
            ink.on[size_t(y) * size_t(ink.w) + size_t(x)] = 1;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            ++ink.count;
        }
    return ink;
}

// The share of a's ink with no ink of b within a pixel, b placed (dx, dy) from where their
// boxes' corners meet.
double Unmatched(const Ink& a, const Ink& b, int dx, int dy) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!a.At(x, y)) continue;
            const int bx = x - a.x0 + b.x0 + dx, by = y - a.y0 + b.y0 + dy;
            bool found = false;
            for (int v = -1; v <= 1 && !found; ++v)
                for (int u = -1; u <= 1 && !found; ++u) found = b.At(bx + u, by + v);
            n += !found;
        }
    return a.count ? double(n) / a.count : 1.0;
}

// How far apart two drawings are: the share of ink, either way, that the other lacks within a
// pixel, at the best of the placements a pixel or two apart.
double Distance(const P::Bitmap& a, const P::Bitmap& b) {
    const Ink ia = InkOf(a), ib = InkOf(b);
    if (!ia.count || !ib.count) return 1.0;
    double best = 1.0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::min(best, std::max(Unmatched(ia, ib, dx, dy), Unmatched(ib, ia, -dx, -dy)));
    return best;
}

// The text as pango-view draws it in the font described ("Family [Bold] SIZEpx"), black on
// white.
std::unique_ptr<P::Bitmap> PangoView(const std::string& text,
                                     const std::string& description = std::string(cFamily) + " " + std::to_string(int(cEm)) + "px") {
    char path[] = "/tmp/zarazi-pango-XXXXXX.png";
    const int fd = mkstemps(path, 4);
    if (fd < 0) return nullptr;
    close(fd);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string font = "--font=" + description;
        const std::string output = std::string("--output=") + path;
        const std::string textArg = "--text=" + text;
        execlp("pango-view", "pango-view", "-q", "--pixels", "--hinting=slight", "--margin=10", font.c_str(),
               output.c_str(), textArg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::unique_ptr<P::Bitmap> pBitmap;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) pBitmap = P::Bitmap::FromFile(path);
    std::remove(path);
    return pBitmap;
}

std::unique_ptr<P::Bitmap> WhiteBitmap() {
    auto pBitmap = std::make_unique<P::Bitmap>(480, 80, P::PixelFormat::Format24bppRgb);
    P::Graphics::FromImage(*pBitmap)->Clear(P::Color::FromArgb(255, 255, 255));
    return pBitmap;
}

std::unique_ptr<P::Bitmap> DrawnByGraphics(const std::string& text) {
    auto pBitmap = WhiteBitmap();
    const P::Font font(cFamily, cEm);
    P::Graphics::FromImage(*pBitmap)->DrawString(text, font, P::SolidBrush(P::Color::FromArgb(0, 0, 0)), 10, 10,
                                                  P::StringFormat::GenericTypographic());
    return pBitmap;
}

std::string Utf8(char32_t c) {
    std::string s;
    P::Internal::AppendUtf8(s, c);
    return s;
}

// The old drawing: each character alone, one after the other from the left.
std::unique_ptr<P::Bitmap> DrawnCharacterByCharacter(const std::string& text) {
    auto pBitmap = WhiteBitmap();
    const P::Font font(cFamily, cEm);
    auto pGraphics = P::Graphics::FromImage(*pBitmap);
    float x = 10;
    for (char32_t c : P::DecodeCharacterCodes(text)) {
        const std::string one = Utf8(c);
        pGraphics->DrawString(one, font, P::SolidBrush(P::Color::FromArgb(0, 0, 0)), x, 10,
                              P::StringFormat::GenericTypographic());
        x += pGraphics->MeasureString(one, font, P::SizeF(1e5f, 1e5f), P::StringFormat::GenericTypographic()).Width;
    }
    return pBitmap;
}

// A bitmap device drawing black 2D text on white.
class TextDevice : public TestDevice {
public:
    explicit TextDevice(int w = 480, int h = 80) {
        Init(true, nullptr, P::Size(w, h), -1);
        SetTextBrush(std::make_unique<P::SolidBrush>(P::Color::FromArgb(0, 0, 0)));
    }
    ~TextDevice() override { Dispose(); }

    Z::GL2DFont* Font(bool bTextOverlapsImage, float em = cEm) {
        Z::GL2DFont* pFont = GetFontCollection()->Request2DFont(P::Font(cFamily, em), bTextOverlapsImage);
        pFont->AddRef();
        return pFont;
    }

    const P::Bitmap& Render(Z::GL2DFont* pFont, const std::string& text) {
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
            pFont->DrawString(10, 10, 0.0f, text, 0);
            d.Deactivate2DTexts();
            d.Deactivate2DRendering();
        };
        TestDevice::Render();
        return Output();
    }
};

// The chart's title, drawn black in the font above (bold at 14 pt, 28 px at a text scale of
// 1.5), and the band of the picture it takes.
std::unique_ptr<P::Bitmap> ChartTitle(const std::string& title) {
    const std::string json = std::string("{\"kind\": \"bar\", \"title\": \"") + title + "\", \"font\": \"" + cFamily +
                             "\", \"scale\": 1.5, \"textColor\": \"#000000\", \"legend\": false, \"antialias\": 1, "
                             "\"size\": {\"width\": 640, \"height\": 360}, \"series\": [{\"values\": [1]}]}";
    auto pDevice = ZARaziCharts::MakeChartDevice(
        std::make_shared<const ZARaziCharts::ChartDescription>(ZARaziCharts::ParseChart(json, "title.json", ".")), ZARaziRender::CameraOptions());
    pDevice->Init(true, nullptr, P::Size(640, 360), -1);
    pDevice->Render();
    const P::Bitmap& picture = *dynamic_cast<Z::GLBitmapRenderSurface*>(pDevice->GetRenderSurface())->GetOutputBitmap();
    auto pBand = std::make_unique<P::Bitmap>(640, 56, P::PixelFormat::Format24bppRgb);
    for (int y = 0; y < pBand->GetHeight(); ++y)
        for (int x = 0; x < pBand->GetWidth(); ++x) pBand->SetPixel(x, y, picture.GetPixel(x, y));
    pDevice->Dispose();
    return pBand;
}

// Within a pixel of pango-view: everything but a sliver of the antialiased edge.
constexpr double cSameDrawing = 0.03;

TEST(Shaping, EveryScriptDrawsAsAnIndependentShaperDrawsIt) {
    TextDevice d;
    Z::GL2DFont* pTextured = d.Font(false);
    Z::GL2DFont* pDrawn = d.Font(true);
    ASSERT_TRUE(pTextured->IsGLFont());
    ASSERT_FALSE(pDrawn->IsGLFont());
    for (const Script& s : cScripts) {
        const std::unique_ptr<P::Bitmap> pReference = PangoView(s.text);
        ASSERT_TRUE(pReference) << "pango-view (pango1.0-tools) is needed: bash scripts/setup.sh";
        EXPECT_LT(Distance(*DrawnByGraphics(s.text), *pReference), cSameDrawing) << s.name << ", platform drawing";
        EXPECT_LT(Distance(d.Render(pTextured, s.text), *pReference), cSameDrawing) << s.name << ", textured 2D font";
        EXPECT_LT(Distance(d.Render(pDrawn, s.text), *pReference), cSameDrawing) << s.name << ", platform-drawn 2D font";
        const std::unique_ptr<P::Bitmap> pBoldReference = PangoView(s.text, std::string(cFamily) + " Bold 28px");
        ASSERT_TRUE(pBoldReference);
        const std::unique_ptr<P::Bitmap> pTitle = ChartTitle(s.text);
        EXPECT_LT(Distance(*pTitle, *pBoldReference), cSameDrawing) << s.name << ", chart title";
        const double dOld = Distance(*DrawnCharacterByCharacter(s.text), *pReference);
        if (s.bOldDrawingDiffers) {
            EXPECT_GT(dOld, 4 * cSameDrawing) << s.name << ", drawn character by character";
        }
    }
}

// More glyphs than a font's sheets hold: the least recently used sheet is emptied for the
// glyphs still to come, after what was drawn from it is flushed, and the text draws as the
// platform draws it; drawn again, the same.
TEST(Shaping, GlyphSheetsRefillAsTextNeedsThem) {
    std::string text;
    for (int line = 0; line < 16; ++line) {
        for (int i = 0; i < 12; ++i) text += Utf8(char32_t(0x4E00 + 37 * (12 * line + i)));
        text += "\n";
    }
    TextDevice d(560, 940);
    Z::GL2DFont* pTextured = d.Font(false, 40.0f);
    Z::GL2DFont* pDrawn = d.Font(true, 40.0f);
    const std::unique_ptr<P::Bitmap> pWanted = d.Render(pDrawn, text).Clone(P::PixelFormat::Format24bppRgb, P::RowOrder::TopDown);
    const Ink wanted = InkOf(*pWanted);
    EXPECT_GT(wanted.count, 10000);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(InkOf(d.Render(pTextured, text)).on, wanted.on) << i;
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

// The old shortener, one character dropped and the whole measured again: what the fitted
// cut must still give for text of the face alone.
std::string ShortenedOneByOne(Z::GL2DFont* pFont, std::string t, float width) {
    if (pFont->MeasureString(t).Width <= width) return t;
    while (!t.empty() && pFont->MeasureString(t + "\xE2\x80\xA6").Width > width) {
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    }
    return t + "\xE2\x80\xA6";
}

bool IsMarkOrJoiner(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F) ||
           c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x064B && c <= 0x065F);
}
bool IsArabicLetter(char32_t c) { return c >= 0x0620 && c <= 0x064A; }

// A label cut to a width fits it, keeps whole grapheme clusters (no mark, joiner or selector
// parted from what it belongs to) and whole words of a joining script; text of the face alone
// is cut where the old shortener cut it.
TEST(Shaping, FittedLabelsFitAndKeepClustersAndJoinedWords) {
    TextDevice d;
    const std::string ellipsis = "\xE2\x80\xA6";
    const char* const texts[] = {
        "Visitors by city and year, AVATAR Tokyo",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 "
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",  // مرحبا بالعالم مرحبا
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"
        "\xE0\xA4\xBF\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82",  // हिंदीक्षिहिं
        "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x99\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x97\xE0\xB8\xB5"
        "\xE0\xB9\x88",  // ที่นี่ที่
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
        " e\xCC\x81" "e\xCC\x81" "e\xCC\x81",  // 👩‍👩‍👧 👍🏽 éée (with combining accents)
    };
    for (bool bTextured : {true, false}) {
        Z::GL2DFont* pFont = d.Font(!bTextured);
        for (const char* text : texts) {
            const std::u32string codes = P::DecodeCharacterCodes(text);
            const float full = pFont->MeasureString(text).Width;
            for (float width = 0.0f; width < full + 10.0f; width += 7.0f) {
                const std::string fitted = pFont->FitString(text, width, ellipsis);
                if (fitted == text) {
                    EXPECT_LE(full, width);
                    continue;
                }
                ASSERT_GE(fitted.size(), ellipsis.size());
                ASSERT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis);
                const std::u32string kept = P::DecodeCharacterCodes(fitted.substr(0, fitted.size() - ellipsis.size()));
                ASSERT_EQ(codes.substr(0, kept.size()), kept) << text;
                const size_t k = kept.size();
                if (k == 0) continue;
                EXPECT_LE(pFont->MeasureString(fitted).Width, width) << text << " at " << width;
                EXPECT_FALSE(IsMarkOrJoiner(codes[k]) || codes[k - 1] == 0x200D) << text << " cut inside a cluster at " << k;
                EXPECT_FALSE(IsArabicLetter(codes[k - 1]) && IsArabicLetter(codes[k])) << text << " cut inside a word at " << k;
                if (!P::Internal::NeedsShaping(*pFont->GetScaledFont(), codes)) {
                    EXPECT_EQ(fitted, ShortenedOneByOne(pFont, text, width)) << text << " at " << width;
                }
            }
        }
    }
}

// Every 96th code of planes 0 to 2: some two thousand characters of every script, most from a
// font of their own.
std::string EveryNinetySixthCode() {
    std::string s;
    for (char32_t c = 0x20; c < 0x30000; c += 96)
        if (c < 0xD800 || c > 0xDFFF) s += Utf8(c);
    return s;
}

// Text of every script keeps the shaping caches within their budget, and draws the same
// however often it is drawn, the caches emptied and filled again in between.
TEST(Shaping, TextOfEveryScriptStaysWithinTheCachesBudget) {
    const std::string text = EveryNinetySixthCode();
    const P::Font font(cFamily, 20.0f);
    P::Bitmap first(400, 60, P::PixelFormat::Format24bppRgb), again(400, 60, P::PixelFormat::Format24bppRgb);
    P::Graphics::FromImage(first)->Clear(P::Color::FromArgb(255, 255, 255));
    const P::SolidBrush black(P::Color::FromArgb(0, 0, 0));
    P::Graphics::FromImage(first)->DrawString(text, font, black, 0, 0, P::StringFormat::GenericTypographic());
    const auto withinBudget = [] {
        const P::Internal::ShapingCacheSize size = P::Internal::GetShapingCacheSize();
        EXPECT_LE(size.nFaces, P::Internal::cShapingFaceBudget);
        EXPECT_LE(size.nCoverageBytes, P::Internal::cShapingCoverageBudget + (size_t(1) << 20));
        // Pango's font map is replaced before a line once it holds more than its budget.
        EXPECT_LE(size.nFontMapFonts, 2 * P::Internal::cShapingFontMapBudget);
    };
    withinBudget();
    // Other sizes open other faces: the least recently used go.
    for (float em : {11.0f, 13.0f, 20.0f}) {
        P::Graphics::FromImage(again)->DrawString(text, P::Font(cFamily, em), black, 0, 0, P::StringFormat::GenericTypographic());
        withinBudget();
    }
    P::Graphics::FromImage(again)->Clear(P::Color::FromArgb(255, 255, 255));
    P::Graphics::FromImage(again)->DrawString(text, font, black, 0, 0, P::StringFormat::GenericTypographic());
    EXPECT_EQ(InkOf(again).on, InkOf(first).on);
    // Trimmed, the caches are empty; what is drawn next is drawn alike.
    P::TrimTextCaches();
    EXPECT_EQ(P::Internal::GetShapingCacheSize().nFaces, 0u);
    P::Graphics::FromImage(again)->Clear(P::Color::FromArgb(255, 255, 255));
    P::Graphics::FromImage(again)->DrawString(text, font, black, 0, 0, P::StringFormat::GenericTypographic());
    EXPECT_EQ(InkOf(again).on, InkOf(first).on);
}

}  // namespace
}  // namespace ZARaziTest
