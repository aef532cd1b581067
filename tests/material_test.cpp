// GLMaterial: defaults, setters and the shininess limits, the conversions from and to 8-bit
// colours and packed ARGB integers, transparency, the saved form through the JSON text, and
// rejection of incomplete or corrupted records with the key named.
#include "tests/TestSupport.h"

#include <ZARazi/GLMaterial.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Serialization.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ZARaziTest;
using Z::GLColorComponent;
using Z::GLMaterial;
using P::SerializationException;
using P::SerializationInfo;
using P::StreamingContext;

namespace {

// This is the float nearest to 1/255. The colour tests multiply by it rather than dividing by 255,
// because they compare with exact equality and a division can differ in the last bit. 255 times it
// is about 1.00000006, which rounds to exactly 1.0f, so a full byte gives a full channel.
constexpr float c1By255 = 0.003921568859368563f;
const float cNaN = std::numeric_limits<float>::quiet_NaN();
const float cInf = std::numeric_limits<float>::infinity();

// The order counts: GetKeys is compared with this whole vector, and Values lists the fields in the
// same order, so index i pairs a key with its value. A new field needs an entry here, a line in
// Values and a change to each literal 17.
const std::vector<std::string> cMaterialKeys = {"a0", "a1", "a2", "a3", "d0", "d1", "d2", "d3", "s0",
                                                "s1", "s2", "s3", "e0", "e1", "e2", "e3", "sh"};

// A material with a different value in every field.
GLMaterial Distinct() {
    // With seventeen different values, two fields swapped in saving or reading show up as a
    // mismatch. The shininess lies inside 0 to 128, so its setter keeps it, and it prints as 42.5,
    // which the corrupted-text test searches for.
    GLMaterial m;
    m.SetAmbient(0.1f, 0.2f, 0.3f, 0.4f);
    m.SetDiffuse(0.5f, 0.6f, 0.7f, 0.8f);
    m.SetSpecular(0.9f, 0.15f, 0.25f, 0.35f);
    m.SetEmissive(0.45f, 0.55f, 0.65f, 0.75f);
    m.SetShininess(42.5f);
    return m;
}

// Stops at the in-memory record, so that each test decides whether to read it directly or send it
// through ToJson and FromJson first.
SerializationInfo Saved(const GLMaterial& m) {
    SerializationInfo info;
    m.GetObjectData(info, StreamingContext());
    return info;
}

// The seventeen values in saved-form order.
std::vector<float> Values(const GLMaterial& m) {
    // Reads the public arrays rather than the getters, so out-of-range and NaN channels come back
    // as stored.
    std::vector<float> v(m.m_ambient, m.m_ambient + 4);
    v.insert(v.end(), m.m_diffuse, m.m_diffuse + 4);
    v.insert(v.end(), m.m_specular, m.m_specular + 4);
    v.insert(v.end(), m.m_emissive, m.m_emissive + 4);
    v.push_back(m.m_shininess);
    return v;
}

// Unlike ==, a bitwise comparison tells -0.0f from 0.0f and accepts a NaN that has the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(MaterialTest, DefaultIsAllZero) {
    const GLMaterial m;
    EXPECT_EQ(Values(m), std::vector<float>(17, 0.0f));
    // Transparency follows from the zero diffuse alpha, which is below 1.
    EXPECT_TRUE(m.IsTransparent());
    EXPECT_FALSE(m.IsOpaque());
    EXPECT_EQ(m.GetDiffuseColor(), P::Color(0, 0, 0, 0));
    EXPECT_EQ(m.GetAmbientARGB(), 0);
}

