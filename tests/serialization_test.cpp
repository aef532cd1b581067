// The keyed serialisation record: every entry type through the JSON text, nested records, entry
// order, rejection of missing keys, wrong types and bad text with the key named, readers that
// tolerate a newer writer's extra keys, and whole-file save and load.
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Serialization.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace Vevoror::Chart::ZARazi::Platform;
namespace fs = std::filesystem;

namespace {

// Runs fn, which must throw SerializationException; returns it so that the key and text can be
// checked.
SerializationException Rejection(const std::function<void()>& fn) {
    // Handlers are tried in the order they stand, so the one for SerializationException comes
    // before the general one.
    try {
        fn();
    } catch (const SerializationException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "threw another exception: " << e.what();
        // ADD_FAILURE records the failure and goes on, so something must still be returned. The
        // key "<other>" equals no key used in these tests, so the caller's own key check fails as
        // well, and its output carries the foreign exception's text.
        return SerializationException("<other>", e.what());
    }
    ADD_FAILURE() << "did not throw";
    // Reached when fn returned normally; as above, the returned key matches nothing a caller
    // expects.
    return SerializationException("<none>", "");
}

// fn must throw SerializationException whose key is sKey and whose text names it.
void ExpectRejectedNaming(const std::string& sKey, const std::function<void()>& fn) {
    const SerializationException e = Rejection(fn);
    EXPECT_EQ(e.GetKey(), sKey) << e.what();
    // An empty key means that the fault belongs to no single entry, so there is no quoted name to
    // look for in the text.
    if (!sKey.empty()) {
        EXPECT_NE(std::string(e.what()).find("'" + sKey + "'"), std::string::npos) << e.what();
    }
}

// Compares the stored bytes, because == takes 0.0f and -0.0f as equal and would not notice a lost
// sign.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values that a careless number format would alter: the negative zero, fractions with no exact
// binary form, both ends of the range, the smallest subnormal, and 2^24 + 1, which the compiler
// already rounds to 16777216 as a float.
const float cFloats[] = {0.0f,
                         -0.0f,
                         0.1f,
                         1.0f / 3.0f,
                         0.003921568859368563f,
                         -12345.678f,
                         FLT_MAX,
                         -FLT_MAX,
                         FLT_MIN,
                         std::numeric_limits<float>::denorm_min(),
                         16777217.0f};
// The same kinds of value for double. 0.1 and 1/3 come back with other bits if they are written
// with too few digits or pass through a float on the way.
const double cDoubles[] = {0.0, -0.0, 0.1, 1.0 / 3.0, 1e300, -DBL_MAX, DBL_MIN,
                           std::numeric_limits<double>::denorm_min()};

}  // namespace

// ---- the record in memory ----

