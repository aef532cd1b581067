// Charts read back from their pictures: where the data stand, what is left out and how the
// edges are drawn, found in the pixels rather than in the code that draws them.
#include "charts/frame/ChartDevice.h"
#include "charts/picture/ChartPicture.h"
#include "charts/description/ChartFile.h"

#include <ZARazi/Platform/Bitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace C = ZARaziCharts;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

std::unique_ptr<P::Bitmap> Draw(const std::string& text, int width, int height) {
    C::PictureRequest request;
    request.width = width;
    request.height = height;
    request.antialias = 1;
    C::ChartPicture picture(std::make_shared<const C::ChartDescription>(C::ParseChart(text, "t.json", ".")), request);
    return picture.Render();
}

int Sum(P::Color c) { return c.R + c.G + c.B; }

}  // namespace

// A tall box bar seen from the left keeps its dark edges whole: the edge between the side and
// the front, and the front's right edge, are drawn on every row of the front (they used to be
// lost in parts to the faces they bound: a gap in the left edge, a dark streak on the right).
TEST(ChartPictureRead, TallBoxBarKeepsItsEdgesWhole) {
    const int w = 640, h = 400;
    const auto bmp = Draw(R"({"kind": "bar", "categories": ["a", "b", "c"], "series": [{"values": [3, 5, 9], "color": "#D94033"}]})", w, h);
    const int background = Sum(bmp->GetPixel(2, 2));
    // The edges are a dark gray at 80 %: over a colour of sum s a pixel it covers is this dark.
    const auto lined = [](double s) { return 0.8 * 122.0 + 0.2 * s; };
    const auto red = [&](int x, int y) {
        const P::Color c = bmp->GetPixel(x, y);
        return c.R > c.G + 40;
    };
    // The rows of the tallest bar's front, by its column a few pixels in from its right edge.
    int right = w - 1;
    while (right > 0 && !red(right, h / 2)) --right;
    int top = h / 2, bottom = h / 2;
    while (top > 0 && red(right - 6, top - 1)) --top;
    while (bottom < h - 1 && red(right - 6, bottom + 1)) ++bottom;
    ASSERT_GT(bottom - top, 200);
    int gaps = 0, faint = 0;
    for (int y = top + 12; y < bottom - 12; ++y) {
        std::vector<int> s(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) s[size_t(x)] = Sum(bmp->GetPixel(x, y));
        int r = w - 1;
        while (!red(r, y)) --r;
        const int front = s[size_t(r - 6)];
        // Left from the front to the side face; the side's last column; the darkness of the
        // three pixels after it, beyond the front's colour.
        int l = r - 6;
        while (std::abs(s[size_t(l)] - front) < 4) --l;
        const int side = s[size_t(l - 4)];
        int x0 = l - 4;
        while (std::abs(s[size_t(x0 + 1)] - side) < 4) ++x0;
        int darkness = 0;
        for (int k = x0 + 1; k <= x0 + 3; ++k) darkness += std::max(0, front - s[size_t(k)]);
        // Unlined, the step from side to front darkens at most one pixel by front - side.
        if (darkness < (front - side) / 2 + 60) ++gaps;
        // The right edge: how much of a line the last face pixel and the background pixel
        // after it hold together.
        double coverage = 0.0;
        for (int k = r; k <= r + 1; ++k) {
            const double under = red(k, y) ? front : background;
            coverage += std::max(0.0, under - s[size_t(k)]) / (under - lined(under));
        }
        if (coverage < 0.6) ++faint;
    }
    EXPECT_EQ(gaps, 0) << "rows without the front-left edge";
    EXPECT_EQ(faint, 0) << "rows with too little of the right edge";
}

namespace {

bool IsBackground(P::Color c, P::Color background) {
    return std::abs(c.R - background.R) + std::abs(c.G - background.G) + std::abs(c.B - background.B) < 24;
}

// The centres of the runs of pixels along row y that are not the background (nor the light
// gray of grid lines), left to right.
std::vector<double> RunCentres(const P::Bitmap& b, int y, P::Color background) {
    std::vector<double> centres;
    int start = -1;
    for (int x = 0; x <= b.GetWidth(); ++x) {
        const bool on = x < b.GetWidth() && !IsBackground(b.GetPixel(x, y), background) && Sum(b.GetPixel(x, y)) < 600;
        if (on && start < 0) start = x;
        if (!on && start >= 0) {
            if (x - start >= 3) centres.push_back(0.5 * (start + x - 1));
            start = -1;
        }
    }
    return centres;
}

}  // namespace

// Dated bars stand at their times: month ends 29, 31 and 91 days apart.
TEST(ChartPictureRead, DatedBarsStandAtTheirTimes) {
    const auto bmp = Draw(R"({"kind": "bar", "categories": ["2024-01-31", "2024-02-29", "2024-03-31", "2024-06-30"],
        "series": [{"values": [5, 5, 5, 5]}], "legend": false, "camera": {"projection": "pixel"}})", 800, 400);
    const P::Color background = bmp->GetPixel(2, 2);
    // A row through the bars, half-way up them.
    std::vector<double> c;
    for (int y = 100; y < 300 && c.size() != 4; y += 4) c = RunCentres(*bmp, y, background);
    ASSERT_EQ(c.size(), 4u);
    const double days[] = {0, 29, 60, 151};
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(c[size_t(i)], c[0] + (c[3] - c[0]) * days[i] / days[3], 1.0) << "bar " << i;
}

