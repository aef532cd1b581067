// The keyed serialisation record: named, typed entries that a saved object writes and reads by
// name, with a JSON text form a host can keep in a file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// A record could not be read: a key is missing, an entry has another type than asked for, or
// the text form is not a record. The message names the key (or the reason).
class SerializationException : public std::runtime_error {
public:
    SerializationException(const std::string& key, const std::string& message)
        : std::runtime_error(message), m_sKey(key) {}
    // The key that could not be read; empty when the text itself was bad.
    const std::string& GetKey() const { return m_sKey; }

private:
    std::string m_sKey;
};

// Where a record is written to or read from; carries nothing the library needs.
struct StreamingContext {};

class SerializationInfo {
public:
    SerializationInfo() = default;
    SerializationInfo(const SerializationInfo& other);
    SerializationInfo& operator=(const SerializationInfo& other);
    SerializationInfo(SerializationInfo&&) noexcept = default;
    SerializationInfo& operator=(SerializationInfo&&) noexcept = default;

    // Adding a key that exists replaces its entry.
    void AddValue(const std::string& key, float value);
    void AddValue(const std::string& key, double value);
    void AddValue(const std::string& key, int32_t value);
    void AddValue(const std::string& key, bool value);
    void AddValue(const std::string& key, const std::string& value);
    void AddValue(const std::string& key, const char* value) { AddValue(key, std::string(value)); }
    void AddValue(const std::string& key, const std::vector<float>& value);
    void AddValue(const std::string& key, const SerializationInfo& record);

    // Each getter throws SerializationException naming the key when it is missing or holds
    // another type.
    float GetSingle(const std::string& key) const;
    double GetDouble(const std::string& key) const;
    int32_t GetInt32(const std::string& key) const;
    bool GetBoolean(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    std::vector<float> GetSingleArray(const std::string& key) const;
    const SerializationInfo& GetRecord(const std::string& key) const;

    bool Contains(const std::string& key) const { return m_mapEntries.count(key) != 0; }
    std::size_t GetMemberCount() const { return m_mapEntries.size(); }
    // Keys in the order they were first added.
    const std::vector<std::string>& GetKeys() const { return m_arrOrder; }

    // JSON: {"key": {"type": "float", "value": 1.5}, ...}, the entries in the order of GetKeys()
    // (reading keeps the text's order). Types: "float", "double", "int32", "bool", "string",
    // "float[]", "record"; a NaN or infinite float or double is written as the string "NaN",
    // "Infinity" or "-Infinity", every other one exactly. Parsing text that is not such a record
    // (bad JSON, an entry without type and value, a value that does not fit its type, records
    // nested more than cMaxDepth deep) throws SerializationException naming the entry's key.
    // Writing a string or key that is not UTF-8 throws SerializationException naming the key.
    std::string ToJson() const;
    static SerializationInfo FromJson(const std::string& text);
    // Whole-file forms; failures throw IOException naming the file. Saving writes beside the
    // target and renames, so a failed save leaves the old file as it was; a symbolic link is
    // followed and stays a link, and what is not a regular file (a device, a pipe) is written
    // in place.
    void SaveToFile(const std::string& path) const;
    static SerializationInfo LoadFromFile(const std::string& path);

    // Records nested inside records that FromJson accepts.
    static constexpr int cMaxDepth = 100;

private:
    friend struct SerializationJson;
    using Record = std::unique_ptr<SerializationInfo>;
    using Value = std::variant<float, double, int32_t, bool, std::string, std::vector<float>, Record>;
    const Value& Find(const std::string& key, const char* typeName) const;
    void Put(const std::string& key, Value value);

    std::map<std::string, Value> m_mapEntries;
    std::vector<std::string> m_arrOrder;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