TEST(SerializationInfoTest, StoresEveryTypeAndKeepsTheOrderOfFirstAddition) {
    SerializationInfo inner;
    inner.AddValue("x", 1.5f);
    SerializationInfo info;
    info.AddValue("f", 0.25f);
    info.AddValue("d", 0.1);
    info.AddValue("i", int32_t(-7));
    info.AddValue("b", true);
    // A string literal converts to bool more readily than to std::string, so without an overload
    // of its own it could end up as a boolean entry. GetString("s") below would then throw.
    info.AddValue("s", "text");
    info.AddValue("s2", std::string("more"));
    info.AddValue("v", std::vector<float>{1, 2, 3});
    info.AddValue("r", inner);
    EXPECT_EQ(info.GetMemberCount(), 8u);
    EXPECT_EQ(info.GetKeys(), (std::vector<std::string>{"f", "d", "i", "b", "s", "s2", "v", "r"}));
    EXPECT_EQ(info.GetSingle("f"), 0.25f);
    EXPECT_EQ(info.GetDouble("d"), 0.1);
    EXPECT_EQ(info.GetInt32("i"), -7);
    EXPECT_TRUE(info.GetBoolean("b"));
    EXPECT_EQ(info.GetString("s"), "text");
    EXPECT_EQ(info.GetString("s2"), "more");
    EXPECT_EQ(info.GetSingleArray("v"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(info.GetRecord("r").GetSingle("x"), 1.5f);
    EXPECT_TRUE(info.Contains("r"));
    // The key "x" exists inside the nested record "r" alone; a lookup does not descend into nested
    // records.
    EXPECT_FALSE(info.Contains("x"));

    // Adding an existing key replaces its entry (of any type) and keeps its place.
    info.AddValue("f", false);
    // "f" was a float and is now a boolean: the count stays at 8, and the key is still first
    // rather than moved to the end.
    EXPECT_EQ(info.GetMemberCount(), 8u);
    EXPECT_EQ(info.GetKeys().front(), "f");
    EXPECT_FALSE(info.GetBoolean("f"));
}

TEST(SerializationInfoTest, CopiesAreDeep) {
    SerializationInfo inner;
    inner.AddValue("x", 1.0f);
    SerializationInfo info;
    info.AddValue("r", inner);
    info.AddValue("n", int32_t(1));

    // Copied before any of the changes below, so each later check shows whether a change to one
    // object leaks into another.
    SerializationInfo copy(info);
    inner.AddValue("x", 2.0f);  // the record was copied in when added
    copy.AddValue("n", int32_t(2));
    copy.AddValue("extra", true);
    EXPECT_EQ(info.GetRecord("r").GetSingle("x"), 1.0f);
    EXPECT_EQ(info.GetInt32("n"), 1);
    EXPECT_EQ(info.GetMemberCount(), 2u);
    EXPECT_EQ(copy.GetInt32("n"), 2);
    EXPECT_EQ(copy.GetRecord("r").GetSingle("x"), 1.0f);
    // Equal contents could also come from two records sharing one nested object; different
    // addresses show that the copy has a nested record of its own.
    EXPECT_NE(&copy.GetRecord("r"), &info.GetRecord("r"));

    SerializationInfo assigned;
    // An entry the source does not have. It must be gone after the assignment, which replaces the
    // contents and does not merge them.
    assigned.AddValue("old", 1.0f);
    assigned = info;
    EXPECT_FALSE(assigned.Contains("old"));
    EXPECT_EQ(assigned.GetKeys(), info.GetKeys());
    const SerializationInfo& self = assigned;  // through a reference, as self-assignment happens
    assigned = self;                           // self-assignment keeps everything
    // Reads down into the nested record, because an assignment that cleared its target before
    // copying would have emptied the source too.
    EXPECT_EQ(assigned.GetRecord("r").GetSingle("x"), 1.0f);

    // The moved-from record is not read again; the check is on what arrived in the new one.
    SerializationInfo moved(std::move(copy));
    EXPECT_EQ(moved.GetInt32("n"), 2);
}

TEST(SerializationInfoTest, MissingKeyIsRejectedByEveryGetterNamingTheKey) {
    // Empty, so any key is missing, and const, so the getters must be callable on a record that
    // may not be changed.
    const SerializationInfo info;
    ExpectRejectedNaming("sh", [&] { info.GetSingle("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetDouble("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetInt32("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetBoolean("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetString("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetSingleArray("sh"); });
    ExpectRejectedNaming("sh", [&] { info.GetRecord("sh"); });
}

TEST(SerializationInfoTest, EveryGetterRejectsEveryOtherTypeNamingTheKey) {
    SerializationInfo info;
    // Each key is the name of its entry's type. The loops below rely on this: one string serves as
    // the key to read, as the mark of the matching getter and as the type name expected in the
    // message.
    info.AddValue("float", 1.0f);
    info.AddValue("double", 1.0);
    info.AddValue("int32", int32_t(1));
    info.AddValue("bool", true);
    info.AddValue("string", "1");
    info.AddValue("float[]", std::vector<float>{1});
    info.AddValue("record", SerializationInfo());
    // The lambdas drop the value they read, as what counts here is whether the getter throws. They
    // hold info by reference, so it must outlive the table.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> getters = {
        {"float", [&](const std::string& k) { info.GetSingle(k); }},
        {"double", [&](const std::string& k) { info.GetDouble(k); }},
        {"int32", [&](const std::string& k) { info.GetInt32(k); }},
        {"bool", [&](const std::string& k) { info.GetBoolean(k); }},
        {"string", [&](const std::string& k) { info.GetString(k); }},
        {"float[]", [&](const std::string& k) { info.GetSingleArray(k); }},
        {"record", [&](const std::string& k) { info.GetRecord(k); }},
    };
    // Seven getters on seven entries make 49 pairs: the 7 where the names agree must succeed, and
    // the other 42 must throw. Nothing is converted, not even int32 to double or float to double.
    for (const auto& getter : getters) {
        const std::string& sGetterType = getter.first;
        const auto& get = getter.second;
        for (const std::string& sKey : info.GetKeys()) {
            SCOPED_TRACE("getter " + sGetterType + " on entry " + sKey);
            if (sKey == sGetterType) {
                EXPECT_NO_THROW(get(sKey));
            } else {
                // The key in the exception is that of the entry, while the type looked for in the
                // text further down is the one the getter wanted.
                const SerializationException e = Rejection([&] { get(sKey); });
                EXPECT_EQ(e.GetKey(), sKey);
                // The text says what the entry is and what was asked for.
                EXPECT_NE(std::string(e.what()).find("'" + sKey + "'"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(sGetterType), std::string::npos) << e.what();
            }
        }
    }
}

// ---- the JSON text ----

TEST(SerializationJsonTest, EveryTypeRoundTripsExactly) {
    SerializationInfo info;
    // The keys are the prefix and the index, f0 to f10 here and d0 to d7 for the doubles; the
    // reading loops below build them again in the same way.
    for (size_t i = 0; i < std::size(cFloats); ++i) info.AddValue("f" + std::to_string(i), cFloats[i]);
    for (size_t i = 0; i < std::size(cDoubles); ++i) info.AddValue("d" + std::to_string(i), cDoubles[i]);
    info.AddValue("imin", std::numeric_limits<int32_t>::min());
    info.AddValue("imax", std::numeric_limits<int32_t>::max());
    info.AddValue("izero", int32_t(0));
    info.AddValue("btrue", true);
    info.AddValue("bfalse", false);
    // Holds characters that JSON must escape (quote, backslash, newline, tab, the control byte
    // 0x01) and UTF-8 sequences of two and three bytes. The space after \x01 matters: a hex escape
    // takes in as many hex digits as follow, so "\x01end" would swallow the e.
    const std::string sAwkward = "quote \" backslash \\ newline \n tab \t \xC3\xBC \xE2\x82\xAC \x01 end";
    info.AddValue("s", sAwkward);
    info.AddValue("sempty", "");
    info.AddValue("v", std::vector<float>(std::begin(cFloats), std::end(cFloats)));
    // An empty array, like the empty record below, must come back as an entry that is present and
    // has its type, not be dropped as having nothing to say.
    info.AddValue("vempty", std::vector<float>{});
    info.AddValue("r", SerializationInfo());

    const SerializationInfo back = SerializationInfo::FromJson(info.ToJson());
    EXPECT_EQ(back.GetKeys(), info.GetKeys());
    for (size_t i = 0; i < std::size(cFloats); ++i)
        EXPECT_TRUE(SameBits(back.GetSingle("f" + std::to_string(i)), cFloats[i])) << cFloats[i];
    for (size_t i = 0; i < std::size(cDoubles); ++i)
        EXPECT_TRUE(SameBits(back.GetDouble("d" + std::to_string(i)), cDoubles[i])) << cDoubles[i];
    EXPECT_EQ(back.GetInt32("imin"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(back.GetInt32("imax"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(back.GetInt32("izero"), 0);
    EXPECT_TRUE(back.GetBoolean("btrue"));
    EXPECT_FALSE(back.GetBoolean("bfalse"));
    EXPECT_EQ(back.GetString("s"), sAwkward);
    EXPECT_EQ(back.GetString("sempty"), "");
    const std::vector<float> arr = back.GetSingleArray("v");
    // Must be fatal: the loop below runs to arr.size() and would read past the end of cFloats if
    // the array came back longer.
    ASSERT_EQ(arr.size(), std::size(cFloats));
    for (size_t i = 0; i < arr.size(); ++i) EXPECT_TRUE(SameBits(arr[i], cFloats[i])) << i;
    EXPECT_TRUE(back.GetSingleArray("vempty").empty());
    EXPECT_EQ(back.GetRecord("r").GetMemberCount(), 0u);
    // The text of the text is the same text.
    EXPECT_EQ(back.ToJson(), info.ToJson());
}

TEST(SerializationJsonTest, TextKeepsTheWritersOrder) {
    // A saved form is written in a fixed order (the material's a0..sh, say); the text and the
    // record read from it keep that order rather than sorting the keys.
    SerializationInfo info;
    // In neither ascending nor descending order, and with capitals and an underscore mixed in, so
    // that a container that sorts its keys would show up.
    for (const char* k : {"sc", "ca", "a0", "ps0", "dr3", "b", "A", "_"}) info.AddValue(k, 1.0f);
    const std::string sText = info.ToJson();
    size_t nLast = 0;
    for (const std::string& k : info.GetKeys()) {
        // The quotes are part of the search, so that "b" is found as a whole key and not as a
        // letter inside another word. None of the keys equals a word such as "type" or "float"
        // that the text repeats in its entries.
        const size_t nAt = sText.find("\"" + k + "\"");
        ASSERT_NE(nAt, std::string::npos) << k;
        // Positions must not go backwards from key to key. If "ca" stood before "sc" in the text,
        // its position would be below nLast and the check would fail.
        EXPECT_GE(nAt, nLast) << k << " out of order in\n" << sText;
        nLast = nAt;
    }
    EXPECT_EQ(SerializationInfo::FromJson(sText).GetKeys(), info.GetKeys());
}

TEST(SerializationJsonTest, NonFiniteNumbersRoundTrip) {
    // Values are stored unchanged (a shininess of NaN is stored as it comes), so NaN and the
    // infinities must survive the text, which has no number for them.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    SerializationInfo info;
    info.AddValue("nan", fNaN);
    info.AddValue("inf", fInf);
    info.AddValue("-inf", -fInf);
    info.AddValue("dnan", std::numeric_limits<double>::quiet_NaN());
    // Negative, though its key does not say so, which checks the sign of an infinity for double as
    // well as for float.
    info.AddValue("dinf", -std::numeric_limits<double>::infinity());
    info.AddValue("v", std::vector<float>{fNaN, fInf, -fInf, 1});

    const SerializationInfo back = SerializationInfo::FromJson(info.ToJson());
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it; the infinities do compare equal
    // and are checked directly.
    EXPECT_TRUE(std::isnan(back.GetSingle("nan")));
    EXPECT_EQ(back.GetSingle("inf"), fInf);
    EXPECT_EQ(back.GetSingle("-inf"), -fInf);
    EXPECT_TRUE(std::isnan(back.GetDouble("dnan")));
    EXPECT_EQ(back.GetDouble("dinf"), -std::numeric_limits<double>::infinity());
    // Array elements carry no type of their own in the text, so the non-finite values are checked
    // there separately, beside an ordinary number.
    const std::vector<float> arr = back.GetSingleArray("v");
    ASSERT_EQ(arr.size(), 4u);
    EXPECT_TRUE(std::isnan(arr[0]));
    EXPECT_EQ(arr[1], fInf);
    EXPECT_EQ(arr[2], -fInf);
    EXPECT_EQ(arr[3], 1.0f);
}

TEST(SerializationJsonTest, NestedRecordsRoundTrip) {
    // One leaf goes into both middle and top. AddValue copies it, so the two places hold separate
    // records with the same contents.
    SerializationInfo leaf;
    leaf.AddValue("x", 3.0f);
    leaf.AddValue("name", "leaf");
    SerializationInfo middle;
    middle.AddValue("leaf", leaf);
    middle.AddValue("n", int32_t(2));
    SerializationInfo top;
    top.AddValue("middle", middle);
    top.AddValue("leaf", leaf);  // the same key may appear at several levels

    const SerializationInfo back = SerializationInfo::FromJson(top.ToJson());
    EXPECT_EQ(back.GetKeys(), (std::vector<std::string>{"middle", "leaf"}));
    EXPECT_EQ(back.GetRecord("middle").GetInt32("n"), 2);
    // Goes through two levels, which would fail if the inner "leaf" were mixed up with the one of
    // the same key at the top.
    EXPECT_EQ(back.GetRecord("middle").GetRecord("leaf").GetSingle("x"), 3.0f);
    EXPECT_EQ(back.GetRecord("middle").GetRecord("leaf").GetString("name"), "leaf");
    EXPECT_EQ(back.GetRecord("leaf").GetKeys(), (std::vector<std::string>{"x", "name"}));
}

TEST(SerializationJsonTest, TextHasTheDocumentedShape) {
    SerializationInfo info;
    info.AddValue("sh", 1.5f);
    info.AddValue("en", true);
    // The literal below is not compared with this text directly. It is read and written again, and
    // the two outputs are compared, so the test fixes the structure and the order but not the
    // spacing.
    const std::string sText = info.ToJson();
    const SerializationInfo back = SerializationInfo::FromJson(
        R"({"sh": {"type": "float", "value": 1.5}, "en": {"type": "bool", "value": true}})");
    EXPECT_EQ(back.GetSingle("sh"), 1.5f);
    EXPECT_TRUE(back.GetBoolean("en"));
    EXPECT_EQ(back.ToJson(), sText);
}

TEST(SerializationJsonTest, HandWrittenNumbersAreAccepted) {
    // An integer where a float or double is expected is a number all the same.
    const SerializationInfo info = SerializationInfo::FromJson(
        R"({"f": {"type": "float", "value": 2}, "d": {"type": "double", "value": -3},
            "v": {"type": "float[]", "value": [1, 0.5, -2]}, "i": {"type": "int32", "value": -2147483648}})");
    EXPECT_EQ(info.GetSingle("f"), 2.0f);
    EXPECT_EQ(info.GetDouble("d"), -3.0);
    EXPECT_EQ(info.GetSingleArray("v"), (std::vector<float>{1, 0.5f, -2}));
    // The lowest int32 is still accepted; one less, -2147483649, is among the rejected values in
    // BadEntriesAreRejectedNamingTheirKey.
    EXPECT_EQ(info.GetInt32("i"), std::numeric_limits<int32_t>::min());
}

TEST(SerializationJsonTest, MalformedTextIsRejected) {
    // In turn: nothing, blanks, an unclosed brace, a record lacking its last brace, plain words,
    // text after a complete value, a trailing comma, and bytes that are not UTF-8. Blank or
    // trailing text must not pass as an empty record.
    for (const char* pText : {"", "   ", "{", "{\"a\": {\"type\": \"float\", \"value\": 1}", "not json",
                              "{} trailing", "{\"a\": {\"type\": \"float\", \"value\": 1,}}", "\xFF\xFE"}) {
        SCOPED_TRACE(pText);
        const SerializationException e = Rejection([&] { SerializationInfo::FromJson(pText); });
        // The text as a whole is at fault, so the exception carries an empty key rather than that
        // of some entry.
        EXPECT_EQ(e.GetKey(), "");
        EXPECT_NE(std::string(e.what()).find("JSON"), std::string::npos) << e.what();
    }
}

TEST(SerializationJsonTest, TextThatIsNotARecordIsRejected) {
    // All of these are valid JSON, but the outermost value is no object. The message therefore
    // speaks of "not a record", apart from the parse errors above, which mention JSON.
    for (const char* pText : {"[]", "1", "\"text\"", "null", "true", "[{\"a\": 1}]"}) {
        SCOPED_TRACE(pText);
        const SerializationException e = Rejection([&] { SerializationInfo::FromJson(pText); });
        EXPECT_EQ(e.GetKey(), "");
        EXPECT_NE(std::string(e.what()).find("not a record"), std::string::npos) << e.what();
    }
}

TEST(SerializationJsonTest, EntriesOfUnknownTypesFromNewerWritersAreLeftOut) {
    const SerializationInfo info = SerializationInfo::FromJson(
        "{\"ok\": {\"type\": \"bool\", \"value\": true}, \"k\": {\"type\": \"float64\", \"value\": 1}}");
    // An entry with an unknown type name does not make the whole text fail; its neighbours are
    // still read.
    EXPECT_TRUE(info.GetBoolean("ok"));
    EXPECT_FALSE(info.Contains("k"));
    // The entry that was left out acts like a missing key, so a reader that needs it learns so at
    // the getter, with the key named.
    const SerializationException e = Rejection([&] { info.GetSingle("k"); });
    EXPECT_EQ(e.GetKey(), "k");
}

TEST(SerializationJsonTest, BadEntriesAreRejectedNamingTheirKey) {
    // One damaged entry and a piece of text that its message must contain.
    struct Case {
        const char* pEntry;  // the JSON value of entry "k"
        const char* pWhy;
    };
    // First entries without the type and value pair, then wrong values for each type. The numbers
    // sit just past a limit or tempt a silent conversion: 1e39 is above the largest float (about
    // 3.4e38), 2147483648 is the highest int32 plus one, and 2^64 - 1 cut down to 32 bits would
    // turn into -1. Even 1.0 is refused as an int32, since it is written as a fraction.
    const Case arrCases[] = {
        {"1.5", "no type and value"},
        {"[\"float\", 1]", "no type and value"},
        {"{\"value\": 1}", "no type and value"},
        {"{\"type\": \"float\"}", "no type and value"},
        {"{\"type\": 3, \"value\": 1}", "no type and value"},
        {"{\"type\": \"float\", \"value\": \"abc\"}", "not a number"},
        {"{\"type\": \"float\", \"value\": null}", "not a number"},
        {"{\"type\": \"float\", \"value\": true}", "not a number"},
        {"{\"type\": \"float\", \"value\": 1e39}", "32-bit float"},
        {"{\"type\": \"float\", \"value\": -1e300}", "32-bit float"},
        {"{\"type\": \"double\", \"value\": \"1\"}", "not a number"},
        {"{\"type\": \"int32\", \"value\": 1.5}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": 1.0}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": 2147483648}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": -2147483649}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": 18446744073709551615}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": 9223372036854775808}", "32-bit integer"},
        {"{\"type\": \"int32\", \"value\": \"7\"}", "32-bit integer"},
        {"{\"type\": \"bool\", \"value\": 1}", "not a boolean"},
        {"{\"type\": \"bool\", \"value\": \"true\"}", "not a boolean"},
        {"{\"type\": \"string\", \"value\": 5}", "not a string"},
        {"{\"type\": \"float[]\", \"value\": 5}", "not an array"},
        {"{\"type\": \"float[]\", \"value\": [1, \"x\"]}", "not a number"},
        {"{\"type\": \"float[]\", \"value\": [1, [2]]}", "not a number"},
        {"{\"type\": \"float[]\", \"value\": [1e39]}", "32-bit float"},
        {"{\"type\": \"record\", \"value\": 5}", "not a record"},
        {"{\"type\": \"record\", \"value\": []}", "not a record"},
    };
    for (const Case& c : arrCases) {
        // A good entry stands before the bad one, so the message must name the entry that failed
        // and not just the first in the record.
        const std::string sText = std::string("{\"ok\": {\"type\": \"bool\", \"value\": true}, \"k\": ") + c.pEntry + "}";
        SCOPED_TRACE(sText);
        const SerializationException e = Rejection([&] { SerializationInfo::FromJson(sText); });
        EXPECT_EQ(e.GetKey(), "k");
        EXPECT_NE(std::string(e.what()).find("'k'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.pWhy), std::string::npos) << e.what();
    }
}

TEST(SerializationJsonTest, BadEntryInsideANestedRecordNamesItsKeyAndWhereItIs) {
    const std::string sText =
        R"({"light0": {"type": "record", "value": {"sc": {"type": "float", "value": 180},
                                                   "ca": {"type": "float", "value": "one"}}}})";
    const SerializationException e = Rejection([&] { SerializationInfo::FromJson(sText); });
    // The key is that of the innermost entry at fault. The enclosing record's key, "light0", is
    // looked for in the message text below, so that two lights with the same fault can be told
    // apart.
    EXPECT_EQ(e.GetKey(), "ca");
    EXPECT_NE(std::string(e.what()).find("'ca'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("light0"), std::string::npos) << e.what();
}

TEST(SerializationJsonTest, DeepNestingIsRejectedRatherThanOverflowingTheStack) {
    // A hostile or corrupted file must not crash the reader.
    const int nDepth = 200000;
    std::string sText;
    // Each level takes 34 characters to open and 2 to close, 36 in all, so 40 per level is enough
    // for the 200000 levels and the "{}" without growing the string.
    sText.reserve(size_t(nDepth) * 40);
    // A level opens two braces, one for the record and one for its entry "r", hence the "}}" that
    // closes it. The "{}" between the two loops is the innermost, empty record.
    for (int i = 0; i < nDepth; ++i) sText += "{\"r\": {\"type\": \"record\", \"value\": ";
    sText += "{}";
    for (int i = 0; i < nDepth; ++i) sText += "}}";
    const SerializationException e = Rejection([&] { SerializationInfo::FromJson(sText); });
    // The wording is what counts here; the key is left unchecked. The depth has to be noticed on
    // the way down, before the recursion uses up the stack.
    EXPECT_NE(std::string(e.what()).find("deep"), std::string::npos) << e.what();

    // Reasonable nesting is fine.
    SerializationInfo info;
    // Each turn wraps the record so far in a new one, giving 50 levels. AddValue copies info into
    // outer, so info is free to be overwritten by the move.
    for (int i = 0; i < 50; ++i) {
        SerializationInfo outer;
        outer.AddValue("r", info);
        info = std::move(outer);
    }
    EXPECT_NO_THROW(SerializationInfo::FromJson(info.ToJson()));
}

TEST(SerializationJsonTest, StringsThatAreNotUtf8AreRejectedWhenWritten) {
    SerializationInfo info;
    info.AddValue("good", "fine");
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. AddValue takes the string as it is;
    // the check comes when the text is written.
    info.AddValue("bad", std::string("\xFF\xFE broken"));
    ExpectRejectedNaming("bad", [&] { info.ToJson(); });

    // One level further down, the key reported is still that of the string itself and not "r".
    SerializationInfo nested;
    nested.AddValue("r", info);
    ExpectRejectedNaming("bad", [&] { nested.ToJson(); });
}

TEST(SerializationJsonTest, ExtraKeysFromANewerWriterDoNotDisturbAReader) {
    // A newer writer adds entries; an older reader takes the keys it knows by name.
    const SerializationInfo info = SerializationInfo::FromJson(R"({
        "added-first": {"type": "string", "value": "from a newer version"},
        "en": {"type": "bool", "value": true},
        "future": {"type": "record", "value": {"x": {"type": "float[]", "value": [1, 2]}}},
        "sh": {"type": "float", "value": 64},
        "count": {"type": "int32", "value": 9}
    })");
    EXPECT_TRUE(info.GetBoolean("en"));
    EXPECT_EQ(info.GetSingle("sh"), 64.0f);
    // Unknown keys of known types are kept and counted, unlike entries of unknown types, which are
    // left out.
    EXPECT_EQ(info.GetMemberCount(), 5u);
}

// ---- files ----

namespace {

// Gives each test a new, empty directory and removes it afterwards. The tests list the whole
// directory to show that a save leaves nothing behind, so nothing else may be put there.
class SerializationFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place with a unique ending, so the string must be
        // writable and holds the real path after the call.
        std::string sTemplate = (fs::temp_directory_path() / "zarazi-ser-XXXXXX").string();
        ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
        m_sDir = sTemplate;
    }
    void TearDown() override {
        // With an error code, a removal that fails is reported through ec and does not throw out
        // of the teardown.
        std::error_code ec;
        fs::remove_all(m_sDir, ec);
    }
    std::string PathOf(const std::string& sName) const { return (fs::path(m_sDir) / sName).string(); }
    // Sorted, because a directory is listed in no particular order. Subdirectories are listed by
    // name but not entered.
    std::vector<std::string> Entries() const {
        std::vector<std::string> arr;
        for (const auto& e : fs::directory_iterator(m_sDir)) arr.push_back(e.path().filename().string());
        std::sort(arr.begin(), arr.end());
        return arr;
    }
    // Binary, so that the bytes are compared as they are on disk. A file that cannot be opened
    // gives an empty string.
    static std::string ReadText(const std::string& sPath) {
        std::ifstream in(sPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces what the file held. The stream closes at the end of the function, so the text is on
    // file before the caller goes on.
    static void WriteText(const std::string& sPath, const std::string& sText) {
        std::ofstream out(sPath, std::ios::binary);
        out << sText;
    }
    // One boolean, one nested record and one string. It is built anew at each call, so its text is
    // the same each time.
    static SerializationInfo Sample() {
        SerializationInfo inner;
        inner.AddValue("a0", 0.5f);
        SerializationInfo info;
        info.AddValue("en", true);
        info.AddValue("light", inner);
        info.AddValue("name", "chart");
        return info;
    }

    std::string m_sDir;
};

// fn must throw IOException whose text names sPath.
void ExpectIOErrorNaming(const std::string& sPath, const std::function<void()>& fn) {
    try {
        fn();
        // Reached when fn did not throw. Unlike Rejection, this helper does all its checking
        // itself and returns nothing.
        ADD_FAILURE() << "no exception for " << sPath;
    } catch (const IOException& e) {
        EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception for " << sPath << ": " << e.what();
    }
}

}  // namespace

TEST_F(SerializationFileTest, SaveAndLoadRoundTrip) {
    const std::string sPath = PathOf("settings.json");
    const SerializationInfo info = Sample();
    info.SaveToFile(sPath);
    // The listing must hold the target and nothing more, so a temporary file left by the save
    // would fail here.
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
    // The file is the text of ToJson with one newline at the end.
    EXPECT_EQ(ReadText(sPath), info.ToJson() + "\n");
    const SerializationInfo back = SerializationInfo::LoadFromFile(sPath);
    EXPECT_EQ(back.GetKeys(), info.GetKeys());
    EXPECT_TRUE(back.GetBoolean("en"));
    EXPECT_EQ(back.GetRecord("light").GetSingle("a0"), 0.5f);
    EXPECT_EQ(back.GetString("name"), "chart");

    // Saving again replaces the file.
    SerializationInfo other;
    other.AddValue("x", int32_t(1));
    other.SaveToFile(sPath);
    // The old keys are gone, so the second save replaced the contents and did not add to them.
    EXPECT_EQ(SerializationInfo::LoadFromFile(sPath).GetKeys(), std::vector<std::string>{"x"});
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SerializationFileTest, SavingLeavesAFileNamedLikeTheTemporaryAlone) {
    // A file of the host's that happens to be called like a temporary must survive a save.
    const std::string sPath = PathOf("settings.json");
    // The most obvious name for a temporary beside the target. A save that wrote there would
    // overwrite this text, and one that cleaned up would delete the file.
    WriteText(sPath + ".tmp", "the host's own file");
    Sample().SaveToFile(sPath);
    EXPECT_EQ(ReadText(sPath + ".tmp"), "the host's own file");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"settings.json", "settings.json.tmp"}));
}

TEST_F(SerializationFileTest, FailedSaveNamesTheFileAndLeavesTheOldOneAndNothingElse) {
    ExpectIOErrorNaming(PathOf("missing-dir/settings.json"),
                        [&] { Sample().SaveToFile(PathOf("missing-dir/settings.json")); });
    // The target is a directory: the rename fails; the directory is left as it was.
    const std::string sDirTarget = PathOf("adir");
    fs::create_directory(sDirTarget);
    // Gives the directory something to lose, so that the listing and the text below show it was
    // neither replaced nor emptied.
    WriteText(PathOf("adir/inside"), "x");
    ExpectIOErrorNaming(sDirTarget, [&] { Sample().SaveToFile(sDirTarget); });
    // Covers both failures: neither the missing directory nor a temporary from either save is
    // there.
    EXPECT_EQ(Entries(), std::vector<std::string>{"adir"});
    EXPECT_EQ(ReadText(PathOf("adir/inside")), "x");

    // A record that cannot be written as text fails before the old file is touched.
    const std::string sPath = PathOf("settings.json");
    Sample().SaveToFile(sPath);
    const std::string sOld = ReadText(sPath);
    SerializationInfo bad;
    // 0xC0 is no valid UTF-8 byte, so making the text fails. The fault lies in the record and not
    // in the disk, hence a SerializationException where the cases above give an IOException.
    bad.AddValue("s", std::string("\xC0"));
    EXPECT_THROW(bad.SaveToFile(sPath), SerializationException);
    // The old text is unchanged, and the listing below shows no half-written file beside it.
    EXPECT_EQ(ReadText(sPath), sOld);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"adir", "settings.json"}));
}

TEST_F(SerializationFileTest, LoadFailuresNameTheFile) {
    // Not being able to read the file is an IOException; content that was read but makes no sense
    // is a SerializationException, as the next test checks.
    ExpectIOErrorNaming(PathOf("absent.json"), [&] { SerializationInfo::LoadFromFile(PathOf("absent.json")); });
    // A directory is not a file to read.
    ExpectIOErrorNaming(m_sDir, [&] { SerializationInfo::LoadFromFile(m_sDir); });
}

TEST_F(SerializationFileTest, BadContentIsASerializationErrorNamingTheFileAndTheKey) {
    const std::string sPath = PathOf("broken.json");
    // Well-formed JSON with a number where the entry's type asks for a boolean, so the fault
    // belongs to the key "en". The message must name the file in addition to the key.
    WriteText(sPath, "{\"en\": {\"type\": \"bool\", \"value\": 3}}");
    SerializationException e = Rejection([&] { SerializationInfo::LoadFromFile(sPath); });
    EXPECT_EQ(e.GetKey(), "en");
    EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("'en'"), std::string::npos) << e.what();

    WriteText(sPath, "");
    e = Rejection([&] { SerializationInfo::LoadFromFile(sPath); });
    // An empty file is malformed text and not an empty record. No entry is to blame, so the file's
    // path is what tells the user where to look.
    EXPECT_EQ(e.GetKey(), "");
    EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();

    // A file cut short in the middle of a save that was not atomic.
    WriteText(sPath, Sample().ToJson().substr(0, 30));
    // The sample's text is longer than 30 characters, so the cut takes away at least the closing
    // brace of the outer record. The key is not checked here.
    e = Rejection([&] { SerializationInfo::LoadFromFile(sPath); });
    EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();
}
