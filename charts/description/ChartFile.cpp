// Reading chart description files. The text is parsed into a tree of its settings and tables of
// its series' numbers (ChartText.h); a fault found later in the values walks the text again to
// name its line and column.
#include "charts/description/ChartFile.h"

#include "charts/description/ChartText.h"
#include "charts/layout/ChartOrder.h"
#include "charts/scales/TimeScale.h"
#include "charts/description/ChartPalette.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace ZARaziCharts {

namespace {

using nlohmann::json;
namespace Z = Vevoror::Chart::ZARazi;

// UTF-8's byte-order mark, which some editors and spreadsheets write before the text.
constexpr std::string_view cByteOrderMark = "\xEF\xBB\xBF";

using Position = TextPosition;

std::string LastKey(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The key a path ends in, past the indexes of arrays: "values" for "/series/0/values/3".
std::string KeyOf(std::string path) {
    while (!path.empty()) {
        const std::string last = LastKey(path);
        if (last.empty() || !std::isdigit(static_cast<unsigned char>(last[0]))) return last;
        path.erase(path.rfind('/'));
    }
    return {};
}

[[noreturn]] void ThrowAt(const std::string& name, Position p, const std::string& message, const std::string& path = {},
                          const std::string& key = {}) {
    ChartFileError e(name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + message);
    e.line = p.line;
    e.column = p.column;
    e.path = path;
    e.key = key.empty() ? KeyOf(path) : key;
    e.detail = message;
    throw e;
}

// Checks the values of a parsed chart text, each by its path, and reports the first fault.
class Reader {
public:
    Reader(std::string name, const std::string& text, const ChartArrays& arrays, std::map<std::string, NumberTable>& tables)
        : m_sName(std::move(name)), m_Positions(text), m_Arrays(arrays), m_Tables(tables) {
        for (const auto& [path, t] : tables) m_TextArrays[path] = ChartArray{t.numbers.data(), t.rows, t.columns, t.dimensions};
    }

    [[noreturn]] void FailAt(const std::string& path, const std::string& message) const {
        ThrowAt(m_sName, m_Positions.NearestAt(path), message, path);
    }
    // The name of the value at path as messages give it: its key, or the key of its array and
    // its indices ("points"[2][0] for /series/0/points/2/0).
    static std::string Named(const std::string& path) {
        std::string rest = path, indices;
        for (std::string last = LastKey(rest); !last.empty() && std::isdigit(static_cast<unsigned char>(last[0]));
             last = LastKey(rest)) {
            indices = "[" + last + "]" + indices;
            rest = rest.substr(0, rest.rfind('/'));
        }
        return "\"" + LastKey(rest) + "\"" + indices;
    }

    // An object whose keys are all among the known ones.
    void Object(const json& j, const std::string& path, std::initializer_list<const char*> known) const {
        if (!j.is_object()) FailAt(path, (path.empty() ? std::string("a chart file") : Named(path)) + " must be an object");
        for (const auto& item : j.items()) {
            bool found = false;
            for (const char* k : known) found = found || item.key() == k;
            if (!found) {
                std::string list;
                for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
                ThrowAt(m_sName, m_Positions.KeyAt(path + "/" + item.key()).value_or(Position()), "unknown key \"" + item.key() + "\" (known: " + list + ")",
                        path + "/" + item.key(), item.key());
            }
        }
    }
    std::string String(const json& j, const std::string& path) const {
        if (!j.is_string()) FailAt(path, Named(path) + " must be a string");
        return j.get<std::string>();
    }
    double Number(const json& j, const std::string& path, double low, double high) const {
        if (!j.is_number() || !std::isfinite(j.get<double>())) FailAt(path, Named(path) + " must be a number");
        const double v = j.get<double>();
        if (v < low || v > high) {
            std::ostringstream s;
            s << Named(path) << " must be from " << low << " to " << high << ", not " << v;
            FailAt(path, s.str());
        }
        return v;
    }
    int Integer(const json& j, const std::string& path, int low, int high) const {
        if (!j.is_number_integer()) FailAt(path, Named(path) + " must be a whole number");
        return int(Number(j, path, low, high));
    }
    bool Boolean(const json& j, const std::string& path) const {
        if (!j.is_boolean()) FailAt(path, Named(path) + " must be true or false");
        return j.get<bool>();
    }
    const json& Array(const json& j, const std::string& path, const std::string& what, size_t most) const {
        if (!j.is_array()) FailAt(path, Named(path) + " must be an array of " + what);
        if (j.size() > most) FailAt(path, Named(path) + " holds more than " + std::to_string(most) + " entries");
        return j;
    }
    // The numbers the text holds at path as a table, or the array given beside the text for
    // the value at path, if the text has null there.
    const ChartArray* Given(const json& j, const std::string& path) const {
        if (!j.is_null()) return nullptr;
        const auto text = m_TextArrays.find(path);
        if (text != m_TextArrays.end()) return &text->second;
        const auto it = m_Arrays.find(path);
        return it != m_Arrays.end() ? &it->second : nullptr;
    }
    bool InText(const std::string& path) const { return m_TextArrays.count(path) > 0; }
    // The numbers of a given array, row by row, held as numbers in the text are: at most
    // `most` rows of one of the allowed column counts (any when none is given). NaN is no value
    // (a gap, as null is in the text) in the column `gaps` (0 for a list), and refused
    // elsewhere (-1: everywhere).
    std::vector<double> Table(const ChartArray& a, const std::string& path, int dimensions, size_t most,
                              std::initializer_list<size_t> columns, double low, int gaps = -1) const {
        const std::string what = dimensions == 1 ? "numbers" : "rows of numbers";
        if (a.dimensions != dimensions)
            FailAt(path, Named(path) + " must be an array of " + what + ", not of " + std::to_string(a.dimensions) + " dimensions");
        if (a.rows > most) FailAt(path, Named(path) + " holds more than " + std::to_string(most) + " entries");
        bool bColumns = columns.size() == 0;
        for (size_t c : columns) bColumns = bColumns || c == a.columns;
        if (!bColumns) {
            std::string list;
            for (size_t c : columns) list += (list.empty() ? "" : " or ") + std::to_string(c);
            FailAt(path, Named(path) + " must have rows of " + list + " numbers, not " + std::to_string(a.columns));
        }
        const size_t count = a.rows * a.columns;
        for (size_t i = 0; i < count; ++i) {
            const double v = a.data[i];
            if (std::isnan(v) && gaps >= 0 && int(i % a.columns) == gaps) continue;
            if (std::isfinite(v) && v >= low && std::fabs(v) <= cMaxValue) continue;
            const std::string at = path + "/" + (dimensions == 1 ? std::to_string(i)
                                                                 : std::to_string(i / a.columns) + "/" + std::to_string(i % a.columns));
            // The text's own NaN is a null it holds.
            if (!std::isfinite(v))
                FailAt(at, Named(at) + " must be a number, not " + (std::isnan(v) ? (InText(path) ? "null" : "NaN") : "infinite"));
            if (v < low) FailAt(at, Named(at) + " must not be negative");
            FailAt(at, Named(at) + " must be from -1e15 to 1e15");
        }
        // The text's own table is handed over rather than copied.
        const auto it = InText(path) ? m_Tables.find(path) : m_Tables.end();
        if (it != m_Tables.end()) return std::move(it->second.numbers);
        return std::vector<double>(a.data, a.data + count);
    }
    std::vector<double> Numbers(const json& j, const std::string& path, size_t most, double low) const {
        if (const ChartArray* a = Given(j, path)) return Table(*a, path, 1, most, {}, low, 0);
        Array(j, path, "numbers", most);
        std::vector<double> values;
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            if (j[i].is_null() || (j[i].is_number_float() && std::isnan(j[i].get<double>()))) {
                values.push_back(std::nan(""));
                continue;
            }
            if (!j[i].is_number() || !std::isfinite(j[i].get<double>()))
                FailAt(at, Named(path) + " must be an array of numbers");
            if (j[i].get<double>() < low) FailAt(at, Named(at) + " must not be negative");
            if (std::fabs(j[i].get<double>()) > cMaxValue) FailAt(at, Named(at) + " must be from -1e15 to 1e15");
            values.push_back(j[i].get<double>());
        }
        return values;
    }
    template <size_t N>
    int Choice(const json& j, const std::string& path, const std::array<const char*, N>& names) const {
        const std::string v = String(j, path);
        std::string list;
        for (size_t i = 0; i < N; ++i) {
            if (v == names[i]) return int(i);
            list += std::string(i ? ", " : "") + names[i];
        }
        FailAt(path, Named(path) + " must be one of " + list + ", not \"" + v + "\"");
    }
    // A choice that may also be true or false.
    template <size_t N>
    int SwitchOrChoice(const json& j, const std::string& path, const std::array<const char*, N>& names) const {
        std::string list;
        for (size_t i = 0; i < N; ++i) list += std::string(i ? ", " : "") + names[i];
        const std::string expected = Named(path) + " must be true, false or one of " + list;
        if (!j.is_string()) FailAt(path, expected);
        for (size_t i = 0; i < N; ++i)
            if (j.get<std::string>() == names[i]) return int(i);
        FailAt(path, expected + ", not \"" + j.get<std::string>() + "\"");
    }
    // A setting that parses itself: its message is kept, prefixed with the key.
    template <class F>
    auto Spec(const json& j, const std::string& path, F&& parse) const {
        const std::string v = String(j, path);
        try {
            return parse(v);
        } catch (const std::invalid_argument& e) {
            FailAt(path, Named(path) + ": " + e.what());
        }
    }

private:
    std::string m_sName;
    PositionFinder m_Positions;
    const ChartArrays& m_Arrays;
    std::map<std::string, NumberTable>& m_Tables;
    ChartArrays m_TextArrays;
};

constexpr std::array<const char*, 11> c_Kinds = {"bar",     "pie",     "smooth-pie", "doughnut", "funnel", "pyramid",
                                                 "line",    "surface", "scatter",    "bubble",   "stacked-bar"};
constexpr std::array<const char*, 6> c_Shapes = {"box", "cut-edge", "smooth-edge", "cylinder", "cone", "pyramid"};
constexpr std::array<const char*, 2> c_Layouts = {"side-by-side", "stacked"};
constexpr std::array<const char*, 7> c_Markers = {"sphere", "rectangle", "ellipse", "cut-edge-rectangle",
                                                  "star",   "cross",     "diagonal-cross"};
constexpr std::array<const char*, 3> c_Projections = {"perspective", "orthogonal", "pixel"};
constexpr std::array<const char*, 2> c_CameraModes = {"turntable", "trackball"};
constexpr std::array<const char*, 5> c_LegendPlaces = {"right", "left", "top", "bottom", "none"};
constexpr std::array<const char*, 4> c_LabelPlaces = {"auto", "inside", "center", "outside"};
constexpr std::array<const char*, 3> c_SortOrders = {"none", "ascending", "descending"};
constexpr std::array<const char*, 2> c_Directions = {"clockwise", "counterclockwise"};
constexpr std::array<const char*, 2> c_SeriesKinds = {"bar", "line"};
constexpr std::array<const char*, 2> c_SeriesAxes = {"primary", "secondary"};

SeriesFill ParseFill(const std::string& text) {
    SeriesFill fill;
    if (text.rfind("pattern:", 0) == 0) {
        // pattern:N:#FG:#BG
        std::vector<std::string> parts;
        std::stringstream s(text);
        for (std::string part; std::getline(s, part, ':');) parts.push_back(part);
        int n = -1;
        try {
            size_t used = 0;
            n = parts.size() == 4 ? std::stoi(parts[1], &used) : -1;
            if (used != parts[1].size()) n = -1;
        } catch (const std::exception&) {
            n = -1;
        }
        if (n < 0 || n > 47) throw std::invalid_argument("bad pattern '" + text + "': expected pattern:N:#FG:#BG, N from 0 to 47");
        fill.kind = SeriesFill::Kind::Pattern;
        fill.pattern = n;
        fill.foreground = ZARaziRender::ParseBackgroundSetting(parts[2]).color;
        fill.background = ZARaziRender::ParseBackgroundSetting(parts[3]).color;
        return fill;
    }
    fill.spec = ZARaziRender::ParseBackgroundSetting(text);
    switch (fill.spec.kind) {
        case ZARaziRender::BackgroundSetting::Kind::Color: fill.kind = SeriesFill::Kind::Color; fill.color = fill.spec.color; break;
        case ZARaziRender::BackgroundSetting::Kind::Gradient: fill.kind = SeriesFill::Kind::Gradient; break;
        case ZARaziRender::BackgroundSetting::Kind::Scheme: fill.kind = SeriesFill::Kind::Scheme; break;
        case ZARaziRender::BackgroundSetting::Kind::Image:
            throw std::invalid_argument("a series is filled with #RRGGBB, gradient:..., scheme:... or pattern:..., not a picture");
    }
    return fill;
}

SeriesFill ParseColorOnly(const std::string& text) {
    const SeriesFill fill = ParseFill(text);
    if (fill.kind != SeriesFill::Kind::Color) throw std::invalid_argument("expected #RRGGBB or #AARRGGBB, not '" + text + "'");
    return fill;
}

// The data are drawn opaque (a see-through bar would show the bars behind it blended in the
// order they happen to be drawn): #AARRGGBB is taken with AA of FF only.
SeriesFill ParseOpaqueFill(const std::string& text) {
    const SeriesFill fill = ParseFill(text);
    const auto opaque = [&](P::Color c) {
        if (c.A != 255)
            throw std::invalid_argument("the data are drawn opaque: give #RRGGBB (or #FFRRGGBB), not '" + text + "'");
    };
    if (fill.kind == SeriesFill::Kind::Color) opaque(fill.color);
    if (fill.kind == SeriesFill::Kind::Pattern) {
        opaque(fill.foreground);
        opaque(fill.background);
    }
    return fill;
}

P::Color ParseOpaqueColor(const std::string& text) {
    const SeriesFill fill = ParseOpaqueFill(text);
    if (fill.kind != SeriesFill::Kind::Color) throw std::invalid_argument("expected #RRGGBB, not '" + text + "'");
    return fill.color;
}

bool IsSliceKind(ChartKind k);

// CSV data: a header of the category column's title and the series' names, then one row per
// category with its name and a value per series. Fields may be quoted ("a, b").

// The next line of the stream without its end ("\n", "\r\n" or a lone "\r"); false at the end.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf& buffer = *in.rdbuf();
    for (int c = buffer.sbumpc(); c != std::char_traits<char>::eof(); c = buffer.sbumpc()) {
        if (c == '\n') return true;
        if (c == '\r') {
            if (buffer.sgetc() == '\n') buffer.sbumpc();
            return true;
        }
        line += char(c);
    }
    return !line.empty();
}

