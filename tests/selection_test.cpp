// Selection rendering: colour codes, the registry, hit tests, caching and the mask rendering.
#include "tests/TestSupport.h"

#include "scenes/Scenes.h"

#include "device/GLCalls.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLVertexArray.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

class Sink : public Z::IObjectEventSink {
public:
    explicit Sink(int32_t un) : m_nUniqueNumber(un) {}
    int32_t GetUniqueNumber() override { return m_nUniqueNumber; }

private:
    int32_t m_nUniqueNumber;
};

// A rectangle of pixels in a pixel projection, y up from the bottom.
void FillRect(float x0, float y0, float x1, float y1) {
    gl::Begin(GL_QUADS);
    gl::Vertex2f(x0, y0), gl::Vertex2f(x1, y0), gl::Vertex2f(x1, y1), gl::Vertex2f(x0, y1);
    gl::End();
}

// A scene of a background and three objects: a (left half, element 7), b (right top,
// element -1) and c (right bottom), which reports the same unique number as a.
class SelectionScene : public TestDevice {
public:
    Sink background{100}, a{1}, b{2}, c{1};
    SelectionScene() {
        scene = [this](TestDevice& d) {
            d.SetEventSinkBackground(&background);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            PixelProjection(d);
            d.SetEventSink(&a, 7);
            FillRect(0, 0, 100, 100);
            d.SetEventSink(&b, -1);
            FillRect(100, 50, 200, 100);
            d.SetEventSink(&c, 3);
            FillRect(100, 0, 200, 50);
        };
        Init(true, nullptr, P::Size(200, 100), -1);
    }
    ~SelectionScene() override { Dispose(); }
};

struct Hit {
    int32_t x, y;
    Z::IObjectEventSink* sink;
    int32_t id;
};

TEST(Selection, HitTestsFindTheObjectUnderThePixel) {
    SelectionScene d;
    // Top-left origin: the top right quarter is b, the bottom right c, which resolves to a, the
    // first object with its unique number.
    for (const Hit& h : {Hit{10, 10, &d.a, 7}, Hit{150, 20, &d.b, -1}, Hit{150, 80, &d.a, 3}}) {
        Z::GLEventSinkDescription desc;
        ASSERT_TRUE(d.GetSelectedObject(h.x, h.y, desc)) << h.x << "," << h.y;
        EXPECT_EQ(desc.ObjectEventSink, h.sink) << h.x << "," << h.y;
        EXPECT_EQ(desc.ID, h.id) << h.x << "," << h.y;
    }
    Z::GLImageMapState* s = d.GetCachedImageMapState();
    ASSERT_NE(s, nullptr);
    // Background first: index 0, black; then a, b, c in drawing order.
    EXPECT_EQ(s->GetCount(), 4);
    EXPECT_EQ(s->GetBitmap()->GetPixel(10, 10), P::Color(255, 1, 0, 0));
    EXPECT_EQ(s->GetBitmap()->GetPixel(150, 80), P::Color(255, 3, 0, 0));
    // Outside the bitmap nothing is found and the description is left alone.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{200, 0}, std::pair{0, -1}, std::pair{0, 100}}) {
        Z::GLEventSinkDescription desc;
        desc.ID = 42;
        EXPECT_FALSE(d.GetSelectedObject(x, y, desc));
        EXPECT_EQ(desc.ID, 42);
        EXPECT_EQ(desc.ObjectEventSink, nullptr);
    }
    EXPECT_FALSE(s->GetAt(4, *std::make_unique<Z::GLEventSinkDescription>()));
    EXPECT_FALSE(s->GetAt(-1, *std::make_unique<Z::GLEventSinkDescription>()));
}

// A hit test made while the host holds the device's context (as a render hook or a tooltip
// handler may) sees the same selection rendering as one made outside: the frame drawn inside the
// held activation reaches the bitmap before it is read. Cached and uncached, and the cached
// answer stays right after the activation ends.
TEST(Selection, HitTestsInsideAContextSelectionAnswerAsOutside) {
    const std::vector<Hit> hits = {Hit{10, 10, nullptr, 7}, Hit{150, 20, nullptr, -1}, Hit{150, 80, nullptr, 3}};
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        SelectionScene d;
        d.SetCacheSelectionRendering(cached);
        Z::IObjectEventSink* const sinks[] = {&d.a, &d.b, &d.a};
        const auto check = [&](const char* where) {
            for (size_t i = 0; i < hits.size(); ++i) {
                Z::GLEventSinkDescription desc;
                ASSERT_TRUE(d.GetSelectedObject(hits[i].x, hits[i].y, desc)) << where << " " << i;
                EXPECT_EQ(desc.ObjectEventSink, sinks[i]) << where << " " << i;
                EXPECT_EQ(desc.ID, hits[i].id) << where << " " << i;
            }
        };
        {
            Z::GLDevice::ContextSelection selection(d);
            ASSERT_TRUE(selection.IsSelected());
            check("inside");
            {
                Z::GLDevice::ContextSelection nested(d);
                check("nested");
            }
        }
        check("after");
        d.ClearSelectionState();
        check("outside");
    }
}

