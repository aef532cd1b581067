// Off-screen contexts handed from one device to the next on a thread: the next device of the
// same pixel format takes the context a disposed one gave back, finds it exactly as a new
// context, and draws the same pixels as on a context of its own.
#include "tests/TestSupport.h"

#include "scenes/Scenes.h"

#include <ZARazi/Platform/DeviceContext.h>

// Checks that a context passed from a disposed device to the next one carries nothing over. The
// helpers split the work: StateOf takes a snapshot of the current context as a map from names to
// values, LeaveEverythingChanged dirties the context, and Picture renders a scene to raw bytes.
// The tests run their devices on threads started by OnNewThread, because the pool belongs to the
// thread and its count must start at zero. Disposing a device fills the pool and Init draws from
// it, so the order of these calls decides which device gets which context. The macro has to come
// before the GL headers, which otherwise leave out prototypes such as glGenBuffers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using ZARaziTest::TestDevice;
namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

// Runs f on a thread of its own, whose pool starts empty.
template <class F>
void OnNewThread(F f) {
    // Joining before returning lets callers capture locals by reference and read the results
    // afterwards without a lock. It also keeps the outer thread idle while a nested one runs.
    std::thread(f).join();
}

// Everything glGet, glIsEnabled and the per-object queries report of the current context, by
// name: the classic state enumerants and those of the later versions are tried one by one, so
// that the list does not depend on knowing what a device may change.
std::map<std::string, std::vector<float>> StateOf() {
    std::map<std::string, std::vector<float>> state;
    std::vector<float> values(4096);
    const auto record = [&](const std::string& name, auto query) {
        std::fill(values.begin(), values.end(), -12345.0f);
        query(values.data());
        if (glGetError() != GL_NO_ERROR) return;
        size_t n = values.size();
        while (n > 0 && values[n - 1] == -12345.0f) --n;
        state[name].assign(values.begin(), values.begin() + ptrdiff_t(n));
    };
    const auto hex = [](unsigned v) {
        char s[16];
        std::snprintf(s, sizeof s, "%04x", v);
        return std::string(s);
    };
    GLint nUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &nUnits);
    for (GLint u = 0; u < nUnits; ++u) {
        glActiveTexture(GLenum(GL_TEXTURE0 + u));
        glClientActiveTexture(GLenum(GL_TEXTURE0 + u));
        const std::string unit = "unit " + std::to_string(u) + " ";
        for (unsigned e = 0x0100; e < 0x9000; ++e) {
            // The active units themselves differ while this loop runs; the clock moves on.
            if (e == GL_ACTIVE_TEXTURE || e == GL_CLIENT_ACTIVE_TEXTURE || e == GL_TIMESTAMP) continue;
            // Free memory (GL_ATI_meminfo, from Mesa 25) is no setting of the context.
            if (e >= 0x87FB && e <= 0x87FD) continue;
            if (u > 0 && e < 0x0B00) continue;
            record(unit + "get " + hex(e), [e](float* v) { glGetFloatv(GLenum(e), v); });
            if (u == 0 || (e >= 0x0C60 && e <= 0x0DFF) || (e >= 0x8500 && e <= 0x8600))
                record(unit + "enabled " + hex(e), [e](float* v) { v[0] = float(glIsEnabled(GLenum(e))); });
        }
        for (GLenum p : {GLenum(GL_TEXTURE_ENV_MODE), GLenum(GL_TEXTURE_ENV_COLOR), GLenum(GL_COMBINE_RGB),
                         GLenum(GL_COMBINE_ALPHA), GLenum(GL_SOURCE0_RGB), GLenum(GL_SOURCE1_RGB),
                         GLenum(GL_SOURCE2_RGB), GLenum(GL_OPERAND0_RGB), GLenum(GL_OPERAND2_RGB),
                         GLenum(GL_OPERAND0_ALPHA), GLenum(GL_RGB_SCALE), GLenum(GL_ALPHA_SCALE)})
            record(unit + "env " + hex(p), [p](float* v) { glGetTexEnvfv(GL_TEXTURE_ENV, p, v); });
        for (GLenum c : {GLenum(GL_S), GLenum(GL_T), GLenum(GL_R), GLenum(GL_Q)})
            for (GLenum p : {GLenum(GL_TEXTURE_GEN_MODE), GLenum(GL_OBJECT_PLANE), GLenum(GL_EYE_PLANE)})
                record(unit + "gen " + hex(c) + " " + hex(p), [c, p](float* v) { glGetTexGenfv(c, p, v); });
        for (GLenum t : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D)})
            for (GLenum p : {GLenum(GL_TEXTURE_MIN_FILTER), GLenum(GL_TEXTURE_MAG_FILTER),
                             GLenum(GL_TEXTURE_WRAP_S), GLenum(GL_TEXTURE_WRAP_T), GLenum(GL_TEXTURE_BORDER_COLOR),
                             GLenum(GL_TEXTURE_PRIORITY), GLenum(GL_GENERATE_MIPMAP)}) {
                record(unit + "tex " + hex(t) + " " + hex(p), [t, p](float* v) { glGetTexParameterfv(t, p, v); });
                record(unit + "level0 " + hex(t),
                       [t](float* v) { glGetTexLevelParameterfv(t, 0, GL_TEXTURE_WIDTH, v); });
            }
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    for (int l = 0; l < 8; ++l)
        for (GLenum p : {GLenum(GL_AMBIENT), GLenum(GL_DIFFUSE), GLenum(GL_SPECULAR), GLenum(GL_POSITION),
                         GLenum(GL_SPOT_DIRECTION), GLenum(GL_SPOT_EXPONENT), GLenum(GL_SPOT_CUTOFF),
                         GLenum(GL_CONSTANT_ATTENUATION), GLenum(GL_LINEAR_ATTENUATION),
                         GLenum(GL_QUADRATIC_ATTENUATION)})
            record("light " + std::to_string(l) + " " + hex(p),
                   [l, p](float* v) { glGetLightfv(GLenum(GL_LIGHT0 + l), p, v); });
    for (GLenum f : {GLenum(GL_FRONT), GLenum(GL_BACK)})
        for (GLenum p : {GLenum(GL_AMBIENT), GLenum(GL_DIFFUSE), GLenum(GL_SPECULAR), GLenum(GL_EMISSION),
                         GLenum(GL_SHININESS)})
            record("material " + hex(f) + " " + hex(p), [f, p](float* v) { glGetMaterialfv(f, p, v); });
    for (GLenum m : {GLenum(GL_PIXEL_MAP_I_TO_R), GLenum(GL_PIXEL_MAP_R_TO_R)})
        record("pixel map " + hex(m), [m](float* v) { glGetPixelMapfv(m, v); });
    for (GLuint n = 1; n <= 64; ++n) {
        record("texture " + std::to_string(n), [n](float* v) { v[0] = float(glIsTexture(n)); });
        record("list " + std::to_string(n), [n](float* v) { v[0] = float(glIsList(n)); });
        record("buffer " + std::to_string(n), [n](float* v) { v[0] = float(glIsBuffer(n)); });
    }
    GLubyte stipple[128];
    glGetPolygonStipple(stipple);
    state["stipple"].assign(stipple, stipple + 128);
    return state;
}

