// Advanced-gradient points, their list and the description: change notification, equality,
// copying, the saved form and the catalogue of predefined schemes.
#include <ZARazi/GLAdvancedGradient.h>

#include <ZARazi/Platform/Exceptions.h>

#include "textures/AdvancedGradientLayer.h"

#include <string>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

// Keeps the editable description of a gradient: a background colour and an ordered list of
// coloured points. A change to a point climbs from the point to its list, then to the owning
// description, whose callback is told to release the texture. That path hangs on back pointers,
// which Add sets for a new point and UpdateBackpointers restores for a whole description.
// Descriptions can also be saved, read back, compared, copied or filled from tables of colours and
// layouts. Angles are radians inside a point and in its saved form, but degrees in the layout
// tables, the accessors and the constructor taking separate values.
constexpr float cPi = 3.1415926535f;

// The writing and reading code share these keys, so changing one cuts off data already saved under
// the old name.
constexpr const char* cKeyColor = "m_Color";
constexpr const char* cKeyX = "m_nX";
constexpr const char* cKeyY = "m_nY";
constexpr const char* cKeyAngle = "m_fAngle";
constexpr const char* cKeyIntensity = "m_fIntensity";
constexpr const char* cKeyShape = "m_nShape";
constexpr const char* cKeyBackground = "m_BackgroundColor";
constexpr const char* cKeyPoints = "Points";
constexpr const char* cKeyCount = "Count";

int32_t SavedColor(Color c) { return int32_t(c.ToArgb()); }

Color ReadColor(const SerializationInfo& info, const char* pKey) {
    // Undoes SavedColor. The unsigned cast makes the shifts work on plain bits: -65536 is
    // 0xFFFF0000, which gives alpha 255, red 255, green 0 and blue 0.
    const uint32_t n = uint32_t(info.GetInt32(pKey));
    return Color(uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n));
}

}  // namespace

// ---- GLAdvancedGradientPoint ----

GLAdvancedGradientPoint::GLAdvancedGradientPoint(Color Color, int32_t X, int32_t Y, float Angle, float Intensity,
                                                 PointShape Shape)
    : m_Color(Color), m_nX(X), m_nY(Y), m_fAngle(Angle * cPi / 180.0f), m_fIntensity(Intensity), m_nShape(Shape) {}

// The angle is taken over as radians, just as GetObjectData writes it; converting it from degrees
// here would shrink it on each load.
GLAdvancedGradientPoint::GLAdvancedGradientPoint(const SerializationInfo& info, const StreamingContext&)
    : m_Color(ReadColor(info, cKeyColor)),
      m_nX(info.GetInt32(cKeyX)),
      m_nY(info.GetInt32(cKeyY)),
      m_fAngle(info.GetSingle(cKeyAngle)),
      m_fIntensity(info.GetSingle(cKeyIntensity)) {
    const int32_t nShape = info.GetInt32(cKeyShape);
    // The test relies on Circle having the lowest value and Line the highest. A shape added
    // outside that span would be refused on reading until the bounds are moved.
    if (nShape < int32_t(PointShape::Circle) || nShape > int32_t(PointShape::Line))
        throw SerializationException(cKeyShape, std::string(cKeyShape) + " holds no point shape: " +
                                                    std::to_string(nShape));
    m_nShape = PointShape(nShape);
}

void GLAdvancedGradientPoint::GetObjectData(SerializationInfo& info, const StreamingContext&) const {
    info.AddValue(cKeyColor, SavedColor(m_Color));
    info.AddValue(cKeyX, m_nX);
    info.AddValue(cKeyY, m_nY);
    info.AddValue(cKeyAngle, m_fAngle);
    info.AddValue(cKeyIntensity, m_fIntensity);
    info.AddValue(cKeyShape, int32_t(m_nShape));
}

// As in the other setters, the value is stored before the notification goes out, and setting an
// equal value notifies too.
void GLAdvancedGradientPoint::SetColor(Color value) {
    m_Color = value;
    UpdateDescription();
}

