// Advanced gradients: a background colour with coloured light points blended over it in list
// order. The points, their list, the description with its change notification, saved form and
// catalogue of predefined schemes, the creator that paints a description pixel by pixel, and
// the texture made from a 256 × 256 painting.
#pragma once

#include <ZARazi/GLColor.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Rebindable.h>
#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// How a point measures the distance of a pixel.
enum class PointShape : int32_t {
    Circle = 0,     // round contours
    Rectangle = 1,  // square contours turned by the point's angle
    Line = 2,       // a straight band through the point in the direction of its angle
};

enum class AdvancedGradientScheme : int32_t {
    WhiteOnBlack = 0,
    WhiteOnRed = 1,
    WhiteOnGreen = 2,
    WhiteOnBlue = 3,
    Red = 4,
    Green = 5,
    Blue = 6,
    Sunset = 7,
    NightFall1 = 8,
    NightFall2 = 9,
    Ocean1 = 10,
    Ocean2 = 11,
    Ocean3 = 12,
    Ocean4 = 13,
    CalmWater1 = 14,
    CalmWater2 = 15,
    Desert1 = 16,
    Desert2 = 17,
    Fire1 = 18,
    Fire2 = 19,
    Fog1 = 20,
    Fog2 = 21,
    Mahogany1 = 22,
    Mahogany2 = 23,
};

// Implemented by the owner of a description, which is told whenever the description changes so
// that it can let go of the texture made from the old state.
class IAdvancedGradientCallback {
public:
    virtual ~IAdvancedGradientCallback() = default;
    virtual void OnReleaseAdvancedGradientTexture() {}
};

class GLAdvancedGradientDescription;
class GLAdvancedGradientPointList;

class GLAdvancedGradientPoint : public Platform::IRebindable {
public:
    // Opaque white at the centre (50, 50), angle 0, reach 100, a circle.
    GLAdvancedGradientPoint() = default;
    // Angle in degrees.
    GLAdvancedGradientPoint(Platform::Color Color, int32_t X, int32_t Y, float Angle, float Intensity,
                            PointShape Shape);
    // Reads the saved form written by GetObjectData; a missing key, an entry of another type or
    // a shape outside PointShape throws SerializationException naming the key.
    GLAdvancedGradientPoint(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    GLAdvancedGradientPoint(const GLAdvancedGradientPoint&) = delete;

    // Writes "m_Color" (int32, ARGB), "m_nX", "m_nY" (int32), "m_fAngle" (float, radians),
    // "m_fIntensity" (float) and "m_nShape" (int32). The parent link is not saved.
    void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const;

    // Every setter stores the value and then tells the description that holds the point.
    Platform::Color GetColor() const { return m_Color; }
    void SetColor(Platform::Color value);
    // Position in percent of the picture's side, from the top left.
    int32_t GetX() const { return m_nX; }
    void SetX(int32_t value);
    int32_t GetY() const { return m_nY; }
    void SetY(int32_t value);
    // In degrees; stored in radians.
    float GetAngle() const;
    void SetAngle(float value);
    // Reach in percent of the side: where the point's influence ends.
    float GetIntensity() const { return m_fIntensity; }
    void SetIntensity(float value);
    PointShape GetShape() const { return m_nShape; }
    void SetShape(PointShape value);
    // The stored angle, in radians.
    float GetAngleRadians() const { return m_fAngle; }

    // The point's layer at pixel (nX, nY), channels 0..255: its colour, with an alpha that
    // falls linearly from 255 at the point to 0 at its reach; (0, 0, 0, 0) beyond the reach.
    void MergeColor(int32_t nX, int32_t nY, GLInternalColor& rcResult) const;

    // Colour, position, angle (as stored), reach and shape all equal.
    bool operator==(const GLAdvancedGradientPoint& o) const;
    bool operator!=(const GLAdvancedGradientPoint& o) const { return !(*this == o); }
    // Both absent, or both present and equal.
    static bool AreEqual(const GLAdvancedGradientPoint* a, const GLAdvancedGradientPoint* b);
    // Copies the six values, then tells the description once. The parent stays.
    GLAdvancedGradientPoint& operator=(const GLAdvancedGradientPoint& from);

    // ---- parent link: the point list that holds the point ----
    void UpdateBackpointers(Platform::IRebindableParent* pParent) override { m_pParent = pParent; }
    void ClearBackpointers() override { m_pParent = nullptr; }
    Platform::IRebindableParent* GetParent() const override { return m_pParent; }
    void SetParent(Platform::IRebindableParent* pParent) override { m_pParent = pParent; }
    void CreateNonSerializedObjects() override {}

private:
    // Runs the description's UpdateFillEffect when the point sits in a description's list.
    void UpdateDescription();

    Platform::Color m_Color = Platform::Color(255, 255, 255, 255);
    int32_t m_nX = 50;
    int32_t m_nY = 50;
    float m_fAngle = 0.0f;
    float m_fIntensity = 100.0f;
    PointShape m_nShape = PointShape::Circle;
    Platform::IRebindableParent* m_pParent = nullptr;
};

// The points of a description, in blending order. The list owns its points, is their parent,
// and reports every change to the description that owns it.
class GLAdvancedGradientPointList : public Platform::IRebindableParent {
public:
    explicit GLAdvancedGradientPointList(GLAdvancedGradientDescription* pOwner) : m_pOwner(pOwner) {}
    GLAdvancedGradientPointList(const GLAdvancedGradientPointList&) = delete;
    GLAdvancedGradientPointList& operator=(const GLAdvancedGradientPointList&) = delete;

