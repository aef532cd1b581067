// The one road to a picture: the size and the plan it resolves, the refusals, the device
// disposed on every path, and the hit answers and tooltips of the chart's elements.
#include "tests/charts/PictureFixtures.h"
#include "charts/picture/ChartPicture.h"

#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace ZARaziChartTest;

// Tooltips write a value in full, with separators, never as 1.23457e+06; a series' format wins.
TEST(ChartFormats, TooltipsUseTheFormat) {
    for (const auto& [series, tooltip] : {std::pair("{\"name\": \"A\", \"values\": [1234567.891]}", "A, 1: 1,234,567.891"),
                                          std::pair("{\"name\": \"A\", \"values\": [1234567.891], \"format\": \".2s\"}", "A, 1: 1.2M")}) {
        C::ChartPicture canvas(
            std::make_shared<const C::ChartDescription>(C::ParseChart(std::string("{\"kind\": \"bar\", \"series\": [") + series + "]}", "t.json", ".")),
            Sized(160, 120));
        std::string found;
        for (int y = 0; y < 120 && found.empty(); y += 4)
            for (int x = 0; x < 160 && found.empty(); x += 4)
                if (const auto hit = canvas.Hit(x, y)) found = hit->tooltip;
        EXPECT_EQ(found, tooltip);
    }
}

// The road resolves the size once: the call's, else the chart's, else 800 x 600; pictures above
// 3840 x 2160 pixels are drawn in 2048 x 1024 portions, and streamed above 128 MiB; what is out
// of range is refused, naming the setting.
TEST(ChartPicture, PlansEachPicture) {
    const C::ChartDescription sized = C::ParseChart(R"({"kind": "bar", "size": {"width": 320, "height": 200}, "antialias": 3,
        "series": [{"values": [1]}]})", "t.json", ".");
    struct Case {
        const C::ChartDescription* chart;
        std::optional<int> width, height;
        int portionWidth;
        bool stream;
        int wantWidth, wantHeight, wantAntialias, wantPortionWidth;
        bool wantStream;
    };
    const Case cases[] = {
        {nullptr, {}, {}, 0, false, 800, 600, 1, 0, false},
        {&sized, {}, {}, 0, false, 320, 200, 3, 0, false},
        {&sized, 640, 480, 0, false, 640, 480, 3, 0, false},
        {nullptr, 3840, 2160, 0, false, 3840, 2160, 1, 0, false},
        {nullptr, 3840, 2161, 0, false, 3840, 2161, 1, 2048, false},
        {nullptr, 8000, 6000, 0, false, 8000, 6000, 1, 2048, true},
        {nullptr, 800, 600, 256, true, 800, 600, 1, 256, true},
    };
    for (const Case& c : cases) {
        C::PictureRequest r;
        r.width = c.width;
        r.height = c.height;
        r.portionWidth = r.portionHeight = c.portionWidth;
        r.stream = c.stream;
        const C::PicturePlan plan = C::PlanPicture(c.chart, r);
        SCOPED_TRACE(std::to_string(plan.width) + "x" + std::to_string(plan.height));
        EXPECT_EQ(std::tuple(plan.width, plan.height, plan.antialias, plan.portionWidth, plan.stream),
                  std::tuple(c.wantWidth, c.wantHeight, c.wantAntialias, c.wantPortionWidth, c.wantStream));
    }
    const auto refused = [](int w, int h, int antialias, int portions, bool stream, const char* named) {
        C::PictureRequest r;
        r.width = w;
        r.height = h;
        r.antialias = antialias;
        r.portionWidth = r.portionHeight = portions;
        r.stream = stream;
        try {
            C::PlanPicture(nullptr, r);
            ADD_FAILURE() << named << " accepted";
        } catch (const C::PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    };
    refused(0, 600, 1, 0, false, "size 0x600");
    refused(16385, 600, 1, 0, false, "from 1 to 16384");
    refused(800, 600, 17, 0, false, "antialias 17");
    refused(800, 600, 1, 8, false, "at least 16x16");
    refused(800, 600, 1, 0, true, "portions");
}

// The device goes back to the thread's pool on every path: also when saving the picture throws.
TEST(ChartPicture, DisposesItsDeviceWhenSavingThrows) {
    const auto chart = std::make_shared<const C::ChartDescription>(C::ParseChart(R"({"kind": "pie", "series": [{"values": [1, 2]}]})", "t.json", "."));
    { C::ChartPicture warm(chart, Sized(64, 48)); }
    const int pooled = P::GetPooledContextCount();
    {
        C::ChartPicture picture(chart, Sized(64, 48));
        EXPECT_THROW(picture.Save("/nonexistent-folder/chart.png"), P::IOException);
    }
    EXPECT_EQ(P::GetPooledContextCount(), pooled);
}

