// Image maps traced with potrace.
#include "ImageMap.h"

#include <potracelib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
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

double PolygonArea(const std::vector<MapPoint>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const MapPoint& u = p[i];
        const MapPoint& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) * 0.5;
}

}  // namespace

std::vector<std::vector<MapPoint>> TraceOutlines(int width, int height, const std::vector<bool>& inside) {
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
    std::vector<std::vector<MapPoint>> out;
    for (potrace_path_t* p = st->plist; p; p = p->next) {
        const potrace_curve_t& c = p->curve;
        if (c.n == 0) continue;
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
        out.push_back(Simplify(pts, 48));
    }
    return out;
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

std::string ImageMapPage(Z::GLImageMapState& state, const std::string& sPictureSource, const std::string& sTitle) {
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
        const int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        std::vector<bool> inside(size_t(bw) * size_t(bh));
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                inside[size_t(y) * size_t(bw) + size_t(x)] = codes[size_t(b.y0 + y) * size_t(w) + size_t(b.x0 + x)] == uint32_t(i);
        Z::IObjectEventSink& o = *d.ObjectEventSink;
        std::string attrs = " title=\"" + EscapeHtml(o.GetTooltipText(d.ID)) + "\"";
        const std::string url = o.GetURL(d.ID);
        if (!url.empty()) attrs += " href=\"" + EscapeHtml(url) + "\"" + (o.GetOpenInNewWindow(d.ID) ? " target=\"_blank\"" : "");
        const std::string custom = o.GetCustomMapAreaAttributes(d.ID);
        if (!custom.empty()) attrs += " " + custom;
        for (auto poly : TraceOutlines(bw, bh, inside)) {
            if (poly.size() < 3) continue;
            for (MapPoint& p : poly) p.x += b.x0, p.y += b.y0;
            std::string coords;
            for (const MapPoint& p : poly) {
                if (!coords.empty()) coords += ",";
                coords += std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y)));
            }
            areas.push_back({PolygonArea(poly), "  <area shape=\"poly\" coords=\"" + coords + "\"" + attrs + ">\n"});
        }
    }
    // A browser takes the first area that holds a point: smaller outlines go first, so that an
    // object inside another's hole (or on the background) wins over the one around it.
    std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.area < b.area; });
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(sTitle) +
                       "</title></head>\n<body style=\"margin:0\">\n<img src=\"" + EscapeHtml(sPictureSource) + "\" width=\"" +
                       std::to_string(w) + "\" height=\"" + std::to_string(h) +
                       "\" usemap=\"#chart\" style=\"display:block\">\n<map name=\"chart\">\n";
    for (const Area& a : areas) page += a.html;
    page += "</map>\n</body></html>\n";
    return page;
}

void WriteImageMap(Z::GLImageMapState& state, const std::string& sPictureName, const std::string& sHtmlPath) {
    std::ofstream f(sHtmlPath);
    f << ImageMapPage(state, sPictureName, sPictureName);
    if (!f.flush()) throw std::runtime_error("cannot write '" + sHtmlPath + "'");
}

}  // namespace ZARaziRender