TEST(MaterialTest, ColourArraysAreFourConsecutiveFloats) {
    // The device hands the arrays to glMaterialfv as they stand.
    static_assert(sizeof(GLMaterial::m_ambient) == 4 * sizeof(float));
    // Seventeen floats leave no room for padding or a virtual table pointer, so adding a virtual
    // method or another field to GLMaterial stops the build here.
    static_assert(sizeof(GLMaterial) == 17 * sizeof(float));
    GLMaterial m;
    m.SetSpecular(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(m.m_specular[0], 0.1f);
    EXPECT_EQ(m.m_specular[1], 0.2f);
    EXPECT_EQ(m.m_specular[2], 0.3f);
    EXPECT_EQ(m.m_specular[3], 0.4f);
}

TEST(MaterialTest, SettersStoreChannelsUnvalidated) {
    GLMaterial m;
    m.SetAmbient(-1.0f, 2.0f, 0.5f, cInf);
    m.SetDiffuse(0.25f, 0.5f, 0.75f, 1.0f);
    m.SetSpecular(0.0f, 1.0f, 0.0f, 1.0f);
    m.SetEmissive(0.125f, 0.0f, 3.0f, 0.5f);
    EXPECT_EQ(m.GetAmbient(GLColorComponent::R), -1.0f);
    EXPECT_EQ(m.GetAmbient(GLColorComponent::G), 2.0f);
    EXPECT_EQ(m.GetAmbient(GLColorComponent::B), 0.5f);
    EXPECT_EQ(m.GetAmbient(GLColorComponent::A), cInf);
    EXPECT_EQ(m.GetDiffuse(GLColorComponent::R), 0.25f);
    EXPECT_EQ(m.GetDiffuse(GLColorComponent::B), 0.75f);
    EXPECT_EQ(m.GetSpecular(GLColorComponent::G), 1.0f);
    EXPECT_EQ(m.GetEmissive(GLColorComponent::B), 3.0f);
    EXPECT_EQ(m.GetEmissive(GLColorComponent::A), 0.5f);
    // The enumerators must match the array positions, red at 0 to alpha at 3, since the tests mix
    // named access with plain indices into the same arrays.
    EXPECT_EQ(static_cast<int>(GLColorComponent::R), 0);
    EXPECT_EQ(static_cast<int>(GLColorComponent::G), 1);
    EXPECT_EQ(static_cast<int>(GLColorComponent::B), 2);
    EXPECT_EQ(static_cast<int>(GLColorComponent::A), 3);
    // A component outside R..A is reported, not read from beyond the array.
    EXPECT_THROW(m.GetDiffuse(static_cast<GLColorComponent>(4)), P::ArgumentException);
    // Both ends are tested: 4 is one past A, and -1 is one before R.
    EXPECT_THROW(m.GetAmbient(static_cast<GLColorComponent>(-1)), P::ArgumentException);
}

TEST(MaterialTest, AmbientDiffuseSetsBothAndNothingElse) {
    GLMaterial m;
    // Specular and emissive get non-zero values first, so that a stray write to them by
    // SetAmbientDiffuse, even of zeros, would be noticed.
    m.SetSpecular(0.9f, 0.8f, 0.7f, 0.6f);
    m.SetEmissive(0.1f, 0.2f, 0.3f, 0.4f);
    m.SetAmbientDiffuse(0.2f, 0.4f, 0.6f, 1.0f);
    EXPECT_EQ(m.GetAmbient(GLColorComponent::G), 0.4f);
    EXPECT_EQ(m.GetDiffuse(GLColorComponent::G), 0.4f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.m_ambient[i], m.m_diffuse[i]) << i;
    EXPECT_EQ(m.m_diffuse[3], 1.0f);
    EXPECT_EQ(m.m_specular[0], 0.9f);
    EXPECT_EQ(m.m_specular[3], 0.6f);
    EXPECT_EQ(m.m_emissive[0], 0.1f);
    EXPECT_EQ(m.m_emissive[3], 0.4f);
}

TEST(MaterialTest, ShininessIsLimitedTo0To128) {
    struct Case {
        float fIn, fOut;
    };
    // The cases sit on, just beyond and far beyond both limits. Values inside the range must come
    // back bit for bit: -0.0f keeps its sign, and 1e-30f is not flushed to 0.
    const Case arrCases[] = {{200, 128},      {-1, 0},   {128, 128},   {0, 0},   {64.5f, 64.5f},
                             {128.0001f, 128}, {-0.0f, -0.0f}, {1e-30f, 1e-30f}, {cInf, 128}, {-cInf, 0}};
    for (const Case& c : arrCases) {
        GLMaterial m;
        m.SetShininess(c.fIn);
        EXPECT_TRUE(SameBits(m.GetShininess(), c.fOut)) << c.fIn << " gave " << m.GetShininess();
    }
    GLMaterial m;
    // NaN is neither below 0 nor above 128 and is stored as it is. The check uses isnan because
    // NaN does not equal itself.
    m.SetShininess(cNaN);
    EXPECT_TRUE(std::isnan(m.GetShininess()));
}

TEST(MaterialTest, ColourSettersScaleByTheByteReciprocal) {
    GLMaterial m;
    // P::Color takes alpha first, while the arrays hold red, green, blue, alpha. So the leading
    // 128 lands in index 3 and the 255 in index 0.
    m.SetDiffuseColor(P::Color(128, 255, 0, 0));
    EXPECT_EQ(m.m_diffuse[0], 1.0f);
    EXPECT_EQ(m.m_diffuse[1], 0.0f);
    EXPECT_EQ(m.m_diffuse[2], 0.0f);
    EXPECT_EQ(m.m_diffuse[3], 128 * c1By255);
    EXPECT_NEAR(m.m_diffuse[3], 0.50196f, 1e-5);
    // The way back truncates, so it works only if the scaled value does not fall below the byte:
    // 128 × c1By255 × 255 is a hair above 128 and gives 128, not 127.
    EXPECT_EQ(m.GetDiffuseColor(), P::Color(128, 255, 0, 0));

    m.SetAmbientColor(P::Color(1, 2, 3, 4));
    m.SetSpecularColor(P::Color(10, 20, 30, 40));
    m.SetEmissiveColor(P::Color(255, 254, 253, 252));
    EXPECT_EQ(m.m_ambient[0], 2 * c1By255);
    EXPECT_EQ(m.m_ambient[3], 1 * c1By255);
    EXPECT_EQ(m.m_specular[2], 40 * c1By255);
    EXPECT_EQ(m.m_emissive[1], 253 * c1By255);
    EXPECT_EQ(m.GetAmbientColor(), P::Color(1, 2, 3, 4));
    EXPECT_EQ(m.GetSpecularColor(), P::Color(10, 20, 30, 40));
    EXPECT_EQ(m.GetEmissiveColor(), P::Color(255, 254, 253, 252));
    // Each setter writes its own colour only.
    EXPECT_EQ(m.GetDiffuseColor(), P::Color(128, 255, 0, 0));
}

TEST(MaterialTest, EveryByteSurvivesTheRoundTripInEveryColour) {
    // Each channel of each colour sees all 256 bytes over the loop. Multiplying by 7, an odd
    // number, modulo 256 visits every byte once, so blue varies separately from the others: n =
    // 100 gives alpha 100, red 155, green 100 and blue 188. One product slightly too low would
    // truncate to the byte below and fail.
    for (int n = 0; n < 256; ++n) {
        const auto v = static_cast<uint8_t>(n);
        const P::Color c(v, static_cast<uint8_t>(255 - n), v, static_cast<uint8_t>((n * 7) & 255));
        GLMaterial m;
        m.SetAmbientColor(c);
        m.SetDiffuseColor(c);
        m.SetSpecularColor(c);
        m.SetEmissiveColor(c);
        EXPECT_EQ(m.GetAmbientColor(), c) << n;
        EXPECT_EQ(m.GetDiffuseColor(), c) << n;
        EXPECT_EQ(m.GetSpecularColor(), c) << n;
        EXPECT_EQ(m.GetEmissiveColor(), c) << n;
        // For channels in range, the packed integer must agree with the packing of P::Color. The
        // getter returns a signed value, which is negative from alpha 128 up, hence the cast
        // before comparing.
        EXPECT_EQ(static_cast<uint32_t>(m.GetDiffuseARGB()), c.ToArgb()) << n;
        EXPECT_EQ(static_cast<uint32_t>(m.GetAmbientARGB()), c.ToArgb()) << n;
    }
}

TEST(MaterialTest, ColourGettersRejectChannelsOutsideTheUnitRange) {
    for (float fBad : {1.01f, -0.01f, 2.0f, cInf, -cInf, cNaN}) {
        for (int nChannel = 0; nChannel < 4; ++nChannel) {
            GLMaterial m;
            m.SetAmbientDiffuse(0.5f, 0.5f, 0.5f, 0.5f);
            m.SetSpecular(0.5f, 0.5f, 0.5f, 0.5f);
            m.SetEmissive(0.5f, 0.5f, 0.5f, 0.5f);
            // One channel at a time is bad and the other three stay at 0.5, so an exception can
            // come only from the channel under test, and a getter that skipped one would be
            // caught.
            m.m_ambient[nChannel] = m.m_diffuse[nChannel] = m.m_specular[nChannel] = m.m_emissive[nChannel] = fBad;
            EXPECT_THROW(m.GetAmbientColor(), P::ArgumentException) << fBad << " in " << nChannel;
            EXPECT_THROW(m.GetDiffuseColor(), P::ArgumentException) << fBad << " in " << nChannel;
            EXPECT_THROW(m.GetSpecularColor(), P::ArgumentException) << fBad << " in " << nChannel;
            EXPECT_THROW(m.GetEmissiveColor(), P::ArgumentException) << fBad << " in " << nChannel;
        }
    }
    // Truncation: just below 0 is still byte 0, just below 1 is 254.
    GLMaterial m;
    // The limit applies to the truncated value, not to the float: -0.001 × 255 = -0.255 becomes 0
    // and is accepted, while -0.01 × 255 = -2.55 becomes -2 and is rejected above. Likewise 0.999
    // gives 254.745, hence 254, and 0.5 gives 127.
    m.SetDiffuse(-0.001f, 0.999f, 0.5f, 1.0f);
    EXPECT_EQ(m.GetDiffuseColor(), P::Color(255, 0, 254, 127));
}

TEST(MaterialTest, ARGBPacksTruncatedChannelsUnmasked) {
    GLMaterial m;
    // Alpha 255, red 127, green 0, blue 0: 0.5 × 255 = 127.5 truncates to 127.
    m.SetDiffuse(0.5f, 0.0f, 0.0f, 1.0f);
    // The constant does not fit a positive int32_t, so the cast keeps its bits and gives a
    // negative number.
    EXPECT_EQ(m.GetDiffuseARGB(), static_cast<int32_t>(0xFF7F0000u));
    // By the packing rule, R 1 and G 0.5 give red 255 and green 127.
    m.SetDiffuse(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(m.GetDiffuseARGB(), static_cast<int32_t>(0xFFFF7F00u));
    m.SetAmbient(0.2f, 0.4f, 0.6f, 0.0f);
    // The channels become 51, 102 and 153, which are 0x33, 0x66 and 0x99, under an alpha of 0.
    EXPECT_EQ(m.GetAmbientARGB(), 0x00336699);
    m.SetSpecular(0, 0, 1, 0.5f);
    EXPECT_EQ(m.GetSpecularARGB(), 0x7F0000FF);
    m.SetEmissive(1, 1, 1, 1);
    // With all four bytes at 255 every bit is set, which is -1 as a signed integer.
    EXPECT_EQ(m.GetEmissiveARGB(), -1);

    // No masking: a channel above 1 spills into the next byte, a negative one fills the bits
    // above it, as the unmasked shifts and ORs of the definition give.
    m.SetDiffuse(2.0f, 0.0f, 0.0f, 1.0f);  // r8 = 510
    // Red 510 is 0x1FE, so its top bit falls on the lowest bit of alpha. That bit is already set
    // in 255, so alpha stays 255 and the red byte becomes 0xFE: the result is 0xFFFE0000.
    EXPECT_EQ(m.GetDiffuseARGB(), static_cast<int32_t>(((255u << 8 | 510u) << 16)));
    m.SetDiffuse(0.0f, 0.0f, -0.5f, 0.0f);  // b8 = trunc(-127.5) = -127
    // As 32 bits, -127 is 0xFFFFFF81. Blue is not shifted, so its sign bits cover the three upper
    // bytes and the OR with zeros leaves -127.
    EXPECT_EQ(m.GetDiffuseARGB(), -127);
    // A channel no integer holds counts as INT32_MIN rather than being undefined.
    m.SetDiffuse(0.0f, 0.0f, cNaN, 0.0f);
    // INT32_MIN has only its top bit set, and in the unshifted blue position it passes through
    // unchanged.
    EXPECT_EQ(m.GetDiffuseARGB(), std::numeric_limits<int32_t>::min());
    m.SetDiffuse(0.0f, 0.0f, 0.0f, cInf);  // a8 = INT32_MIN, shifted out entirely
    EXPECT_EQ(m.GetDiffuseARGB(), 0);
}

TEST(MaterialTest, TransparencyFollowsTheDiffuseAlpha) {
    struct Case {
        float fAlpha;
        bool bTransparent, bOpaque;
    };
    // An alpha of exactly 1 already counts as opaque, and values beyond the unit range fall on the
    // side they lie on. NaN is neither transparent nor opaque, so one answer cannot be had by
    // negating the other.
    const Case arrCases[] = {{0.999f, true, false}, {1.0f, false, true}, {0.0f, true, false},
                             {1.5f, false, true},   {-1.0f, true, false}, {cNaN, false, false}};
    for (const Case& c : arrCases) {
        GLMaterial m;
        m.SetAmbient(0, 0, 0, 1);  // only the diffuse alpha counts
        m.SetDiffuse(1, 1, 1, c.fAlpha);
        EXPECT_EQ(m.IsTransparent(), c.bTransparent) << c.fAlpha;
        EXPECT_EQ(m.IsOpaque(), c.bOpaque) << c.fAlpha;
    }
}

TEST(MaterialTest, IsAValueType) {
    GLMaterial a = Distinct();
    GLMaterial b = a;
    // The copy is changed both through a setter and directly in an array, which shows that the
    // arrays are copied too and not shared.
    b.SetShininess(1.0f);
    b.m_diffuse[0] = 0.0f;
    EXPECT_EQ(a.GetShininess(), 42.5f);
    EXPECT_EQ(a.m_diffuse[0], 0.5f);
    a = b;
    EXPECT_EQ(a.GetShininess(), 1.0f);
}

// ---- the saved form ----

TEST(MaterialSavedFormTest, DefaultMaterialSavesSeventeenZeroFloatsInOrder) {
    const SerializationInfo info = Saved(GLMaterial());
    EXPECT_EQ(info.GetKeys(), cMaterialKeys);
    for (const std::string& k : cMaterialKeys) EXPECT_EQ(info.GetSingle(k), 0.0f) << k;
    const GLMaterial back(SerializationInfo::FromJson(info.ToJson()), StreamingContext());
    EXPECT_EQ(Values(back), std::vector<float>(17, 0.0f));
}

TEST(MaterialSavedFormTest, EntriesHoldTheFieldsUnderTheirKeys) {
    const GLMaterial m = Distinct();
    const SerializationInfo info = Saved(m);
    EXPECT_EQ(info.GetKeys(), cMaterialKeys);
    const std::vector<float> arrValues = Values(m);
    for (size_t i = 0; i < cMaterialKeys.size(); ++i) EXPECT_EQ(info.GetSingle(cMaterialKeys[i]), arrValues[i]);
    // These literals do not go through Values, so they still fail if the helper and the saved form
    // were to mix up fields in the same way.
    EXPECT_EQ(info.GetSingle("d2"), 0.7f);
    EXPECT_EQ(info.GetSingle("e3"), 0.75f);
    EXPECT_EQ(info.GetSingle("sh"), 42.5f);
}

TEST(MaterialSavedFormTest, RoundTripsThroughTheJsonTextExactly) {
    GLMaterial m = Distinct();
    // One third has no short decimal form, so the text must carry enough digits, up to nine
    // significant ones for a float, to give back the same bits.
    m.m_ambient[1] = 1.0f / 3.0f;
    m.m_emissive[2] = -7.25f;  // fields set directly are saved as they are
    // A value above 128 shows that neither saving nor reading applies the limit of SetShininess.
    m.m_shininess = 500.0f;
    const std::string sText = Saved(m).ToJson();
    const GLMaterial back(SerializationInfo::FromJson(sText), StreamingContext());
    const std::vector<float> a = Values(m), b = Values(back);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(SameBits(a[i], b[i])) << cMaterialKeys[i];
    // Saving the restored material must give the same text again, which also fixes the key order
    // and number format.
    EXPECT_EQ(Saved(back).ToJson(), sText);

    // Values outside the setters' ranges are restored unchanged, NaN included.
    GLMaterial odd;
    odd.m_shininess = cNaN;
    odd.m_diffuse[3] = cInf;
    const GLMaterial oddBack(SerializationInfo::FromJson(Saved(odd).ToJson()), StreamingContext());
    // Only NaN as such is required here, not its particular bits, so SameBits is not used.
    EXPECT_TRUE(std::isnan(oddBack.GetShininess()));
    EXPECT_EQ(oddBack.m_diffuse[3], cInf);
}

TEST(MaterialSavedFormTest, ReadsAHandWrittenRecordWithoutClamping) {
    std::string sText = "{";
    for (size_t i = 0; i < cMaterialKeys.size(); ++i) {
        if (i) sText += ", ";
        // Each key gets its own index as value. The number is written without a decimal point, so
        // a float entry must also accept an integer literal such as 16.
        sText += "\"" + cMaterialKeys[i] + "\": {\"type\": \"float\", \"value\": " + std::to_string(i) + "}";
    }
    sText += "}";
    const GLMaterial m(SerializationInfo::FromJson(sText), StreamingContext());
    for (size_t i = 0; i < cMaterialKeys.size(); ++i) EXPECT_EQ(Values(m)[i], float(i)) << cMaterialKeys[i];
    EXPECT_EQ(m.GetShininess(), 16.0f);  // above 128 would stay too; 16 is simply unclamped
}

TEST(MaterialSavedFormTest, RecordFromANewerWriterWithExtraKeysStillReads) {
    SerializationInfo info;
    // Fields must be found by key, not by position: here the first entry is unknown, and an
    // unknown string follows each known one.
    info.AddValue("version", int32_t(3));  // before, between and after the known keys
    const SerializationInfo known = Saved(Distinct());
    for (const std::string& k : known.GetKeys()) {
        info.AddValue(k, known.GetSingle(k));
        info.AddValue("x-" + k, "newer data");
    }
    info.AddValue("texture", SerializationInfo());
    const GLMaterial m(SerializationInfo::FromJson(info.ToJson()), StreamingContext());
    EXPECT_EQ(Values(m), Values(Distinct()));
}

TEST(MaterialSavedFormTest, EveryMissingKeyIsNamed) {
    const SerializationInfo full = Saved(Distinct());
    for (const std::string& sMissing : cMaterialKeys) {
        SerializationInfo info;
        // The other sixteen entries are present and valid, so the key reported can only be the one
        // left out.
        for (const std::string& k : cMaterialKeys)
            if (k != sMissing) info.AddValue(k, full.GetSingle(k));
        try {
            GLMaterial m(info, StreamingContext());
            // Reached only if the constructor did not throw. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "read without " << sMissing;
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.GetKey(), sMissing);
            // The quotes belong to the search, as a bare key such as "sh" could turn up inside an
            // ordinary word of the message.
            EXPECT_NE(std::string(e.what()).find("'" + sMissing + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(MaterialSavedFormTest, EveryEntryOfAnotherTypeIsNamed) {
    const SerializationInfo full = Saved(Distinct());
    // The type must match exactly, with no conversion: 0.5 as a double and the integer 1 would
    // both fit a float without loss, yet are refused. The key already exists in the copied record,
    // so the test relies on the later AddValue taking effect.
    const std::vector<std::function<void(SerializationInfo&, const std::string&)>> arrCorruptions = {
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, 0.5); },  // double, not float
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, int32_t(1)); },
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, true); },
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, "0.5"); },
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, std::vector<float>{0.5f}); },
        [](SerializationInfo& i, const std::string& k) { i.AddValue(k, SerializationInfo()); },
    };
    for (const std::string& sBad : cMaterialKeys) {
        for (const auto& corrupt : arrCorruptions) {
            // A new copy for each corruption keeps exactly one entry bad, so the key named is
            // unambiguous. In all, 17 keys, 6 corruptions and 2 forms make 204 reads.
            SerializationInfo info = full;
            corrupt(info, sBad);
            // Through the text as well, as a damaged file would arrive.
            for (const SerializationInfo& candidate : {info, SerializationInfo::FromJson(info.ToJson())}) {
                try {
                    GLMaterial m(candidate, StreamingContext());
                    ADD_FAILURE() << "read with " << sBad << " corrupted";
                } catch (const SerializationException& e) {
                    EXPECT_EQ(e.GetKey(), sBad);
                    EXPECT_NE(std::string(e.what()).find("'" + sBad + "'"), std::string::npos) << e.what();
                }
            }
        }
    }
}

