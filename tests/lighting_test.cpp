// Light sources and the light model: defaults, the setters' limits, the colour accessors,
// activation into OpenGL's light slots checked against what Mesa holds, the driver's light
// limit, the device's lighting flag, a lit picture, and the saved forms through the JSON text
// with incomplete and corrupted records rejected by key.
#include "tests/TestSupport.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Serialization.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::GLLightModel;
using Z::GLLightSource;
using P::SerializationException;
using P::SerializationInfo;
using P::StreamingContext;

namespace {

// The float nearest to 1/255. Expected channels are built by multiplying with it, not by dividing
// by 255, because the tests compare floats exactly and the two can differ in the last bit. 255 *
// c1By255 rounds to exactly 1.0f, which the opaque and white cases rely on.
constexpr float c1By255 = 0.003921568859368563f;
// NaN compares unequal even to itself, so tests that use it check with std::isnan instead of
// EXPECT_EQ.
const float cNaN = std::numeric_limits<float>::quiet_NaN();
const float cInf = std::numeric_limits<float>::infinity();

// The 25 entries of a saved light source in the order they are written: cutoff, three
// attenuations, exponent, then four floats each for ambient, diffuse, specular, position and
// direction. Tests compare this list with GetKeys(), so the order here matters as well as the
// names.
const std::vector<std::string> cSourceKeys = {"sc",  "ca",  "la",  "qa",  "se",  "a0",  "a1",  "a2",  "a3",
                                              "d0",  "d1",  "d2",  "d3",  "s0",  "s1",  "s2",  "s3",  "ps0",
                                              "ps1", "ps2", "ps3", "dr0", "dr1", "dr2", "dr3"};
// The saved entries of a light model in writing order. "en" and "lv" hold booleans and the four
// ambient channels hold floats, a split that the mistyped-key test depends on.
const std::vector<std::string> cModelKeys = {"en", "lv", "a0", "a1", "a2", "a3"};

// Compares bit patterns so that -0.0f and 0.0f count as different, which == would not show.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes the saved form of a light source or a light model. The record is returned by value, so a
// test can replace entries in it without touching the object.
template <class T>
SerializationInfo Saved(const T& object) {
    SerializationInfo info;
    object.GetObjectData(info, StreamingContext());
    return info;
}

// Collects the entries in the order of the given keys, so that a whole group can be compared with
// one literal vector. The named entries must hold floats; the model's booleans have to be read
// separately.
std::vector<float> SavedFloats(const SerializationInfo& info, const std::vector<std::string>& keys) {
    std::vector<float> v;
    for (const std::string& k : keys) v.push_back(info.GetSingle(k));
    return v;
}

// A light with a different value in every parameter.
GLLightSource Distinct() {
    // The numbers lie inside the setters' limits, so they are stored as given, and fractions such
    // as 0.125 are exact in a float. The source stays positional: its fourth position value keeps
    // the default 1.
    GLLightSource s;
    s.SetSpotCutoffInternal(30);
    s.SetConstantAttenuationInternal(0.5f);
    s.SetLinearAttenuationInternal(0.25f);
    s.SetQuadraticAttenuationInternal(0.125f);
    s.SetSpotExponentInternal(12);
    s.SetAmbientInternal(P::Color(255, 10, 20, 30));
    s.SetDiffuseInternal(P::Color(200, 40, 50, 60));
    s.SetSpecularInternal(P::Color(100, 70, 80, 90));
    s.SetPositionXYZ(1, 2, 3);
    s.SetDirectionXYZ(0, -1, 0);
    return s;
}

// A light model whose light sources are a list the test fills; null entries allowed.
class ListLightModel : public GLLightModel {
public:
    // Not owned: the lights must outlive any call of Activate on the model.
    std::vector<GLLightSource*> sources;

protected:
    int32_t GetLightSourceCount() override { return static_cast<int32_t>(sources.size()); }
    // There is no range check, so the index must lie between 0 and GetLightSourceCount() - 1. A
    // null entry is handed on as null.
    GLLightSource* GetLightSource(int32_t nIndex) override { return sources[size_t(nIndex)]; }
};

// A light that counts its activations and the slots it was given.
class CountingLight : public GLLightSource {
public:
    std::vector<int32_t> slots;
    // The argument is OpenGL's light name, GL_LIGHT0 + i, not a position counted from 0. The call
    // is passed on to the base so that the slot is really loaded and can be read back from Mesa.
    void Activate(int32_t nIndex) override {
        slots.push_back(nIndex);
        GLLightSource::Activate(nIndex);
    }
};

// A device with an off-screen surface whose context is current for the test's lifetime.
class LightingGLTest : public testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        // A failed assertion here skips the test body, which would otherwise call OpenGL without a
        // current context.
        ASSERT_TRUE(d.SelectContext(true));
        // OpenGL transforms a light's position and direction by the modelview matrix at the moment
        // they are set. With the identity loaded, the values read back equal the values that were
        // set.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        // Must run while the context is still current. It catches an invalid enum or value passed
        // anywhere in the test, even if the test's own expectations held.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        d.SelectContext(false);
        d.Dispose();
    }
    static std::vector<float> Light(GLenum light, GLenum pname, int n) {
        // Four floats are enough for the largest light parameter. The filler of -99 makes values
        // that OpenGL leaves unwritten stand out, and the vector is then cut to the n values the
        // parameter has.
        std::vector<float> v(4, -99.0f);
        glGetLightfv(light, pname, v.data());
        v.resize(size_t(n));
        return v;
    }
    static bool On(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    int MaxLights() const { return d.GetMaxLightsCount(); }

    TestDevice d;
};

}  // namespace

// ---- light source: data ----