// A null value leaves a gap: no line through its category, no bar in its slot.
TEST(ChartPictureRead, NullValuesLeaveGaps) {
    const auto line = Draw(R"({"kind": "line", "series": [{"values": [1, 2, null, 2, 1], "color": "#D00000", "marker": "rectangle"}],
        "legend": false, "camera": {"projection": "pixel"}})", 600, 300);
    const auto reddish = [](P::Color c) { return c.R > 150 && c.G < 80 && c.B < 80; };
    const auto columnHas = [&](const P::Bitmap& b, int x, auto&& is) {
        for (int y = 0; y < b.GetHeight(); ++y)
            if (is(b.GetPixel(x, y))) return true;
        return false;
    };
    int first = 0, last = line->GetWidth() - 1;
    while (first < last && !columnHas(*line, first, reddish)) ++first;
    while (last > first && !columnHas(*line, last, reddish)) --last;
    ASSERT_GT(last - first, 200);
    const double slot = (last - first) / 4.0;
    EXPECT_TRUE(columnHas(*line, int(first + 0.5 * slot), reddish)) << "the line between the first two values";
    for (int dx = -int(0.4 * slot); dx <= int(0.4 * slot); dx += 2)
        EXPECT_FALSE(columnHas(*line, int(first + 2 * slot) + dx, reddish)) << "a line through the missing value at " << dx;
    const auto bars = Draw(R"({"kind": "bar", "series": [{"values": [3, null, 3], "color": "#D00000"}], "legend": false,
        "camera": {"projection": "pixel"}})", 600, 300);
    first = 0;
    last = bars->GetWidth() - 1;
    while (first < last && !columnHas(*bars, first, reddish)) ++first;
    while (last > first && !columnHas(*bars, last, reddish)) --last;
    EXPECT_FALSE(columnHas(*bars, (first + last) / 2, reddish)) << "a bar for the missing value";
}

// Slices start at 12 o'clock and run clockwise unless the file says otherwise: seen from
// straight above, the first slice of a quarter fills the quadrant the direction and start give.
TEST(ChartPictureRead, SlicesRunFromTheirStartInTheirDirection) {
    const struct {
        const char* keys;
        double angle;  // of the first slice's middle on the screen, degrees counter-clockwise from 3 o'clock
    } cases[] = {
        {"", 45}, {R"("direction": "counterclockwise",)", 135}, {R"("start": 90,)", -45}, {R"("start": 270, "direction": "counterclockwise",)", 225},
    };
    for (const auto& c : cases) {
        const auto bmp = Draw(std::string(R"({"kind": "pie", )") + c.keys +
                                  R"( "series": [{"values": [1, 3], "colors": ["#0040E0", "#E04000"]}], "legend": false,
                                  "camera": {"elevation": 90}})",
                              400, 400);
        const P::Color background = bmp->GetPixel(2, 2);
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (!IsBackground(bmp->GetPixel(x, y), background)) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        ASSERT_GT(n, 1000);
        const double cx = sx / n, cy = sy / n, r = std::sqrt(n / M_PI);
        for (double a : {c.angle, c.angle + 180.0}) {
            const double rad = a * M_PI / 180.0;
            const P::Color p = bmp->GetPixel(int(cx + 0.5 * r * std::cos(rad)), int(cy - 0.5 * r * std::sin(rad)));
            const bool first = a == c.angle;
            EXPECT_EQ(p.B > p.R, first) << c.keys << " at " << a << " degrees";
        }
    }
}

namespace {

struct Drawn {
    std::unique_ptr<P::Bitmap> bitmap;
    C::ValueLabelReport labels;
};

Drawn DrawFile(const std::string& name, int width, int height, bool labels = true) {
    C::ChartDescription spec = C::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/" + name);
    spec.labels = labels;
    for (C::ChartSeries& s : spec.series)
        if (!labels) s.labels = false;
    C::PictureRequest request;
    request.width = width;
    request.height = height;
    request.antialias = 1;
    C::ChartPicture picture(std::make_shared<const C::ChartDescription>(std::move(spec)), request);
    Drawn d;
    d.bitmap = picture.Render();
    d.labels = C::ValueLabels(picture.GetDevice());
    return d;
}

}  // namespace