TEST(MaterialSavedFormTest, CorruptedTextIsRejectedNamingTheKey) {
    std::string sText = Saved(Distinct()).ToJson();
    // This pins the layout ToJson writes, line breaks and indentation included. If that layout
    // changes, the assertion below stops the test and prints the text, before replace is called
    // with an invalid position.
    const std::string sFrom = "\"sh\": {\n    \"type\": \"float\",\n    \"value\": 42.5";
    const size_t nAt = sText.find(sFrom);
    ASSERT_NE(nAt, std::string::npos) << sText;
    // The type tag still says float and only the value is wrong, so checking the tag alone would
    // not find the damage.
    sText.replace(nAt, sFrom.size(), "\"sh\": {\n    \"type\": \"float\",\n    \"value\": \"forty\"");
    try {
        // Parsing and construction share one try block, so either may report the bad entry,
        // provided that the exception names the key.
        GLMaterial m(SerializationInfo::FromJson(sText), StreamingContext());
        ADD_FAILURE() << "read";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "sh");
    }
}

TEST(MaterialSavedFormTest, AFailedReadLeavesNoMaterialAndLeaksNothing) {
    SerializationInfo info = Saved(Distinct());
    // This is the fourteenth of the seventeen keys, so the record is good at its start and bad
    // further on.
    info.AddValue("e1", true);
    // Reading is construction: when it throws there is no object to use, and the storage of a
    // heap-allocated one is released by the new-expression (checked under AddressSanitizer).
    EXPECT_THROW((void)std::make_unique<GLMaterial>(info, StreamingContext()), SerializationException);
    // The delete does not run, because the exception leaves the new-expression first.
    EXPECT_THROW(delete new GLMaterial(info, StreamingContext()), SerializationException);
    std::unique_ptr<GLMaterial> p;
    try {
        p = std::make_unique<GLMaterial>(info, StreamingContext());
    } catch (const SerializationException&) {
    }
    // The exception came before the assignment, so the pointer keeps its initial null.
    EXPECT_EQ(p, nullptr);
}

