// The keyed serialisation record and its JSON form.
#include <ZARazi/Platform/Serialization.h>

#include <ZARazi/Platform/Exceptions.h>

#include "platform/OutputFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {
// Keeps a record of named, typed values in the order they were first added, and turns it into JSON
// text and back. Values enter through Put and leave through getters that have Find check key and
// type first. Write walks the order list and recurses into nested records, while Read rebuilds a
// record from the parsed text and refuses what does not match its stated type. Saving and loading
// wrap these two in file access. The map and the order list must hold the same keys, because Write
// looks up each listed key in the map.
const char* const cTypeNames[] = {"float", "double", "int32", "bool", "string", "float[]", "record"};
}

// Starts from empty members and leaves the deep copy to the assignment operator, so there is one
// copying routine to maintain.
SerializationInfo::SerializationInfo(const SerializationInfo& other) { *this = other; }

// Nested records are owned through unique_ptr, so a copy has to build new ones, level by level.
// The entries go into a local map first: if copying one of them throws, this record still has its
// old contents.
SerializationInfo& SerializationInfo::operator=(const SerializationInfo& other) {
    if (this == &other) return *this;
    std::map<std::string, Value> entries;
    // Named fields, not a structured binding: the lambda below captures the key, which C++20
    // does not allow for a binding.
    for (const auto& entry : other.m_mapEntries) {
        const std::string& key = entry.first;
        const Value& value = entry.second;
        if (const Record* r = std::get_if<Record>(&value))
            entries.emplace(key, std::make_unique<SerializationInfo>(**r));
        else
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The visitor is compiled for each alternative of the variant, and a Record
                    // cannot be copied, so that case must vanish at compile time. At run time
                    // records have already taken the branch above.
                    if constexpr (!std::is_same_v<T, Record>) entries.emplace(key, v);
                },
                value);
    }
    m_mapEntries = std::move(entries);
    m_arrOrder = other.m_arrOrder;
    return *this;
}

// Keeps the map and the order list in step. A key that exists gets the new value, even of another
// type, but keeps its place: adding a, b and then a again leaves the order a, b.
void SerializationInfo::Put(const std::string& key, Value value) {
    auto it = m_mapEntries.find(key);
    if (it == m_mapEntries.end()) {
        m_mapEntries.emplace(key, std::move(value));
        m_arrOrder.push_back(key);
    } else {
        it->second = std::move(value);
    }
}

// The overload chosen here fixes which alternative the variant holds, and with it the type name in
// the JSON text and the one getter that will accept the entry.
void SerializationInfo::AddValue(const std::string& key, float value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, double value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, int32_t value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, bool value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, const std::string& value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, const std::vector<float>& value) { Put(key, value); }
// Stores a deep copy, so later changes to the argument do not reach this record.
void SerializationInfo::AddValue(const std::string& key, const SerializationInfo& record) {
    Put(key, std::make_unique<SerializationInfo>(record));
}

// The common check behind the getters. The reference returned points into the map, so it lasts
// until the entry is replaced or the record is assigned to or destroyed.
const SerializationInfo::Value& SerializationInfo::Find(const std::string& key, const char* typeName) const {
    auto it = m_mapEntries.find(key);
    if (it == m_mapEntries.end()) throw SerializationException(key, "saved record has no entry '" + key + "'");
    // The variant's index picks the name, so cTypeNames must stay in the order of Value's
    // alternatives. Write relies on the same order.
    if (std::string(cTypeNames[it->second.index()]) != typeName)
        throw SerializationException(key, "saved entry '" + key + "' is a " + cTypeNames[it->second.index()] +
                                              ", not a " + typeName);
    return it->second;
}

// Types must match exactly and nothing is converted: an entry stored as int32 or double makes this
// throw. After Find has passed, std::get finds the alternative it asks for.
float SerializationInfo::GetSingle(const std::string& key) const { return std::get<float>(Find(key, "float")); }
double SerializationInfo::GetDouble(const std::string& key) const { return std::get<double>(Find(key, "double")); }
int32_t SerializationInfo::GetInt32(const std::string& key) const { return std::get<int32_t>(Find(key, "int32")); }
bool SerializationInfo::GetBoolean(const std::string& key) const { return std::get<bool>(Find(key, "bool")); }
std::string SerializationInfo::GetString(const std::string& key) const {
    return std::get<std::string>(Find(key, "string"));
}
std::vector<float> SerializationInfo::GetSingleArray(const std::string& key) const {
    return std::get<std::vector<float>>(Find(key, "float[]"));
}
// Returns the nested record itself, not a copy. It stays owned by this record.
const SerializationInfo& SerializationInfo::GetRecord(const std::string& key) const {
    return *std::get<Record>(Find(key, "record"));
}

