#include "charts/description/ChartText.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace ZARaziCharts {

using nlohmann::json;

bool EndsLine(const std::string& text, size_t i) {
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

TextPosition PositionOfByte(const std::string& text, size_t byte) {
    TextPosition p;
    for (size_t i = 0; i < text.size() && i < byte; ++i) {
        if (EndsLine(text, i)) {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

namespace {

// One walk through the text towards one path: containers on the way are entered, all others
// skipped.
class PathWalk {
public:
    PathWalk(const std::string& text, const std::string& target, bool bKey) : m_Text(text), m_sTarget(target), m_bKey(bKey) {}

    std::optional<TextPosition> Run() {
        SkipSpace();
        Value("");
        return m_Found;
    }

private:
    char Peek() const { return m_nAt < m_Text.size() ? m_Text[m_nAt] : '\0'; }
    void Advance() {
        if (m_nAt >= m_Text.size()) return;
        if (EndsLine(m_Text, m_nAt)) {
            ++m_Here.line;
            m_Here.column = 1;
        } else {
            ++m_Here.column;
        }
        ++m_nAt;
    }
    void SkipSpace() {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') Advance();
    }
    // A string token, returned decoded when wanted.
    std::string String(bool bDecode) {
        const size_t start = m_nAt;
        Advance();
        while (m_nAt < m_Text.size() && Peek() != '"') {
            if (Peek() == '\\') Advance();
            Advance();
        }
        Advance();
        if (!bDecode) return {};
        try {
            return json::parse(std::string_view(m_Text).substr(start, m_nAt - start)).get<std::string>();
        } catch (const std::exception&) {
            return {};
        }
    }
    bool Leads(const std::string& path) const {
        return m_sTarget.size() > path.size() && m_sTarget.compare(0, path.size(), path) == 0 && m_sTarget[path.size()] == '/';
    }
    void Skip() {
        const char c = Peek();
        if (c == '"') {
            String(false);
        } else if (c == '{' || c == '[') {
            int depth = 0;
            do {
                const char d = Peek();
                if (d == '"') {
                    String(false);
                    continue;
                }
                if (d == '{' || d == '[') ++depth;
                else if (d == '}' || d == ']') --depth;
                Advance();
            } while (depth > 0 && m_nAt < m_Text.size());
        } else {
            while (m_nAt < m_Text.size() && std::string_view(",]} \t\r\n").find(Peek()) == std::string_view::npos) Advance();
        }
    }
    void Value(const std::string& path) {
        if (path == m_sTarget && !m_bKey) {
            m_Found = m_Here;
            return;
        }
        const char c = Peek();
        if ((c != '{' && c != '[') || !Leads(path)) {
            Skip();
            return;
        }
        const char close = c == '{' ? '}' : ']';
        Advance();
        SkipSpace();
        for (size_t index = 0; m_nAt < m_Text.size() && Peek() != close && !m_Found; ++index) {
            std::string member = path + "/";
            if (c == '{') {
                const TextPosition key = m_Here;
                member += String(true);
                if (m_bKey && member == m_sTarget) {
                    m_Found = key;
                    return;
                }
                SkipSpace();
                Advance();  // ':'
                SkipSpace();
            } else {
                member += std::to_string(index);
            }
            Value(member);
            SkipSpace();
            if (Peek() == ',') Advance();
            SkipSpace();
        }
        Advance();
    }

    const std::string& m_Text;
    const std::string& m_sTarget;
    bool m_bKey;
    size_t m_nAt = 0;
    TextPosition m_Here;
    std::optional<TextPosition> m_Found;
};

constexpr size_t cNoLimit = std::numeric_limits<size_t>::max();

// Builds the tree of a chart text as nlohmann's own parser would, but puts the numbers of the
// series' values, points and grids into tables, and refuses an array as soon as it holds more
// than its key allows.
class ChartTextBuilder : public nlohmann::json_sax<json> {
public:
    explicit ChartTextBuilder(const ChartTextLimits& limits) : m_Limits(limits) {}

    ChartText Take() { return std::move(m_Result); }

    // Null among a series' values or points is no value: NaN in the table (a surface has no
    // gaps: its grid goes to the tree, whose checks refuse it).
    bool null() override {
        if (InTable() && m_sTableKey != "grid" && (m_Frames.back().table == 2 || m_pTable->dimensions == 1)) {
            Count();
            if (m_sTableKey != "points") CountTotal();
            m_pTable->numbers.push_back(std::numeric_limits<double>::quiet_NaN());
            return true;
        }
        return Scalar(json(nullptr));
    }
    bool boolean(bool v) override { return Scalar(json(v)); }
    bool number_integer(number_integer_t v) override { return Number(double(v), json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Number(double(v), json(v)); }
    bool number_float(number_float_t v, const string_t& s) override {
        if (!std::isfinite(v)) throw ChartTextFault(ChildPath(), "number " + s + " is out of range");
        return Number(v, json(v));
    }
    bool string(string_t& v) override { return Scalar(json(std::move(v))); }
    bool binary(binary_t&) override { return Scalar(json(nullptr)); }

    bool start_object(std::size_t) override {
        Deeper();
        if (InTable()) ToTree();
        std::string name = ChildName();
        json* p = Place(json::object());
        m_Frames.push_back({p, std::move(name), 0, cNoLimit, true, {}, 0});
        return true;
    }
    bool key(string_t& k) override {
        m_Frames.back().key = std::move(k);
        return true;
    }
    bool end_object() override {
        m_Frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Deeper();
        if (InTable()) {
            if (m_Frames.back().table == 1 && m_pTable->dimensions == 2) {
                std::string name = ChildName();
                Count();
                if (m_sTableKey == "points") CountTotal();
                m_nRowStart = m_pTable->numbers.size();
                m_Frames.push_back({nullptr, std::move(name), 0, m_sTableKey == "grid" ? m_Limits.gridSide : m_Limits.points, false, {}, 2});
                return true;
            }
            ToTree();
        }
        const std::string name = ChildName();
        if (IsTablePlace()) {
            Place(json(nullptr));
            m_sTablePath = ChildPath();
            m_sTableKey = name;
            m_pTable = &m_Result.tables[m_sTablePath];
            m_pTable->dimensions = name == "values" ? 1 : 2;
            m_Frames.push_back({nullptr, name, 0, LimitOf(name), false, {}, 1});
            return true;
        }
        json* p = Place(json::array());
        m_Frames.push_back({p, name, 0, LimitOf(name), false, {}, 0});
        return true;
    }
    bool end_array() override {
        Frame& f = m_Frames.back();
        if (f.table == 2) {
            const size_t columns = m_pTable->numbers.size() - m_nRowStart;
            if (m_pTable->rows == 0) m_pTable->columns = columns;
            if (columns != m_pTable->columns) ToTree();
            else ++m_pTable->rows;
        } else if (f.table == 1) {
            if (m_pTable->dimensions == 1) m_pTable->rows = m_pTable->numbers.size();
            m_pTable = nullptr;
        }
        m_Frames.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) override {
        // A number beyond the range of a double.
        if (e.id == 406) throw ChartTextFault(ChildPath(), "number " + token + " is out of range");
        if (e.id / 100 == 1) throw static_cast<const json::parse_error&>(e);
        throw static_cast<const json::exception&>(e);
    }

private:
    struct Frame {
        // The container in the tree; null inside a table.
        json* value;
        // Its key or index in the enclosing value.
        std::string name;
        size_t count, most;
        bool object;
        // The key of the member being read.
        std::string key;
        // 1 for a table's array, 2 for a row of a table of rows.
        int table;
    };

    bool InTable() const { return !m_Frames.empty() && m_Frames.back().table != 0; }
    std::string ChildName() const {
        if (m_Frames.empty()) return {};
        const Frame& f = m_Frames.back();
        return f.object ? f.key : std::to_string(f.count);
    }
    std::string ChildPath() const {
        std::string path;
        for (size_t i = 1; i < m_Frames.size(); ++i) path += "/" + m_Frames[i].name;
        return m_Frames.empty() ? path : path + "/" + ChildName();
    }
    std::string FramePath() const {
        std::string path;
        for (size_t i = 1; i < m_Frames.size(); ++i) path += "/" + m_Frames[i].name;
        return path;
    }
    // A series' "values", "points" or "grid" in the text: /series/N/KEY.
    bool IsTablePlace() const {
        if (m_Frames.size() != 3 || !m_Frames[0].object || m_Frames[1].object || !m_Frames[2].object) return false;
        const std::string& k = m_Frames[2].key;
        return m_Frames[1].name == "series" && (k == "values" || k == "points" || k == "grid");
    }
    size_t LimitOf(const std::string& name) const {
        if (name == "series") return m_Limits.series;
        if (name == "values") return m_Limits.values;
        if (name == "points") return m_Limits.points;
        if (name == "grid" || (m_Frames.size() == 4 && m_Frames.back().name == "grid")) return m_Limits.gridSide;
        // Categories, colours and anything else: no other array of the format holds more.
        return m_Limits.categories;
    }
    void Deeper() const {
        if (m_Frames.size() + 1 > m_Limits.nesting)
            throw ChartTextFault(ChildPath(), "nested deeper than " + std::to_string(m_Limits.nesting) + " levels");
    }
    static std::string Named(const std::string& path) {
        const size_t slash = path.rfind('/');
        const std::string last = path.substr(slash + 1);
        if (!last.empty() && std::isdigit(static_cast<unsigned char>(last[0]))) {
            const std::string parent = path.substr(0, slash);
            return "\"" + parent.substr(parent.rfind('/') + 1) + "\"[" + last + "]";
        }
        return "\"" + last + "\"";
    }
    // One more entry in the innermost container.
    void Count() {
        Frame& f = m_Frames.back();
        if (++f.count > f.most) {
            const std::string path = FramePath();
            throw ChartTextFault(path, Named(path) + " holds more than " + std::to_string(f.most) + " entries");
        }
    }
    void CountTotal() {
        if (++m_nTotal > m_Limits.total)
            throw ChartTextFault(m_sTablePath, "the chart holds more than " + std::to_string(m_Limits.total) +
                                                   " values, the most a chart file holds");
    }
    void CountTree(size_t n = 1) {
        m_nTree += n;
        if (m_nTree > m_Limits.tree)
            throw ChartTextFault(ChildPath(), "the chart file holds more than " + std::to_string(m_Limits.tree) +
                                                  " values besides the series' numbers");
    }
    // Puts a value where the text has it and returns it.
    json* Place(json v) {
        CountTree();
        if (m_Frames.empty()) {
            m_Result.root = std::move(v);
            return &m_Result.root;
        }
        Count();
        Frame& f = m_Frames.back();
        if (f.object) {
            json& slot = (*f.value)[f.key];
            slot = std::move(v);
            return &slot;
        }
        f.value->push_back(std::move(v));
        return &f.value->back();
    }
    bool Scalar(json v) {
        if (InTable()) ToTree();
        Place(std::move(v));
        return true;
    }
    bool Number(double d, json v) {
        if (InTable() && (m_Frames.back().table == 2 || m_pTable->dimensions == 1)) {
            Count();
            if (m_sTableKey != "points") CountTotal();
            m_pTable->numbers.push_back(d);
            return true;
        }
        return Scalar(std::move(v));
    }
    // The table being read does not have the shape of one (a string among the numbers, rows
    // of different lengths): it goes into the tree as the text has it, for the checks of the
    // tree to report.
    void ToTree() {
        NumberTable t = std::move(*m_pTable);
        m_Result.tables.erase(m_sTablePath);
        m_pTable = nullptr;
        const bool bInRow = m_Frames.back().table == 2;
        Frame& array = m_Frames[m_Frames.size() - (bInRow ? 2 : 1)];
        json whole = json::array();
        size_t done = 0;
        if (t.dimensions == 1) {
            for (double d : t.numbers) whole.push_back(d);
            done = t.numbers.size();
        } else {
            for (size_t r = 0; r < t.rows; ++r) {
                json row = json::array();
                for (size_t c = 0; c < t.columns; ++c) row.push_back(t.numbers[r * t.columns + c]);
                whole.push_back(std::move(row));
            }
            if (bInRow) {
                json row = json::array();
                for (size_t i = m_nRowStart; i < t.numbers.size(); ++i) row.push_back(t.numbers[i]);
                whole.push_back(std::move(row));
            }
            done = t.rows + t.numbers.size();
        }
        CountTree(done);
        Frame& series = m_Frames[m_Frames.size() - (bInRow ? 3 : 2)];
        json& slot = (*series.value)[series.key];
        slot = std::move(whole);
        array.value = &slot;
        array.table = 0;
        if (bInRow) {
            m_Frames.back().value = &slot.back();
            m_Frames.back().table = 0;
        }
    }

    const ChartTextLimits& m_Limits;
    ChartText m_Result;
    std::vector<Frame> m_Frames;
    NumberTable* m_pTable = nullptr;
    std::string m_sTablePath, m_sTableKey;
    size_t m_nRowStart = 0, m_nTotal = 0, m_nTree = 0;
};

}  // namespace

std::optional<TextPosition> PositionFinder::Find(const std::string& path, bool bKey) const {
    return PathWalk(m_Text, path, bKey).Run();
}

TextPosition PositionFinder::NearestAt(std::string path) const {
    for (;;) {
        if (const auto p = ValueAt(path)) return *p;
        if (path.empty()) return TextPosition();
        path.erase(path.rfind('/'));
    }
}

ChartText ReadChartText(const std::string& text, const ChartTextLimits& limits) {
    ChartTextBuilder builder(limits);
    json::sax_parse(text, &builder);
    return builder.Take();
}

}  // namespace ZARaziCharts