    int32_t GetCount() const { return int32_t(m_arrPoints.size()); }
    // The point at nIndex; an index outside the list throws ArgumentException.
    GLAdvancedGradientPoint& operator[](int32_t nIndex) const;
    // Appends the point (a null one throws ArgumentException), makes the list its parent and
    // returns it.
    GLAdvancedGradientPoint& Add(std::unique_ptr<GLAdvancedGradientPoint> pPoint);
    GLAdvancedGradientPoint& Add(Platform::Color Color, int32_t X, int32_t Y, float Angle, float Intensity,
                                 PointShape Shape);
    // Takes the point out; it forgets its parent.
    void RemoveAt(int32_t nIndex);
    void Clear();

    GLAdvancedGradientDescription* GetOwner() const { return m_pOwner; }
    // Makes the list the parent of every point, or (null) of none.
    void SetPointsParent(Platform::IRebindableParent* pParent);

private:
    void OnChange();

    GLAdvancedGradientDescription* m_pOwner;
    std::vector<std::unique_ptr<GLAdvancedGradientPoint>> m_arrPoints;
};

class GLAdvancedGradientDescription : public Platform::IRebindable, public Platform::IRebindableParent {
public:
    // Black background, no points; tells the callback (when given) once.
    explicit GLAdvancedGradientDescription(IAdvancedGradientCallback* pCallback = nullptr);
    // Reads the saved form written by GetObjectData, without callback or parent. Bad entries
    // throw SerializationException naming the key.
    GLAdvancedGradientDescription(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    GLAdvancedGradientDescription(const GLAdvancedGradientDescription&) = delete;

    // Writes "m_BackgroundColor" (int32, ARGB) and "Points": a record with "Count" (int32) and
    // one record per point under "0", "1", ... in list order. Parent and callback are not saved.
    void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context = {}) const;

    // The points, blended in list order.
    GLAdvancedGradientPointList Points{this};

    Platform::Color GetBackgroundColor() const { return m_BackgroundColor; }
    // Stores the colour and tells the callback.
    void SetBackgroundColor(Platform::Color value);
    IAdvancedGradientCallback* GetCallback() const { return m_pCallback; }

    // Tells the callback, when there is one, that textures of the old state are stale.
    void UpdateFillEffect();
    // The point list's change notification.
    void OnChange() { UpdateFillEffect(); }