// The JSON form. ordered_json keeps the entries in the writer's order, in the text and in the
// record read back from it.
struct SerializationJson {
    using ojson = nlohmann::ordered_json;

    // With key x inside record b of record a, the message begins "saved entry 'x' in 'a/b'"; at
    // the top level the "in" part is left out.
    [[noreturn]] static void Fail(const std::string& key, const std::string& where, const std::string& why) {
        throw SerializationException(
            key, "saved entry '" + key + "'" + (where.empty() ? std::string() : " in '" + where + "'") + " " + why);
    }

    // NaN and the infinities have no JSON number; they are written as strings.
    static ojson Number(double v) {
        // The JSON library would write null for these values, and the reader could not tell them
        // apart.
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
        return v;
    }
    // Takes JSON integers as well, so a bare 3 reads as 3.0. The three special strings must match
    // exactly, and out is left alone when the result is false.
    static bool ReadNumber(const ojson& v, double& out) {
        if (v.is_number()) {
            out = v.get<double>();
            return true;
        }
        if (!v.is_string()) return false;
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "NaN")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (s == "Infinity")
            out = std::numeric_limits<double>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<double>::infinity();
        else
            return false;
        return true;
    }
    // A number that a float holds: finite values beyond the float range are refused (narrowing
    // them would be undefined); the writer never produces them.
    static float ReadFloat(const ojson& v, const std::string& key, const std::string& where) {
        double d = 0;
        if (!ReadNumber(v, d)) Fail(key, where, "is not a number");
        // 1e39 is refused here, while 3.4e38 passes. NaN and the infinities are not finite, so
        // they skip the test and the cast below carries them over.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            Fail(key, where, "is outside the range of a 32-bit float");
        return static_cast<float>(d);
    }

    // A string that the JSON text can hold.
    static void CheckUtf8(const std::string& s, const std::string& key, const std::string& where) {
        // dump throws on bytes that are not UTF-8. Trying each string alone lets the error name
        // its key and place, which a failure in the final dump of the whole text could not do.
        try {
            (void)ojson(s).dump();
        } catch (const ojson::exception&) {
            Fail(key, where, "is not valid UTF-8 text");
        }
    }

    // The where argument is the path of the enclosing records joined by slashes, empty at the top,
    // and serves the error messages alone.
    static ojson Write(const SerializationInfo& info, const std::string& where) {
        ojson out = ojson::object();
        // Goes by the order list because the map itself is sorted by key.
        for (const std::string& key : info.m_arrOrder) {
            CheckUtf8(key, key, where);
            const SerializationInfo::Value& value = info.m_mapEntries.at(key);
            const char* type = cTypeNames[value.index()];
            ojson jValue;
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, SerializationInfo::Record>) {
                        jValue = Write(*v, where.empty() ? key : where + "/" + key);
                    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                        // A float is written as the double equal to it, so reading it back is exact.
                        jValue = Number(double(v));
                    } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                        jValue = ojson::array();
                        for (float f : v) jValue.push_back(Number(double(f)));
                    } else if constexpr (std::is_same_v<T, std::string>) {
                        CheckUtf8(v, key, where);
                        jValue = v;
                    } else {
                        jValue = v;
                    }
                },
                value);
            // An int32 entry of 5 becomes {"type": "int32", "value": 5}; a nested record has an
            // object of such entries as its value.
            out[key] = ojson{{"type", type}, {"value", std::move(jValue)}};
        }
        return out;
    }

    // Rebuilds one record and calls itself for nested ones. An empty key stands for the outermost
    // record, which has no name to report.
    static SerializationInfo Read(const ojson& j, const std::string& key, const std::string& where, int depth) {
        if (!j.is_object()) {
            if (key.empty()) throw SerializationException("", "saved record text is not a record");
            Fail(key, where, "is not a record");
        }
        // The outermost record has depth 0, so cMaxDepth levels below it are still accepted. The
        // test comes before the entries are read, which bounds the recursion.
        if (depth > SerializationInfo::cMaxDepth)
            Fail(key, where, "nests records too deep (more than " + std::to_string(SerializationInfo::cMaxDepth) + ")");
        const std::string inner = key.empty() ? where : (where.empty() ? key : where + "/" + key);
        SerializationInfo info;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            const ojson& e = it.value();
            // The order matters: indexing a const object with a missing key is undefined, so
            // contains has to answer before e["type"] is touched.
            if (!e.is_object() || !e.contains("type") || !e.contains("value") || !e["type"].is_string())
                Fail(k, inner, "has no type and value");
            const std::string& type = e["type"].get_ref<const std::string&>();
            const ojson& v = e["value"];
            if (type == "float") {
                info.AddValue(k, ReadFloat(v, k, inner));
            } else if (type == "double") {
                double d = 0;
                if (!ReadNumber(v, d)) Fail(k, inner, "is not a number");
                info.AddValue(k, d);
            } else if (type == "int32") {
                bool bFits = false;
                // The parser stores non-negative integers as unsigned. Comparing them as uint64_t
                // keeps huge values from wrapping: 2147483647 fits and 2147483648 does not. A
                // number written as 3.0 is floating-point and is refused.
                if (v.is_number_unsigned())
                    bFits = v.get<uint64_t>() <= uint64_t(INT32_MAX);
                else if (v.is_number_integer())
                    bFits = v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
                if (!bFits) Fail(k, inner, "is not a 32-bit integer");
                info.AddValue(k, int32_t(v.get<int64_t>()));
            } else if (type == "bool") {
                if (!v.is_boolean()) Fail(k, inner, "is not a boolean");
                info.AddValue(k, v.get<bool>());
            } else if (type == "string") {
                if (!v.is_string()) Fail(k, inner, "is not a string");
                info.AddValue(k, v.get<std::string>());
            } else if (type == "float[]") {
                if (!v.is_array()) Fail(k, inner, "is not an array");
                std::vector<float> arr;
                arr.reserve(v.size());
                for (const auto& x : v) {
                    double d = 0;
                    // Tests the element first to give a message about array contents; ReadFloat
                    // then reads it again and adds the range check.
                    if (!ReadNumber(x, d)) Fail(k, inner, "holds a value that is not a number");
                    arr.push_back(ReadFloat(x, k, inner));
                }
                info.AddValue(k, arr);
            } else if (type == "record") {
                // Moves the new record in through Put, where AddValue would deep-copy the nested
                // tree again at each level.
                info.Put(k, std::make_unique<SerializationInfo>(Read(v, k, inner, depth + 1)));
            }
            // An entry of a type this reader does not know comes from a newer writer: it is
            // left out, and a reader that asks for its key finds it missing.
        }
        return info;
    }
};

