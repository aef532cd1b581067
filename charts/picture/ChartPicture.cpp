#include "charts/picture/ChartPicture.h"

#include "charts/frame/ChartDevice.h"
#include "charts/frame/ChartScene.h"
#include "charts/picture/ImageMap.h"
#include "charts/picture/OutputFiles.h"

#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace ZARaziCharts {

namespace Z = Vevoror::Chart::ZARazi;

P::Size PictureSize(const ChartDescription* chart, const PictureRequest& r) {
    const bool bChartSize = !r.width && !r.height && chart && chart->width > 0;
    return P::Size(r.width.value_or(bChartSize ? chart->width : cDefaultWidth), r.height.value_or(bChartSize ? chart->height : cDefaultHeight));
}

PicturePlan PlanPicture(const ChartDescription* chart, const PictureRequest& r) {
    PicturePlan plan;
    const P::Size asked = PictureSize(chart, r);
    plan.width = asked.Width;
    plan.height = asked.Height;
    plan.antialias = r.antialias.value_or(chart && chart->antialias ? *chart->antialias : 1);
    const std::string size = std::to_string(plan.width) + "x" + std::to_string(plan.height);
    if (plan.width < 1 || plan.height < 1 || plan.width > cMaxPictureSide || plan.height > cMaxPictureSide)
        throw PictureError("size " + size + ": width and height must be from 1 to " + std::to_string(cMaxPictureSide));
    if (plan.antialias < 1 || plan.antialias > 16)
        throw PictureError("antialias " + std::to_string(plan.antialias) + ": the passes must be from 1 to 16");
    if (r.portionWidth > 0) {
        if (r.portionWidth < cSmallestPortion || r.portionHeight < cSmallestPortion)
            throw PictureError("portions " + std::to_string(r.portionWidth) + "x" + std::to_string(r.portionHeight) +
                               ": portions must be at least " + std::to_string(cSmallestPortion) + "x" + std::to_string(cSmallestPortion));
        if (r.portionWidth < SmallestPortion(plan.width) || r.portionHeight < SmallestPortion(plan.height))
            throw PictureError("portions " + std::to_string(r.portionWidth) + "x" + std::to_string(r.portionHeight) +
                               ": portions of a " + size + " picture must be at least " +
                               std::to_string(SmallestPortion(plan.width)) + "x" + std::to_string(SmallestPortion(plan.height)) +
                               " (at most " + std::to_string(cMostPortionsPerSide) + " portions a side)");
        plan.portionWidth = r.portionWidth;
        plan.portionHeight = r.portionHeight;
    } else if (uint64_t(plan.width) * uint64_t(plan.height) > cLargestWholeFrame) {
        plan.portionWidth = cAutoPortionWidth;
        plan.portionHeight = cAutoPortionHeight;
    }
    if (r.stream && !plan.Portions()) throw PictureError("a streamed picture is drawn in portions: give the portions' size");
    plan.stream = r.stream || (plan.Portions() && uint64_t(plan.width) * uint64_t(plan.height) * 3 > cLargestHeldPicture);
    // The size, passes and portions (each draws the whole chart again) may take a chart beyond
    // the drawing budget its file keeps to.
    if (chart) {
        const int portions = plan.Portions() ? ((plan.width + plan.portionWidth - 1) / plan.portionWidth) *
                                                   ((plan.height + plan.portionHeight - 1) / plan.portionHeight)
                                             : 1;
        if (const std::string why = DrawBudgetRefusal(*chart, plan.width, plan.height, plan.antialias, portions); !why.empty())
            throw PictureBudgetError(why);
    }
    const P::Size max = P::GetMaxDrawableSize();
    const int drawW = plan.Portions() ? plan.portionWidth : plan.width, drawH = plan.Portions() ? plan.portionHeight : plan.height;
    if (drawW > max.Width || drawH > max.Height)
        throw PictureError(std::string(plan.Portions() ? "portions " : "size ") + std::to_string(drawW) + "x" + std::to_string(drawH) +
                           " is larger than the largest image the renderer can draw (" + std::to_string(max.Width) + "x" +
                           std::to_string(max.Height) + ")");
    return plan;
}

ChartPicture::ChartPicture(std::shared_ptr<const ChartDescription> chart, const PictureRequest& request)
    : m_pChart(std::move(chart)), m_Plan(PlanPicture(m_pChart.get(), request)) {
    Open(request.camera, [this](const ZARaziRender::CameraOptions& o) { return MakeChartDevice(m_pChart, o); });
}

ChartPicture::ChartPicture(const ZARaziRender::SceneInfo& scene, const PictureRequest& request)
    : m_Plan(PlanPicture(nullptr, request)) {
    Open(request.camera, scene.create);
}