// Four elements: a and e batched, b drawn at once over both, c batched over b and e.
class MixedScene : public TestDevice {
public:
    Sink background{9}, a{1}, b{2}, c{3}, e{4};
    MixedScene() {
        scene = [this](TestDevice& d) {
            d.SetEventSinkBackground(&background);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            PixelProjection(d);
            d.SetEventSink(&a, 0);
            Batched(0, 60);
            d.SetEventSink(&e, 0);
            Batched(120, 200);
            d.SetEventSink(&b, 0);
            FillRect(40, 0, 140, 100);
            d.SetEventSink(&c, 0);
            Batched(100, 160);
            // A shape that asks the cancel check itself while c waits in the batch.
            d.Sphere->Center = {100.0f, 95.0f, -0.5f};
            d.Sphere->Dimensions = {2.0f, 2.0f, 0.1f};
            d.Sphere->Render();
            d.FlushArrays();
        };
        Init(true, nullptr, P::Size(200, 100), -1);
    }
    ~MixedScene() override { Dispose(); }
    void Batched(float x0, float x1) {
        Z::GLInternalVector* pV = nullptr;
        GetVertexArray()->GetVertexSpace(GL_QUADS, 4, pV);
        pV[0].SetXYZ(x0, 0, 0), pV[1].SetXYZ(x1, 0, 0), pV[2].SetXYZ(x1, 100, 0), pV[3].SetXYZ(x0, 100, 0);
    }
    // The element index at each of the scene's columns: the background 0, a 1, e 2, b 3, c 4.
    void ExpectIndexes(const P::Bitmap& map) const {
        const std::pair<int, uint8_t> arrHits[] = {{20, 1}, {50, 3}, {90, 3}, {110, 4}, {150, 4}, {180, 2}};
        for (const auto& [x, index] : arrHits) EXPECT_EQ(map.GetPixel(x, 50).R, index) << x;
    }
};

// The selection pass keeps the colour of each element with its vertices in the batch: a run of
// batched elements is one draw, and a shape drawn at once between them still comes after the
// batched ones before it and before those after it, so overlaps resolve in the order of calls.
TEST(Selection, BatchedElementsAreOneDrawInTheOrderOfTheCalls) {
    MixedScene d;
    gl::ScopedRecording rec;
    d.ExpectIndexes(*d.GetImageMapState()->GetBitmap());
    // a and e in one draw before b's quad; c, pending in its own element while the sphere
    // (c's too) moves the matrix and draws from its arrays, after the sphere, where the
    // batch is flushed, as it was when each element drew its batch at its start.
    std::vector<std::string> draws;
    for (const std::string& n : rec->Names())
        if (n == "glDrawArrays" || n == "glBegin") draws.push_back(n);
    EXPECT_EQ(draws, (std::vector<std::string>{"glDrawArrays", "glBegin", "glDrawArrays", "glDrawArrays"}));
    ASSERT_EQ(rec->m_arrArrays.size(), 3u);
    EXPECT_EQ(rec->m_arrArrays[0].vertices.size(), 2u * 4 * 3);
    EXPECT_EQ(rec->m_arrArrays[2].vertices.size(), 4u * 3);
}

// A selection rendering cancelled at any of its checks (which go on asking to stop, as a
// pending Ctrl-C does) throws, also where coloured vertices wait in the batch, keeps nothing,
// and the next one answers in full.
TEST(Selection, CancelledRenderingThrowsAndTheNextAnswers) {
    MixedScene d;
    d.SetCacheSelectionRendering(false);
    for (int stop = 1; stop <= 5; ++stop) {
        int calls = 0;
        d.SetCancelCheck([&calls, stop] { return ++calls >= stop; });
        Z::GLEventSinkDescription desc;
        EXPECT_THROW(d.GetSelectedObject(20, 50, desc), Z::GLRenderCancelled) << stop;
        EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
        d.SetCancelCheck(nullptr);
        d.SetCacheSelectionRendering(true);
        d.ExpectIndexes(*d.GetImageMapState()->GetBitmap());
        d.ClearSelectionState();
        d.SetCacheSelectionRendering(false);
    }
}