// Settings and objects a host might leave behind, beyond what a scene sets.
void LeaveEverythingChanged() {
    GLuint t[3];
    glGenTextures(3, t);
    // A generated name becomes a texture when it is first bound, so glIsTexture reports t[1] but
    // not t[0] or t[2].
    glBindTexture(GL_TEXTURE_2D, t[1]);
    const uint32_t texel = 0xff00ff00u;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glNewList(glGenLists(2), GL_COMPILE);
    glEndList();
    GLuint b;
    glGenBuffers(1, &b);
    glBindBuffer(GL_ARRAY_BUFFER, b);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    // Dirties a second unit as well, since a reset that handled just the active unit would miss
    // it. The texture matrix scaled below is also the one of unit 1.
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_GEN_S);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // With name 0 bound, this gives the default texture an image and a filter. Deleting the
    // generated textures would not undo that.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glMatrixMode(GL_PROJECTION);
    // This push and the three below have no matching pop, so the stacks stay deeper than in a new
    // context.
    glPushMatrix();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(1, 2, 3);
    // Saves the state as it is here, with the texture changes above already made. Popping it would
    // bring back the old blending or fog, but not the old texture settings.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    for (GLenum cap : {GLenum(GL_BLEND), GLenum(GL_FOG), GLenum(GL_LIGHT5), GLenum(GL_CLIP_PLANE2),
                       GLenum(GL_POLYGON_STIPPLE), GLenum(GL_SCISSOR_TEST), GLenum(GL_NORMALIZE)})
        glEnable(cap);
    glDisable(GL_DITHER);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glClearAccum(0.5f, 0, 0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // If it survived, this would space the rows of a later pixel readback 7 pixels apart.
    glPixelStorei(GL_PACK_ROW_LENGTH, 7);
    glPixelTransferf(GL_RED_SCALE, 2.0f);
    glPixelZoom(2, 3);
    const float red[4] = {1, 0, 0, 1};
    glLightfv(GL_LIGHT3, GL_DIFFUSE, red);
    glMaterialfv(GL_BACK, GL_EMISSION, red);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glFogf(GL_FOG_DENSITY, 0.25f);
    glColor3f(0, 1, 0);
    glNormal3f(1, 0, 0);
    glRasterPos2f(0.5f, 0.5f);
    glLineWidth(3);
    glPointSize(4);
    const GLubyte dashes[128] = {0x0f};
    glPolygonStipple(dashes);
    glDepthFunc(GL_GREATER);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT, GL_LINE);
    glHint(GL_FOG_HINT, GL_NICEST);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 12, &texel);
    glViewport(3, 4, 5, 6);
    glScissor(1, 1, 2, 2);
}