// Splits a line into its fields, keeping at most `keep` of them; returns how many it has, or 0
// for a quote left open.
size_t SplitCsvLine(const std::string& line, std::vector<std::string>& fields, size_t keep) {
    fields.assign(1, std::string());
    size_t count = 1;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool bKept = count <= keep;
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                if (bKept) fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else if (bKept) {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            if (++count <= keep) fields.emplace_back();
        } else if (bKept) {
            fields.back() += c;
        }
    }
    return quoted ? 0 : count;
}

// Reads the CSV data into the chart line by line: the categories and the series' names and
// values, at most `most` rows; series the chart file describes keep their fills and markers, by
// position.
void ReadCsv(ChartDescription& spec, const std::string& path, const std::string& name, size_t most) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > cMaxFileBytes) throw ChartFileError(name + ": larger than " + std::to_string(cMaxFileBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ChartFileError(name + ": cannot read the data file");
    const auto fail = [&name](int line, size_t column, const std::string& message, const std::string& key = {}) {
        ChartFileError e(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
        e.line = line;
        e.column = int(column);
        e.key = key;
        e.detail = message;
        e.file = name;
        throw e;
    };
    std::vector<std::string> header, fields;
    std::string line;
    size_t rows = 0;
    for (int n = 1; ReadLine(in, line); ++n) {
        // A byte-order mark (as spreadsheets write UTF-8) is no part of the header.
        if (n == 1 && line.rfind(cByteOrderMark, 0) == 0) line.erase(0, cByteOrderMark.size());
        if (line.empty()) continue;
        // A header of more series than a chart holds is refused without keeping its fields.
        const size_t count = SplitCsvLine(line, fields, header.empty() ? size_t(cMaxSeries) + 2 : header.size());
        if (count == 0) fail(n, line.size(), "unterminated quote");
        if (header.empty()) {
            if (count < 2) fail(1, 1, "the header must name the category column and at least one series");
            if (count - 1 > size_t(cMaxSeries)) fail(1, 1, "more than " + std::to_string(cMaxSeries) + " series");
            header = fields;
            const size_t nSeries = header.size() - 1;
            if (spec.series.size() > nSeries)
                fail(1, 1, "the chart file describes " + std::to_string(spec.series.size()) + " series, the data has " +
                               std::to_string(nSeries));
            spec.series.resize(nSeries);
            spec.categories.clear();
            for (size_t s = 0; s < nSeries; ++s) {
                if (spec.series[s].name.empty()) spec.series[s].name = header[s + 1];
                spec.series[s].values.clear();
            }
            continue;
        }
        if (++rows > most) fail(n, 1, "more than " + std::to_string(most) + " rows");
        if (rows * (header.size() - 1) > size_t(cMaxValues))
            fail(n, 1, "more than " + std::to_string(cMaxValues) + " values, the most a chart file holds");
        if (count != header.size())
            fail(n, 1, "a row must have " + std::to_string(header.size()) + " fields, not " + std::to_string(count));
        spec.categories.push_back(fields[0]);
        size_t column = fields[0].size() + 2;
        for (size_t s = 0; s + 1 < header.size(); ++s) {
            const std::string& f = fields[s + 1];
            char* end = nullptr;
            const double v = std::strtod(f.c_str(), &end);
            const double low = IsSliceKind(spec.kind) ? 0.0 : -cMaxValue;
            // An empty field is no value.
            if (f.empty()) {
                spec.series[s].values.push_back(std::nan(""));
                column += 1;
                continue;
            }
            if (*end != '\0' || !std::isfinite(v) || v < low || v > cMaxValue)
                fail(n, column, "\"" + header[s + 1] + "\" must be a number from " + (low < 0.0 ? "-1e15" : "0") + " to 1e15, not '" + f + "'",
                     header[s + 1]);
            spec.series[s].values.push_back(v);
            column += f.size() + 1;
        }
    }
    if (header.empty()) fail(1, 1, "the header must name the category column and at least one series");
}

// The reader's limits on the text as it is parsed: no array of a chart holds more.
ChartTextLimits TextLimits() {
    ChartTextLimits l;
    l.nesting = size_t(cMaxNesting);
    l.series = size_t(cMaxSeries);
    l.categories = size_t(cMaxCategories);
    l.values = l.points = l.total = size_t(cMaxValues);
    l.gridSide = size_t(cMaxGrid);
    return l;
}

// One pass over the series' bars, slices, values or cells.
long long SeriesDrawCost(const ChartDescription& spec, const ChartSeries& s) {
    const DrawCosts& c = cDrawCosts;
    switch (spec.kind) {
        case ChartKind::Line:
        case ChartKind::Scatter:
        case ChartKind::Bubble: {
            const long long n = (long long)(s.values.size() + s.points.size());
            return n * ((spec.kind == ChartKind::Bubble ? c.bubble : c.value) +
                        (s.marker == MarkerShape::Sphere ? c.sphereMarker : c.flatMarker));
        }
        case ChartKind::Surface: return s.grid.size() < 2 ? 0 : c.cell * (long long)((s.grid.size() - 1) * (s.grid.front().size() - 1));
        case ChartKind::Pie:
        case ChartKind::SmoothPie:
        case ChartKind::Doughnut: return c.slice * (long long)s.values.size();
        case ChartKind::Funnel:
        case ChartKind::Pyramid: return c.stage * (long long)s.values.size();
        default: return c.bar[size_t(spec.shape)] * (long long)s.values.size();
    }
}

// One pass of a picture of width x height in the given portions, of items costing itemCost.
long long PassCost(long long itemCost, int width, int height, int portions) {
    const long long pixels = width * (long long)height;
    // In floating point: the product of the largest items and pixels is beyond 64 bits.
    return cDrawCosts.pixel * pixels + itemCost * portions + (long long)(double(itemCost) * double(pixels) / cItemPixels);
}
// The chart's own passes and size.
int OwnPasses(const ChartDescription& spec) { return spec.antialias.value_or(1); }
int OwnWidth(const ChartDescription& spec) { return spec.width > 0 ? spec.width : cDefaultWidth; }
int OwnHeight(const ChartDescription& spec) { return spec.width > 0 ? spec.height : cDefaultHeight; }

std::string Refusal(long long cost, int width, int height, int passes, int portions) {
    return "the chart costs " + std::to_string(cost) + " to draw at " + std::to_string(width) + "x" + std::to_string(height) +
           " in " + std::to_string(passes) + (passes == 1 ? " pass" : " passes") +
           (portions > 1 ? " and " + std::to_string(portions) + " portions" : std::string()) + ", above the budget of " +
           std::to_string(cDrawBudget) + " (nanoseconds here; each bar, slice, value or cell by its kind and the picture's size)";
}

bool IsSliceKind(ChartKind k) {
    return k == ChartKind::Pie || k == ChartKind::SmoothPie || k == ChartKind::Doughnut || k == ChartKind::Funnel ||
           k == ChartKind::Pyramid;
}

// "labels": true or false, or where they go (which also turns them on).
std::optional<LabelPlace> ReadLabels(const Reader& r, const json& j, const std::string& path, bool& on) {
    if (j.is_boolean()) {
        on = j.get<bool>();
        return std::nullopt;
    }
    on = true;
    return LabelPlace(r.SwitchOrChoice(j, path, c_LabelPlaces));
}

// An axis: its title alone, or {"title", "min", "max", "log", "format", "step", "time"}; ranges
// are for the numeric axes only. A category axis' format is read once it is known whether its
// categories are times.
AxisSpec ReadAxis(const Reader& r, const json& j, const std::string& path, bool numeric, bool category = false) {
    AxisSpec a;
    if (j.is_string()) {
        a.title = j.get<std::string>();
        return a;
    }
    if (!j.is_object()) r.FailAt(path, Reader::Named(path) + " must be a title or an object");
    r.Object(j, path, {"title", "min", "max", "log", "format", "step", "time"});
    if (j.contains("title")) a.title = r.String(j["title"], path + "/title");
    for (const char* key : {"min", "max", "log", "step"})
        if (j.contains(key) && !numeric) r.FailAt(path + "/" + key, "\"" + std::string(key) + "\" is for numeric axes");
    if (j.contains("min")) a.min = r.Number(j["min"], path + "/min", -cMaxValue, cMaxValue);
    if (j.contains("max")) a.max = r.Number(j["max"], path + "/max", -cMaxValue, cMaxValue);
    if (j.contains("log") && r.Boolean(j["log"], path + "/log")) a.kind = ScaleKind::Log;
    if (a.min && a.max && !(*a.max > *a.min)) r.FailAt(path + "/max", "\"max\" must be above \"min\"");
    const ScaleType& type = TypeOf(a.kind);
    for (const auto& [key, end] : {std::pair("min", a.min), std::pair("max", a.max)})
        if (end && !type.Accepts(*end))
            r.FailAt(path + "/" + key, "\"" + std::string(key) + "\" of a " + type.Name() + " axis must be " + type.Condition());
    if (j.contains("step")) {
        a.step = r.Number(j["step"], path + "/step", 0, cMaxValue);
        if (!(*a.step > 0.0)) r.FailAt(path + "/step", "\"step\" must be above 0");
        if (a.kind == ScaleKind::Log) r.FailAt(path + "/step", "\"step\" is not for log axes (their ticks are decades)");
    }
    if (j.contains("time")) {
        if (!category) r.FailAt(path + "/time", "\"time\" is for the category axis");
        a.time = r.Boolean(j["time"], path + "/time");
    }
    if (j.contains("format")) {
        if (category) a.timeFormat = r.String(j["format"], path + "/format");
        else a.format = r.Spec(j["format"], path + "/format", ParseNumberFormat);
    }
    return a;
}

void ReadAxes(const Reader& r, const json& a, ChartDescription& spec) {
    r.Object(a, "/axes", {"value", "category", "depth", "secondary"});
    const bool bPoints = spec.kind == ChartKind::Scatter || spec.kind == ChartKind::Bubble;
    if (a.contains("value")) spec.valueAxis = ReadAxis(r, a["value"], "/axes/value", !IsSliceKind(spec.kind));
    if (a.contains("category")) spec.categoryAxis = ReadAxis(r, a["category"], "/axes/category", bPoints, true);
    if (a.contains("secondary")) {
        if (spec.kind != ChartKind::Bar && spec.kind != ChartKind::Line)
            r.FailAt("/axes/secondary", "\"secondary\" is for bar and line charts");
        spec.secondaryAxis = ReadAxis(r, a["secondary"], "/axes/secondary", true);
    }
    if (a.contains("depth")) {
        if (spec.kind != ChartKind::Surface) r.FailAt("/axes/depth", "\"depth\" is for surface charts");
        spec.depthAxis = ReadAxis(r, a["depth"], "/axes/depth", false);
    }
    if (!TypeOf(spec.valueAxis.kind).Stacks() && spec.layout == BarLayout::Stacked && spec.kind == ChartKind::Bar)
        r.FailAt("/axes/value/log", "a " + std::string(TypeOf(spec.valueAxis.kind).Name()) + " axis is not for stacked bars");
}

// Whether the categories (or a scatter's x values) are times, their times, and the category
// axis' format, which is a time format on a time axis and a number format elsewhere.
void ReadTimeAxis(const Reader& r, const json& root, ChartDescription& spec, bool bTimePoints) {
    AxisSpec& axis = spec.categoryAxis;
    const bool bPoints = spec.kind == ChartKind::Scatter || spec.kind == ChartKind::Bubble;
    const bool bCategories = spec.kind == ChartKind::Bar || spec.kind == ChartKind::Line;
    const std::string timeAt = "/axes/category/time";
    if (bPoints) {
        if (axis.time.value_or(bTimePoints) != bTimePoints)
            r.FailAt(timeAt, bTimePoints ? "the points' x are dates: the axis is a time axis" : "a time axis needs dates as the points' x");
        spec.timeAxis = bTimePoints;
    } else if (bCategories) {
        if (axis.time == true) {
            if (spec.categories.empty()) r.FailAt(timeAt, "a time axis needs dates as \"categories\"");
            for (size_t i = 0; i < spec.categories.size(); ++i)
                if (!ParseIsoTime(spec.categories[i]))
                    r.FailAt(root.contains("categories") ? "/categories/" + std::to_string(i) : "/data",
                             "category \"" + spec.categories[i] + "\" is not an ISO 8601 date or date-time (2024-03-31, 2024-03-31T14:05)");
        }
        spec.timeAxis = axis.time.value_or(AllIsoTimes(spec.categories));
    } else if (axis.time == true) {
        r.FailAt(timeAt, "a time axis is for bar, line, scatter and bubble charts");
    }
    if (spec.timeAxis) axis.kind = ScaleKind::Time;
    if (spec.timeAxis && bCategories) {
        for (const std::string& c : spec.categories) spec.categoryTimes.push_back(*ParseIsoTime(c));
        const TimePlaces places = PlaceTimes(spec.categoryTimes);
        spec.categoryPlaces = places.fractions;
        spec.categorySlot = places.slotWidth;
        spec.timeLow = places.low;
        spec.timeHigh = places.high;
    }
    if (axis.timeFormat.empty()) return;
    const std::string formatAt = "/axes/category/format";
    if (spec.timeAxis) {
        r.Spec(root["axes"]["category"]["format"], formatAt, ParseTimeFormat);
    } else {
        if (!bPoints) r.FailAt(formatAt, "a \"format\" is for the category axis of a time or scatter chart");
        axis.format = r.Spec(root["axes"]["category"]["format"], formatAt, ParseNumberFormat);
        axis.timeFormat.clear();
    }
}

// A value the axis' scale cannot show (at or below 0 on a log axis) is refused where it stands;
// values that are not there (NaN) stand on no axis.
void CheckScaleValues(const Reader& r, const json& root, const ChartDescription& spec) {
    const ScaleType& category = TypeOf(spec.categoryAxis.kind);
    const auto fail = [&](size_t s, const std::string& rest, double v, const char* axis) {
        const bool inText = root.contains("series") && s < root["series"].size();
        const ScaleType& type = std::string(axis) == "value" ? TypeOf(spec.series[s].secondary ? spec.secondaryAxis.kind : spec.valueAxis.kind)
                                                             : category;
        std::ostringstream m;
        m << "a value on the " << type.Name() << " " << axis << " axis must be " << type.Condition() << ", not " << v;
        if (!inText) r.FailAt("/data", m.str() + " (series \"" + spec.series[s].name + "\")");
        const std::string at = "/series/" + std::to_string(s) + rest;
        // A point's coordinate is named by the point: "points"[1][0].
        const std::string parent = at.substr(0, at.rfind('/'));
        const bool coordinate = rest.rfind("/points/", 0) == 0;
        r.FailAt(at, (coordinate ? Reader::Named(parent) + "[" + LastKey(at) + "]" : Reader::Named(at)) + ": " + m.str());
    };
    for (size_t s = 0; s < spec.series.size(); ++s) {
        const ChartSeries& series = spec.series[s];
        const ScaleType& value = TypeOf(series.secondary ? spec.secondaryAxis.kind : spec.valueAxis.kind);
        for (size_t i = 0; i < series.values.size(); ++i)
            if (!std::isnan(series.values[i]) && !value.Accepts(series.values[i])) fail(s, "/values/" + std::to_string(i), series.values[i], "value");
        for (size_t i = 0; i < series.points.size(); ++i)
            if (!std::isnan(series.points[i][1]) && !value.Accepts(series.points[i][1]))
                fail(s, "/points/" + std::to_string(i) + "/1", series.points[i][1], "value");
        for (size_t g = 0; g < series.grid.size(); ++g)
            for (size_t c = 0; c < series.grid[g].size(); ++c)
                if (!value.Accepts(series.grid[g][c]))
                    fail(s, "/grid/" + std::to_string(g) + "/" + std::to_string(c), series.grid[g][c], "value");
        for (size_t i = 0; i < series.points.size(); ++i)
            if (!category.Accepts(series.points[i][0])) fail(s, "/points/" + std::to_string(i) + "/0", series.points[i][0], "category");
    }
}

}  // namespace

long long DrawCost(const ChartDescription& spec, int width, int height, int passes, int portions) {
    long long items = 0;
    for (const ChartSeries& s : spec.series) items += SeriesDrawCost(spec, s);
    return PassCost(items, width, height, portions) * passes;
}

long long DrawCost(const ChartDescription& spec) { return DrawCost(spec, OwnWidth(spec), OwnHeight(spec), OwnPasses(spec)); }

std::string DrawBudgetRefusal(const ChartDescription& spec, int width, int height, int passes, int portions) {
    const long long cost = DrawCost(spec, width, height, passes, portions);
    return cost > cDrawBudget ? Refusal(cost, width, height, passes, portions) : std::string();
}

ChartDescription ParseChart(const std::string& text, const std::string& sName, const std::string& baseDir,
                     const DataAccess& access) {
    return ParseChart(text, sName, baseDir, ChartArrays{}, access);
}

ChartDescription ParseChart(const std::string& fileText, const std::string& sName, const std::string& baseDir,
                     const ChartArrays& arrays, const DataAccess& access) {
    // Lines and columns count from after a byte-order mark, which editors do not show.
    const bool bMarked = fileText.rfind(cByteOrderMark, 0) == 0;
    const std::string unmarked = bMarked ? fileText.substr(cByteOrderMark.size()) : std::string();
    const std::string& text = bMarked ? unmarked : fileText;
    ChartText parsed;
    try {
        parsed = ReadChartText(text, TextLimits());
    } catch (const json::parse_error& e) {
        // The parser's message says where; the byte offset gives the line and column.
        const Position p = PositionOfByte(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        const size_t colon = what.find(": ", what.find("parse error"));
        what = colon == std::string::npos ? what : what.substr(colon + 2);
        // The parser quotes what it last read, which may be any bytes: the message stays one
        // line of plain text.
        for (char& c : what)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        ThrowAt(sName, p, "not JSON: " + what);
    } catch (const ChartTextFault& e) {
        // Over a limit: refused where it stands, before the rest of the text is read.
        ThrowAt(sName, PositionFinder(text).NearestAt(e.path), e.what(), e.path);
    }
    json& root = parsed.root;
    const Reader r(sName, text, arrays, parsed.tables);
    r.Object(root, "", {"kind", "shape", "layout", "title", "axes", "legend", "categories", "series", "data",
                        "background", "camera", "size", "antialias", "font", "textColor", "format", "labels", "scale",
                        "palette", "start", "direction", "sort", "rows"});
    ChartDescription spec;
    spec.source = sName;
    if (!root.contains("kind")) r.FailAt("", "missing key \"kind\" (one of bar, stacked-bar, pie, ...)");
    const int kind = r.Choice(root["kind"], "/kind", c_Kinds);
    spec.kind = kind == 10 ? ChartKind::Bar : ChartKind(kind);
    if (kind == 10) spec.layout = BarLayout::Stacked;
    const bool bBars = spec.kind == ChartKind::Bar;
    if (root.contains("shape")) {
        if (!bBars) r.FailAt("/shape", "\"shape\" is for bar charts");
        spec.shape = BarShape(r.Choice(root["shape"], "/shape", c_Shapes));
    }
    if (root.contains("layout")) {
        if (!bBars) r.FailAt("/layout", "\"layout\" is for bar charts");
        spec.layout = BarLayout(r.Choice(root["layout"], "/layout", c_Layouts));
    }
    if (root.contains("title")) spec.title = r.String(root["title"], "/title");
    if (root.contains("axes")) ReadAxes(r, root["axes"], spec);
    if (root.contains("legend")) {
        if (root["legend"].is_boolean()) {
            spec.legend = root["legend"].get<bool>();
        } else {
            spec.legendPlace = LegendPlace(r.SwitchOrChoice(root["legend"], "/legend", c_LegendPlaces));
            spec.legend = spec.legendPlace != LegendPlace::None;
        }
        if (!spec.legend) spec.legendPlace = LegendPlace::None;
    }
    if (root.contains("labels")) {
        const std::optional<LabelPlace> place = ReadLabels(r, root["labels"], "/labels", spec.labels);
        if (place) spec.labelPlace = *place;
    }
    if (root.contains("palette")) {
        const json& p = root["palette"];
        if (p.is_string()) {
            const auto named = NamedPalette(p.get<std::string>());
            std::string names;
            for (const std::string& n : PaletteNames()) names += (names.empty() ? "" : ", ") + n;
            if (!named) r.FailAt("/palette", "\"palette\" must be one of " + names + " or a list of colours, not \"" + p.get<std::string>() + "\"");
            spec.palette = *named;
        } else {
            r.Array(p, "/palette", "colours", size_t(cMaxSeries));
            if (p.empty()) r.FailAt("/palette", "\"palette\" must hold at least one colour");
            spec.palette.clear();
            for (size_t i = 0; i < p.size(); ++i) spec.palette.push_back(r.Spec(p[i], "/palette/" + std::to_string(i), ParseOpaqueColor));
        }
    }
    const bool bRound = spec.kind == ChartKind::Pie || spec.kind == ChartKind::SmoothPie || spec.kind == ChartKind::Doughnut;
    if (root.contains("start")) {
        if (!bRound) r.FailAt("/start", "\"start\" is for pie and doughnut charts");
        spec.start = r.Number(root["start"], "/start", -360, 360);
    }
    if (root.contains("direction")) {
        if (!bRound) r.FailAt("/direction", "\"direction\" is for pie and doughnut charts");
        spec.clockwise = r.Choice(root["direction"], "/direction", c_Directions) == 0;
    }
    if (root.contains("sort")) {
        if (!bBars && !IsSliceKind(spec.kind)) r.FailAt("/sort", "\"sort\" is for bar, pie, doughnut, funnel and pyramid charts");
        spec.sort = SortOrder(r.Choice(root["sort"], "/sort", c_SortOrders));
    }
    if (root.contains("format")) spec.format = r.Spec(root["format"], "/format", ParseNumberFormat);
    if (root.contains("scale")) spec.scale = float(r.Number(root["scale"], "/scale", 0.25, 8));
    if (root.contains("categories")) {
        r.Array(root["categories"], "/categories", "strings", cMaxCategories);
        for (size_t i = 0; i < root["categories"].size(); ++i) {
            const std::string at = "/categories/" + std::to_string(i);
            if (!root["categories"][i].is_string()) r.FailAt(at, "\"categories\" must be an array of strings");
            spec.categories.push_back(root["categories"][i].get<std::string>());
        }
    }
    if (root.contains("rows")) {
        if (spec.kind != ChartKind::Surface) r.FailAt("/rows", "\"rows\" is for surface charts");
        r.Array(root["rows"], "/rows", "strings", size_t(cMaxGrid));
        for (size_t i = 0; i < root["rows"].size(); ++i) {
            if (!root["rows"][i].is_string()) r.FailAt("/rows/" + std::to_string(i), "\"rows\" must be an array of strings");
            spec.rows.push_back(root["rows"][i].get<std::string>());
        }
    }
    const bool bPoints = spec.kind == ChartKind::Scatter || spec.kind == ChartKind::Bubble;
    // A scatter's x values are all numbers or all dates.
    bool bTimePoints = false, bNumberPoints = false;
    if (root.contains("series")) {
        const json& arr = r.Array(root["series"], "/series", "series objects", cMaxSeries);
        for (size_t i = 0; i < arr.size(); ++i) {
            const std::string at = "/series/" + std::to_string(i);
            const json& js = arr[i];
            r.Object(js, at, {"name", "values", "points", "grid", "color", "fill", "colors", "marker", "format", "labels", "kind", "axis",
                              "url", "urls", "markerSize"});
            // What the text's loops go over where an array is given beside it.
            const json empty = json::array();
            ChartSeries s;
            if (js.contains("name")) s.name = r.String(js["name"], at + "/name");
            // Pies, funnels and pyramids show shares; bars and lines may hang below 0.
            const double low = IsSliceKind(spec.kind) ? 0.0 : -1e30;
            if (js.contains("values")) {
                if (bPoints || spec.kind == ChartKind::Surface)
                    r.FailAt(at + "/values", std::string("\"values\" is not for ") + c_Kinds[size_t(kind)] + " charts (use \"" +
                                                 (bPoints ? "points" : "grid") + "\")");
                s.values = r.Numbers(js["values"], at + "/values", spec.kind == ChartKind::Line ? cMaxValues : cMaxCategories, low);
                if (s.values.empty()) r.FailAt(at + "/values", "\"values\" must hold at least one number");
            }
            if (js.contains("points")) {
                if (!bPoints) r.FailAt(at + "/points", "\"points\" is for scatter and bubble charts");
                const size_t n = spec.kind == ChartKind::Bubble ? 3 : 2;
                const ChartArray* given = r.Given(js["points"], at + "/points");
                if (const ChartArray* a = given) {
                    // Rows of the text's table are all as long as its first.
                    if (r.InText(at + "/points") && a->rows > 0 && a->columns != n)
                        r.FailAt(at + "/points/0", Reader::Named(at + "/points/0") + (n == 3 ? " must be [x, y, size]" : " must be [x, y]"));
                    // A point whose y is NaN is not drawn; x and size must be numbers.
                    const std::vector<double> v = r.Table(*a, at + "/points", 2, cMaxPoints, {n}, -1e30, 1);
                    for (size_t p = 0; p < a->rows; ++p) {
                        if (n == 3 && v[p * 3 + 2] <= 0.0)
                            r.FailAt(at + "/points/" + std::to_string(p) + "/2", "a bubble's size must be above 0");
                        s.points.push_back({v[p * n], v[p * n + 1], n == 3 ? v[p * 3 + 2] : 1.0});
                    }
                }
                const json& pts = given ? empty : r.Array(js["points"], at + "/points", "points", cMaxPoints);
                for (size_t p = 0; p < pts.size(); ++p) {
                    const std::string pat = at + "/points/" + std::to_string(p);
                    if (!pts[p].is_array() || pts[p].size() != n)
                        r.FailAt(pat, Reader::Named(pat) + (n == 3 ? " must be [x, y, size]" : " must be [x, y]"));
                    json row = pts[p];
                    // x as an ISO 8601 date or date-time: a time axis.
                    if (row[0].is_string()) {
                        const std::optional<double> t = ParseIsoTime(row[0].get<std::string>());
                        if (!t) r.FailAt(pat + "/0", Reader::Named(pat) + "[0] must be a number or an ISO 8601 date, not \"" + row[0].get<std::string>() + "\"");
                        row[0] = *t;
                        bTimePoints = true;
                    } else if (row[0].is_number()) {
                        bNumberPoints = true;
                    }
                    if (bTimePoints && bNumberPoints) r.FailAt(pat + "/0", "the points' x must all be numbers or all be dates");
                    const std::vector<double> v = r.Numbers(row, pat, n, -1e30);
                    if (std::isnan(v[0]) || (n == 3 && std::isnan(v[2])))
                        r.FailAt(pat, Reader::Named(pat) + ": only y may be null (no point)");
                    if (n == 3 && v[2] <= 0.0) r.FailAt(pat + "/2", "a bubble's size must be above 0");
                    s.points.push_back({v[0], v[1], n == 3 ? v[2] : 1.0});
                }
            }
            if (js.contains("points") && s.points.empty()) r.FailAt(at + "/points", "\"points\" must hold at least one point");
            if (js.contains("grid")) {
                if (spec.kind != ChartKind::Surface) r.FailAt(at + "/grid", "\"grid\" is for surface charts");
                const ChartArray* given = r.Given(js["grid"], at + "/grid");
                if (const ChartArray* a = given) {
                    if (a->dimensions == 2 && a->columns > size_t(cMaxGrid))
                        r.FailAt(at + "/grid/0", "\"grid\"[0] holds more than " + std::to_string(cMaxGrid) + " entries");
                    const std::vector<double> v = r.Table(*a, at + "/grid", 2, cMaxGrid, {}, -1e30);
                    for (size_t g = 0; g < a->rows; ++g)
                        s.grid.emplace_back(v.begin() + std::ptrdiff_t(g * a->columns), v.begin() + std::ptrdiff_t((g + 1) * a->columns));
                }
                const json& rows = given ? empty : r.Array(js["grid"], at + "/grid", "rows of numbers", cMaxGrid);
                for (size_t g = 0; g < rows.size(); ++g) {
                    const std::string gat = at + "/grid/" + std::to_string(g);
                    s.grid.push_back(r.Numbers(rows[g], gat, cMaxGrid, -1e30));
                    if (s.grid.back().size() != s.grid.front().size())
                        r.FailAt(gat, Reader::Named(gat) + " must have as many numbers as the first row");
                }
                for (size_t g = 0; g < s.grid.size(); ++g)
                    for (size_t c = 0; c < s.grid[g].size(); ++c)
                        if (std::isnan(s.grid[g][c]))
                            r.FailAt(at + "/grid/" + std::to_string(g) + "/" + std::to_string(c), "a surface's heights must all be numbers");
                if (s.grid.size() < 2 || s.grid.front().size() < 2)
                    r.FailAt(at + "/grid", "\"grid\" must have at least 2 rows of at least 2 numbers");
            }
            if (js.contains("color") && js.contains("fill")) r.FailAt(at + "/fill", "give \"color\" or \"fill\", not both");
            if (js.contains("color")) s.fill = r.Spec(js["color"], at + "/color", [](const std::string& t) {
                SeriesFill f = ParseOpaqueFill(t);
                if (f.kind != SeriesFill::Kind::Color) throw std::invalid_argument("expected #RRGGBB, not '" + t + "'");
                return f;
            });
            if (js.contains("fill")) s.fill = r.Spec(js["fill"], at + "/fill", ParseOpaqueFill);
            if (js.contains("colors")) {
                if (spec.kind == ChartKind::Surface) r.FailAt(at + "/colors", "\"colors\" is not for surface charts");
                const size_t most = bPoints ? size_t(cMaxPoints) : spec.kind == ChartKind::Line ? size_t(cMaxValues) : size_t(cMaxCategories);
                r.Array(js["colors"], at + "/colors", IsSliceKind(spec.kind) ? "fills" : "colours", most);
                for (size_t c = 0; c < js["colors"].size(); ++c) {
                    const std::string cat = at + "/colors/" + std::to_string(c);
                    if (IsSliceKind(spec.kind)) s.sliceFills.push_back(r.Spec(js["colors"][c], cat, ParseOpaqueFill));
                    else if (js["colors"][c].is_null()) s.elementColors.emplace_back();
                    else s.elementColors.push_back(r.Spec(js["colors"][c], cat, ParseOpaqueColor));
                }
            }
            if (js.contains("format")) s.format = r.Spec(js["format"], at + "/format", ParseNumberFormat);
            if (js.contains("labels")) {
                bool on = false;
                s.labelPlace = ReadLabels(r, js["labels"], at + "/labels", on);
                s.labels = on;
            }
            const bool bCombined = bBars || spec.kind == ChartKind::Line;
            if (js.contains("kind")) {
                if (!bCombined) r.FailAt(at + "/kind", "a series' \"kind\" is for bar and line charts");
                s.kind = SeriesKind(1 + r.Choice(js["kind"], at + "/kind", c_SeriesKinds));
            }
            if (js.contains("axis")) {
                if (!bCombined) r.FailAt(at + "/axis", "\"axis\" is for bar and line charts");
                s.secondary = r.Choice(js["axis"], at + "/axis", c_SeriesAxes) == 1;
            }
            if (js.contains("url")) s.url = r.String(js["url"], at + "/url");
            if (js.contains("urls")) {
                const json& u = r.Array(js["urls"], at + "/urls", "links", bPoints ? size_t(cMaxPoints) : size_t(cMaxValues));
                for (size_t k = 0; k < u.size(); ++k)
                    s.urls.push_back(u[k].is_null() ? std::string() : r.String(u[k], at + "/urls/" + std::to_string(k)));
            }
            if (js.contains("markerSize")) {
                if (!bPoints && spec.kind != ChartKind::Line && !bBars)
                    r.FailAt(at + "/markerSize", "\"markerSize\" is for line, scatter and bubble charts");
                s.markerSize = float(r.Number(js["markerSize"], at + "/markerSize", 1, 64));
            }
            if (js.contains("marker")) {
                if (!bPoints && spec.kind != ChartKind::Line && s.kind != SeriesKind::Line)
                    r.FailAt(at + "/marker", "\"marker\" is for line, scatter and bubble charts, and lines of bar charts");
                s.marker = MarkerShape(r.Choice(js["marker"], at + "/marker", c_Markers));
            }
            spec.series.push_back(std::move(s));
        }
    }
    if (root.contains("data")) {
        if (bPoints || spec.kind == ChartKind::Surface) r.FailAt("/data", "\"data\" (a CSV file) is for charts of values per category");
        const std::string file = r.String(root["data"], "/data");
        if (file.empty()) r.FailAt("/data", "\"data\" must name a CSV file");
        for (size_t i = 0; i < spec.series.size(); ++i)
            if (!spec.series[i].values.empty())
                r.FailAt("/series/" + std::to_string(i) + "/values", "\"values\" come from the \"data\" file: give one or the other");
        if (root.contains("categories")) r.FailAt("/categories", "\"categories\" come from the \"data\" file: give one or the other");
        const std::filesystem::path p = r.Spec(root["data"], "/data", [&](const std::string& name) { return access.Resolve(name, baseDir); });
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) r.FailAt("/data", "\"data\": cannot read '" + p.string() + "'");
        ReadCsv(spec, p.string(), p.string(), spec.kind == ChartKind::Line ? size_t(cMaxValues) : size_t(cMaxCategories));
    }
    if (root.contains("background")) {
        spec.background = r.Spec(root["background"], "/background", ZARaziRender::ParseBackgroundSetting);
        // A picture is found beside the chart file, as its data is.
        if (spec.background->kind == ZARaziRender::BackgroundSetting::Kind::Image) {
            const std::filesystem::path picture =
                r.Spec(root["background"], "/background", [&](const std::string&) { return access.Resolve(spec.background->file, baseDir); });
            std::error_code ec;
            if (!std::filesystem::is_regular_file(picture, ec))
                r.FailAt("/background", "\"background\": cannot read '" + picture.string() + "'");
            spec.background->file = picture.string();
        }
    }
    if (root.contains("camera")) {
        const json& c = root["camera"];
        r.Object(c, "/camera", {"rotation", "elevation", "projection", "zoom", "mode"});
        if (c.contains("rotation")) spec.rotation = float(r.Number(c["rotation"], "/camera/rotation", -360, 360));
        if (c.contains("elevation")) spec.elevation = float(r.Number(c["elevation"], "/camera/elevation", -90, 90));
        if (c.contains("zoom")) spec.zoom = float(r.Number(c["zoom"], "/camera/zoom", 1, 10000));
        if (c.contains("projection")) {
            const int p = r.Choice(c["projection"], "/camera/projection", c_Projections);
            spec.projection = Z::GLProjectionType(p);
            // Seen flat from the front in pixels: the charts with axes only.
            const bool bAxes = bBars || bPoints || spec.kind == ChartKind::Line;
            if (p == 2 && !bAxes) r.FailAt("/camera/projection", "\"pixel\" is for bar, line, scatter and bubble charts");
        }
        if (c.contains("mode")) {
            const int m = r.Choice(c["mode"], "/camera/mode", c_CameraModes);
            spec.cameraMode = m == 0 ? Z::GLRotationMode::Turntable : Z::GLRotationMode::Trackball;
        }
    }
    if (root.contains("size")) {
        const json& s = root["size"];
        r.Object(s, "/size", {"width", "height"});
        if (!s.contains("width") || !s.contains("height")) r.FailAt("/size", "\"size\" needs \"width\" and \"height\"");
        spec.width = r.Integer(s["width"], "/size/width", 1, cMaxPictureSide);
        spec.height = r.Integer(s["height"], "/size/height", 1, cMaxPictureSide);
    }
    if (root.contains("antialias")) spec.antialias = r.Integer(root["antialias"], "/antialias", 1, 16);
    if (root.contains("font")) {
        spec.font = r.String(root["font"], "/font");
        if (spec.font.empty()) r.FailAt("/font", "\"font\" must name a font family");
    }
    if (root.contains("textColor")) spec.textColor = r.Spec(root["textColor"], "/textColor", ParseColorOnly).color;

    // What each kind needs.
    if (spec.series.empty()) r.FailAt(root.contains("series") ? "/series" : "", "a chart needs at least one series (\"series\" or \"data\")");
    const std::string seriesAt = root.contains("series") ? "/series" : "/data";
    for (size_t i = 0; i < spec.series.size(); ++i) {
        const ChartSeries& s = spec.series[i];
        const std::string at = root.contains("series") && i < root["series"].size() ? "/series/" + std::to_string(i) : seriesAt;
        if (bPoints && s.points.empty()) r.FailAt(at, "missing key \"points\" in series " + std::to_string(i));
        if (spec.kind == ChartKind::Surface && s.grid.empty()) r.FailAt(at, "missing key \"grid\" in series " + std::to_string(i));
        if (!bPoints && spec.kind != ChartKind::Surface) {
            if (s.values.empty()) r.FailAt(at, "missing key \"values\" in series " + std::to_string(i));
            if (!spec.categories.empty() && s.values.size() != spec.categories.size())
                r.FailAt(at + "/values", "\"values\" must have one number per category (" + std::to_string(spec.categories.size()) +
                                             "), not " + std::to_string(s.values.size()));
        }
    }
    for (size_t i = 0; i < spec.series.size(); ++i) {
        const ChartSeries& s = spec.series[i];
        const size_t elements = s.values.size() + s.points.size();
        const std::string at = root.contains("series") && i < root["series"].size() ? "/series/" + std::to_string(i) : seriesAt;
        if (s.elementColors.size() > elements)
            r.FailAt(at + "/colors", "\"colors\" has " + std::to_string(s.elementColors.size()) + " entries for " + std::to_string(elements) + " values");
        if (s.urls.size() > elements)
            r.FailAt(at + "/urls", "\"urls\" has " + std::to_string(s.urls.size()) + " entries for " + std::to_string(elements) + " values");
    }
    ReadTimeAxis(r, root, spec, bTimePoints);
    if ((IsSliceKind(spec.kind) || spec.kind == ChartKind::Surface) && spec.series.size() != 1)
        r.FailAt(seriesAt, std::string("a ") + c_Kinds[size_t(kind)] + " chart shows one series, not " + std::to_string(spec.series.size()));
    CheckScaleValues(r, root, spec);
    if (IsSliceKind(spec.kind)) {
        double total = 0.0;
        for (double v : spec.series[0].values)
            if (!std::isnan(v)) total += v;
        if (!(total > 0.0)) r.FailAt(seriesAt, "the values of a " + std::string(c_Kinds[size_t(kind)]) + " chart must not all be 0");
    }
    // Sorted categories stand in their order.
    if (spec.sort != SortOrder::None && bBars && !spec.timeAxis) {
        const std::vector<size_t> order = CategoryOrder(spec);
        spec.categoryPlaces.assign(order.size(), 0.0);
        for (size_t k = 0; k < order.size(); ++k) spec.categoryPlaces[order[k]] = (double(k) + 0.5) / double(order.size());
        spec.categorySlot = 1.0 / double(std::max<size_t>(order.size(), 1));
    }
    // Bounded work: the values of all series, and what drawing them costs.
    size_t values = 0;
    const int passes = OwnPasses(spec);
    long long items = 0;
    for (size_t i = 0; i < spec.series.size(); ++i) {
        const ChartSeries& s = spec.series[i];
        const std::string at = root.contains("series") && i < root["series"].size() ? "/series/" + std::to_string(i) : seriesAt;
        values += s.values.size() + s.points.size() + (s.grid.empty() ? 0 : s.grid.size() * s.grid.front().size());
        if (values > size_t(cMaxValues))
            r.FailAt(at, "the chart holds more than " + std::to_string(cMaxValues) + " values, the most a chart file holds");
        items += SeriesDrawCost(spec, s);
        if (PassCost(items, OwnWidth(spec), OwnHeight(spec), 1) * passes > cDrawBudget)
            r.FailAt(at, Refusal(DrawCost(spec), OwnWidth(spec), OwnHeight(spec), passes, 1));
    }
    return spec;
}

namespace {

// Reads at most cMaxFileBytes; a longer stream (a device such as /dev/zero) is refused rather
// than read until memory runs out.
std::string ReadLimited(std::istream& in, const std::string& name) {
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > cMaxFileBytes)
            throw ChartFileError(name + ": larger than " + std::to_string(cMaxFileBytes >> 20) + " MiB");
    }
    if (in.bad()) throw ChartFileError(name + ": cannot read the file");
    return text;
}

}  // namespace

ChartDescription LoadChartFile(const std::string& path, const DataAccess& access) {
    std::string text;
    std::string baseDir = ".";
    if (path == "-") {
        text = ReadLimited(std::cin, "<stdin>");
    } else {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) throw ChartFileError(path + ": is a directory, not a chart file");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw ChartFileError(path + ": cannot read the chart file");
        text = ReadLimited(in, path);
        baseDir = std::filesystem::path(path).parent_path().string();
        if (baseDir.empty()) baseDir = ".";
    }
    return ParseChart(text, path == "-" ? "<stdin>" : path, baseDir, access);
}

}  // namespace ZARaziCharts