// Value labels never overlap each other or leave the picture, at a small, a middle and a large
// size; where they do not fit they are left out and counted. The labels drawn are where the
// layout says: the picture with labels differs from the one without only inside their boxes.
TEST(ChartPictureRead, ValueLabelsNeverCollideOrLeaveThePicture) {
    for (const auto& [w, h] : {std::pair(480, 320), std::pair(800, 600), std::pair(1920, 1080)})
        for (const char* name : {"value-labels.json", "pie-labels.json", "highlight.json", "funnel-labels.json", "time-series.json"}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(w) + "x" + std::to_string(h));
            const Drawn d = DrawFile(name, w, h);
            const auto& boxes = d.labels.boxes;
            EXPECT_FALSE(boxes.empty());
            for (size_t i = 0; i < boxes.size(); ++i) {
                EXPECT_TRUE(boxes[i].Within(C::Box{0, 0, float(w), float(h)})) << "label " << i << " leaves the picture";
                for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].Intersects(boxes[j])) << "labels " << i << ", " << j;
            }
            if (std::string(name) != "value-labels.json") continue;
            // Twenty labels wider than their bars: at the small size some are left out.
            if (w == 480) {
                EXPECT_GT(d.labels.leftOut, 0u);
            }
            EXPECT_EQ(boxes.size() + d.labels.leftOut, 20u);
            const Drawn bare = DrawFile(name, w, h, false);
            int outside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (d.bitmap->GetPixel(x, y).ToArgb() == bare.bitmap->GetPixel(x, y).ToArgb()) continue;
                    const bool inBox = std::any_of(boxes.begin(), boxes.end(), [&](const C::Box& b) {
                        return x >= b.left - 2 && x <= b.right + 2 && y >= b.top - 2 && y <= b.bottom + 2;
                    });
                    if (!inBox) ++outside;
                }
            EXPECT_EQ(outside, 0) << "pixels of labels outside the boxes the layout reports";
        }
}

// Funnel and pyramid stages carry their labels on themselves, top to bottom.
TEST(ChartPictureRead, StageLabelsStandAtTheirStages) {
    for (const char* kind : {"funnel", "pyramid"}) {
        const auto spec = C::ParseChart(std::string(R"({"kind": ")") + kind + R"(", "series": [{"values": [40, 30, 20, 10]}], "labels": true})",
                                        "t.json", ".");
        C::PictureRequest request;
        request.width = 640;
        request.height = 480;
        C::ChartPicture picture(std::make_shared<const C::ChartDescription>(spec), request);
        picture.Render();
        const auto boxes = C::ValueLabels(picture.GetDevice()).boxes;
        ASSERT_EQ(boxes.size(), 4u) << kind;
        for (size_t i = 1; i < boxes.size(); ++i) EXPECT_GT(boxes[i].top, boxes[i - 1].bottom) << kind << ": stage " << i;
    }
}

// A doughnut fits its picture (it used to be cut at the left edge at 640 x 480), and a turned
// pie is lit on every side it shows: no part of it is near black.
TEST(ChartPictureRead, DoughnutFitsAndTurnedPieIsLit) {
    const auto ring = Draw(R"({"kind": "doughnut", "series": [{"values": [540, 120, 60, 80]}], "legend": false})", 640, 480);
    const P::Color background = ring->GetPixel(2, 2);
    for (int y = 0; y < 480; ++y)
        for (int x : {0, 1, 638, 639}) EXPECT_TRUE(IsBackground(ring->GetPixel(x, y), background)) << x << "," << y;
    for (int rotation : {0, 120, 200, 300}) {
        const auto pie = Draw(R"({"kind": "pie", "series": [{"values": [28, 22, 18, 20, 12]}], "legend": false,
            "camera": {"rotation": )" + std::to_string(rotation) + "}}", 480, 360);
        int dark = 0, shown = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x) {
                const P::Color c = pie->GetPixel(x, y);
                if (IsBackground(c, background)) continue;
                ++shown;
                if (std::max({c.R, c.G, c.B}) < 60) ++dark;
            }
        // Outlines are dark; a side in shadow would be thousands of pixels.
        EXPECT_LT(dark, shown / 25) << "rotation " << rotation;
    }
}

// A scatter's axes run from its data to the next tick: 0 to 100 is 0 to 100, not -50 to 150.
TEST(ChartPictureRead, ScatterAxesRunToTheNextTick) {
    C::PictureRequest request;
    request.width = 320;
    request.height = 240;
    C::ChartPicture picture(std::make_shared<const C::ChartDescription>(C::ParseChart(
                                R"({"kind": "scatter", "series": [{"points": [[0, 0], [30, 40], [100, 100]]}]})", "t.json", ".")),
                            request);
    const C::PlotExtent e = C::PlotOf(picture.GetDevice())->Measure();
    EXPECT_EQ(e.x->Low(), 0.0);
    EXPECT_EQ(e.x->High(), 100.0);
    EXPECT_EQ(e.value->Low(), 0.0);
    EXPECT_EQ(e.value->High(), 100.0);
}