TEST(LightSourceTest, Defaults) {
    const GLLightSource s;
    // 180 is the cutoff with which OpenGL treats a light as shining in all directions instead of
    // as a spot.
    EXPECT_EQ(s.GetSpotCutoffInternal(), 180.0f);
    // With 1, 0 and 0 the attenuation factor is 1 / (1 + 0·d + 0·d²) = 1, so a default light keeps
    // its strength at any distance.
    EXPECT_EQ(s.GetConstantAttenuationInternal(), 1.0f);
    EXPECT_EQ(s.GetLinearAttenuationInternal(), 0.0f);
    EXPECT_EQ(s.GetQuadraticAttenuationInternal(), 0.0f);
    EXPECT_EQ(s.GetSpotExponentInternal(), 0.0f);
    EXPECT_FALSE(s.GetDirectionalSourceInternal());
    const Z::GLVector pos = s.GetPositionXYZ(), dir = s.GetDirectionXYZ();
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    EXPECT_EQ(pos.z, 0);
    EXPECT_EQ(dir.x, 0);
    EXPECT_EQ(dir.y, 0);
    EXPECT_EQ(dir.z, 0);
    EXPECT_EQ(s.GetAmbientInternal(), P::Color(255, 255, 255, 255));
    EXPECT_EQ(s.GetDiffuseInternal(), P::Color(255, 255, 255, 255));
    EXPECT_EQ(s.GetSpecularInternal(), P::Color(255, 255, 255, 255));
}

// Only exactly 180 escapes the range 0 to 90: 120 becomes 90 and -5 becomes 0.
TEST(LightSourceTest, SpotCutoffKeeps180AndLimitsEverythingElseTo0To90) {
    struct Case {
        float fIn, fOut;
    };
    // The two nextafter values are the floats directly above and below 180. Both must become 90,
    // which shows that the special case is an exact comparison without tolerance. Negative zero
    // has to keep its sign, so it must not be replaced by the lower limit.
    const Case arrCases[] = {{180, 180}, {120, 90}, {-5, 0},         {45, 45},  {90, 90},
                             {0, 0},     {90.5f, 90}, {179.99f, 90}, {std::nextafter(180.0f, 200.0f), 90},
                             {std::nextafter(180.0f, 0.0f), 90}, {cInf, 90}, {-cInf, 0}, {-0.0f, -0.0f}};
    for (const Case& c : arrCases) {
        GLLightSource s;
        s.SetSpotCutoffInternal(45);  // the setter replaces whatever was there
        s.SetSpotCutoffInternal(c.fIn);
        EXPECT_TRUE(SameBits(s.GetSpotCutoffInternal(), c.fOut)) << c.fIn << " gave " << s.GetSpotCutoffInternal();
    }
    GLLightSource s;
    // NaN fails every ordered comparison, so neither limit catches it and it is stored as it is.
    s.SetSpotCutoffInternal(cNaN);
    EXPECT_TRUE(std::isnan(s.GetSpotCutoffInternal()));
}

// Sends the same inputs through two different ranges: 0 to 10000 for the attenuations and 0 to 128
// for the exponent. The input 129 stays 129 as an attenuation but becomes 128 as an exponent.
TEST(LightSourceTest, AttenuationsAndExponentAreLimited) {
    struct Case {
        float fIn, fAttenuation, fExponent;
    };
    const Case arrCases[] = {{-1, 0, 0},           {0, 0, 0},           {5, 5, 5},
                             {128, 128, 128},      {129, 129, 128},     {10000, 10000, 128},
                             {10000.5f, 10000, 128}, {1e30f, 10000, 128}, {-cInf, 0, 0}};
    using Setter = void (GLLightSource::*)(float);
    using Getter = float (GLLightSource::*)() const;
    // Pairs each setter with its own getter, so that a setter writing to a neighbouring
    // attenuation is noticed: the getter would still return the default of a fresh source.
    const std::pair<Setter, Getter> arrAttenuations[] = {
        {&GLLightSource::SetConstantAttenuationInternal, &GLLightSource::GetConstantAttenuationInternal},
        {&GLLightSource::SetLinearAttenuationInternal, &GLLightSource::GetLinearAttenuationInternal},
        {&GLLightSource::SetQuadraticAttenuationInternal, &GLLightSource::GetQuadraticAttenuationInternal}};
    for (const Case& c : arrCases) {
        for (const auto& [set, get] : arrAttenuations) {
            // A new source for each setter, so that a value left by the previous one cannot make
            // the check pass.
            GLLightSource s;
            (s.*set)(c.fIn);
            EXPECT_EQ((s.*get)(), c.fAttenuation) << c.fIn;
        }
        GLLightSource s;
        s.SetSpotExponentInternal(c.fIn);
        EXPECT_EQ(s.GetSpotExponentInternal(), c.fExponent) << c.fIn;
    }
    for (const auto& [set, get] : arrAttenuations) {
        GLLightSource s;
        (s.*set)(cNaN);
        EXPECT_TRUE(std::isnan((s.*get)()));
    }
    GLLightSource s;
    s.SetSpotExponentInternal(cNaN);
    EXPECT_TRUE(std::isnan(s.GetSpotExponentInternal()));
}

// The directional flag has no entry of its own in the saved form. It is the fourth position value:
// 0 for a directional light, 1 for a positional one.
TEST(LightSourceTest, DirectionalSourceIsPositionW) {
    GLLightSource s;
    s.SetDirectionalSourceInternal(true);
    // Set after the flag on purpose: writing x, y and z must not put the fourth value back to 1.
    s.SetPositionXYZ(0, 0, 1);
    EXPECT_TRUE(s.GetDirectionalSourceInternal());
    const SerializationInfo info = Saved(s);
    EXPECT_EQ(SavedFloats(info, {"ps0", "ps1", "ps2", "ps3"}), (std::vector<float>{0, 0, 1, 0}));

    s.SetDirectionalSourceInternal(false);
    EXPECT_FALSE(s.GetDirectionalSourceInternal());
    EXPECT_EQ(Saved(s).GetSingle("ps3"), 1.0f);
    EXPECT_EQ(s.GetPositionXYZ().z, 1.0f);  // x, y, z are kept
}

TEST(LightSourceTest, PositionAndDirectionSetTheFirstThreeAndKeepTheFourth) {
    GLLightSource s;
    s.SetDirectionalSourceInternal(true);
    s.SetPositionXYZ(1.5f, -2, 3);
    s.SetDirectionXYZ(0.25f, 0.5f, -1);
    const Z::GLVector pos = s.GetPositionXYZ(), dir = s.GetDirectionXYZ();
    EXPECT_EQ(pos.x, 1.5f);
    EXPECT_EQ(pos.y, -2.0f);
    EXPECT_EQ(pos.z, 3.0f);
    EXPECT_EQ(dir.x, 0.25f);
    EXPECT_EQ(dir.y, 0.5f);
    EXPECT_EQ(dir.z, -1.0f);
    const SerializationInfo info = Saved(s);
    // The 0 comes from the directional flag set before the position, since a default source has 1
    // here. The direction's fourth value is 0 from the start and has to stay so.
    EXPECT_EQ(info.GetSingle("ps3"), 0.0f);
    EXPECT_EQ(info.GetSingle("dr3"), 0.0f);
    EXPECT_TRUE(s.GetDirectionalSourceInternal());
}