    // Equal backgrounds and pairwise equal points in the same order.
    bool operator==(const GLAdvancedGradientDescription& o) const;
    bool operator!=(const GLAdvancedGradientDescription& o) const { return !(*this == o); }
    static bool AreEqual(const GLAdvancedGradientDescription* a, const GLAdvancedGradientDescription* b);
    // Takes the background (telling the callback) and a copy of every point; keeps its own
    // callback and parent.
    GLAdvancedGradientDescription& operator=(const GLAdvancedGradientDescription& from);
    // A new description without callback or parent, equal to this one.
    std::unique_ptr<GLAdvancedGradientDescription> Clone() const;

    // Fills the description from the catalogue: the scheme's background and colours in the
    // variant's arrangement (0 to 14; another variant gives the background alone). A scheme
    // outside the catalogue changes nothing.
    void SetPredefindedAdvancedGradient(AdvancedGradientScheme nScheme, int32_t nVariant);

    // ---- parent link: the host object that holds the description, which supplies the
    // callback when it is an IAdvancedGradientCallback ----
    void UpdateBackpointers(Platform::IRebindableParent* pParent) override;
    void ClearBackpointers() override;
    Platform::IRebindableParent* GetParent() const override { return m_Parent; }
    void SetParent(Platform::IRebindableParent* pParent) override { m_Parent = pParent; }
    void CreateNonSerializedObjects() override {}

    // Schemes and variants in the catalogue.
    static constexpr int32_t cSchemeCount = 24;
    static constexpr int32_t cVariantCount = 15;

protected:
    void CreateOneColorBasedGradient(const Platform::Color& Background, const Platform::Color& rgbColor,
                                     int32_t nVariant);
    void CreateTwoColorBasedGradient(const Platform::Color& Background, Platform::Color Color1,
                                     Platform::Color Color2, int32_t nVariant);

private:
    Platform::IRebindableParent* m_Parent = nullptr;
    Platform::Color m_BackgroundColor = Platform::Color(255, 0, 0, 0);
    IAdvancedGradientCallback* m_pCallback = nullptr;
};

class GLAdvancedGradientCreator {
public:
    // Paints the description into a new 32-bit ARGB bitmap of the size (owned by the caller),
    // opaque everywhere. A square size without dither is painted at its side; otherwise a
    // square of the larger side is painted and stretched to the size.
    std::unique_ptr<Platform::Bitmap> Create(const GLAdvancedGradientDescription& AdvancedGradientDescription,
                                             Platform::Size szBitmap, bool bDither);

    // Larger paintings are split into bands of rows painted on this many threads at most,
    // all joined before the painting returns.
    static constexpr int32_t cMaxPaintThreads = 4;
    // Pixel-point blends below which one thread paints alone.
    static constexpr int64_t cParallelWork = 1 << 15;

protected:
    // Paints the nSquareSize × nSquareSize bitmap pixel by pixel.
    void DrawGradient(Platform::Bitmap& bitmap, int32_t nSquareSize,
                      const GLAdvancedGradientDescription& AdvancedGradientDescription);
};

class GLAdvancedGradientTexture : public GLTexture {
public:
    // Side of the painted square.
    static constexpr int32_t cPaintSize = 256;

    explicit GLAdvancedGradientTexture(GLDevice* pDevice);

    // Paints the description at 256 × 256, keeps a copy of it and builds an RGBA texture.
    void Create(const GLAdvancedGradientDescription& rDescription, bool bHasBorder, Platform::Color BorderColor);

    // The texture's own copy of the description it was made from (without callback).
    const GLAdvancedGradientDescription& GetAdvancedGradientDescription() const { return *m_pDescription; }
    // Another advanced-gradient texture of an equal description with the same border.
    bool Equals(const GLSharedObject& other) const override;

private:
    std::unique_ptr<GLAdvancedGradientDescription> m_pDescription;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
