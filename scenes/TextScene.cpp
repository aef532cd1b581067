// The text sample, drawn with the same overlay the charts label themselves with.
#include "scenes/TextScene.h"

#include "charts/frame/ChartScene.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ZARaziRender {

namespace {

using Z::HorizontalAlign;
using Z::VerticalAlign;

class TextScene : public ChartScene {
public:
    explicit TextScene(const CameraOptions& o) : ChartScene(Z::GLProjectionType::OrthogonalViewport, 0.0f, 0.0f, o) {
        // White paper unless the command line asks for another background.
        if (!o.background) m_BackgroundSetting.color = P::Color::FromArgb(255, 255, 255);
    }

    void RenderScene() override {
        BeginFrame();
        const P::Size s = GetRenderSurface()->GetSurfaceDimensions();
        const float w = float(s.Width), h = float(s.Height);
        const P::Color ink = P::Color::FromArgb(30, 32, 38), mark = P::Color::FromArgb(220, 60, 50),
                       soft = P::Color::FromArgb(90, 92, 100);
        const auto px = [](float f) { return std::floor(f); };
        m_arrTexts.clear();
        m_Overlay.Begin();
        Name("Text from glyph sheets");
        m_Overlay.Title("Text from glyph sheets");

        // Kerned pairs: A-V, V-A, T-a and T-o move closer than their boxes.
        Z::GL2DFont* pLarge = m_Overlay.Font(40.0f);
        Text(pLarge, px(w * 0.05f), px(h * 0.1f), "AVATAR", HorizontalAlign::Left, VerticalAlign::Top, ink);
        Text(pLarge, px(w * 0.05f) + pLarge->MeasureString("AVATAR").Width + 30.0f, px(h * 0.1f), "Tokyo",
                       HorizontalAlign::Left, VerticalAlign::Top, ink);

        // The nine alignments, each against its marked reference point.
        Z::GL2DFont* pSmall = m_Overlay.Font(13.0f);
        const HorizontalAlign hs[3] = {HorizontalAlign::Left, HorizontalAlign::Center, HorizontalAlign::Right};
        const VerticalAlign vs[3] = {VerticalAlign::Top, VerticalAlign::Center, VerticalAlign::Bottom};
        const char* hNames[3] = {"Left", "Center", "Right"};
        const char* vNames[3] = {"Top", "Center", "Bottom"};
        std::vector<std::pair<P::PointF, P::PointF>> crosses;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const float x = px(w * (0.14f + 0.17f * i)) + 0.5f, y = px(h * (0.32f + 0.11f * j)) + 0.5f;
                crosses.push_back({{x - 6.0f, y}, {x + 7.0f, y}});
                crosses.push_back({{x, y - 6.0f}, {x, y + 7.0f}});
                Text(pSmall, x, y, std::string(hNames[i]) + " " + vNames[j], hs[i], vs[j], ink);
            }
        // The marks are for the eye; hit tests and image maps see the texts.
        if (IsImageRendering()) m_Overlay.Lines(crosses, mark);

        // Turned labels: 45° with linear filtering, 90° as crisp as straight text.
        Z::GL2DFont* pMedium = m_Overlay.Font(16.0f);
        Text(pMedium, px(w * 0.7f), px(h * 0.56f), "Turned by 45\xC2\xB0", HorizontalAlign::Left, VerticalAlign::Bottom,
             soft, 45);
        Text(pMedium, px(w * 0.92f), px(h * 0.56f), "Turned by 90\xC2\xB0", HorizontalAlign::Left, VerticalAlign::Bottom,
             soft, 90);

        // Accented Latin, Greek and Cyrillic, then lines of one string.
        Z::GL2DFont* pText = m_Overlay.Font(18.0f);
        const float x0 = px(w * 0.05f);
        float y = px(h * 0.7f);
        for (const char* line : {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, na\xC3\xAFve fa\xC3\xA7" "ade, \xC3\x85ngstr\xC3\xB6m",
                                 "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC: \xCE\xB1\xCE\xB2\xCE\xB3"
                                 "\xCE\xB4\xCE\xB5 \xCE\xA9\xCE\xA3\xCE\xA6",
                                 "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0: \xD0\xA1\xD1\x8A"
                                 "\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91"}) {
            Text(pText, x0, y, line, HorizontalAlign::Left, VerticalAlign::Top, ink);
            y += float(pText->GetHeight()) + 6.0f;
        }
        Text(pText, px(w * 0.78f), px(h * 0.82f), "First line\nsecond, longer line\nthird", HorizontalAlign::Center,
             VerticalAlign::Center, ink);
        m_Overlay.End();
    }

private:
    // Each text is an element of one object, its tooltip the text (lines joined by " / ").
    void Name(std::string text) {
        for (size_t i; (i = text.find('\n')) != std::string::npos;) text.replace(i, 1, " / ");
        m_arrTexts.push_back(std::move(text));
        SetEventSink(&m_Texts, int32_t(m_arrTexts.size() - 1));
    }
    void Text(Z::GL2DFont* font, float x, float y, const std::string& text, HorizontalAlign h, VerticalAlign v,
              P::Color color, int orientation = 0) {
        Name(text);
        m_Overlay.Text(font, x, y, text, h, v, color, orientation);
    }

    std::vector<std::string> m_arrTexts;
    ChartObject m_Texts{1, [this](int32_t i) { return size_t(i) < m_arrTexts.size() ? m_arrTexts[size_t(i)] : std::string(); }};
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakeTextScene(const CameraOptions& o) { return std::make_unique<TextScene>(o); }

}  // namespace ZARaziRender