// The 24-bit pixels of the scene rendered at 160 x 120.
std::vector<uint8_t> Picture(const std::string& scene) {
    // The scene name must be one that FindScene knows, as the result is dereferenced unchecked.
    auto d = ZARaziRender::FindScene(scene)->create(ZARaziRender::CameraOptions{});
    d->Init(true, nullptr, P::Size(160, 120), 24);
    P::Bitmap bmp(160, 120, P::PixelFormat::Format24bppRgb);
    d->RenderToBitmap(&bmp);
    // Gives the context back to this thread's pool, where the next call of Picture finds it.
    d->Dispose();
    const uint8_t* p = static_cast<const P::Bitmap&>(bmp).GetBits();
    // Copies whole strides, so row padding would be compared too. A row of 160 pixels at 3 bytes
    // is 480 bytes, already a multiple of four.
    return std::vector<uint8_t>(p, p + size_t(bmp.GetStride()) * 120);
}

}  // namespace

TEST(ContextPool, TheNextDeviceOfTheSameFormatOnTheThreadTakesTheContext) {
    OnNewThread([] {
        EXPECT_EQ(P::GetPooledContextCount(), 0);
        TestDevice first;
        first.Init(true, nullptr, P::Size(40, 30), 24);
        first.Dispose();
        EXPECT_EQ(P::GetPooledContextCount(), 1);
        // Another thread has a pool of its own.
        OnNewThread([] { EXPECT_EQ(P::GetPooledContextCount(), 0); });
        // An 8-bit device does not take the 24-bit device's context; a 24-bit one does.
        TestDevice indexed;
        indexed.Init(true, nullptr, P::Size(40, 30), 8);
        EXPECT_EQ(P::GetPooledContextCount(), 1);
        TestDevice second;
        second.Init(true, nullptr, P::Size(64, 48), 24);
        EXPECT_EQ(P::GetPooledContextCount(), 0);
        // Kept at most once per format: the third 24-bit context is destroyed.
        TestDevice third;
        // The pool is empty by now, so this device needs a new context and two 24-bit ones are
        // alive at once.
        third.Init(true, nullptr, P::Size(64, 48), 24);
        second.Dispose();
        third.Dispose();
        indexed.Dispose();
        // One 24-bit context, from second, and the 8-bit one from indexed.
        EXPECT_EQ(P::GetPooledContextCount(), 2);
    });
}

TEST(ContextPool, ATakenContextIsInTheStateOfANewOne) {
    OnNewThread([] {
        std::map<std::string, std::vector<float>> fresh, reused;
        TestDevice first;
        // The snapshot has to come first; after the changes it would no longer describe a new
        // context.
        first.scene = [&](TestDevice&) {
            fresh = StateOf();
            LeaveEverythingChanged();
        };
        first.Init(true, nullptr, P::Size(64, 48), 24);
        // Read right after the context is made current for the device's first frame.
        first.Render();
        first.Dispose();
        TestDevice second;
        // Same size and depth as the first device, so that values such as the viewport agree and
        // the pool has a matching context.
        second.Init(true, nullptr, P::Size(64, 48), 24);
        // Zero shows that the pooled context was taken. Otherwise two new contexts would be
        // compared and the test would prove nothing.
        EXPECT_EQ(P::GetPooledContextCount(), 0);
        second.scene = [&](TestDevice&) { reused = StateOf(); };
        second.Render();
        second.Dispose();
        // Guards against an empty pass: if nearly all queries failed, the loop below would have
        // little to compare.
        ASSERT_GT(fresh.size(), 300u);
        for (const auto& [name, values] : fresh) {
            const auto it = reused.find(name);
            if (it == reused.end()) {
                ADD_FAILURE() << name << " is missing";
                continue;
            }
            EXPECT_EQ(values, it->second) << name;
        }
        // The loop finds names missing from reused; equal sizes also rule out names that appear
        // there alone.
        EXPECT_EQ(fresh.size(), reused.size());
    });
}

TEST(ContextPool, ScenesDrawTheSamePixelsOnATakenContext) {
    const std::vector<std::string> scenes = {"bar-chart", "textured-bars", "pie", "surface"};
    std::map<std::string, std::vector<uint8_t>> alone;
    // A new thread for each scene means an empty pool, so each reference picture comes from a
    // context of its own.
    for (const std::string& s : scenes) OnNewThread([&] { alone[s] = Picture(s); });
    // On one thread, each scene after the others.
    OnNewThread([&] {
        // Apart from the very first picture, each one here is drawn on the context its predecessor
        // left. The second round adds the step from the last scene back to the first.
        for (int round = 0; round < 2; ++round)
            for (const std::string& s : scenes) EXPECT_TRUE(Picture(s) == alone[s]) << s << " in round " << round;
    });
}
