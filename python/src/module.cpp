// The compiled part of the zarazi package: chart descriptions read by the chart layer, and
// pictures, hit tests and image-map pages rendered off screen, each call on a device of its own
// on the calling thread, without the GIL. A render on the main thread stops for a signal whose
// handler raises (Ctrl-C).
#include "charts/description/ChartFile.h"
#include "charts/picture/ChartPicture.h"
#include "charts/picture/ImageMap.h"

#include <ZARazi/GLException.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;
namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
using namespace ZARaziCharts;

namespace {

// A chart as read: the module's Python objects hold it, renders share it.
struct Spec {
    std::shared_ptr<const ChartDescription> spec;
};

// Mesa rasterises on threads of its own, made with its first context and shared by all the
// contexts of the process, unless LP_NUM_THREADS=0 (which the package sets when it is
// imported, unless given). A child forked from a process that drew with those threads has none
// of them, and its first frame would wait for them for ever: it refuses to draw instead.
std::atomic<bool> g_bDrewWithThreads{false};
std::atomic<bool> g_bForkedFromThreads{false};

void CheckDrawable() {
    if (g_bForkedFromThreads)
        throw std::runtime_error(
            "this process was forked from one that rendered with Mesa's rasteriser threads "
            "(LP_NUM_THREADS was not 0), which a forked process does not have: render in a process "
            "started with \"spawn\" or \"forkserver\", or leave LP_NUM_THREADS to zarazi");
    if (!g_bDrewWithThreads) {
        const char* threads = std::getenv("LP_NUM_THREADS");
        if (!threads || std::strcmp(threads, "0") != 0) g_bDrewWithThreads = true;
    }
}

// Looks for signals while a render on the main thread draws: Python runs a signal's handler
// only on the main thread and only between its own instructions, so the render asks for the
// handlers to run, every 20 ms, with the GIL taken for the moment. A handler that raises
// (Ctrl-C's KeyboardInterrupt) abandons the frame; its exception stays set for the caller.
class SignalCheck {
public:
    bool operator()() {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_Next) return false;
        m_Next = now + std::chrono::milliseconds(20);
        const py::gil_scoped_acquire hold;
        return PyErr_CheckSignals() != 0;
    }

private:
    std::chrono::steady_clock::time_point m_Next = std::chrono::steady_clock::now();
};

bool OnMainThread() {
    return py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>() ==
           PyThread_get_thread_ident();
}

// Whether this thread is inside a render: a signal's handler that the render runs may call
// Python code that renders again, which would wait for the drawing lock its own thread holds.
thread_local bool t_bDrawing = false;

// Runs work without the GIL; a frame cancelled by a signal's handler raises what the handler
// raised.
template <class F>
auto Drawing(F&& work) {
    if (t_bDrawing) throw std::runtime_error("a render cannot start inside another (from a signal handler?)");
    struct Inside {
        Inside() { t_bDrawing = true; }
        ~Inside() { t_bDrawing = false; }
    } inside;
    try {
        py::gil_scoped_release free;
        return work();
    } catch (const Z::GLRenderCancelled&) {
        if (PyErr_Occurred()) throw py::error_already_set();
        throw;
    }
}

// The module's drawing lock: Mesa's llvmpipe before 23.1.6 (Debian 12's 22.3), which all the
// contexts of a process share, crashes now and then when several contexts draw at once, so there
// two Python threads never draw at the same time. On a later Mesa the lock locks nothing.
class DrawingLock {
public:
    void lock() {
        if (Needed()) m_Mutex.lock();
    }
    void unlock() {
        if (Needed()) m_Mutex.unlock();
    }

private:
    // Asked of the renderer at the first drawing, not at import.
    static bool Needed() {
        static const bool s_bNeeded = !Vevoror::Chart::ZARazi::Platform::ConcurrentDrawingIsSafe();
        return s_bNeeded;
    }
    std::mutex m_Mutex;
};

// A chart's canvas whose making, drawing and disposal each happen under the module's drawing
// lock. Only the work with a context is under it; the PNG encoding, the image map's tracing and
// the conversions run at once on many threads.
class Canvas {
public:
    Canvas(DrawingLock& drawing, std::shared_ptr<const ChartDescription> spec, const PictureRequest& request, bool bWatchSignals)
        : m_Drawing(drawing) {
        CheckDrawable();
        const std::lock_guard<DrawingLock> hold(m_Drawing);
        m_pCanvas = std::make_unique<ChartPicture>(std::move(spec), request);
        if (bWatchSignals) m_pCanvas->SetCancelCheck(SignalCheck());
    }
    ~Canvas() {
        const std::lock_guard<DrawingLock> hold(m_Drawing);
        m_pCanvas.reset();
    }
    template <class F>
    auto Draw(F&& work) {
        const std::lock_guard<DrawingLock> hold(m_Drawing);
        return work(*m_pCanvas);
    }
    // Work on what the drawing left that needs no context.
    template <class F>
    auto Read(F&& work) {
        return work(*m_pCanvas);
    }

private:
    DrawingLock& m_Drawing;
    std::unique_ptr<ChartPicture> m_pCanvas;
};