std::string SerializationInfo::ToJson() const { return SerializationJson::Write(*this, "").dump(2); }

SerializationInfo SerializationInfo::FromJson(const std::string& text) {
    // The parser keeps its own stack and the documents it builds are freed without recursion;
    // only the reading of records recurses, and Read refuses records nested too deep.
    SerializationJson::ojson j;
    try {
        // Parser errors are turned into SerializationException with an empty key, since no entry
        // is to blame.
        j = SerializationJson::ojson::parse(text);
    } catch (const SerializationJson::ojson::exception& e) {
        throw SerializationException("", std::string("saved record is not valid JSON: ") + e.what());
    }
    return SerializationJson::Read(j, "", "", 0);
}

namespace {

// Takes the error number as an argument because errno may have changed by the time the message is
// built, for instance through close.
std::string FileError(const char* what, const std::string& path, int error) {
    return std::string("cannot ") + what + " '" + path + "': " + std::strerror(error);
}

}  // namespace

void SerializationInfo::SaveToFile(const std::string& path) const {
    // The text first: a record that cannot be written fails before any file is touched.
    const std::string text = ToJson() + "\n";

    Internal::OutputFile output(path, "cannot write");
    if (!output.Write(text.data(), text.size())) throw output.Failure(std::strerror(errno));
    // Reached only after the whole text has been written, since a failed Write throws above.
    output.Commit();
}

// Reads the whole file and closes it before parsing, so a parse error leaves no descriptor open.
// An empty file gives empty text, which FromJson refuses as invalid JSON.
SerializationInfo SerializationInfo::LoadFromFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IOException(FileError("read", path, errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A directory, for one, opens but does not read.
            const int error = errno;
            ::close(fd);
            throw IOException(FileError("read", path, error));
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    try {
        return FromJson(text);
    } catch (const SerializationException& e) {
        // Adds the path to the message and passes the key on, so a caller can still tell which
        // entry failed.
        throw SerializationException(e.GetKey(), "'" + path + "': " + e.what());
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform
