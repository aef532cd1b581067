// Helpers shared by the saved forms of the material, the light source and the light model:
// the colour keys they have in common and the writing and reading of four-float arrays.
#pragma once

#include <ZARazi/Platform/Serialization.h>

namespace Vevoror::Chart::ZARazi::detail {

using Keys4 = const char* const[4];

// The colour keys of the material, reused by the light source and the light model; each
// object's entries live in their own record.
inline constexpr const char* c_AmbientKeys[4] = {"a0", "a1", "a2", "a3"};
inline constexpr const char* c_DiffuseKeys[4] = {"d0", "d1", "d2", "d3"};
inline constexpr const char* c_SpecularKeys[4] = {"s0", "s1", "s2", "s3"};

// Four float entries, one per key, in key order.
inline void AddFloats4(Platform::SerializationInfo& info, Keys4& keys, const float* arr) {
    for (int i = 0; i < 4; ++i) info.AddValue(keys[i], arr[i]);
}

// Reads four float entries; throws Platform::SerializationException naming the first key that
// is missing or holds another type.
inline void GetFloats4(const Platform::SerializationInfo& info, Keys4& keys, float* arr) {
    for (int i = 0; i < 4; ++i) arr[i] = info.GetSingle(keys[i]);
}

}  // namespace Vevoror::Chart::ZARazi::detail