// ---- the arrays as OpenGL takes them ----

TEST(MaterialGLTest, ArraysLoadIntoOpenGLAsTheyStand) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(16, 16), -1);
    // OpenGL calls need a current context, so the test stops here if none can be selected.
    ASSERT_TRUE(d.SelectContext(true));
    GLMaterial m;
    m.SetAmbientColor(P::Color(255, 51, 102, 153));
    m.SetDiffuse(0.25f, 0.5f, 0.75f, 0.875f);
    m.SetSpecular(1, 0.5f, 0.25f, 1);
    m.SetEmissive(0.125f, 0.0625f, 0.5f, 1);
    m.SetShininess(300);  // stored as 128
    d.m_bRenderNormals = true;
    d.SetMaterialNF(m);
    struct Param {
        GLenum pname;
        const float* arr;
    };
    for (const Param& p : {Param{GL_AMBIENT, m.m_ambient}, Param{GL_DIFFUSE, m.m_diffuse},
                           Param{GL_SPECULAR, m.m_specular}, Param{GL_EMISSION, m.m_emissive}}) {
        // glGetMaterialfv takes one face at a time and does not accept GL_FRONT_AND_BACK, so each
        // face is queried separately.
        for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)}) {
            // None of the expected channels is negative, so a query that failed and left the array
            // untouched would show as a mismatch.
            float v[4] = {-1, -1, -1, -1};
            glGetMaterialfv(face, p.pname, v);
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], p.arr[i]) << std::hex << p.pname << " " << i;
        }
    }
    float fShininess = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &fShininess);
    // OpenGL refuses a shininess above 128 with GL_INVALID_VALUE and keeps the old one, so the 300
    // has to be limited before it is passed on. The error check that follows would show such a
    // refusal.
    EXPECT_EQ(fShininess, 128.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The context is given up only after the last query, and before the device is disposed of.
    d.SelectContext(false);
    d.Dispose();
}