PictureRequest Request(std::optional<int> width, std::optional<int> height, std::optional<int> antialias) {
    PictureRequest r;
    r.width = width;
    r.height = height;
    r.antialias = antialias;
    return r;
}


// The reader's faults become the module's ChartError (a ValueError).
void SetChartError(const ChartFileError& e) {
    const py::object type = py::module_::import("zarazi._zarazi").attr("ChartError");
    py::object error = type(e.what());
    const auto optional = [](auto v, bool bGiven) { return bGiven ? py::cast(v) : py::none(); };
    error.attr("line") = optional(e.line, e.line > 0);
    error.attr("column") = optional(e.column, e.column > 0);
    error.attr("key") = optional(e.key, !e.key.empty());
    error.attr("path") = optional(e.path, !e.path.empty() || (e.line > 0 && e.file.empty()));
    error.attr("detail") = py::str(e.detail.empty() ? std::string(e.what()) : e.detail);
    PyErr_SetObject(type.ptr(), error.ptr());
}

Spec Parse(const std::string& text, const std::string& name, const std::string& baseDir, const py::dict& given) {
    // The arrays stay referenced (and so alive) while the reader copies them without the GIL.
    std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> held;
    ChartArrays arrays;
    for (const auto& item : given) {
        const std::string path = py::cast<std::string>(item.first);
        auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(item.second);
        if (!a) throw py::error_already_set();
        if (a.ndim() < 1 || a.ndim() > 2) throw py::value_error(path + ": an array of one or two dimensions is needed");
        ChartArray c;
        c.data = a.data();
        c.dimensions = int(a.ndim());
        c.rows = size_t(a.shape(0));
        c.columns = a.ndim() == 2 ? size_t(a.shape(1)) : 1;
        arrays[path] = c;
        held.push_back(std::move(a));
    }
    py::gil_scoped_release free;
    return Spec{std::make_shared<const ChartDescription>(ParseChart(text, name, baseDir, arrays))};
}

// The picture and, for a page, the image map, drawn without the GIL.
py::object Render(DrawingLock& drawing, const Spec& s, std::optional<int> width, std::optional<int> height, std::optional<int> antialias,
                  const std::string& format, const std::string& title, const std::string& mapName) {
    if (format != "png" && format != "rgba" && format != "html")
        throw py::value_error("format must be \"png\", \"html\" or \"rgba\", not \"" + format + "\"");
    std::unique_ptr<P::Bitmap> bitmap;
    std::string bytes, page;
    const bool bWatch = OnMainThread();
    Drawing([&] {
        Canvas canvas(drawing, s.spec, Request(width, height, antialias), bWatch);
        bitmap = canvas.Draw([](ChartPicture& c) { return c.Render(); });
        // The selection rendering under the lock; its tracing into areas after it.
        if (format == "html") canvas.Draw([](ChartPicture& c) { c.Select(); });
        if (format != "rgba") bytes = EncodePng(*bitmap);
        if (format == "html")
            page = canvas.Read([&](ChartPicture& c) {
                return c.ImageMapPage(ZARaziRender::PngDataUrl(bytes), title, mapName);
            });
    });
    if (format == "png") return py::bytes(bytes);
    if (format == "html") return py::str(page);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    py::array_t<uint8_t> rgba({h, w, 4});
    uint8_t* out = rgba.mutable_data();
    {
        py::gil_scoped_release free;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = bitmap->GetRow(y);
            for (int x = 0; x < w; ++x, out += 4, row += 3) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
                out[3] = 255;
            }
        }
    }
    return rgba;
}

void Save(DrawingLock& drawing, const Spec& s, const std::string& path, std::optional<int> width, std::optional<int> height,
          std::optional<int> antialias) {
    const bool bWatch = OnMainThread();
    Drawing([&] {
        std::unique_ptr<P::Bitmap> bitmap;
        {
            Canvas canvas(drawing, s.spec, Request(width, height, antialias), bWatch);
            // A streamed picture is encoded band by band as it is drawn; a held one after the lock.
            canvas.Draw([&](ChartPicture& c) {
                if (c.GetPlan().stream) c.Save(path);
                else bitmap = c.Render();
            });
        }
        if (bitmap) bitmap->Save(path);
    });
}

using HitTuple = std::tuple<int, std::string, int, std::optional<std::string>, double, std::string>;

std::vector<std::optional<HitTuple>> Hits(DrawingLock& drawing, const Spec& s, std::optional<int> width, std::optional<int> height,
                                          std::optional<int> antialias, const std::vector<std::pair<int, int>>& points) {
    const bool bWatch = OnMainThread();
    return Drawing([&] {
        Canvas canvas(drawing, s.spec, Request(width, height, antialias), bWatch);
        return canvas.Draw([&](ChartPicture& c) {
            std::vector<std::optional<HitTuple>> out;
            for (auto [x, y] : points) {
                const std::optional<ChartHit> h = c.Hit(x, y);
                if (!h) {
                    out.emplace_back();
                    continue;
                }
                out.emplace_back(HitTuple{h->series, h->seriesName, h->element, h->category, h->value, h->tooltip});
            }
            return out;
        });
    });
}