// The sample charts' tooltips speak of the data in the names their legends and axes show.
TEST(Selection, SampleChartTooltipsNameTheirData) {
    struct Case {
        const char* scene;
        int32_t x, y;
        const char* tooltip;
    };
    for (const Case& c : {Case{"bar-chart", 400, 300, "West, Apr: 2.5"}, Case{"bar-chart-oblique", 300, 350, "South, Mar: 2.6"},
                          Case{"cut-edge-bars", 400, 300, "2024, Q3: 1.7"}, Case{"pyramids", 400, 300, "2022, Q4: 3.0"},
                          Case{"pie", 500, 250, "Hardware: 28 %"}, Case{"doughnut", 200, 200, "Software: 22 %"},
                          Case{"funnel", 400, 300, "Qualified: 640"}, Case{"pyramid-chart", 300, 350, "Core: 160"},
                          Case{"markers", 422, 199, "Coast, point 7: (1.95, 3.64)"},
                          Case{"spheres", 300, 350, "Retail, point 12: (-0.31, 0.53, -0.60)"},
                          Case{"text", 624, 492, "First line / second, longer line / third"},
                          Case{"textured-bars", 400, 300, "Picture, Tiled"}, Case{"patterns", 300, 450, "Pattern 34: Weave"},
                          Case{"gradients", 300, 450, "DiagonalUp, Variant4"},
                          Case{"gradient-schemes", 700, 500, "Mahogany2, variant 8"}}) {
        SCOPED_TRACE(c.scene);
        auto chart = ZARaziRender::FindScene(c.scene)->create(ZARaziRender::CameraOptions{});
        chart->Init(true, nullptr, P::Size(800, 600), -1);
        Z::GLEventSinkDescription d;
        ASSERT_TRUE(chart->GetSelectedObject(c.x, c.y, d));
        EXPECT_EQ(d.ObjectEventSink->GetTooltipText(d.ID), c.tooltip);
        // Outlines, grids and legends are not in the selection rendering: every object drawn
        // there has a tooltip, but the background, which has nothing to say of its own.
        Z::GLImageMapState* s = chart->GetCachedImageMapState();
        for (int32_t i = 0; i < s->GetCount(); ++i) {
            Z::GLEventSinkDescription e;
            ASSERT_TRUE(s->GetAt(i, e));
            const bool bBackground = e.ObjectEventSink->GetUniqueNumber() == 0;
            EXPECT_EQ(e.ObjectEventSink->GetTooltipText(e.ID).empty(), bBackground) << i;
        }
        chart->Dispose();
    }
}

TEST(Selection, CachedRenderingIsReusedUntilDropped) {
    SelectionScene d;
    Z::GLEventSinkDescription desc;
    ASSERT_TRUE(d.GetSelectedObject(10, 10, desc));
    EXPECT_EQ(d.renders, 1);
    {
        gl::ScopedRecording rec;
        ASSERT_TRUE(d.GetSelectedObject(150, 20, desc));
        EXPECT_TRUE(rec->Calls().empty());
    }
    EXPECT_EQ(d.renders, 1);
    // Refresh, a resize and switching caching off each drop the cached rendering.
    d.Refresh();
    EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
    d.GetImageMapState();
    d.ClearSelectionState();
    EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
    d.GetImageMapState();
    d.SetCacheSelectionRendering(false);
    EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
    // Without caching every hit test renders again.
    const int before = d.renders;
    {
        gl::ScopedRecording rec;
        EXPECT_TRUE(d.GetSelectedObject(10, 10, desc));
        EXPECT_TRUE(d.GetSelectedObject(10, 10, desc));
        EXPECT_EQ(rec->Count("glClear"), 2u);
    }
    EXPECT_EQ(d.renders, before + 2);
    EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
}

TEST(Selection, ResizingTheControlDropsTheCachedRendering) {
    P::InProcessControl control(P::Size(200, 100));
    TestDevice d;
    d.Init(true, &control, P::Size(200, 100), -1);
    d.GetImageMapState();
    ASSERT_NE(d.GetCachedImageMapState(), nullptr);
    control.SetClientSize(P::Size(300, 120));
    EXPECT_EQ(d.GetCachedImageMapState(), nullptr);
    d.Dispose();
}

// Selection renderings of one size draw into one bitmap, so that an uncached hit test does not
// allocate a frame-sized bitmap each time; a resize drops it for one of the new size.
TEST(Selection, RenderingsOfOneSizeShareTheirBitmapUntilAResize) {
    P::InProcessControl control(P::Size(200, 100));
    Sink background{100}, a{1};
    TestDevice d;
    d.scene = [&](TestDevice& t) {
        t.SetEventSinkBackground(&background);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PixelProjection(t);
        t.SetEventSink(&a, 7);
        FillRect(0, 0, 100, 100);
    };
    d.Init(true, &control, P::Size(200, 100), -1);
    d.SetCacheSelectionRendering(false);
    const P::Bitmap* first = d.GetImageMapState()->GetBitmap();
    const uint8_t* firstPixels = first->GetBits();
    d.ClearSelectionState();
    // A bitmap made now would take the place of one that was freed.
    P::Bitmap other(200, 100, P::PixelFormat::Format24bppRgb);
    Z::GLEventSinkDescription desc;
    ASSERT_TRUE(d.GetSelectedObject(50, 50, desc));
    EXPECT_EQ(desc.ObjectEventSink, &a);
    ASSERT_TRUE(d.GetSelectedObject(150, 50, desc));
    EXPECT_EQ(desc.ObjectEventSink, &background);
    const P::Bitmap* again = d.GetImageMapState()->GetBitmap();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetBits(), firstPixels);
    control.SetClientSize(P::Size(300, 120));
    const P::Bitmap* resized = d.GetImageMapState()->GetBitmap();
    EXPECT_EQ(resized->GetSize(), P::Size(300, 120));
    ASSERT_TRUE(d.GetSelectedObject(50, 60, desc));
    EXPECT_EQ(desc.ObjectEventSink, &a);
    ASSERT_TRUE(d.GetSelectedObject(250, 60, desc));
    EXPECT_EQ(desc.ObjectEventSink, &background);
    d.Dispose();
}

TEST(Selection, SinksDoNothingInNormalRenderingOrWithoutAState) {
    SelectionScene d;
    Sink s{5};
    Z::GLDevice::ContextSelection selection(d);
    for (Z::GLRenderMode mode : {Z::rmImage, Z::rmSelection, Z::rmMask}) {
        d.SetRenderMode(mode);
        gl::ScopedRecording rec;
        d.SetEventSink(&s, 1);
        d.SetEventSinkBackground(&s);
        d.ResetSelectionState();
        EXPECT_TRUE(rec->Calls().empty()) << mode;
    }
    d.SetRenderMode(Z::rmImage);
    d.GetImageMapState();
    gl::ScopedRecording rec;
    d.SetEventSink(&s, 1);
    d.SetEventSinkBackground(&s);
    d.ResetSelectionState();
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_EQ(d.GetCachedImageMapState()->GetCount(), 4);
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

TEST(Selection, ColourCodesOfIndexes) {
    struct Case {
        uint32_t index;
        uint8_t r, g, b;
    };
    SelectionScene d;
    d.GetImageMapState();
    Z::GLImageMapState& state = *d.GetCachedImageMapState();
    state.Reset();
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i <= 65536; ++i) sinks.push_back(std::make_unique<Sink>(i));
    d.SetRenderMode(Z::rmSelection);
    Z::GLDevice::ContextSelection selection(d);
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{256, 0, 1, 0}, Case{65536, 0, 0, 1}}) {
        while (uint32_t(state.GetCount()) < c.index) state.AddEventSink(sinks[size_t(state.GetCount())].get(), 0);
        gl::ScopedRecording rec;
        d.SetEventSink(sinks[c.index].get(), 0);
        const auto colors = rec->Of("glColor3f");
        ASSERT_EQ(colors.size(), 1u);
        EXPECT_EQ(float(colors[0].args[0]), float(c.r) * (1.0f / 255.0f)) << c.index;
        EXPECT_EQ(float(colors[0].args[1]), float(c.g) * (1.0f / 255.0f)) << c.index;
        EXPECT_EQ(float(colors[0].args[2]), float(c.b) * (1.0f / 255.0f)) << c.index;
        // The same pair again keeps its index and adds nothing.
        const int32_t n = state.GetCount();
        EXPECT_EQ(state.AddEventSink(sinks[c.index].get(), 0), c.index);
        EXPECT_EQ(state.GetCount(), n);
    }
    d.SetRenderMode(Z::rmImage);
}

// A state whose colour codes run out after a few pairs, to see what happens beyond the range.
class SmallState : public Z::GLImageMapState {
public:
    explicit SmallState(uint32_t n) { m_nRegistrableCount = n; }
};