TEST(LightSourceTest, ColourAccessorsConvertThroughBytes) {
    GLLightSource s;
    // The constructor takes alpha first, then red, green and blue, while the saved floats run red,
    // green, blue, alpha. Color(128, 255, 0, 1) is therefore saved as the bytes 255, 0, 1, 128,
    // each scaled.
    s.SetAmbientInternal(P::Color(128, 255, 0, 1));
    s.SetDiffuseInternal(P::Color(0, 1, 2, 3));
    s.SetSpecularInternal(P::Color(255, 254, 127, 64));
    EXPECT_EQ(s.GetAmbientInternal(), P::Color(128, 255, 0, 1));
    EXPECT_EQ(s.GetDiffuseInternal(), P::Color(0, 1, 2, 3));
    EXPECT_EQ(s.GetSpecularInternal(), P::Color(255, 254, 127, 64));
    const SerializationInfo info = Saved(s);
    // Stored R, G, B, A, each byte × 1/255.
    EXPECT_EQ(SavedFloats(info, {"a0", "a1", "a2", "a3"}),
              (std::vector<float>{255 * c1By255, 0, 1 * c1By255, 128 * c1By255}));
    EXPECT_EQ(SavedFloats(info, {"d0", "d1", "d2", "d3"}),
              (std::vector<float>{1 * c1By255, 2 * c1By255, 3 * c1By255, 0}));
    EXPECT_EQ(info.GetSingle("s2"), 64 * c1By255);

    // Alpha, red and green each run through all 256 byte values, so the way from byte to float and
    // back has to return the same byte for every one of them.
    for (int n = 0; n < 256; ++n) {
        const P::Color c(static_cast<uint8_t>(n), static_cast<uint8_t>(255 - n), static_cast<uint8_t>(n),
                         static_cast<uint8_t>(n / 2));
        s.SetDiffuseInternal(c);
        EXPECT_EQ(s.GetDiffuseInternal(), c) << n;
    }
}

TEST(LightSourceTest, ColourGetterRejectsAChannelOutsideTheUnitRange) {
    SerializationInfo info = Saved(GLLightSource());
    // AddValue on a key that is already present replaces its value. "d1" is the green channel of
    // the diffuse colour.
    info.AddValue("d1", 1.5f);  // a saved value is restored unchanged...
    const GLLightSource s(info, StreamingContext());
    EXPECT_THROW(s.GetDiffuseInternal(), P::ArgumentException);  // ...but is no 8-bit colour
    // The range is checked when a colour is read, and only for that colour, so the other colours
    // of the same source stay readable.
    EXPECT_EQ(s.GetAmbientInternal(), P::Color(255, 255, 255, 255));
}

// ---- light source: saved form ----

