// The keyed serialisation record and its JSON form.
#include <ZARazi/Platform/Serialization.h>

#include <ZARazi/Platform/Exceptions.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Vevoror::Chart::ZARazi::Platform {

using nlohmann::json;

namespace {
const char* const cTypeNames[] = {"float", "double", "int32", "bool", "string", "float[]", "record"};
}

SerializationInfo::SerializationInfo(const SerializationInfo& other) { *this = other; }

SerializationInfo& SerializationInfo::operator=(const SerializationInfo& other) {
    if (this == &other) return *this;
    std::map<std::string, Value> entries;
    for (const auto& [key, value] : other.m_mapEntries) {
        if (const Record* r = std::get_if<Record>(&value))
            entries.emplace(key, std::make_unique<SerializationInfo>(**r));
        else
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (!std::is_same_v<T, Record>) entries.emplace(key, v);
                },
                value);
    }
    m_mapEntries = std::move(entries);
    m_arrOrder = other.m_arrOrder;
    return *this;
}

void SerializationInfo::Put(const std::string& key, Value value) {
    auto it = m_mapEntries.find(key);
    if (it == m_mapEntries.end()) {
        m_mapEntries.emplace(key, std::move(value));
        m_arrOrder.push_back(key);
    } else {
        it->second = std::move(value);
    }
}

void SerializationInfo::AddValue(const std::string& key, float value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, double value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, int32_t value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, bool value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, const std::string& value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, const std::vector<float>& value) { Put(key, value); }
void SerializationInfo::AddValue(const std::string& key, const SerializationInfo& record) {
    Put(key, std::make_unique<SerializationInfo>(record));
}

const SerializationInfo::Value& SerializationInfo::Find(const std::string& key, const char* typeName) const {
    auto it = m_mapEntries.find(key);
    if (it == m_mapEntries.end()) throw SerializationException(key, "saved record has no entry '" + key + "'");
    if (std::string(cTypeNames[it->second.index()]) != typeName)
        throw SerializationException(key, "saved entry '" + key + "' is a " + cTypeNames[it->second.index()] +
                                              ", not a " + typeName);
    return it->second;
}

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
const SerializationInfo& SerializationInfo::GetRecord(const std::string& key) const {
    return *std::get<Record>(Find(key, "record"));
}

namespace {
json EntryToJson(const char* type, json value) { return json{{"type", type}, {"value", std::move(value)}}; }

json ToJsonValue(const SerializationInfo& info, const std::map<std::string, json>& entries) {
    json out = json::object();
    for (const auto& key : info.GetKeys()) out[key] = entries.at(key);
    return out;
}
}  // namespace

std::string SerializationInfo::ToJson() const {
    std::map<std::string, json> entries;
    for (const auto& [key, value] : m_mapEntries) {
        const char* type = cTypeNames[value.index()];
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Record>)
                    entries[key] = EntryToJson(type, json::parse(v->ToJson()));
                else if constexpr (std::is_same_v<T, float>)
                    // Written as the double equal to the float, so reading it back is exact.
                    entries[key] = EntryToJson(type, double(v));
                else
                    entries[key] = EntryToJson(type, v);
            },
            value);
    }
    return ToJsonValue(*this, entries).dump(2);
}

namespace {
SerializationInfo FromJsonValue(const json& j, const std::string& path) {
    if (!j.is_object()) throw SerializationException(path, "saved record " + (path.empty() ? std::string("text") : "'" + path + "'") + " is not a record");
    SerializationInfo info;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& e = it.value();
        auto bad = [&](const std::string& why) { return SerializationException(key, "saved entry '" + key + "' " + why); };
        if (!e.is_object() || !e.contains("type") || !e.contains("value") || !e["type"].is_string())
            throw bad("has no type and value");
        const std::string type = e["type"].get<std::string>();
        const json& v = e["value"];
        if (type == "float" || type == "double") {
            if (!v.is_number()) throw bad("is not a number");
            if (type == "float")
                info.AddValue(key, v.get<float>());
            else
                info.AddValue(key, v.get<double>());
        } else if (type == "int32") {
            if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
                throw bad("is not a 32-bit integer");
            info.AddValue(key, int32_t(v.get<int64_t>()));
        } else if (type == "bool") {
            if (!v.is_boolean()) throw bad("is not a boolean");
            info.AddValue(key, v.get<bool>());
        } else if (type == "string") {
            if (!v.is_string()) throw bad("is not a string");
            info.AddValue(key, v.get<std::string>());
        } else if (type == "float[]") {
            if (!v.is_array()) throw bad("is not an array");
            std::vector<float> arr;
            for (const auto& x : v) {
                if (!x.is_number()) throw bad("holds a value that is not a number");
                arr.push_back(x.get<float>());
            }
            info.AddValue(key, arr);
        } else if (type == "record") {
            info.AddValue(key, FromJsonValue(v, key));
        } else {
            throw bad("has the unknown type '" + type + "'");
        }
    }
    return info;
}
}  // namespace

SerializationInfo SerializationInfo::FromJson(const std::string& text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw SerializationException("", std::string("saved record is not valid JSON: ") + e.what());
    }
    return FromJsonValue(j, "");
}

void SerializationInfo::SaveToFile(const std::string& path) const {
    const std::string text = ToJson();
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw IOException("cannot write '" + path + "'");
        out << text << "\n";
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            throw IOException("cannot write '" + path + "'");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw IOException("cannot write '" + path + "'");
    }
}

SerializationInfo SerializationInfo::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("cannot read '" + path + "'");
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw IOException("cannot read '" + path + "'");
    try {
        return FromJson(ss.str());
    } catch (const SerializationException& e) {
        throw SerializationException(e.GetKey(), "'" + path + "': " + e.what());
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform
