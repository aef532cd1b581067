// A funnel chart (slices of a cone standing on its apex) and a pyramid chart (slices of a
// pyramid), each stage one colour with a small gap to the next and an outline.
#include "scenes/SliceScenes.h"

#include "charts/frame/FittedChart.h"

#include <ZARazi/GLIntersectedPrimitives.h>

namespace ZARaziRender {

namespace {

// Stages of a sales funnel, from the top: each stage's share of the shape's height.
constexpr int cStages = 5;
constexpr float c_StageShares[cStages] = {0.26f, 0.22f, 0.2f, 0.17f, 0.15f};
// The stages' names and counts, from the top.
struct Stage {
    const char* name;
    const char* count;
};
constexpr Stage c_FunnelStages[cStages] = {
    {"Leads", "1 200"}, {"Qualified", "640"}, {"Proposals", "310"}, {"Negotiation", "150"}, {"Won", "90"}};
constexpr Stage c_TierStages[cStages] = {
    {"Strategic", "12"}, {"Key", "48"}, {"Core", "160"}, {"Growth", "420"}, {"Prospects", "900"}};

class SliceChart : public FittedChart {
public:
    // bFunnel: a cone on its apex cut off above the apex; otherwise an upright pyramid.
    SliceChart(bool bFunnel, const CameraOptions& o)
        : FittedChart(bFunnel ? 0.0f : 28.0f, bFunnel ? 20.0f : 16.0f, o, Z::GLVector(bFunnel ? 3.4f : 4.3f, bFunnel ? 3.8f : 4.3f, bFunnel ? 3.4f : 4.3f),
                      Z::GLVector(0.0f, -1.9f, 0.0f)),
          m_bFunnel(bFunnel) {}

    const Stage* Stages() const { return m_bFunnel ? c_FunnelStages : c_TierStages; }

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        ForEachStage([&](int i, Z::GLIntersectedPrimitive& s) {
            SetMaterial(Palette()[size_t(i)]);
            SetEventSink(&m_Stages, i);
            s.Render();
        });
        DeactivatePolygonRendering();
        // Outlines and labels are for the picture, not for hit tests.
        if (!IsImageRendering()) return;
        ActivateLineRendering();
        SetColor(0.15f, 0.15f, 0.18f, 0.7f);
        ForEachStage([&](int, Z::GLIntersectedPrimitive& s) { s.RenderBorder(); });
        DeactivateLineRendering();
        ChartLabels labels;
        labels.title = m_bFunnel ? "Sales funnel" : "Customers by tier";
        for (int i = 0; i < cStages; ++i) {
            labels.series.push_back(std::string(Stages()[i].name) + " " + Stages()[i].count);
            labels.seriesColors.push_back(SwatchColor(Palette()[size_t(i)]));
        }
        DrawTitleAndLegend(labels);
    }

private:
    template <class F>
    void ForEachStage(F&& f) {
        ForEachStackedSlice(*this, m_bFunnel, std::vector<float>(std::begin(c_StageShares), std::end(c_StageShares)), f);
    }

    bool m_bFunnel;
    // "Qualified: 640": the stage's name and count, as the legend shows them.
    ChartObject m_Stages{1, [this](int32_t i) {
        if (i < 0 || i >= cStages) return std::string();
        return std::string(Stages()[i].name) + ": " + Stages()[i].count;
    }};
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakeFunnelChart(const CameraOptions& o) { return std::make_unique<SliceChart>(true, o); }
std::unique_ptr<Z::GLDevice> MakePyramidChart(const CameraOptions& o) { return std::make_unique<SliceChart>(false, o); }

}  // namespace ZARaziRender
