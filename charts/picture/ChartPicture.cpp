#include "charts/picture/ChartPicture.h"

#include "charts/plots/ChartDevice.h"
#include "charts/frame/ChartScene.h"
#include "charts/picture/ImageMap.h"

#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace ZARaziCharts {

namespace Z = Vevoror::Chart::ZARazi;

ChartCanvas::ChartCanvas(const ChartSpec& spec, const PictureSettings& settings) : m_Spec(spec) {
    const bool bChartSize = !settings.width && spec.width > 0;
    m_nWidth = settings.width.value_or(bChartSize ? spec.width : 800);
    m_nHeight = settings.height.value_or(bChartSize ? spec.height : 600);
    const P::Size max = P::GetMaxDrawableSize();
    const int most = std::min({cMaxPictureSide, max.Width, max.Height});
    if (m_nWidth < 1 || m_nHeight < 1 || m_nWidth > most || m_nHeight > most)
        throw std::invalid_argument("size " + std::to_string(m_nWidth) + "x" + std::to_string(m_nHeight) +
                                    ": width and height must be from 1 to " + std::to_string(most));
    const int jitter = settings.antialias.value_or(spec.antialias.value_or(1));
    if (jitter < 1 || jitter > 16)
        throw std::invalid_argument("antialias " + std::to_string(jitter) + ": the passes must be from 1 to 16");
    m_pDevice = MakeChartDevice(spec, ZARaziRender::CameraOptions());
    m_pDevice->SetEnableJittering(jitter > 1);
    m_pDevice->SetJitteringSteps(jitter);
    m_pDevice->Init(true, nullptr, P::Size(m_nWidth, m_nHeight), -1);
    if (!m_pDevice->GetRenderSurface()->GetGLContext()) {
        m_pDevice->Dispose();
        throw std::runtime_error("the renderer made no drawing context for a " + std::to_string(m_nWidth) + "x" +
                                 std::to_string(m_nHeight) + " picture");
    }
}

ChartCanvas::~ChartCanvas() { m_pDevice->Dispose(); }

std::unique_ptr<P::Bitmap> ChartCanvas::Render() {
    auto bitmap = std::make_unique<P::Bitmap>(m_nWidth, m_nHeight, P::PixelFormat::Format24bppRgb);
    m_pDevice->RenderToBitmap(bitmap.get());
    return bitmap;
}

void ChartCanvas::SetCancelCheck(std::function<bool()> check) { m_pDevice->SetCancelCheck(std::move(check)); }

void ChartCanvas::Select() {
    if (!m_pDevice->GetCachedImageMapState()) m_pDevice->GetImageMapState();
}

std::optional<ChartHit> ChartCanvas::Hit(int x, int y) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return std::nullopt;
    Z::GLEventSinkDescription d;
    if (!m_pDevice->GetSelectedObject(x, y, d) || !d.ObjectEventSink) return std::nullopt;
    const auto* object = dynamic_cast<ZARaziRender::ChartObject*>(d.ObjectEventSink);
    if (!object || object->IsBackground()) return std::nullopt;
    ChartHit hit;
    hit.series = d.ObjectEventSink->GetUniqueNumber() - 1;
    hit.element = d.ID;
    hit.tooltip = d.ObjectEventSink->GetTooltipText(d.ID);
    const ChartSeries& s = m_Spec.series.at(size_t(hit.series));
    const size_t e = size_t(d.ID);
    hit.seriesName = ChartSeriesName(m_Spec, size_t(hit.series));
    if (!s.points.empty()) {
        hit.value = s.points.at(e)[1];
    } else if (!s.grid.empty()) {
        const size_t columns = s.grid.front().size();
        hit.value = s.grid.at(e / columns).at(e % columns);
        hit.category = ChartColumnName(m_Spec, e % columns);
    } else {
        hit.value = e < s.values.size() ? s.values[e] : 0.0;
        hit.category = ChartCategoryName(m_Spec, e);
    }
    return hit;
}

std::string ChartCanvas::ImageMapPage(const std::string& sPictureSource, const std::string& sTitle,
                                      const std::string& sMapName) {
    Select();
    return ZARaziRender::ImageMapPage(*m_pDevice->GetCachedImageMapState(), sPictureSource, sTitle, sMapName);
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