// A hit names the series, the element, its category (none for points) and its value.
TEST(ChartPicture, HitsNameTheElement) {
    const struct {
        const char* chart;
        std::optional<std::string> category;
        double value;
    } cases[] = {
        {R"({"kind": "bar", "categories": ["Jan"], "series": [{"name": "North", "values": [5]}]})", "Jan", 5.0},
        {R"({"kind": "scatter", "series": [{"name": "North", "points": [[1, 5]]}]})", std::nullopt, 5.0},
        {R"({"kind": "pie", "categories": ["Jan"], "series": [{"name": "North", "values": [5]}]})", "Jan", 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chart);
        C::ChartPicture picture(std::make_shared<const C::ChartDescription>(C::ParseChart(c.chart, "t.json", ".")), Sized(160, 120));
        std::optional<C::ChartHit> hit;
        for (int y = 0; y < 120 && !hit; y += 2)
            for (int x = 0; x < 160 && !hit; x += 2) hit = picture.Hit(x, y);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->seriesName, "North");
        EXPECT_EQ(hit->element, 0);
        EXPECT_EQ(hit->category, c.category);
        EXPECT_EQ(hit->value, c.value);
        EXPECT_FALSE(picture.Hit(-1, 0));
        EXPECT_FALSE(picture.Hit(160, 0));
    }
}

// The drawing budget counts each bar by its shape, every pass and the picture's pixels, at the
// chart's own size and passes and at those a caller gives: 25 series of 10,000 boxes are drawn
// in one pass (about 7 s here), not in 16, nor as cylinders; a picture of the largest size with
// one bar is not drawn in 16 passes. Just over the budget is refused, just under it accepted.
TEST(ChartFile, DrawingBudgetCountsShapesPassesAndPixels) {
    const auto bars = [](const std::string& shape, int series, int n, const std::string& extra) {
        return "{\"kind\": \"bar\", \"shape\": \"" + shape + "\"" + extra + ", \"series\": [" +
               Repeat("{\"values\": [" + Repeat("1", size_t(n)) + "]}", size_t(series)) + "]}";
    };
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::string big = ", \"size\": {\"width\": 16384, \"height\": 16384}";
    const Case cases[] = {
        {bars("box", 25, 10000, ""), true},
        {bars("box", 25, 10000, ", \"antialias\": 16"), false},
        {bars("cylinder", 25, 10000, ""), false},
        {bars("cut-edge", 25, 10000, ""), true},
        {bars("box", 1, 1, big + ", \"antialias\": 2"), true},
        {bars("box", 1, 1, big + ", \"antialias\": 16"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        try {
            const C::ChartDescription spec = C::ParseChart(c.text, "x.json", ".");
            EXPECT_TRUE(c.accepted);
            EXPECT_LE(C::DrawCost(spec), C::cDrawBudget);
        } catch (const C::ChartFileError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_NE(std::string(e.what()).find("above the budget of 12000000000"), std::string::npos) << e.what();
        }
    }
    // The most boxes of a 4096 x 4096 picture in 16 passes, and one more.
    const C::ChartDescription one = C::ParseChart(bars("box", 1, 1, ""), "x.json", ".");
    const long long pass = C::DrawCost(one, 4096, 4096, 1);
    const long long perBar = C::DrawCost(C::ParseChart(bars("box", 1, 2, ""), "x.json", "."), 4096, 4096, 1) - pass;
    ASSERT_GT(perBar, 0);
    const int most = int((C::cDrawBudget / 16 - pass) / perBar) + 1;
    const std::string size4096 = ", \"size\": {\"width\": 4096, \"height\": 4096}, \"antialias\": 16";
    EXPECT_NO_THROW(C::ParseChart(bars("box", 1, most, size4096), "x.json", "."));
    EXPECT_THROW(C::ParseChart(bars("box", 1, most + 1, size4096), "x.json", "."), C::ChartFileError);
    // The same chart, accepted at its own size and passes, is refused at those a caller asks for,
    // and in more portions.
    const C::ChartDescription boxes = C::ParseChart(bars("box", 25, 10000, ""), "x.json", ".");
    EXPECT_EQ(C::DrawBudgetRefusal(boxes, 800, 600, 1), "");
    EXPECT_NE(C::DrawBudgetRefusal(boxes, 800, 600, 16).find("at 800x600 in 16 passes, above the budget"), std::string::npos);
    const C::ChartDescription few = C::ParseChart(bars("box", 1, most, size4096), "x.json", ".");
    EXPECT_NE(C::DrawBudgetRefusal(few, 4096, 4096, 16, 8).find("in 16 passes and 8 portions"), std::string::npos);
    C::PictureRequest sixteen;
    sixteen.antialias = 16;
    EXPECT_THROW(C::PlanPicture(&boxes, sixteen), C::PictureBudgetError);
    EXPECT_NO_THROW(C::PlanPicture(&boxes, C::PictureRequest{}));
}

}  // namespace
