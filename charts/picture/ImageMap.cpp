// Image maps traced with potrace.
#include "charts/picture/ImageMap.h"

#include "charts/picture/OutputFiles.h"

#include <potracelib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <sstream>
#include <memory>
#include <stdexcept>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;

namespace {

constexpr int cWordBits = int(sizeof(potrace_word) * CHAR_BIT);

// Points of a Bezier segment, without its start point.
void AddCurve(std::vector<MapPoint>& out, MapPoint a, potrace_dpoint_t c1, potrace_dpoint_t c2, potrace_dpoint_t b) {
    constexpr int cSteps = 3;
    for (int i = 1; i <= cSteps; ++i) {
        const double t = double(i) / cSteps, u = 1.0 - t;
        out.push_back({u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * b.x,
                       u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * b.y});
    }
}

// Douglas-Peucker on a closed polygon until it has at most cMaxPoints points.
std::vector<MapPoint> Simplify(const std::vector<MapPoint>& pts, size_t nMax) {
    if (pts.size() <= nMax) return pts;
    for (double tol = 0.5;; tol *= 1.5) {
        std::vector<bool> keep(pts.size(), false);
        keep[0] = true;
        keep[pts.size() / 2] = true;
        std::vector<std::pair<size_t, size_t>> stack = {{0, pts.size() / 2}, {pts.size() / 2, pts.size()}};
        while (!stack.empty()) {
            auto [i, j] = stack.back();
            stack.pop_back();
            const MapPoint a = pts[i], b = pts[j % pts.size()];
            double best = -1;
            size_t k = i;
            for (size_t m = i + 1; m < j; ++m) {
                const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                const double d = len > 0 ? std::fabs(dy * (pts[m].x - a.x) - dx * (pts[m].y - a.y)) / len
                                         : std::hypot(pts[m].x - a.x, pts[m].y - a.y);
                if (d > best) best = d, k = m;
            }
            if (best > tol) {
                keep[k] = true;
                stack.push_back({i, k});
                stack.push_back({k, j});
            }
        }
        std::vector<MapPoint> out;
        for (size_t i = 0; i < pts.size(); ++i)
            if (keep[i]) out.push_back(pts[i]);
        if (out.size() <= nMax) return out;
    }
}

// Twice the signed area (shoelace): positive for one turning direction, negative for the other.
double SignedArea2(const std::vector<MapPoint>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const MapPoint& u = p[i];
        const MapPoint& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

// The points of a traced path, simplified.
std::vector<MapPoint> CurvePoints(const potrace_curve_t& c) {
    std::vector<MapPoint> pts;
    MapPoint cur{c.c[c.n - 1][2].x, c.c[c.n - 1][2].y};
    for (int i = 0; i < c.n; ++i) {
        if (c.tag[i] == POTRACE_CORNER) {
            pts.push_back({c.c[i][1].x, c.c[i][1].y});
            pts.push_back({c.c[i][2].x, c.c[i][2].y});
        } else {
            AddCurve(pts, cur, c.c[i][0], c.c[i][1], c.c[i][2]);
        }
        cur = {c.c[i][2].x, c.c[i][2].y};
    }
    return Simplify(pts, 48);
}

std::vector<MapPoint> Rounded(std::vector<MapPoint> pts, int dx, int dy) {
    for (MapPoint& p : pts) p = {double(std::lround(p.x)) + dx, double(std::lround(p.y)) + dy};
    return pts;
}

// The scheme of a URL as a browser's URL parser finds it, in lower case; empty for a reference
// without one. Leading and trailing spaces and control characters are dropped and tabs and line
// breaks removed anywhere, as the parser does before it reads the scheme.
std::string SchemeOf(const std::string& sURL) {
    size_t b = 0, e = sURL.size();
    while (b < e && static_cast<unsigned char>(sURL[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(sURL[e - 1]) <= 0x20) --e;
    std::string scheme;
    for (size_t i = b; i < e; ++i) {
        const char ch = sURL[i];
        if (ch == '\t' || ch == '\n' || ch == '\r') continue;
        const bool bAlpha = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool bMore = bAlpha || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
        if (ch == ':') return scheme;
        if (scheme.empty() ? !bAlpha : !bMore) return {};
        scheme += char(std::tolower(static_cast<unsigned char>(ch)));
    }
    return {};
}

}  // namespace

std::vector<MapOutline> TraceOutlines(int width, int height, const std::vector<bool>& inside) {
    const int dy = (width + cWordBits - 1) / cWordBits;
    std::vector<potrace_word> words(size_t(dy) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside[size_t(y) * size_t(width) + size_t(x)])
                words[size_t(y) * size_t(dy) + size_t(x / cWordBits)] |= potrace_word(1) << (cWordBits - 1 - x % cWordBits);
    potrace_bitmap_t bm{width, height, dy, words.data()};
    std::unique_ptr<potrace_param_t, void (*)(potrace_param_t*)> param(potrace_param_default(), potrace_param_free);
    if (!param) throw std::bad_alloc();
    param->turdsize = 0;
    param->alphamax = 0.0;  // corners only: outlines follow the pixels
    std::unique_ptr<potrace_state_t, void (*)(potrace_state_t*)> st(potrace_trace(param.get(), &bm), potrace_state_free);
    if (!st || st->status != POTRACE_STATUS_OK) throw std::runtime_error("tracing an image-map area failed");
    // Every path is on the list; the tree gives each outer outline the holes right inside it
    // (a piece inside a hole is an outer outline again).
    std::vector<MapOutline> out;
    for (potrace_path_t* p = st->plist; p; p = p->next) {
        if (p->sign != '+' || p->curve.n == 0) continue;
        MapOutline piece{CurvePoints(p->curve), {}};
        for (potrace_path_t* h = p->childlist; h; h = h->sibling)
            if (h->sign == '-' && h->curve.n > 0) piece.holes.push_back(CurvePoints(h->curve));
        out.push_back(std::move(piece));
    }
    return out;
}

bool IsWritableLink(const std::string& sURL) {
    const std::string scheme = SchemeOf(sURL);
    return scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::string ImageMapReport::Warning() const {
    if (nLinksLeftOut == 0) return {};
    std::string schemes;
    for (const std::string& s : arrSchemesLeftOut) schemes += (schemes.empty() ? "" : ", ") + s + ":";
    return "image map: " + std::to_string(nLinksLeftOut) + (nLinksLeftOut == 1 ? " link" : " links") +
           " left out (" + schemes + "); only http, https, mailto and relative links are written";
}

std::string EscapeHtml(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string PngDataUrl(const std::string& png) {
    static constexpr char c_Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:image/png;base64,";
    out.reserve(out.size() + (png.size() + 2) / 3 * 4);
    for (size_t i = 0; i < png.size(); i += 3) {
        const size_t n = std::min<size_t>(3, png.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? uint8_t(png[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? c_Digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

ImageMapReport WriteImageMap(Z::GLImageMapState& state, const std::string& sPictureName, const std::string& sHtmlPath) {
    ImageMapReport report;
    WriteTextFile(sHtmlPath, ImageMapPage(state, sPictureName, sPictureName, "chart", &report));
    return report;
}

std::string ImageMapPage(Z::GLImageMapState& state, const std::string& sPictureSource, const std::string& sTitle,
                         const std::string& sMapName, ImageMapReport* pReport) {
    const auto& bmp = *state.GetBitmap();
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    // One pass over the picture: every pixel's code, and the box each registered code covers,
    // so that each area is traced within its own box rather than over the whole picture.
    struct Box {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    };
    std::vector<Box> boxes(size_t(std::max(state.GetCount(), 0)));
    std::vector<uint32_t> codes(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t code = Z::GLImageMapState::GetIndexOfColor(bmp.GetPixel(x, y));
            codes[size_t(y) * size_t(w) + size_t(x)] = code;
            if (code >= boxes.size()) continue;
            Box& b = boxes[code];
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    ImageMapReport report;
    struct Area {
        double area;
        std::string html;
    };
    std::vector<Area> areas;
    for (int32_t i = 0; i < state.GetCount(); ++i) {
        const Box& b = boxes[size_t(i)];
        if (b.x1 < 0) continue;
        Z::GLEventSinkDescription d;
        if (!state.GetAt(i, d)) continue;
        Z::IObjectEventSink& o = *d.ObjectEventSink;
        const std::string tooltip = o.GetTooltipText(d.ID), url = o.GetURL(d.ID), custom = o.GetCustomMapAreaAttributes(d.ID);
        std::string link;
        if (!url.empty() && IsWritableLink(url)) {
            link = " href=\"" + EscapeHtml(url) + "\"" + (o.GetOpenInNewWindow(d.ID) ? " target=\"_blank\" rel=\"noopener noreferrer\"" : "");
        } else if (!url.empty()) {
            // javascript:, data: and the like would run or show whatever they carry in the
            // reader's page: the area keeps its title, without the link.
            ++report.nLinksLeftOut;
            const std::string scheme = SchemeOf(url);
            if (std::find(report.arrSchemesLeftOut.begin(), report.arrSchemesLeftOut.end(), scheme) ==
                report.arrSchemesLeftOut.end())
                report.arrSchemesLeftOut.push_back(scheme);
        }
        // Nothing to tell a reader (a background without a tooltip or a link): no area.
        if (tooltip.empty() && link.empty() && custom.empty()) continue;
        const std::string attrs = " title=\"" + EscapeHtml(tooltip) + "\"" + link + (custom.empty() ? "" : " " + custom);
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        std::vector<bool> inside(size_t(bw) * size_t(bh));
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                inside[size_t(y) * size_t(bw) + size_t(x)] = codes[size_t(b.y0 + y) * size_t(w) + size_t(b.x0 + x)] == uint32_t(i);
        for (const MapOutline& piece : TraceOutlines(bw, bh, inside)) {
            std::vector<MapPoint> poly = Rounded(piece.outer, b.x0, b.y0);
            if (poly.size() < 3) continue;
            const double outer = SignedArea2(poly);
            // A polygon cannot have holes: each hole is cut out along a line from the first
            // point, run around against the outer outline's direction and back along the same
            // line, so that the points in it lie outside the area by any filling rule.
            const MapPoint start = poly.front();
            for (const auto& hole : piece.holes) {
                std::vector<MapPoint> cut = Rounded(hole, b.x0, b.y0);
                if (cut.size() < 3) continue;
                if ((SignedArea2(cut) > 0) == (outer > 0)) std::reverse(cut.begin(), cut.end());
                poly.push_back(start);
                poly.insert(poly.end(), cut.begin(), cut.end());
                poly.push_back(cut.front());
                poly.push_back(start);
            }
            std::string coords;
            for (const MapPoint& p : poly) {
                if (!coords.empty()) coords += ",";
                coords += std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
            }
            areas.push_back({std::fabs(outer), "  <area shape=\"poly\" coords=\"" + coords + "\"" + attrs + ">\n"});
        }
    }
    // A browser takes the first area that holds a point: an area goes before any area whose
    // outline is larger, and so before every area around it, should simplified outlines overlap.
    std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.area < b.area; });
    std::ostringstream f;
    f << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << EscapeHtml(sTitle)
      << "</title></head>\n<body style=\"margin:0\">\n<img src=\"" << EscapeHtml(sPictureSource) << "\" width=\"" << w
      << "\" height=\"" << h << "\" usemap=\"#" << EscapeHtml(sMapName) << "\" style=\"display:block\">\n<map name=\""
      << EscapeHtml(sMapName) << "\">\n";
    for (const Area& a : areas) f << a.html;
    f << "</map>\n</body></html>\n";
    if (pReport) *pReport = report;
    return f.str();
}

}  // namespace ZARaziRender
