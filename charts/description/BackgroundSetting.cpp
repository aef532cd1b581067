// Background and fill descriptions: the --background setting of the render command and the
// "background" and fills of chart files.
#include "charts/description/BackgroundSetting.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

constexpr std::array<const char*, 6> c_Styles = {"Horizontal",  "Vertical",   "DiagonalUp",
                                                 "DiagonalDown", "FromCorner", "FromCenter"};
constexpr std::array<const char*, 4> c_Variants = {"Variant1", "Variant2", "Variant3", "Variant4"};
constexpr std::array<const char*, Z::GLAdvancedGradientDescription::cSchemeCount> c_Schemes = {
    "WhiteOnBlack", "WhiteOnRed", "WhiteOnGreen", "WhiteOnBlue", "Red",        "Green",      "Blue",   "Sunset",
    "NightFall1",   "NightFall2", "Ocean1",       "Ocean2",      "Ocean3",     "Ocean4",     "CalmWater1",
    "CalmWater2",   "Desert1",    "Desert2",      "Fire1",       "Fire2",      "Fog1",       "Fog2",
    "Mahogany1",    "Mahogany2"};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

template <size_t N>
int IndexOf(const std::array<const char*, N>& names, const std::string& name, const char* what) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return int(i);
    std::string known;
    for (size_t i = 0; i < N; ++i) known += std::string(i ? ", " : "") + names[i];
    throw std::invalid_argument("unknown " + std::string(what) + " '" + name + "' (one of " + known + ")");
}

P::Color ParseColor(const std::string& text) {
    const bool bShape = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    bool bHex = bShape;
    for (size_t i = 1; bHex && i < text.size(); ++i) bHex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!bHex) throw std::invalid_argument("bad colour '" + text + "': expected #RRGGBB or #AARRGGBB");
    const auto byteAt = [&](size_t i) { return uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)); };
    if (text.size() == 7) return P::Color(255, byteAt(1), byteAt(3), byteAt(5));
    return P::Color(byteAt(1), byteAt(3), byteAt(5), byteAt(7));
}

}  // namespace

const char* GradientStyleName(Z::GradientStyle style) { return c_Styles.at(size_t(style)); }
const char* GradientVariantName(Z::GradientVariant variant) { return c_Variants.at(size_t(variant)); }
const char* SchemeName(Z::AdvancedGradientScheme scheme) { return c_Schemes.at(size_t(scheme)); }

BackgroundSetting ParseBackgroundSetting(const std::string& text) {
    BackgroundSetting spec;
    const std::vector<std::string> parts = Split(text, ':');
    if (parts[0] == "gradient") {
        if (parts.size() != 5)
            throw std::invalid_argument("bad gradient background '" + text + "': expected gradient:STYLE:VARIANT:#C1:#C2");
        spec.kind = BackgroundSetting::Kind::Gradient;
        spec.gradient = Z::GLGradientDescription(Z::GradientStyle(IndexOf(c_Styles, parts[1], "gradient style")),
                                                 Z::GradientVariant(IndexOf(c_Variants, parts[2], "gradient variant")),
                                                 ParseColor(parts[3]), ParseColor(parts[4]));
    } else if (parts[0] == "image") {
        spec.kind = BackgroundSetting::Kind::Image;
        spec.file = text.substr(6);
        if (spec.file.empty()) throw std::invalid_argument("bad image background '" + text + "': expected image:FILE");
    } else if (parts[0] == "scheme") {
        if (parts.size() != 3)
            throw std::invalid_argument("bad scheme background '" + text + "': expected scheme:NAME:VARIANT");
        spec.kind = BackgroundSetting::Kind::Scheme;
        spec.scheme = Z::AdvancedGradientScheme(IndexOf(c_Schemes, parts[1], "gradient scheme"));
        const std::string& v = parts[2];
        const bool bDigits = !v.empty() && v.size() <= 2 && std::isdigit(static_cast<unsigned char>(v[0])) &&
                             (v.size() == 1 || std::isdigit(static_cast<unsigned char>(v[1])));
        spec.variant = bDigits ? std::stoi(v) : -1;
        if (spec.variant < 0 || spec.variant >= Z::GLAdvancedGradientDescription::cVariantCount)
            throw std::invalid_argument("unknown scheme variant '" + v + "' (0 to 14)");
    } else {
        spec.kind = BackgroundSetting::Kind::Color;
        spec.color = ParseColor(text);
    }
    return spec;
}

}  // namespace ZARaziRender