void ChartPicture::Open(const ZARaziRender::CameraOptions& camera,
                        const std::function<std::unique_ptr<Z::GLDevice>(const ZARaziRender::CameraOptions&)>& make) {
    m_pDevice = make(camera);
    try {
        m_pDevice->SetEnableJittering(m_Plan.antialias > 1);
        m_pDevice->SetJitteringSteps(m_Plan.antialias);
        if (m_Plan.Portions()) {
            m_pDevice->SetRenderLargeBitmapsOnPortions(true);
            m_pDevice->SetMaxBitmapWidth(m_Plan.portionWidth);
            m_pDevice->SetMaxBitmapHeight(m_Plan.portionHeight);
        }
        m_pDevice->Init(true, nullptr, P::Size(m_Plan.width, m_Plan.height), -1);
        if (!m_pDevice->GetRenderSurface()->GetGLContext())
            throw std::runtime_error("the renderer made no drawing context for a " + std::to_string(m_Plan.width) + "x" +
                                     std::to_string(m_Plan.height) + " picture");
    } catch (...) {
        m_pDevice->Dispose();
        throw;
    }
}

ChartPicture::~ChartPicture() { m_pDevice->Dispose(); }

std::unique_ptr<P::Bitmap> ChartPicture::Render(bool gray) {
    auto bitmap = std::make_unique<P::Bitmap>(m_Plan.width, m_Plan.height, P::PixelFormat::Format24bppRgb);
    if (gray) m_pDevice->RenderToGrayBitmap(bitmap.get());
    else m_pDevice->RenderToBitmap(bitmap.get());
    return bitmap;
}

void ChartPicture::SetCancelCheck(std::function<bool()> check) { m_pDevice->SetCancelCheck(std::move(check)); }

std::string ChartPicture::Png() { return EncodePng(*Render()); }

void ChartPicture::Stream(P::IBitmapRowSink& sink) { m_pDevice->RenderToRowSink(P::Size(m_Plan.width, m_Plan.height), sink); }

namespace {

// Mask rendering for the duration of one picture, normal rendering again after it.
template <class F>
auto InMaskMode(Z::GLDevice& device, F&& render) {
    if (!device.GetCachedImageMapState()) device.GetImageMapState();
    device.SetRenderMode(Z::rmMask);
    device.ResetSelectionState();
    struct Back {
        Z::GLDevice& d;
        ~Back() { d.SetRenderMode(Z::rmImage); }
    } back{device};
    return render();
}

}  // namespace

std::unique_ptr<P::Bitmap> ChartPicture::RenderMask() {
    return InMaskMode(*m_pDevice, [&] { return Render(); });
}

void ChartPicture::StreamMask(P::IBitmapRowSink& sink) {
    InMaskMode(*m_pDevice, [&] { Stream(sink); });
}

void ChartPicture::Save(const std::string& path, const P::PngSaveOptions& png, bool gray) {
    if (m_Plan.stream) {
        ZARaziRender::StreamedPng writer(path, png, gray);
        Stream(writer);
    } else {
        Render(gray)->Save(path, png);
    }
}

void ChartPicture::SaveMask(const std::string& path, const P::PngSaveOptions& png) {
    if (m_Plan.stream) {
        // Streamed like the picture, so that only the selection rendering is held whole.
        ZARaziRender::StreamedPng writer(path, png, false);
        StreamMask(writer);
    } else {
        RenderMask()->Save(path, png);
    }
}

Z::GLImageMapState& ChartPicture::Select() {
    if (!m_pDevice->GetCachedImageMapState()) m_pDevice->GetImageMapState();
    return *m_pDevice->GetCachedImageMapState();
}

std::optional<ChartHit> ChartPicture::Hit(int x, int y) {
    if (x < 0 || y < 0 || x >= m_Plan.width || y >= m_Plan.height) return std::nullopt;
    const Plot* plot = PlotOf(*m_pDevice);
    Z::GLEventSinkDescription d;
    if (!plot || !m_pDevice->GetSelectedObject(x, y, d) || !d.ObjectEventSink) return std::nullopt;
    const auto* object = dynamic_cast<ZARaziRender::ChartObject*>(d.ObjectEventSink);
    if (!object || object->IsBackground()) return std::nullopt;
    ChartHit hit;
    hit.series = d.ObjectEventSink->GetUniqueNumber() - 1;
    hit.element = d.ID;
    hit.tooltip = d.ObjectEventSink->GetTooltipText(d.ID);
    hit.seriesName = ChartSeriesName(*m_pChart, size_t(hit.series));
    const ElementName name = plot->Name(size_t(hit.series), d.ID);
    hit.category = name.category;
    hit.value = name.value;
    return hit;
}

std::string ChartPicture::ImageMapPage(const std::string& sPictureSource, const std::string& sTitle, const std::string& sMapName) {
    return ZARaziRender::ImageMapPage(Select(), sPictureSource, sTitle, sMapName);
}

std::string EncodePng(const P::Bitmap& bitmap) {
    // An anonymous file in memory: Save writes a file that is not reached under its own name
    // in place, so the bytes never touch a disk.
    const int fd = ::memfd_create("zarazi-png", MFD_CLOEXEC);
    if (fd < 0) throw P::IOException(std::string("cannot make a file in memory: ") + std::strerror(errno));
    std::string bytes;
    try {
        bitmap.Save("/proc/self/fd/" + std::to_string(fd));
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size < 0) throw P::IOException(std::string("cannot read the encoded picture: ") + std::strerror(errno));
        bytes.resize(size_t(size));
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
            if (n <= 0) throw P::IOException(std::string("cannot read the encoded picture: ") + std::strerror(n < 0 ? errno : EIO));
            at += size_t(n);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

}  // namespace ZARaziCharts