void GLAdvancedGradientPoint::SetX(int32_t value) {
    m_nX = value;
    UpdateDescription();
}

void GLAdvancedGradientPoint::SetY(int32_t value) {
    m_nY = value;
    UpdateDescription();
}

// The trip through radians is in single precision, so the result can differ slightly from the
// degrees given to SetAngle.
float GLAdvancedGradientPoint::GetAngle() const { return m_fAngle * 180.0f / cPi; }

void GLAdvancedGradientPoint::SetAngle(float value) {
    m_fAngle = value * cPi / 180.0f;
    UpdateDescription();
}

void GLAdvancedGradientPoint::SetIntensity(float value) {
    m_fIntensity = value;
    UpdateDescription();
}

void GLAdvancedGradientPoint::SetShape(PointShape value) {
    m_nShape = value;
    UpdateDescription();
}

// Position and intensity are used unscaled, so nX and nY must be in the point's own units, whereas
// DrawGradient first scales both to pixels. For a circle of intensity 100, a pixel 25 away gets
// alpha (1 - 0.25) * 255 = 191.25. The earlier content of rcResult is not read.
void GLAdvancedGradientPoint::MergeColor(int32_t nX, int32_t nY, GLInternalColor& rcResult) const {
    const Internal::AdvancedGradientLayer layer(*this, m_nX, m_nY, m_fIntensity);
    const float fAlpha = layer.Alpha(layer.Distance(nX, nY));
    // Negative means out of reach and gives transparent black. Exactly at the reach the alpha is
    // 0, which still takes the other branch and keeps the point's colour.
    if (fAlpha < 0.0f)
        rcResult = GLInternalColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        rcResult = GLInternalColor(layer.m_fRed, layer.m_fGreen, layer.m_fBlue, fAlpha);
}

// Floats are compared exactly and the angle in radians, so two points that show nearly the same
// degrees can differ. The parent plays no part.
bool GLAdvancedGradientPoint::operator==(const GLAdvancedGradientPoint& o) const {
    return m_Color == o.m_Color && m_nX == o.m_nX && m_nY == o.m_nY && m_fAngle == o.m_fAngle &&
           m_fIntensity == o.m_fIntensity && m_nShape == o.m_nShape;
}