TEST(LightSourceSavedFormTest, DefaultSourceSavesTheDocumentedEntriesInOrder) {
    // Going through the text and back means that the check below covers the order of keys in the
    // JSON as well as in the record.
    const SerializationInfo info = SerializationInfo::FromJson(Saved(GLLightSource()).ToJson());
    EXPECT_EQ(info.GetKeys(), cSourceKeys);
    // In the order of cSourceKeys: cutoff 180, attenuations 1, 0, 0, exponent 0, twelve ones for
    // the three white colours, position 0, 0, 0, 1 and direction 0, 0, 0, 0.
    const std::vector<float> expected = {180, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                         1,   1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(SavedFloats(info, cSourceKeys), expected);
    const GLLightSource back(info, StreamingContext());
    EXPECT_EQ(SavedFloats(Saved(back), cSourceKeys), expected);
}

TEST(LightSourceSavedFormTest, RoundTripsThroughTheJsonTextExactly) {
    GLLightSource s = Distinct();
    // Turns the fourth position value into 0, so that the flag also differs from its default and a
    // reader that skipped it would show.
    s.SetDirectionalSourceInternal(true);
    const std::string sText = Saved(s).ToJson();
    const GLLightSource back(SerializationInfo::FromJson(sText), StreamingContext());
    // Comparing the texts covers every entry, its order and its exact number at once. The getters
    // below then show that the entries went to the right parameters and not merely to ones that
    // are saved back alike.
    EXPECT_EQ(Saved(back).ToJson(), sText);
    EXPECT_EQ(back.GetSpotCutoffInternal(), 30.0f);
    EXPECT_EQ(back.GetLinearAttenuationInternal(), 0.25f);
    EXPECT_EQ(back.GetSpotExponentInternal(), 12.0f);
    EXPECT_EQ(back.GetDiffuseInternal(), P::Color(200, 40, 50, 60));
    EXPECT_EQ(back.GetSpecularInternal(), P::Color(100, 70, 80, 90));
    EXPECT_TRUE(back.GetDirectionalSourceInternal());
    EXPECT_EQ(back.GetDirectionXYZ().y, -1.0f);
}

TEST(LightSourceSavedFormTest, ValuesAreRestoredWithoutClamping) {
    SerializationInfo info = Saved(GLLightSource());
    // The setters would have turned the next three values into 90, 0 and 128. Reading a saved form
    // bypasses those limits.
    info.AddValue("sc", 120.0f);
    info.AddValue("ca", -3.0f);
    info.AddValue("se", 1000.0f);
    // Neither 0 nor 1: it counts as not directional, and it is saved again as 2 instead of being
    // turned into 1.
    info.AddValue("ps3", 2.0f);
    // JSON has no number for NaN, so this entry also checks that the text form can carry one.
    info.AddValue("qa", cNaN);
    const GLLightSource s(SerializationInfo::FromJson(info.ToJson()), StreamingContext());
    EXPECT_EQ(s.GetSpotCutoffInternal(), 120.0f);
    EXPECT_EQ(s.GetConstantAttenuationInternal(), -3.0f);
    EXPECT_EQ(s.GetSpotExponentInternal(), 1000.0f);
    EXPECT_FALSE(s.GetDirectionalSourceInternal());
    EXPECT_EQ(Saved(s).GetSingle("ps3"), 2.0f);
    EXPECT_TRUE(std::isnan(s.GetQuadraticAttenuationInternal()));
}

TEST(LightSourceSavedFormTest, ExtraKeysFromANewerWriterAreIgnored) {
    SerializationInfo info;
    // An unknown string stands before the first known key, and an unknown integer follows each
    // known one. Reading therefore has to go by name and not by position.
    info.AddValue("kind", "spot");
    const SerializationInfo known = Saved(Distinct());
    for (const std::string& k : known.GetKeys()) {
        info.AddValue(k, known.GetSingle(k));
        info.AddValue(k + "-new", int32_t(7));
    }
    const GLLightSource s(SerializationInfo::FromJson(info.ToJson()), StreamingContext());
    // Saving again gives only the known entries, so the unknown ones are dropped and not carried
    // along.
    EXPECT_EQ(Saved(s).ToJson(), known.ToJson());
}

// Spoils one key at a time, in three ways: absent, of type double, and a boolean that has been
// through the JSON text. With a single bad key in each record, the exception can be checked for
// exactly that key.
TEST(LightSourceSavedFormTest, EveryMissingOrMistypedKeyIsNamed) {
    const SerializationInfo full = Saved(Distinct());
    for (const std::string& sKey : cSourceKeys) {
        SerializationInfo missing;
        for (const std::string& k : cSourceKeys)
            if (k != sKey) missing.AddValue(k, full.GetSingle(k));
        SerializationInfo mistyped = full;
        // Replaces the float by the same number as a double. The value would fit, so only the type
        // can be the reason for the rejection.
        mistyped.AddValue(sKey, double(full.GetSingle(sKey)));
        SerializationInfo boolean = full;
        boolean.AddValue(sKey, true);
        for (const SerializationInfo& bad : {missing, mistyped, SerializationInfo::FromJson(boolean.ToJson())}) {
            try {
                GLLightSource s(bad, StreamingContext());
                ADD_FAILURE() << "read with " << sKey << " bad";
            } catch (const SerializationException& e) {
                EXPECT_EQ(e.GetKey(), sKey);
                // The quotes are part of the search because some keys are contained in others: a
                // plain search for s0 would also be satisfied by a message about ps0.
                EXPECT_NE(std::string(e.what()).find("'" + sKey + "'"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(LightSourceSavedFormTest, AFailedReadLeavesNoSourceAndLeaksNothing) {
    SerializationInfo info = Saved(Distinct());
    // "dr3" is the last entry in saving order, so a constructor reading in that order has taken in
    // all the other values before it fails.
    info.AddValue("dr3", "broken");
    // When the constructor throws, the new expression frees the memory itself and the delete is
    // not reached. A leak here would be reported by the sanitizer build.
    EXPECT_THROW(delete new GLLightSource(info, StreamingContext()), SerializationException);
    std::unique_ptr<GLLightSource> p;
    try {
        p = std::make_unique<GLLightSource>(info, StreamingContext());
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "dr3");
    }
    // The assignment takes place only after make_unique returns, so the exception leaves the
    // pointer as it was.
    EXPECT_EQ(p, nullptr);
}

// ---- light model: data and saved form ----

TEST(LightModelTest, DefaultsAndAccessors) {
    GLLightModel m;
    EXPECT_FALSE(m.GetEnableLighting());
    EXPECT_FALSE(m.GetLocalViewpointLighting());
    EXPECT_EQ(m.GetDevice(), nullptr);
    EXPECT_EQ(m.GetGlobalAmbientLightInternal(), P::Color(255, 255, 255, 255));
    m.SetGlobalAmbientLightInternal(P::Color(255, 51, 0, 204));
    EXPECT_EQ(m.GetGlobalAmbientLightInternal(), P::Color(255, 51, 0, 204));
    // The colour is given as alpha 255, red 51, green 0, blue 204 and saved with alpha last, hence
    // the 1 at the end.
    EXPECT_EQ(SavedFloats(Saved(m), {"a0", "a1", "a2", "a3"}),
              (std::vector<float>{51 * c1By255, 0, 204 * c1By255, 1}));
}

TEST(LightModelSavedFormTest, SavesTheDocumentedEntriesAndRoundTrips) {
    GLLightModel m;
    const SerializationInfo defaults = Saved(m);
    EXPECT_EQ(defaults.GetKeys(), cModelKeys);
    EXPECT_FALSE(defaults.GetBoolean("en"));
    EXPECT_FALSE(defaults.GetBoolean("lv"));
    EXPECT_EQ(SavedFloats(defaults, {"a0", "a1", "a2", "a3"}), (std::vector<float>{1, 1, 1, 1}));

    TestDevice d;
    // The model gets a device before it is saved, so that the null device of the restored model
    // below says something about the saved form.
    m.SetDevice(&d);
    m.SetEnableLighting(true);
    m.SetLocalViewpointLighting(true);
    m.SetGlobalAmbientLightInternal(P::Color(10, 20, 30, 40));
    const std::string sText = Saved(m).ToJson();
    const GLLightModel back(SerializationInfo::FromJson(sText), StreamingContext());
    EXPECT_TRUE(back.GetEnableLighting());
    EXPECT_TRUE(back.GetLocalViewpointLighting());
    EXPECT_EQ(back.GetGlobalAmbientLightInternal(), P::Color(10, 20, 30, 40));
    EXPECT_EQ(back.GetDevice(), nullptr);  // the device is not saved
    EXPECT_EQ(Saved(back).ToJson(), sText);
}

TEST(LightModelSavedFormTest, ExtraKeysAreIgnoredAndValuesAreNotClamped) {
    SerializationInfo info;
    info.AddValue("lights", int32_t(3));
    info.AddValue("en", true);
    info.AddValue("lv", false);
    // 2 and -1 lie outside the range of a colour channel. They are kept and saved again unchanged,
    // but reading the ambient light as a colour throws.
    info.AddValue("a0", 2.0f);
    info.AddValue("a1", -1.0f);
    info.AddValue("a2", 0.5f);
    info.AddValue("a3", 1.0f);
    // A nested record under an unknown key has to be passed over just like the plain integer
    // above.
    info.AddValue("light0", Saved(GLLightSource()));
    const GLLightModel m(SerializationInfo::FromJson(info.ToJson()), StreamingContext());
    EXPECT_TRUE(m.GetEnableLighting());
    EXPECT_EQ(SavedFloats(Saved(m), {"a0", "a1", "a2", "a3"}), (std::vector<float>{2, -1, 0.5f, 1}));
    EXPECT_THROW(m.GetGlobalAmbientLightInternal(), P::ArgumentException);
}

TEST(LightModelSavedFormTest, EveryMissingOrMistypedKeyIsNamed) {
    GLLightModel model;
    model.SetEnableLighting(true);
    const SerializationInfo full = Saved(model);
    for (const std::string& sKey : cModelKeys) {
        // The two boolean keys need a different wrong type from the float keys: a boolean would be
        // a valid value for them.
        const bool bBool = sKey == "en" || sKey == "lv";
        SerializationInfo missing;
        for (const std::string& k : cModelKeys) {
            if (k == sKey) continue;
            if (k == "en" || k == "lv")
                missing.AddValue(k, full.GetBoolean(k));
            else
                missing.AddValue(k, full.GetSingle(k));
        }
        SerializationInfo mistyped = full;
        if (bBool)
            mistyped.AddValue(sKey, 1.0f);  // a float where a bool belongs
        else
            mistyped.AddValue(sKey, true);  // a bool where a float belongs
        SerializationInfo asInt = full;
        // An integer 1 must not pass as true, nor as 1.0f, even after the JSON text, where a whole
        // number could easily be taken for either.
        asInt.AddValue(sKey, int32_t(1));
        for (const SerializationInfo& bad : {missing, mistyped, SerializationInfo::FromJson(asInt.ToJson())}) {
            try {
                GLLightModel m(bad, StreamingContext());
                ADD_FAILURE() << "read with " << sKey << " bad";
            } catch (const SerializationException& e) {
                EXPECT_EQ(e.GetKey(), sKey);
                EXPECT_NE(std::string(e.what()).find("'" + sKey + "'"), std::string::npos) << e.what();
            }
        }
    }
    SerializationInfo bad = full;
    bad.AddValue("lv", "yes");
    EXPECT_THROW(delete new GLLightModel(bad, StreamingContext()), SerializationException);
}

TEST(LightModelSavedFormTest, ALightModelWithItsSourcesSurvivesAFile) {
    // The host's settings: the model and its sources, each in its own record.
    GLLightModel model;
    model.SetEnableLighting(true);
    // Two sources that differ in every saved group but the directions' fourth value, so a record
    // read under the wrong name would be noticed. The first is positional and the second
    // directional.
    GLLightSource key = Distinct(), fill;
    fill.SetDirectionalSourceInternal(true);
    SerializationInfo settings;
    settings.AddValue("model", Saved(model));
    settings.AddValue("key", Saved(key));
    settings.AddValue("fill", Saved(fill));
    // TempDir() ends with a path separator, so the file name can be appended directly.
    const std::string sPath = testing::TempDir() + "zarazi-lighting-settings.json";
    settings.SaveToFile(sPath);
    const SerializationInfo back = SerializationInfo::LoadFromFile(sPath);
    // The record is in memory by now. Removing the file before the checks keeps it from staying
    // behind when one of them fails.
    std::remove(sPath.c_str());
    EXPECT_TRUE(GLLightModel(back.GetRecord("model"), StreamingContext()).GetEnableLighting());
    EXPECT_EQ(Saved(GLLightSource(back.GetRecord("key"), StreamingContext())).ToJson(), Saved(key).ToJson());
    EXPECT_TRUE(GLLightSource(back.GetRecord("fill"), StreamingContext()).GetDirectionalSourceInternal());
}

// ---- activation against Mesa ----

TEST_F(LightingGLTest, SourceActivationLoadsEveryParameterInOrder) {
    GLLightSource s = Distinct();
    // Records the calls made through the gl wrappers. The direct glGet and glIsEnabled calls of
    // the tests do not appear in it, so state can be queried while a recording is active.
    gl::ScopedRecording rec;
    // A slot other than the first, so that a source which ignored its argument and loaded
    // GL_LIGHT0 would fail.
    s.Activate(GL_LIGHT3);
    // Eleven calls: five vector parameters, five single values, and the enabling of the slot last,
    // when its parameters are complete.
    const std::vector<std::string> names = {"glLightfv", "glLightfv", "glLightfv", "glLightfv", "glLightfv", "glLightf",
                                            "glLightf",  "glLightf",  "glLightf",  "glLightf",  "glEnable"};
    EXPECT_EQ(rec->Names(), names);
    std::vector<double> pnames;
    for (const auto& c : rec->Calls()) {
        EXPECT_EQ(c.args[0], GL_LIGHT3);
        // glEnable has only one argument and is left out here, which leaves the ten parameter
        // names in calling order.
        if (c.args.size() > 1) pnames.push_back(c.args[1]);
    }
    EXPECT_EQ(pnames, (std::vector<double>{GL_POSITION, GL_SPOT_DIRECTION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR,
                                           GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION,
                                           GL_SPOT_CUTOFF, GL_SPOT_EXPONENT}));

    EXPECT_TRUE(On(GL_LIGHT3));
    EXPECT_FALSE(On(GL_LIGHT2));
    EXPECT_FALSE(On(GL_LIGHT4));
    // The fourth value is 1 because this source is positional. The first three come back unchanged
    // because the fixture loaded the identity.
    EXPECT_EQ(Light(GL_LIGHT3, GL_POSITION, 4), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(Light(GL_LIGHT3, GL_SPOT_DIRECTION, 3), (std::vector<float>{0, -1, 0}));
    EXPECT_EQ(Light(GL_LIGHT3, GL_AMBIENT, 4), (std::vector<float>{10 * c1By255, 20 * c1By255, 30 * c1By255, 1}));
    EXPECT_EQ(Light(GL_LIGHT3, GL_DIFFUSE, 4),
              (std::vector<float>{40 * c1By255, 50 * c1By255, 60 * c1By255, 200 * c1By255}));
    EXPECT_EQ(Light(GL_LIGHT3, GL_SPECULAR, 4),
              (std::vector<float>{70 * c1By255, 80 * c1By255, 90 * c1By255, 100 * c1By255}));
    EXPECT_EQ(Light(GL_LIGHT3, GL_CONSTANT_ATTENUATION, 1)[0], 0.5f);
    EXPECT_EQ(Light(GL_LIGHT3, GL_LINEAR_ATTENUATION, 1)[0], 0.25f);
    EXPECT_EQ(Light(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, 1)[0], 0.125f);
    EXPECT_EQ(Light(GL_LIGHT3, GL_SPOT_CUTOFF, 1)[0], 30.0f);
    EXPECT_EQ(Light(GL_LIGHT3, GL_SPOT_EXPONENT, 1)[0], 12.0f);
}

TEST_F(LightingGLTest, DefaultSourceLoadsOpenGLsNoSpotValues) {
    GLLightSource().Activate(GL_LIGHT0);
    EXPECT_EQ(Light(GL_LIGHT0, GL_SPOT_CUTOFF, 1)[0], 180.0f);
    // OpenGL's own initial light position is (0, 0, 1, 0), so this value can only be there because
    // the source was loaded.
    EXPECT_EQ(Light(GL_LIGHT0, GL_POSITION, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(Light(GL_LIGHT0, GL_DIFFUSE, 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Light(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1)[0], 1.0f);
}

TEST_F(LightingGLTest, PositionAndDirectionFollowTheModelviewAtActivation) {
    GLLightSource point;
    point.SetPositionXYZ(1, 2, 3);
    point.SetDirectionXYZ(1, 0, 0);
    GLLightSource sun;
    sun.SetDirectionalSourceInternal(true);
    sun.SetPositionXYZ(0, 0, 1);
    // OpenGL applies the later call to a point first: the rotation turns (1, 2, 3) into (-2, 1,
    // 3), and the translation then moves that to (8, 21, 33). Swapping these two lines would give
    // a different result.
    glTranslatef(10, 20, 30);
    glRotatef(90, 0, 0, 1);  // x onto y
    point.Activate(GL_LIGHT0);
    sun.Activate(GL_LIGHT1);
    const std::vector<float> p = Light(GL_LIGHT0, GL_POSITION, 4);
    EXPECT_NEAR(p[0], 10 - 2, 1e-4);
    EXPECT_NEAR(p[1], 20 + 1, 1e-4);
    EXPECT_NEAR(p[2], 30 + 3, 1e-4);
    EXPECT_EQ(p[3], 1.0f);
    // A direction is turned by the rotation but not shifted by the translation, so (1, 0, 0)
    // becomes (0, 1, 0).
    const std::vector<float> dir = Light(GL_LIGHT0, GL_SPOT_DIRECTION, 3);
    EXPECT_NEAR(dir[0], 0, 1e-6);
    EXPECT_NEAR(dir[1], 1, 1e-6);
    EXPECT_NEAR(dir[2], 0, 1e-6);
    // A directional light is not moved by the translation: it shines from +z.
    EXPECT_EQ(Light(GL_LIGHT1, GL_POSITION, 4), (std::vector<float>{0, 0, 1, 0}));
}

TEST_F(LightingGLTest, ThreeSourcesLoadThreeSlotsAndDisableTheRest) {
    ASSERT_EQ(MaxLights(), 8) << "the expectations below assume Mesa's eight lights";
    GLLightSource a, b, c;
    // The x coordinates 1, 2 and 3 identify the sources, so reading the position of a slot tells
    // which of them was loaded there.
    a.SetPositionXYZ(1, 0, 0);
    b.SetPositionXYZ(2, 0, 0);
    c.SetPositionXYZ(3, 0, 0);
    ListLightModel m;
    m.sources = {&a, &b, &c};
    m.SetDevice(&d);
    m.SetEnableLighting(true);
    m.SetLocalViewpointLighting(true);
    m.SetGlobalAmbientLightInternal(P::Color(255, 51, 102, 153));
    for (int i = 0; i < 8; ++i) glEnable(GL_LIGHT0 + i);  // left over from an earlier frame
    // Starts from the opposite of what Activate sets, so that the 0 read back later is its doing
    // and not OpenGL's default.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // Cleared beforehand, so that the true expected below must come from Activate.
    d.m_bLightsEnabled = false;

    gl::ScopedRecording rec;
    m.Activate();
    EXPECT_TRUE(d.m_bLightsEnabled);
    EXPECT_TRUE(On(GL_LIGHTING));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(On(GL_LIGHT0 + i)) << i;
        EXPECT_EQ(Light(GL_LIGHT0 + i, GL_POSITION, 1)[0], float(i + 1)) << i;
    }
    for (int i = 3; i < 8; ++i) EXPECT_FALSE(On(GL_LIGHT0 + i)) << i;
    GLint v = -1;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &v);
    EXPECT_EQ(v, 1);
    float amb[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, amb);
    EXPECT_FLOAT_EQ(amb[0], 51 * c1By255);
    EXPECT_FLOAT_EQ(amb[1], 102 * c1By255);
    EXPECT_FLOAT_EQ(amb[2], 153 * c1By255);
    EXPECT_FLOAT_EQ(amb[3], 1.0f);

    // The sequence: lighting on, one-sided, the three lights, five disables, local viewer, ambient.
    const auto names = rec->Names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(rec->Calls()[0].name, std::string("glEnable"));
    EXPECT_EQ(rec->Calls()[0].args[0], GL_LIGHTING);
    EXPECT_EQ(rec->Calls()[1].name, std::string("glLightModeli"));
    EXPECT_EQ(rec->Calls()[1].args, (std::vector<double>{GL_LIGHT_MODEL_TWO_SIDE, 0}));
    std::vector<double> disabled;
    for (const auto& c : rec->Of("glDisable")) disabled.push_back(c.args[0]);
    EXPECT_EQ(disabled, (std::vector<double>{GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7}));
    // Three sources with five vector parameters each: position, direction and three colours.
    EXPECT_EQ(rec->Count("glLightfv"), 15u);
    const auto& last = rec->Calls();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].name, std::string("glLightModeli"));
    EXPECT_EQ(last[last.size() - 2].args, (std::vector<double>{GL_LIGHT_MODEL_LOCAL_VIEWER, 1}));
    EXPECT_EQ(last.back().name, std::string("glLightModelfv"));
    EXPECT_EQ(last.back().args[0], GL_LIGHT_MODEL_AMBIENT);

    // The second activation has to send the 0 explicitly. If the call were simply left out when
    // the setting is off, OpenGL would keep the 1 from the first activation.
    m.SetLocalViewpointLighting(false);
    m.Activate();
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(LightingGLTest, MoreSourcesThanTheDriverHasLoadTheFirstOnesAndDisableNothing) {
    const int nMax = MaxLights();
    ASSERT_GE(nMax, 8);
    // Two lights more than there are slots. The vector gets its full size at once, because the
    // model keeps pointers to its elements and a later growth would move them.
    std::vector<CountingLight> lights(size_t(nMax) + 2);
    ListLightModel m;
    for (auto& l : lights) m.sources.push_back(&l);
    m.SetDevice(&d);
    m.SetEnableLighting(true);
    gl::ScopedRecording rec;
    m.Activate();
    for (int i = 0; i < nMax; ++i) {
        // Compares the whole list, so a light that was activated twice or in the wrong slot fails.
        EXPECT_EQ(lights[size_t(i)].slots, std::vector<int32_t>{int32_t(GL_LIGHT0 + i)}) << i;
        EXPECT_TRUE(On(GL_LIGHT0 + i)) << i;
    }
    EXPECT_TRUE(lights[size_t(nMax)].slots.empty());
    EXPECT_TRUE(lights[size_t(nMax) + 1].slots.empty());
    // All slots are taken, so none is left over to be turned off.
    EXPECT_EQ(rec->Count("glDisable"), 0u);
    EXPECT_EQ(rec->Count("glEnable"), size_t(nMax) + 1);  // lighting and each light
}

TEST_F(LightingGLTest, NullEntriesUseNoSlotButStillCountAgainstTheLimit) {
    ASSERT_EQ(MaxLights(), 8);
    GLLightSource s0, s2;
    s0.SetPositionXYZ(5, 0, 0);
    s2.SetPositionXYZ(7, 0, 0);
    ListLightModel m;
    // A null entry moves the source counter on but not the slot, so the third entry lands in
    // GL_LIGHT1.
    m.sources = {&s0, nullptr, &s2};
    m.SetDevice(&d);
    m.SetEnableLighting(true);
    // Turned on beforehand so that the check at the end can tell a slot that was left alone from
    // one that was disabled.
    glEnable(GL_LIGHT7);
    gl::ScopedRecording rec;
    m.Activate();
    EXPECT_EQ(Light(GL_LIGHT0, GL_POSITION, 1)[0], 5.0f);
    EXPECT_EQ(Light(GL_LIGHT1, GL_POSITION, 1)[0], 7.0f);
    EXPECT_TRUE(On(GL_LIGHT0));
    EXPECT_TRUE(On(GL_LIGHT1));
    std::vector<double> disabled;
    for (const auto& c : rec->Of("glDisable")) disabled.push_back(c.args[0]);
    // Five values of the counter (3 to 7) disable GL_LIGHT2..GL_LIGHT6; GL_LIGHT7 is not touched.
    EXPECT_EQ(disabled, (std::vector<double>{GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6}));
    for (int i = 2; i < 7; ++i) EXPECT_FALSE(On(GL_LIGHT0 + i)) << i;
    EXPECT_TRUE(On(GL_LIGHT7));
}

TEST_F(LightingGLTest, NoSourcesDisablesEverySlot) {
    GLLightModel m;  // the base supplies none
    m.SetDevice(&d);
    m.SetEnableLighting(true);
    for (int i = 0; i < MaxLights(); ++i) glEnable(GL_LIGHT0 + i);
    m.Activate();
    EXPECT_TRUE(On(GL_LIGHTING));
    for (int i = 0; i < MaxLights(); ++i) EXPECT_FALSE(On(GL_LIGHT0 + i)) << i;
}

TEST_F(LightingGLTest, LightingOffClearsTheFlagAndMakesNoCall) {
    GLLightSource s;
    ListLightModel m;
    m.sources = {&s};
    m.SetDevice(&d);
    // Simulates a flag left over from an earlier activation. A model has lighting off by default,
    // so Activate has to clear the flag.
    d.m_bLightsEnabled = true;
    gl::ScopedRecording rec;
    m.Activate();
    EXPECT_FALSE(d.m_bLightsEnabled);
    // The model does not turn GL_LIGHTING off itself. It is off below because nothing has turned
    // it on in this context.
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_FALSE(On(GL_LIGHTING));
    EXPECT_FALSE(On(GL_LIGHT0));
}

TEST_F(LightingGLTest, SelectionAndMaskModesSetTheFlagButMakeNoCall) {
    for (Z::GLRenderMode mode : {Z::rmSelection, Z::rmMask}) {
        GLLightSource s;
        ListLightModel m;
        m.sources = {&s};
        m.SetDevice(&d);
        m.SetEnableLighting(true);
        d.SetRenderMode(mode);
        // Reset for each mode, so that the flag found true afterwards was set by this activation
        // and not by the previous round.
        d.m_bLightsEnabled = false;
        gl::ScopedRecording rec;
        m.Activate();
        EXPECT_TRUE(d.m_bLightsEnabled) << mode;
        EXPECT_TRUE(rec->Calls().empty()) << mode;
        EXPECT_FALSE(On(GL_LIGHTING)) << mode;
        EXPECT_FALSE(On(GL_LIGHT0)) << mode;
    }
    d.SetRenderMode(Z::rmImage);
}

TEST_F(LightingGLTest, ActivationWithoutADeviceIsReported) {
    // No SetDevice call: Activate has to report the missing device with an exception that names
    // the method.
    GLLightModel m;
    m.SetEnableLighting(true);
    gl::ScopedRecording rec;
    try {
        m.Activate();
        ADD_FAILURE() << "no exception";
    } catch (const Z::GLException& e) {
        EXPECT_NE(std::string(e.what()).find("GLLightModel::Activate"), std::string::npos) << e.what();
    }
    // The check for the device comes before the first OpenGL call, so a failed activation leaves
    // OpenGL's state as it was.
    EXPECT_TRUE(rec->Calls().empty());
}

// ---- the device's lighting flag over frames ----

TEST(LightingFrameTest, TheFlagLastsOnlyForThePassThatActivatedTheModel) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(16, 16), -1);
    GLLightSource s;
    ListLightModel m;
    m.sources = {&s};
    m.SetDevice(&d);
    m.SetEnableLighting(true);

    std::vector<bool> seen;
    bool bActivate = true;
    // The hook runs once in every rendering pass and adds two entries, the flag before and after
    // the possible activation. It refers to the local variables, so changing bActivate takes
    // effect at the next frame.
    d.scene = [&](TestDevice& dev) {
        seen.push_back(dev.m_bLightsEnabled);  // cleared by the device before the hook
        if (bActivate) m.Activate();
        seen.push_back(dev.m_bLightsEnabled);
    };
    d.Render();
    bActivate = false;
    d.Render();
    // The first frame gives false, true. The second does not activate the model and gives false,
    // false, so the flag has not survived from the first.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false}));

    // With jittering every pass starts unlit and activates again.
    seen.clear();
    bActivate = true;
    d.SetEnableJittering(true);
    // Three steps mean three passes in one frame, hence six entries below.
    d.SetJitteringSteps(3);
    d.Render();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, true}));
    d.Dispose();
}

// ---- a lit picture ----

namespace {

// Two quads side by side in pixel coordinates, the left one facing +z, the right one facing
// away; a directional light shines from +z (from the viewer).
void DrawLitQuads(TestDevice& d, GLLightModel& model) {
    ClearTo(0, 0, 0);
    PixelProjection(d);
    model.Activate();  // after the camera: the light stays fixed in the scene
    Z::GLMaterial mat;
    // No ambient reflection, so whatever brightness a lit quad shows comes from the diffuse term
    // alone.
    mat.SetAmbient(0, 0, 0, 1);
    mat.SetDiffuse(0.8f, 0.8f, 0.8f, 1);
    d.ActivatePolygonRendering();  // lighting on or off from the model's flag
    gl::Disable(GL_CULL_FACE);     // the away-facing quad must still be drawn
    d.SetColorMaterialNF(mat);     // the material when lit, its diffuse colour when not
    const float w = float(d.GetRenderSurface()->GetSurfaceDimensions().Width);
    const float h = float(d.GetRenderSurface()->GetSurfaceDimensions().Height);
    // The quads keep 2 pixels from the edges and from the middle. On a surface 64 wide they cover
    // x from 2 to 30 and from 34 to 62, with a strip of background between them.
    gl::Begin(GL_QUADS);
    gl::Normal3f(0, 0, 1);
    gl::Vertex3f(2, 2, 0);
    gl::Vertex3f(w / 2 - 2, 2, 0);
    gl::Vertex3f(w / 2 - 2, h - 2, 0);
    gl::Vertex3f(2, h - 2, 0);
    // The normal holds for all vertices that follow it. It is the only thing apart from the
    // position that differs from the left quad, so a difference in brightness comes from the
    // lighting.
    gl::Normal3f(0, 0, -1);
    gl::Vertex3f(w / 2 + 2, 2, 0);
    gl::Vertex3f(w - 2, 2, 0);
    gl::Vertex3f(w - 2, h - 2, 0);
    gl::Vertex3f(w / 2 + 2, h - 2, 0);
    gl::End();
    d.DeactivatePolygonRendering();
}

}  // namespace

TEST(LightingPictureTest, AQuadFacingTheLightIsBrighterThanOneFacingAway) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 32), -1);
    GLLightSource sun;
    sun.SetDirectionalSourceInternal(true);
    // For a directional light this is the direction towards the light and not a place, so both
    // quads get it at the same angle.
    sun.SetPositionXYZ(0, 0, 1);
    // Black ambient light here and in the model below. Otherwise the quad facing away would not
    // stay dark.
    sun.SetAmbientInternal(P::Color(255, 0, 0, 0));
    ListLightModel model;
    model.sources = {&sun};
    model.SetDevice(&d);
    model.SetEnableLighting(true);
    model.SetGlobalAmbientLightInternal(P::Color(255, 0, 0, 0));
    // The light and the model are captured by reference, so the changes made to them further down
    // show in the next Render without a new hook.
    d.scene = [&](TestDevice& dev) { DrawLitQuads(dev, model); };
    d.Render();

    // The three points lie at half height: x = 16 in the left quad, 48 in the right one and 32 in
    // the strip between them.
    const P::Color facing = d.Output().GetPixel(16, 16);
    const P::Color away = d.Output().GetPixel(48, 16);
    const P::Color gap = d.Output().GetPixel(32, 16);
    // Facing the light: diffuse 0.8 × N·L 1 = 204; facing away: no diffuse, no ambient.
    EXPECT_NEAR(facing.R, 204, 2);
    EXPECT_NEAR(facing.G, 204, 2);
    EXPECT_NEAR(facing.B, 204, 2);
    EXPECT_LT(away.R, 5);
    EXPECT_GT(int(facing.R), int(away.R) + 150);
    EXPECT_EQ(gap, P::Color(255, 0, 0, 0));

    // A light from the side at 60° from the normal halves the facing quad's brightness.
    sun.SetPositionXYZ(std::sqrt(3.0f), 0, 1);
    d.Render();
    // The direction (√3, 0, 1) has length 2, so once normalised its z is 1/2, and 255 × 0.8 × 0.5
    // = 102.
    EXPECT_NEAR(d.Output().GetPixel(16, 16).R, 102, 2);

    // Turned off, the model leaves the quads unlit: both get the plain diffuse colour.
    model.SetEnableLighting(false);
    d.Render();
    const P::Color unlitFacing = d.Output().GetPixel(16, 16), unlitAway = d.Output().GetPixel(48, 16);
    // Without lighting the normals have no influence, so the two quads must match exactly: 0.8 ×
    // 255 = 204 on both.
    EXPECT_EQ(unlitFacing, unlitAway);
    EXPECT_NEAR(unlitFacing.R, 204, 1);
    d.Dispose();
}