const char* KindName(ChartKind k) {
    static constexpr const char* c_Names[] = {"bar", "pie", "smooth-pie", "doughnut", "funnel",
                                              "pyramid", "line", "surface", "scatter", "bubble"};
    return c_Names[int(k)];
}

}  // namespace

PYBIND11_MODULE(_zarazi, m) {
    m.doc() = "The compiled part of zarazi: chart descriptions and their off-screen rendering.";
    PyObject* pChartError = PyErr_NewExceptionWithDoc(
        "zarazi.ChartError",
        "A fault in a chart description, with the chart reader's message.\n\n"
        "line, column: where in the chart's text, or in its CSV data for a fault there (None when\n"
        "the chart did not come from text);\n"
        "key: the key of the value at fault (\"values\"); path: its path (\"/series/0/values/3\");\n"
        "detail: the message without the place.",
        PyExc_ValueError, nullptr);
    if (!pChartError) throw py::error_already_set();
    const py::object chartError = py::reinterpret_steal<py::object>(pChartError);
    for (const char* name : {"line", "column", "key", "path", "detail"}) chartError.attr(name) = py::none();
    m.add_object("ChartError", chartError);
    // The size of a picture whose chart and call give none, as the chart layer has it.
    m.attr("default_size") = py::make_tuple(cDefaultWidth, cDefaultHeight);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const ChartFileError& e) {
            SetChartError(e);
        } catch (const P::IOException& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });

    // Registered once per process (the module is not loaded twice).
    pthread_atfork(nullptr, nullptr, [] { g_bForkedFromThreads = g_bDrewWithThreads.load(); });

    py::class_<Spec>(m, "Spec", "A chart description as the chart reader read it.")
        .def_property_readonly("kind", [](const Spec& s) { return KindName(s.spec->kind); })
        .def_property_readonly("source", [](const Spec& s) { return s.spec->source; })
        .def_property_readonly("width", [](const Spec& s) { return s.spec->width > 0 ? std::optional<int>(s.spec->width) : std::nullopt; })
        .def_property_readonly("height", [](const Spec& s) { return s.spec->width > 0 ? std::optional<int>(s.spec->height) : std::nullopt; })
        .def_property_readonly("antialias", [](const Spec& s) { return s.spec->antialias; })
        .def_property_readonly("title", [](const Spec& s) { return s.spec->title; });

    m.attr("__version__") = ZARAZI_VERSION;
    m.attr("MAX_FILE_BYTES") = py::int_(cMaxFileBytes);
    m.attr("MAX_PICTURE_SIDE") = py::int_(cMaxPictureSide);
    m.def("load", [](const std::string& path) {
        py::gil_scoped_release free;
        return Spec{std::make_shared<const ChartDescription>(LoadChartFile(path))};
    }, py::arg("path"), "Reads a chart file, as the render command's --chart does.");
    m.def("parse", &Parse, py::arg("text"), py::arg("name"), py::arg("base_dir"), py::arg("arrays"),
          "Reads a chart's JSON text; arrays maps paths of nulls in it to the numbers that stand there.");
    // The module's drawing lock, held by the functions that draw.
    const auto drawing = std::make_shared<DrawingLock>();
    m.def("render", [drawing](const Spec& s, std::optional<int> width, std::optional<int> height, std::optional<int> antialias,
                              const std::string& format, const std::string& title, const std::string& mapName) {
        return Render(*drawing, s, width, height, antialias, format, title, mapName);
    }, py::arg("spec"), py::arg("width"), py::arg("height"), py::arg("antialias"),
          py::arg("format"), py::arg("title") = "chart", py::arg("map_name") = "chart",
          "Renders the chart: PNG bytes, an image-map page (str) or an (H, W, 4) uint8 array.");
    m.def("save", [drawing](const Spec& s, const std::string& path, std::optional<int> width, std::optional<int> height,
                            std::optional<int> antialias) { Save(*drawing, s, path, width, height, antialias); }, py::arg("spec"), py::arg("path"), py::arg("width"), py::arg("height"), py::arg("antialias"),
          "Renders the chart into a PNG file, written whole or not at all.");
    m.def("hits", [drawing](const Spec& s, std::optional<int> width, std::optional<int> height, std::optional<int> antialias,
                            const std::vector<std::pair<int, int>>& points) { return Hits(*drawing, s, width, height, antialias, points); },
          py::arg("spec"), py::arg("width"), py::arg("height"), py::arg("antialias"), py::arg("points"),
          "What lies under each (x, y): (series, series name, element, category, value, tooltip) or None.");
}