bool GLAdvancedGradientPoint::AreEqual(const GLAdvancedGradientPoint* a, const GLAdvancedGradientPoint* b) {
    // Two null pointers count as equal; a null and a point do not.
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// The parent is left alone: the target stays in its own list and notifies its own description. The
// copy loop of GLAdvancedGradientDescription relies on this.
GLAdvancedGradientPoint& GLAdvancedGradientPoint::operator=(const GLAdvancedGradientPoint& from) {
    m_Color = from.m_Color;
    m_nX = from.m_nX;
    m_nY = from.m_nY;
    m_fAngle = from.m_fAngle;
    m_fIntensity = from.m_fIntensity;
    m_nShape = from.m_nShape;
    UpdateDescription();
    return *this;
}

void GLAdvancedGradientPoint::UpdateDescription() {
    // The cast gives null for a point without a parent or with one that is not a list, so such a
    // point can be edited without notifying anyone.
    auto* pList = dynamic_cast<GLAdvancedGradientPointList*>(m_pParent);
    if (pList && pList->GetOwner()) pList->GetOwner()->UpdateFillEffect();
}

// ---- GLAdvancedGradientPointList ----

GLAdvancedGradientPoint& GLAdvancedGradientPointList::operator[](int32_t nIndex) const {
    // RemoveAt relies on this check too, as its erase has none of its own.
    if (nIndex < 0 || nIndex >= GetCount())
        throw ArgumentException("GLAdvancedGradientPointList: no point at index " + std::to_string(nIndex));
    return *m_arrPoints[size_t(nIndex)];
}

GLAdvancedGradientPoint& GLAdvancedGradientPointList::Add(std::unique_ptr<GLAdvancedGradientPoint> pPoint) {
    if (!pPoint) throw ArgumentException("GLAdvancedGradientPointList::Add: no point");
    // Has to come before the move, which leaves pPoint null.
    pPoint->SetParent(this);
    m_arrPoints.push_back(std::move(pPoint));
    OnChange();
    // The list holds pointers, so this reference survives later growth of the list and ends when
    // the point is removed.
    return *m_arrPoints.back();
}

GLAdvancedGradientPoint& GLAdvancedGradientPointList::Add(Color Color, int32_t X, int32_t Y, float Angle,
                                                          float Intensity, PointShape Shape) {
    return Add(std::make_unique<GLAdvancedGradientPoint>(Color, X, Y, Angle, Intensity, Shape));
}

// Indexing comes first: it throws on a bad index before erase can form an invalid iterator, and it
// reaches the point while it still exists.
void GLAdvancedGradientPointList::RemoveAt(int32_t nIndex) {
    (*this)[nIndex].ClearBackpointers();
    m_arrPoints.erase(m_arrPoints.begin() + nIndex);
    OnChange();
}

void GLAdvancedGradientPointList::Clear() {
    m_arrPoints.clear();
    OnChange();
}

// Only the parents change; no notification goes out.
void GLAdvancedGradientPointList::SetPointsParent(IRebindableParent* pParent) {
    for (const auto& pPoint : m_arrPoints) pPoint->SetParent(pParent);
}

void GLAdvancedGradientPointList::OnChange() {
    if (m_pOwner) m_pOwner->OnChange();
}

// ---- GLAdvancedGradientDescription ----

GLAdvancedGradientDescription::GLAdvancedGradientDescription(IAdvancedGradientCallback* pCallback)
    : m_pCallback(pCallback) {
    // The callback is thus called while this constructor is still running.
    UpdateFillEffect();
}

GLAdvancedGradientDescription::GLAdvancedGradientDescription(const SerializationInfo& info, const StreamingContext& context)
    : m_BackgroundColor(ReadColor(info, cKeyBackground)) {
    const SerializationInfo& points = info.GetRecord(cKeyPoints);
    const int32_t nCount = points.GetInt32(cKeyCount);
    // Without this check a negative count would skip the loop and pass for an empty list. Zero is
    // valid.
    if (nCount < 0)
        throw SerializationException(cKeyCount, std::string(cKeyCount) + " holds a negative number of points");
    for (int32_t i = 0; i < nCount; ++i)
        Points.Add(std::make_unique<GLAdvancedGradientPoint>(points.GetRecord(std::to_string(i)), context));
}

// The points go into a nested record that holds their count and one record per point under its
// decimal index: two points give Count = 2, "0" and "1". The order is kept because painting blends
// the points in list order.
void GLAdvancedGradientDescription::GetObjectData(SerializationInfo& info, const StreamingContext& context) const {
    info.AddValue(cKeyBackground, SavedColor(m_BackgroundColor));
    SerializationInfo points;
    points.AddValue(cKeyCount, Points.GetCount());
    for (int32_t i = 0; i < Points.GetCount(); ++i) {
        SerializationInfo point;
        Points[i].GetObjectData(point, context);
        points.AddValue(std::to_string(i), point);
    }
    info.AddValue(cKeyPoints, points);
}

void GLAdvancedGradientDescription::SetBackgroundColor(Color value) {
    m_BackgroundColor = value;
    UpdateFillEffect();
}

void GLAdvancedGradientDescription::UpdateFillEffect() {
    if (m_pCallback) m_pCallback->OnReleaseAdvancedGradientTexture();
}

// Order counts: the same points in another sequence compare unequal, as they can paint a different
// picture. The count is tested first so that each index is valid in both lists.
bool GLAdvancedGradientDescription::operator==(const GLAdvancedGradientDescription& o) const {
    if (m_BackgroundColor != o.m_BackgroundColor || Points.GetCount() != o.Points.GetCount()) return false;
    for (int32_t i = 0; i < Points.GetCount(); ++i)
        if (Points[i] != o.Points[i]) return false;
    return true;
}

bool GLAdvancedGradientDescription::AreEqual(const GLAdvancedGradientDescription* a,
                                             const GLAdvancedGradientDescription* b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

GLAdvancedGradientDescription& GLAdvancedGradientDescription::operator=(const GLAdvancedGradientDescription& from) {
    // Needed because Points.Clear() below would empty the source before the loop reads it.
    if (this == &from) return *this;
    SetBackgroundColor(from.m_BackgroundColor);
    Points.Clear();
    // Each point is first added blank, which ties it to this list, and then takes over the
    // source's values. This description keeps its own callback.
    for (int32_t i = 0; i < from.Points.GetCount(); ++i) Points.Add(std::make_unique<GLAdvancedGradientPoint>()) = from.Points[i];
    return *this;
}

// The assignment does not carry m_pCallback over, so the copy does not report its edits to the
// original's callback.
std::unique_ptr<GLAdvancedGradientDescription> GLAdvancedGradientDescription::Clone() const {
    auto pCopy = std::make_unique<GLAdvancedGradientDescription>();
    *pCopy = *this;
    return pCopy;
}

void GLAdvancedGradientDescription::UpdateBackpointers(IRebindableParent* pParent) {
    m_Parent = pParent;
    // A parent that is no callback gives null here, and changes then go unreported.
    m_pCallback = dynamic_cast<IAdvancedGradientCallback*>(pParent);
    // The points get the list as parent, not pParent, because UpdateDescription looks for a list
    // there.
    Points.SetPointsParent(&Points);
}

// Cuts the path at both ends: the points no longer find their list and the description has no
// callback. UpdateBackpointers joins both again.
void GLAdvancedGradientDescription::ClearBackpointers() {
    m_pCallback = nullptr;
    Points.SetPointsParent(nullptr);
}

// ---- the catalogue ----

namespace {

struct SchemeColors {
    bool m_bTwoColors;
    Color m_Background;
    Color m_Color1;
    // m_Color2 is read only when m_bTwoColors is set; the one-colour rows leave it at its default.
    Color m_Color2;
};

// Alpha is fixed at 255, so the scheme colours are opaque.
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color(255, r, g, b); }

// Indexed by AdvancedGradientScheme.
constexpr SchemeColors c_arrSchemes[GLAdvancedGradientDescription::cSchemeCount] = {
    {false, Rgb(0, 0, 0), Rgb(255, 255, 255), {}},            // WhiteOnBlack
    {false, Rgb(255, 0, 0), Rgb(255, 255, 255), {}},          // WhiteOnRed
    {false, Rgb(0, 255, 0), Rgb(255, 255, 255), {}},          // WhiteOnGreen
    {false, Rgb(0, 0, 255), Rgb(255, 255, 255), {}},          // WhiteOnBlue
    {false, Rgb(0, 0, 0), Rgb(255, 0, 0), {}},                // Red
    {false, Rgb(0, 0, 0), Rgb(0, 255, 0), {}},                // Green
    {false, Rgb(0, 0, 0), Rgb(0, 0, 255), {}},                // Blue
    {false, Rgb(0, 0, 0), Rgb(255, 128, 64), {}},             // Sunset
    {true, Rgb(0, 0, 0), Rgb(0, 0, 255), Rgb(255, 0, 255)},   // NightFall1
    {true, Rgb(0, 0, 0), Rgb(255, 0, 255), Rgb(0, 0, 255)},   // NightFall2
    {true, Rgb(0, 128, 255), Rgb(140, 198, 255), Rgb(128, 255, 128)},  // Ocean1
    {true, Rgb(0, 128, 255), Rgb(128, 255, 128), Rgb(140, 198, 255)},  // Ocean2
    {true, Rgb(0, 0, 255), Rgb(128, 255, 128), Rgb(140, 198, 255)},    // Ocean3
    {true, Rgb(0, 0, 255), Rgb(140, 198, 255), Rgb(128, 255, 128)},    // Ocean4
    {true, Rgb(0, 255, 255), Rgb(128, 128, 255), Rgb(255, 0, 255)},    // CalmWater1
    {true, Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(128, 128, 255)},    // CalmWater2
    {true, Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(255, 255, 0)},      // Desert1
    {true, Rgb(255, 255, 255), Rgb(255, 255, 0), Rgb(255, 0, 0)},      // Desert2
    {true, Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(255, 255, 0)},            // Fire1
    {true, Rgb(0, 0, 0), Rgb(255, 255, 0), Rgb(255, 0, 0)},            // Fire2
    {true, Rgb(0, 155, 230), Rgb(206, 206, 0), Rgb(82, 163, 163)},     // Fog1
    {true, Rgb(0, 155, 230), Rgb(82, 163, 163), Rgb(206, 206, 0)},     // Fog2
    {true, Rgb(0, 0, 0), Rgb(244, 172, 180), Rgb(171, 88, 88)},        // Mahogany1
    {true, Rgb(0, 0, 0), Rgb(171, 88, 88), Rgb(244, 172, 180)},        // Mahogany2
};

// A point of a layout: position, angle in degrees, reach, shape, and for the two-colour
// layouts which of the two colours (1 or 2).
struct LayoutPoint {
    // Positions and reach are hundredths of the square's side: on a square of 200 pixels, position
    // 50 lies at pixel 100 and a reach of 60 spans 120 pixels.
    int32_t m_nX, m_nY;
    float m_fAngle, m_fIntensity;
    PointShape m_nShape;
    // AppendLayout takes 1 as the first colour and any other value as the second.
    int32_t m_nColor;
};

constexpr PointShape C = PointShape::Circle, R = PointShape::Rectangle, L = PointShape::Line;

struct Layout {
    int32_t m_nCount;
    // Entries from m_nCount on are zero-filled and must not be used: each would read as a point at
    // (0, 0) in the second colour.
    LayoutPoint m_arrPoints[4];
};

// The row number is the variant number, so moving a row changes what callers get for it. With
// angle 0 a line's distance is the vertical offset alone, which makes it horizontal; 90 degrees
// makes it vertical.
constexpr Layout c_arrOneColorLayouts[GLAdvancedGradientDescription::cVariantCount] = {
    {1, {{0, 0, 0, 100, C, 1}}},
    {1, {{100, 0, 0, 100, C, 1}}},
    {1, {{0, 100, 0, 100, C, 1}}},
    {1, {{100, 100, 0, 100, C, 1}}},
    {1, {{50, 50, 0, 100, C, 1}}},
    {1, {{50, 50, 0, 100, R, 1}}},
    {4, {{0, 0, 45, 100, R, 1}, {100, 0, 45, 100, R, 1}, {0, 100, 45, 100, R, 1}, {100, 100, 45, 100, R, 1}}},
    {1, {{50, 50, 0, 100, L, 1}}},
    {1, {{50, 50, 45, 100, L, 1}}},
    {1, {{50, 50, 90, 100, L, 1}}},
    // 125 degrees, not 135: the catalogue's own value.
    {1, {{50, 50, 125, 100, L, 1}}},
    {1, {{50, 0, 0, 100, L, 1}}},
    {1, {{50, 100, 0, 100, L, 1}}},
    {1, {{0, 50, 90, 100, L, 1}}},
    {1, {{100, 50, 90, 100, L, 1}}},
};

// Later points are blended over earlier ones. In variant 7 the second line at height 50 covers the
// first colour there, which shows more towards the first line at height 25.
constexpr Layout c_arrTwoColorLayouts[GLAdvancedGradientDescription::cVariantCount] = {
    {2, {{0, 0, 0, 100, C, 1}, {100, 0, 0, 100, C, 2}}},
    {2, {{0, 100, 0, 100, C, 1}, {100, 100, 0, 100, C, 2}}},
    {2, {{100, 0, 0, 100, C, 1}, {100, 100, 0, 100, C, 2}}},
    {2, {{0, 100, 0, 100, C, 1}, {0, 0, 0, 100, C, 2}}},
    {2, {{100, 100, 0, 100, C, 1}, {0, 0, 0, 100, C, 2}}},
    {2, {{25, 50, 0, 100, R, 1}, {75, 50, 0, 100, R, 2}}},
    // The catalogue's own arrangement: (0, 100) twice and (0, 0) not at all.
    {4, {{100, 0, 45, 100, C, 2}, {0, 100, 45, 100, C, 2}, {100, 100, 45, 100, C, 1}, {0, 100, 45, 100, C, 1}}},
    {2, {{50, 25, 0, 60, L, 1}, {50, 50, 0, 80, L, 2}}},
    {2, {{50, 25, 45, 60, L, 1}, {50, 50, 45, 80, L, 2}}},
    {2, {{50, 25, 90, 60, L, 1}, {50, 50, 90, 80, L, 2}}},
    {2, {{50, 25, 135, 60, L, 1}, {50, 50, 135, 80, L, 2}}},
    {2, {{50, 0, 0, 60, L, 1}, {0, 50, 0, 80, L, 2}}},
    {2, {{50, 100, 0, 60, L, 1}, {100, 50, 0, 80, L, 2}}},
    {2, {{0, 50, 90, 60, L, 1}, {50, 0, 90, 80, L, 2}}},
    {2, {{100, 50, 90, 60, L, 1}, {50, 100, 90, 80, L, 2}}},
};

void AppendLayout(GLAdvancedGradientPointList& points, const Layout* arrLayouts, int32_t nVariant, Color Color1,
                  Color Color2) {
    // The callers have already emptied the list, so an unknown variant leaves the bare background.
    if (nVariant < 0 || nVariant >= GLAdvancedGradientDescription::cVariantCount) return;
    const Layout& layout = arrLayouts[nVariant];
    for (int32_t i = 0; i < layout.m_nCount; ++i) {
        const LayoutPoint& p = layout.m_arrPoints[i];
        points.Add(p.m_nColor == 1 ? Color1 : Color2, p.m_nX, p.m_nY, p.m_fAngle, p.m_fIntensity, p.m_nShape);
    }
}

}  // namespace

void GLAdvancedGradientDescription::SetPredefindedAdvancedGradient(AdvancedGradientScheme nScheme, int32_t nVariant) {
    const int32_t nIndex = int32_t(nScheme);
    // An unknown scheme, unlike an unknown variant, leaves the whole description as it was.
    if (nIndex < 0 || nIndex >= cSchemeCount) return;
    const SchemeColors& scheme = c_arrSchemes[nIndex];
    if (scheme.m_bTwoColors)
        CreateTwoColorBasedGradient(scheme.m_Background, scheme.m_Color1, scheme.m_Color2, nVariant);
    else
        CreateOneColorBasedGradient(scheme.m_Background, scheme.m_Color1, nVariant);
}

// One colour is passed for both places, so a layout row gives the same result whichever colour
// number it holds.
void GLAdvancedGradientDescription::CreateOneColorBasedGradient(const Color& Background, const Color& rgbColor,
                                                                int32_t nVariant) {
    SetBackgroundColor(Background);
    Points.Clear();
    AppendLayout(Points, c_arrOneColorLayouts, nVariant, rgbColor, rgbColor);
}

// Swapping the colours gives a different picture: variant 0 puts Color1 at (0, 0) and Color2 at
// (100, 0), with Color2 blended last where they overlap.
void GLAdvancedGradientDescription::CreateTwoColorBasedGradient(const Color& Background, Color Color1, Color Color2,
                                                                int32_t nVariant) {
    SetBackgroundColor(Background);
    Points.Clear();
    AppendLayout(Points, c_arrTwoColorLayouts, nVariant, Color1, Color2);
}

}  // namespace Vevoror::Chart::ZARazi
