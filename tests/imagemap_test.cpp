// The render command's image maps: which pixels each area holds, their order, what the
// background gets, and which links are written.
#include "charts/frame/ChartScene.h"
#include "charts/picture/ImageMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
using ZARaziRender::ChartObject;

// An object of the sample charts: the same tooltip for every element, and maybe a link.
ChartObject Named(int32_t nUniqueNumber, std::string tooltip, std::string url = {}) {
    return ChartObject(nUniqueNumber, [tooltip](int32_t) { return tooltip; }, std::move(url));
}

void PaintCode(Z::GLImageMapState& state, int32_t x, int32_t y, uint32_t index) {
    state.GetBitmap()->SetPixel(x, y, P::Color(255, uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16)));
}

struct Area {
    std::vector<std::pair<double, double>> points;
    std::string title;
    std::string rest;  // the attributes after the title
};

std::vector<Area> ReadAreas(const std::string& path) {
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    const std::string html = text.str();
    std::vector<Area> areas;
    const std::regex re("<area shape=\"poly\" coords=\"([^\"]*)\" title=\"([^\"]*)\"([^>]*)>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
        Area a{{}, (*it)[2], (*it)[3]};
        std::stringstream coords((*it)[1]);
        double x, y;
        char comma;
        while (coords >> x >> comma >> y) {
            a.points.push_back({x, y});
            coords >> comma;
        }
        areas.push_back(a);
    }
    return areas;
}

// Whether a point lies in a polygon by the nonzero rule (evenOdd false) or the even-odd rule.
bool Holds(const Area& a, double px, double py, bool evenOdd) {
    int winding = 0, crossings = 0;
    for (size_t i = 0; i < a.points.size(); ++i) {
        auto [x0, y0] = a.points[i];
        auto [x1, y1] = a.points[(i + 1) % a.points.size()];
        if ((y0 <= py) == (y1 <= py)) continue;
        const double x = x0 + (py - y0) * (x1 - x0) / (y1 - y0);
        if (x <= px) continue;
        ++crossings;
        winding += y1 > y0 ? 1 : -1;
    }
    return evenOdd ? crossings % 2 == 1 : winding != 0;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A 14 x 14 picture: a background without a tooltip; a ring (columns and rows 1 to 12, two
// pixels thick) whose hole shows the background around a small square and an island of the
// ring itself.
TEST(ImageMap, AreasHoldTheirObjectsPixelsAndInnerOnesComeFirst) {
    ChartObject background(0, {}), ring = Named(1, "ring"), inner = Named(2, "inner");
    Z::GLImageMapState state;
    state.Init(P::Size(14, 14));
    const uint32_t b = state.AddEventSink(&background, 0), r = state.AddEventSink(&ring, 0), s = state.AddEventSink(&inner, 0);
    std::vector<uint32_t> code(14 * 14, b);
    for (int y = 1; y <= 12; ++y)
        for (int x = 1; x <= 12; ++x)
            if (x <= 2 || x >= 11 || y <= 2 || y >= 11) code[size_t(y * 14 + x)] = r;
    for (int y = 6; y <= 7; ++y)
        for (int x = 6; x <= 7; ++x) code[size_t(y * 14 + x)] = s;
    code[4 * 14 + 9] = r;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) PaintCode(state, x, y, code[size_t(y * 14 + x)]);

    const std::string path = TempPath("zarazi-imagemap-ring.html");
    const ZARaziRender::ImageMapReport report = ZARaziRender::WriteImageMap(state, "ring.png", path);
    EXPECT_TRUE(report.Warning().empty());
    const std::vector<Area> areas = ReadAreas(path);
    std::filesystem::remove(path);
    // The ring, its island and the square; nothing for the background.
    ASSERT_EQ(areas.size(), 3u);
    std::vector<std::string> titles;
    for (const Area& a : areas) titles.push_back(a.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"ring", "inner", "ring"}));
    // Every pixel's centre lies in the areas of its own object and in no other, by either rule.
    for (bool evenOdd : {false, true})
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) {
                std::string found;
                for (const Area& a : areas)
                    if (Holds(a, x + 0.5, y + 0.5, evenOdd)) found += found.empty() ? a.title : " and " + a.title;
                const uint32_t c = code[size_t(y * 14 + x)];
                EXPECT_EQ(found, c == r ? "ring" : c == s ? "inner" : "") << x << "," << y << (evenOdd ? " even-odd" : " nonzero");
            }
}

TEST(ImageMap, OnlyWebAndMailLinksAndRelativeReferencesAreWritten) {
    struct Case {
        const char* url;
        bool written;
    };
    const Case cases[] = {
        {"https://example.com/a?b=1&c=2", true}, {"HTTP://EXAMPLE.COM/", true}, {"mailto:sales@example.com", true},
        {"details.html", true}, {"../up/page.html?at=12:30", true}, {"#top", true}, {"?q=1", true},
        {"//example.com/x", true}, {"1javascript:alert(1)", true}, {"java script:alert(1)", true},
        {"javascript", true}, {"javascript:alert(1)", false}, {"JaVaScRiPt:alert(1)", false},
        {" \t\njavascript:alert(1)", false}, {"\x01\x1fjavascript:alert(1)", false}, {"java\tscr\nipt:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false}, {"vbscript:msgbox(1)", false},
        {"file:///etc/passwd", false}, {"ftp://example.com/", false}, {"C:\\page.html", false},
    };
    EXPECT_TRUE(ZARaziRender::IsWritableLink(""));
    std::vector<std::unique_ptr<ChartObject>> sinks;
    Z::GLImageMapState state;
    state.Init(P::Size(int32_t(std::size(cases)), 1));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ZARaziRender::IsWritableLink(cases[i].url), cases[i].written) << cases[i].url;
        sinks.push_back(std::make_unique<ChartObject>(Named(int32_t(i), "link " + std::to_string(i), cases[i].url)));
        PaintCode(state, int32_t(i), 0, state.AddEventSink(sinks.back().get(), 0));
    }
    const std::string path = TempPath("zarazi-imagemap-links.html");
    const ZARaziRender::ImageMapReport report = ZARaziRender::WriteImageMap(state, "links.png", path);
    const std::vector<Area> areas = ReadAreas(path);
    std::filesystem::remove(path);
    // A refused link leaves its area, with the title, and nothing of the URL in the page (the
    // sample charts' objects add "?element=N" to their links).
    ASSERT_EQ(areas.size(), std::size(cases));
    for (const Area& a : areas) {
        const size_t i = std::stoul(a.title.substr(5));
        EXPECT_EQ(a.rest.find(" href=\"") != std::string::npos, cases[i].written) << cases[i].url;
        if (!cases[i].written) {
            EXPECT_EQ(a.rest.find("alert"), std::string::npos) << cases[i].url;
        }
    }
    EXPECT_EQ(report.nLinksLeftOut, 10);
    EXPECT_EQ(report.arrSchemesLeftOut, (std::vector<std::string>{"javascript", "data", "vbscript", "file", "ftp", "c"}));
    EXPECT_EQ(report.Warning(),
              "image map: 10 links left out (javascript:, data:, vbscript:, file:, ftp:, c:); only http, https, mailto "
              "and relative links are written");
}

}  // namespace