TEST(Selection, PairsBeyondTheColourCodesAreNotRegistered) {
    SmallState state(3);
    state.Init(P::Size(4, 1));
    Sink s{9};
    for (int32_t id = 0; id < 3; ++id) EXPECT_EQ(state.AddEventSink(&s, id), uint32_t(id));
    EXPECT_EQ(state.AddEventSink(&s, 3), Z::GLImageMapState::cUnregisteredColorIndex);
    EXPECT_EQ(state.AddEventSink(&s, 4), Z::GLImageMapState::cUnregisteredColorIndex);
    EXPECT_EQ(state.GetCount(), 3);
    EXPECT_EQ(state.GetUnregisteredCount(), 2);
    // A pixel in the reserved colour finds nothing; registered ones still find their pair.
    state.GetBitmap()->SetPixel(0, 0, P::Color(255, 255, 255, 255));
    state.GetBitmap()->SetPixel(1, 0, P::Color(255, 2, 0, 0));
    Z::GLEventSinkDescription desc;
    EXPECT_FALSE(state.GetEventSinkForPoint(0, 0, desc));
    ASSERT_TRUE(state.GetEventSinkForPoint(1, 0, desc));
    EXPECT_EQ(desc.ID, 2);
    float r, g, b;
    Z::GLImageMapState::GetColorOfIndex(Z::GLImageMapState::cUnregisteredColorIndex, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(b, 1.0f);
}

TEST(Selection, KeysKeepBothNumbers) {
    Z::GLImageMapState state;
    const std::pair<int32_t, int32_t> pairs[] = {{0, 0}, {-5, -1}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {7, -1}};
    std::vector<std::unique_ptr<Sink>> sinks;
    for (auto [un, id] : pairs) {
        sinks.push_back(std::make_unique<Sink>(un));
        state.AddEventSink(sinks.back().get(), id);
    }
    ASSERT_EQ(state.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        Z::GLEventSinkDescription desc;
        ASSERT_TRUE(state.GetAt(i, desc));
        EXPECT_EQ(desc.ObjectEventSink, sinks[size_t(i)].get());
        EXPECT_EQ(desc.ID, pairs[i].second);
    }
}

TEST(Selection, MaskIsBlackForTheFirstSinkAndWhiteAfter) {
    SelectionScene d;
    d.GetImageMapState();
    d.SetRenderMode(Z::rmMask);
    d.ResetSelectionState();
    P::Bitmap mask(200, 100, P::PixelFormat::Format24bppRgb);
    d.RenderToBitmap(&mask);
    EXPECT_EQ(d.GetCachedImageMapState()->GetObjectCounter(), 4);
    EXPECT_EQ(mask.GetPixel(10, 10), P::Color(255, 255, 255, 255));
    EXPECT_EQ(mask.GetPixel(150, 80), P::Color(255, 255, 255, 255));
    // Without a background the first object is black; after a reset the next sink is black again.
    d.scene = [&](TestDevice& dev) {
        gl::ClearColor(0.5f, 0.5f, 0.5f, 0.0f);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PixelProjection(dev);
        dev.ResetSelectionState();
        dev.SetEventSink(&d.a, 1);
        FillRect(0, 0, 100, 100);
        dev.SetEventSink(&d.b, 1);
        FillRect(100, 0, 200, 100);
    };
    d.RenderToBitmap(&mask);
    EXPECT_EQ(mask.GetPixel(10, 10), P::Color(255, 0, 0, 0));
    EXPECT_EQ(mask.GetPixel(150, 10), P::Color(255, 255, 255, 255));
    d.SetRenderMode(Z::rmImage);
}

// Every portion of a mask is the whole scene again: the background stays black in all of them,
// and the counter ends where one frame leaves it.
TEST(Selection, MaskInPortionsBlackensTheFirstSinkInEveryPortion) {
    SelectionScene d;
    d.GetImageMapState();
    d.SetRenderMode(Z::rmMask);
    d.ResetSelectionState();
    d.SetRenderLargeBitmapsOnPortions(true);
    d.SetMaxBitmapWidth(64);
    d.SetMaxBitmapHeight(64);
    // One column wider than the objects: the background shows in the last column of portions.
    P::Bitmap mask(260, 100, P::PixelFormat::Format24bppRgb);
    d.RenderToBitmap(&mask);
    EXPECT_EQ(d.GetCachedImageMapState()->GetObjectCounter(), 4);
    for (int32_t y : {0, 50, 99}) {
        EXPECT_EQ(mask.GetPixel(259, y), P::Color(255, 0, 0, 0)) << y;
        EXPECT_EQ(mask.GetPixel(150, y), P::Color(255, 255, 255, 255)) << y;
    }
    d.SetRenderMode(Z::rmImage);
}

}  // namespace
