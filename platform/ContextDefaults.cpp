// Puts an off-screen context that another device used back into the state of a new context, so
// that a device taking it from the thread's pool draws exactly as on a context of its own: the
// attribute and matrix stacks, every fixed-function setting and switch, the texture units, the
// pixel store and transfer, the client arrays, and the objects (textures, display lists, buffer
// objects), which are deleted. Names of new objects continue after the deleted ones (OpenGL
// does not hand out a deleted name again in this renderer).
#include "platform/ContextDefaults.h"

#include "platform/OffscreenRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

namespace {

constexpr GLuint cSweptListNames = 65536;

template <class F>
F Proc(const char* name) {
    return reinterpret_cast<F>(OffscreenProcAddress(name));
}

// Table of entry points beyond the basic gl.h set, each filled by its member initializer through
// Proc. Constructing an Entry does the whole lookup, so the reset keeps one per thread rather than
// building it on each call.
struct Entry {
    PFNGLACTIVETEXTUREPROC ActiveTexture = Proc<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = Proc<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTexture");
    PFNGLGENBUFFERSPROC GenBuffers = Proc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    PFNGLDELETEBUFFERSPROC DeleteBuffers = Proc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    PFNGLBINDBUFFERPROC BindBuffer = Proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    PFNGLUSEPROGRAMPROC UseProgram = Proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
    PFNGLBLENDEQUATIONPROC BlendEquation = Proc<PFNGLBLENDEQUATIONPROC>("glBlendEquation");
    PFNGLBLENDCOLORPROC BlendColor = Proc<PFNGLBLENDCOLORPROC>("glBlendColor");
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = Proc<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer =
        Proc<PFNGLSECONDARYCOLORPOINTERPROC>("glSecondaryColorPointer");
    PFNGLFOGCOORDPOINTERPROC FogCoordPointer = Proc<PFNGLFOGCOORDPOINTERPROC>("glFogCoordPointer");
    PFNGLSAMPLECOVERAGEPROC SampleCoverage = Proc<PFNGLSAMPLECOVERAGEPROC>("glSampleCoverage");
    PFNGLPOINTPARAMETERFPROC PointParameterf = Proc<PFNGLPOINTPARAMETERFPROC>("glPointParameterf");
    PFNGLPOINTPARAMETERFVPROC PointParameterfv = Proc<PFNGLPOINTPARAMETERFVPROC>("glPointParameterfv");
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = Proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    PFNGLBINDVERTEXARRAYPROC BindVertexArray = Proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    PFNGLWINDOWPOS2FPROC WindowPos2f = Proc<PFNGLWINDOWPOS2FPROC>("glWindowPos2f");
    PFNGLMULTITEXCOORD4FVARBPROC MultiTexCoord4fv = Proc<PFNGLMULTITEXCOORD4FVARBPROC>("glMultiTexCoord4fv");
    PFNGLSECONDARYCOLOR3FPROC SecondaryColor3f = Proc<PFNGLSECONDARYCOLOR3FPROC>("glSecondaryColor3f");
    PFNGLFOGCOORDFPROC FogCoordf = Proc<PFNGLFOGCOORDFPROC>("glFogCoordf");
};

// Names 1 .. n - 1 of one kind, n being the next name OpenGL hands out, less those deleted by
// the last reset.
template <class Gen, class Del>
void DeleteNamesSince(GLuint& nDone, Gen gen, Del del) {
    GLuint next = 0;
    gen(1, &next);
    // OpenGL does not hand out 0 as a name, so 0 means the generation failed. nDone then stays as
    // it is and a later reset can still delete these names.
    if (next == 0) return;
    std::vector<GLuint> names;
    for (GLuint n = nDone + 1; n <= next; ++n) names.push_back(n);
    if (!names.empty()) del(GLsizei(names.size()), names.data());
    nDone = next;
}

// Brings one matrix stack down to a single identity matrix. It leaves mode selected as the current
// matrix mode, so callers must choose the mode they need afterwards. For GL_TEXTURE it acts on the
// stack of the active texture unit.
void ResetMatrices(GLenum mode, GLenum depthQuery) {
    glMatrixMode(mode);
    // A stack holds at least one matrix, so depth counts from 1. Starting at 1 means that a failed
    // query pops nothing.
    GLint depth = 1;
    glGetIntegerv(depthQuery, &depth);
    // Stops at 1 because popping the last matrix is an underflow error: a depth of 3 gives two
    // pops, and glLoadIdentity then replaces the matrix that remains.
    for (; depth > 1; --depth) glPopMatrix();
    glLoadIdentity();
}

// Resets what OpenGL keeps per texture unit: the texture matrix stack, the target switches and
// bindings, coordinate generation and the environment. It leaves this unit active and the matrix
// mode at modelview. The modelview matrix must already be the identity when it is called.
void ResetTextureUnit(const Entry& e, GLenum unit) {
    e.ActiveTexture(unit);
    ResetMatrices(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH);
    for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_3D),
                          GLenum(GL_TEXTURE_CUBE_MAP)}) {
        glDisable(target);
        glBindTexture(target, 0);
    }
    for (GLenum coord : {GLenum(GL_TEXTURE_GEN_S), GLenum(GL_TEXTURE_GEN_T), GLenum(GL_TEXTURE_GEN_R),
                         GLenum(GL_TEXTURE_GEN_Q)})
        glDisable(coord);
    // The planes follow the order of coords: S takes x, T takes y, and R and Q are zero.
    static const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    // Eye planes are taken through the modelview matrix, which is the identity here.
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 4; ++i) {
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(coords[i], GL_OBJECT_PLANE, planes[i]);
        glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
    }
    static const GLfloat zero[4] = {0, 0, 0, 0};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, zero);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    const GLenum sources[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    for (int i = 0; i < 3; ++i) {
        // The source and operand enums of the three combiner arguments are consecutive, so adding
        // i to the first one reaches arguments 0, 1 and 2.
        glTexEnvi(GL_TEXTURE_ENV, GLenum(GL_SOURCE0_RGB + i), GLint(sources[i]));
        glTexEnvi(GL_TEXTURE_ENV, GLenum(GL_SOURCE0_ALPHA + i), GLint(sources[i]));
        // The third RGB argument is the exception: it reads alpha by default, because
        // GL_INTERPOLATE uses it as the blend weight. The alpha operands below are GL_SRC_ALPHA
        // for all three.
        glTexEnvi(GL_TEXTURE_ENV, GLenum(GL_OPERAND0_RGB + i), i < 2 ? GL_SRC_COLOR : GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GLenum(GL_OPERAND0_ALPHA + i), GL_SRC_ALPHA);
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    // This bias and the point sprite replacement below belong to the unit and not to a texture
    // object, so resetting the textures would not reach them.
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_FALSE);
}

// The default texture objects (name 0) get back their empty images and parameters.
void ResetDefaultTextures() {
    static const GLfloat zero[4] = {0, 0, 0, 0};
    for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D)}) {
        // The two targets need different calls, as the 2D image also takes a height. A zero size
        // makes the image empty, so no pixels are read through the null pointer.
        if (target == GL_TEXTURE_1D)
            glTexImage1D(target, 0, GL_RGBA, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(target, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, zero);
        glTexParameterf(target, GL_TEXTURE_PRIORITY, 1.0f);
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
        glTexParameterf(target, GL_TEXTURE_MIN_LOD, -1000.0f);
        glTexParameterf(target, GL_TEXTURE_MAX_LOD, 1000.0f);
        glTexParameteri(target, GL_GENERATE_MIPMAP, GL_FALSE);
    }
}

// Needs an identity modelview matrix, because light positions and spot directions are transformed
// by it when they are set. GL_COLOR_MATERIAL must be off as well, or the ambient and diffuse
// material would go on following the current colour instead of taking the values given here.
void ResetLightsAndMaterial() {
    // Eight is the least number of lights OpenGL guarantees, and it stands if the query fails.
    GLint nLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &nLights);
    static const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    // A w of 0 makes the light directional, shining from +z.
    static const GLfloat position[4] = {0, 0, 1, 0}, direction[3] = {0, 0, -1};
    for (GLint i = 0; i < nLights; ++i) {
        const GLenum l = GLenum(GL_LIGHT0 + i);
        glDisable(l);
        glLightfv(l, GL_AMBIENT, black);
        // Light 0 is the only one that starts out white; the others start black and add nothing
        // even when enabled.
        glLightfv(l, GL_DIFFUSE, i == 0 ? white : black);
        glLightfv(l, GL_SPECULAR, i == 0 ? white : black);
        glLightfv(l, GL_POSITION, position);
        glLightfv(l, GL_SPOT_DIRECTION, direction);
        glLightf(l, GL_SPOT_EXPONENT, 0.0f);
        // 180 is the special value for no spot cone: the light shines in all directions.
        glLightf(l, GL_SPOT_CUTOFF, 180.0f);
        glLightf(l, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(l, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(l, GL_QUADRATIC_ATTENUATION, 0.0f);
    }
    static const GLfloat modelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    static const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    static const GLfloat indexes[3] = {0, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
    // Set while GL_COLOR_MATERIAL is off, so this only records which properties would follow the
    // colour and does not overwrite the material set above.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}

// Resets how pixel data is read from and written to client memory and how it is changed on the
// way. It must run before glPolygonStipple, which unpacks its pattern under these settings, and
// with no unpack buffer bound, since the pixel maps are read through plain pointers.
void ResetPixelStoreAndTransfer() {
    for (GLenum e : {GLenum(GL_PACK_SWAP_BYTES), GLenum(GL_PACK_LSB_FIRST), GLenum(GL_PACK_ROW_LENGTH),
                     GLenum(GL_PACK_SKIP_ROWS), GLenum(GL_PACK_SKIP_PIXELS), GLenum(GL_PACK_IMAGE_HEIGHT),
                     GLenum(GL_PACK_SKIP_IMAGES), GLenum(GL_UNPACK_SWAP_BYTES), GLenum(GL_UNPACK_LSB_FIRST),
                     GLenum(GL_UNPACK_ROW_LENGTH), GLenum(GL_UNPACK_SKIP_ROWS), GLenum(GL_UNPACK_SKIP_PIXELS),
                     GLenum(GL_UNPACK_IMAGE_HEIGHT), GLenum(GL_UNPACK_SKIP_IMAGES)})
        glPixelStorei(e, 0);
    // The alignments are the pixel store values whose default is not 0, which is why they are
    // outside the loop.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glPixelTransferi(GL_MAP_STENCIL, GL_FALSE);
    glPixelTransferi(GL_INDEX_SHIFT, 0);
    glPixelTransferi(GL_INDEX_OFFSET, 0);
    // GL_ALPHA_SCALE here is the pixel transfer scale. It shares its enum with the texture
    // environment scale set in ResetTextureUnit, but the two are separate state.
    for (GLenum e : {GLenum(GL_RED_SCALE), GLenum(GL_GREEN_SCALE), GLenum(GL_BLUE_SCALE), GLenum(GL_ALPHA_SCALE),
                     GLenum(GL_DEPTH_SCALE)})
        glPixelTransferf(e, 1.0f);
    for (GLenum e : {GLenum(GL_RED_BIAS), GLenum(GL_GREEN_BIAS), GLenum(GL_BLUE_BIAS), GLenum(GL_ALPHA_BIAS),
                     GLenum(GL_DEPTH_BIAS)})
        glPixelTransferf(e, 0.0f);
    static const GLfloat zero = 0.0f;
    static const GLuint zeroIndex = 0;
    // A new pixel map has one entry with the value 0, hence the size of 1.
    for (GLenum map : {GLenum(GL_PIXEL_MAP_I_TO_I), GLenum(GL_PIXEL_MAP_S_TO_S)}) glPixelMapuiv(map, 1, &zeroIndex);
    for (GLenum map : {GLenum(GL_PIXEL_MAP_I_TO_R), GLenum(GL_PIXEL_MAP_I_TO_G), GLenum(GL_PIXEL_MAP_I_TO_B),
                       GLenum(GL_PIXEL_MAP_I_TO_A), GLenum(GL_PIXEL_MAP_R_TO_R), GLenum(GL_PIXEL_MAP_G_TO_G),
                       GLenum(GL_PIXEL_MAP_B_TO_B), GLenum(GL_PIXEL_MAP_A_TO_A)})
        glPixelMapfv(map, 1, &zero);
    glPixelZoom(1.0f, 1.0f);
}

// Turns the vertex arrays off and gives them back their default formats and null pointers. Vertex
// array object 0 must be bound, or the changes would land in another object. nUnits counts texture
// coordinate sets, and the loop at the end leaves client unit 0 active.
void ResetClientArrays(const Entry& e, GLint nUnits) {
    for (GLenum a : {GLenum(GL_VERTEX_ARRAY), GLenum(GL_NORMAL_ARRAY), GLenum(GL_COLOR_ARRAY),
                     GLenum(GL_INDEX_ARRAY), GLenum(GL_EDGE_FLAG_ARRAY), GLenum(GL_FOG_COORD_ARRAY),
                     GLenum(GL_SECONDARY_COLOR_ARRAY)})
        glDisableClientState(a);
    // The pointer calls below record the buffer bound at that moment. With none bound, nullptr is
    // a plain null pointer and not offset 0 into a buffer.
    e.BindBuffer(GL_ARRAY_BUFFER, 0);
    e.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    glIndexPointer(GL_FLOAT, 0, nullptr);
    glEdgeFlagPointer(0, nullptr);
    e.FogCoordPointer(GL_FLOAT, 0, nullptr);
    e.SecondaryColorPointer(3, GL_FLOAT, 0, nullptr);
    // The texture coordinate array exists once per client unit, so it is missing from the list
    // above. Counting down makes unit 0 the last one selected.
    for (GLint u = nUnits - 1; u >= 0; --u) {
        e.ClientActiveTexture(GLenum(GL_TEXTURE0 + u));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
    }
}

}  // namespace

void ResetToNewContextState(int32_t nWidth, int32_t nHeight, ContextNames& names) {
    static thread_local const Entry t_Entry;
    const Entry& e = t_Entry;
    // A frame left inside glBegin, in feedback or selection: back to plain rendering.
    glEnd();
    glRenderMode(GL_RENDER);
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth) glPopAttrib();
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 0; --depth) glPopClientAttrib();

    e.BindVertexArray(0);
    e.BindFramebuffer(GL_FRAMEBUFFER, 0);
    e.UseProgram(0);
    for (GLenum b : {GLenum(GL_PIXEL_PACK_BUFFER), GLenum(GL_PIXEL_UNPACK_BUFFER)}) e.BindBuffer(b, 0);
    DeleteNamesSince(names.nTextures, glGenTextures, glDeleteTextures);
    DeleteNamesSince(names.nBuffers, e.GenBuffers, e.DeleteBuffers);
    // Mesa 22 hands out the list name after every one it handed out before; Mesa 25 the lowest
    // free one, even for a block of names after a higher one. Every name up to the next one, and
    // at least the first cSweptListNames, are deleted (a fraction of a millisecond).
    const GLuint nextList = glGenLists(1);
    const GLuint upTo = std::max({nextList, GLuint(names.nLists), cSweptListNames});
    glDeleteLists(1, GLsizei(upTo));
    if (nextList) names.nLists = nextList;

    GLint nUnits = 1, nCoords = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &nUnits);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &nCoords);
    ResetMatrices(GL_PROJECTION, GL_PROJECTION_STACK_DEPTH);
    ResetMatrices(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH);
    for (GLint u = std::max(nUnits, nCoords) - 1; u >= 0; --u) ResetTextureUnit(e, GLenum(GL_TEXTURE0 + u));
    ResetDefaultTextures();
    glMatrixMode(GL_MODELVIEW);
    ResetClientArrays(e, nCoords);

    // Switches that are off in a new context; dithering and multisampling are on.
    GLint nClipPlanes = 6;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &nClipPlanes);
    for (GLint i = 0; i < nClipPlanes; ++i) {
        static const GLdouble zeroPlane[4] = {0, 0, 0, 0};
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
        glClipPlane(GLenum(GL_CLIP_PLANE0 + i), zeroPlane);
    }
    for (GLenum cap :
         {GLenum(GL_ALPHA_TEST), GLenum(GL_AUTO_NORMAL), GLenum(GL_BLEND), GLenum(GL_COLOR_LOGIC_OP),
          GLenum(GL_INDEX_LOGIC_OP), GLenum(GL_COLOR_MATERIAL), GLenum(GL_CULL_FACE), GLenum(GL_DEPTH_TEST),
          GLenum(GL_FOG), GLenum(GL_LIGHTING), GLenum(GL_LINE_SMOOTH), GLenum(GL_LINE_STIPPLE),
          GLenum(GL_NORMALIZE), GLenum(GL_RESCALE_NORMAL), GLenum(GL_POINT_SMOOTH), GLenum(GL_POLYGON_OFFSET_FILL),
          GLenum(GL_POLYGON_OFFSET_LINE), GLenum(GL_POLYGON_OFFSET_POINT), GLenum(GL_POLYGON_SMOOTH),
          GLenum(GL_POLYGON_STIPPLE), GLenum(GL_SCISSOR_TEST), GLenum(GL_STENCIL_TEST), GLenum(GL_COLOR_SUM),
          GLenum(GL_SAMPLE_ALPHA_TO_COVERAGE), GLenum(GL_SAMPLE_ALPHA_TO_ONE), GLenum(GL_SAMPLE_COVERAGE),
          GLenum(GL_POINT_SPRITE), GLenum(GL_VERTEX_PROGRAM_POINT_SIZE), GLenum(GL_DEPTH_CLAMP),
          GLenum(GL_FRAMEBUFFER_SRGB), GLenum(GL_PRIMITIVE_RESTART), GLenum(GL_TEXTURE_CUBE_MAP_SEAMLESS),
          GLenum(GL_MAP1_VERTEX_3), GLenum(GL_MAP1_VERTEX_4), GLenum(GL_MAP1_INDEX), GLenum(GL_MAP1_COLOR_4),
          GLenum(GL_MAP1_NORMAL), GLenum(GL_MAP1_TEXTURE_COORD_1), GLenum(GL_MAP1_TEXTURE_COORD_2),
          GLenum(GL_MAP1_TEXTURE_COORD_3), GLenum(GL_MAP1_TEXTURE_COORD_4), GLenum(GL_MAP2_VERTEX_3),
          GLenum(GL_MAP2_VERTEX_4), GLenum(GL_MAP2_INDEX), GLenum(GL_MAP2_COLOR_4), GLenum(GL_MAP2_NORMAL),
          GLenum(GL_MAP2_TEXTURE_COORD_1), GLenum(GL_MAP2_TEXTURE_COORD_2), GLenum(GL_MAP2_TEXTURE_COORD_3),
          GLenum(GL_MAP2_TEXTURE_COORD_4)})
        glDisable(cap);
    glEnable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
    while (glGetError() != GL_NO_ERROR) {
    }

    ResetLightsAndMaterial();
    ResetPixelStoreAndTransfer();

    glViewport(0, 0, nWidth, nHeight);
    glScissor(0, 0, nWidth, nHeight);
    glDepthRange(0.0, 1.0);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClearAccum(0, 0, 0, 0);
    glClearIndex(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glIndexMask(~0u);
    glDepthFunc(GL_LESS);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    e.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    e.BlendEquation(GL_FUNC_ADD);
    e.BlendColor(0, 0, 0, 0);
    glLogicOp(GL_COPY);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPolygonOffset(0.0f, 0.0f);
    static const GLubyte solid[128] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    glPolygonStipple(solid);
    glLineStipple(1, 0xffff);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    e.PointParameterf(GL_POINT_SIZE_MIN, 0.0f);
    GLfloat pointRange[2] = {0, 8192.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
    e.PointParameterf(GL_POINT_SIZE_MAX, pointRange[1]);
    e.PointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 1.0f);
    static const GLfloat attenuation[3] = {1, 0, 0};
    e.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    e.SampleCoverage(1.0f, GL_FALSE);
    static const GLfloat fogColor[4] = {0, 0, 0, 0};
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 1.0f);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogf(GL_FOG_INDEX, 0.0f);
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    for (GLenum hint : {GLenum(GL_PERSPECTIVE_CORRECTION_HINT), GLenum(GL_POINT_SMOOTH_HINT),
                        GLenum(GL_LINE_SMOOTH_HINT), GLenum(GL_POLYGON_SMOOTH_HINT), GLenum(GL_FOG_HINT),
                        GLenum(GL_GENERATE_MIPMAP_HINT), GLenum(GL_TEXTURE_COMPRESSION_HINT)})
        glHint(hint, GL_DONT_CARE);
    glDrawBuffer(GLenum(names.nDrawBuffer ? names.nDrawBuffer : OffscreenColorBuffer()));
    glReadBuffer(GLenum(names.nReadBuffer ? names.nReadBuffer : OffscreenColorBuffer()));
    glEdgeFlag(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glIndexf(1.0f);
    glNormal3f(0, 0, 1);
    for (GLint u = nCoords - 1; u >= 0; --u) {
        static const GLfloat origin[4] = {0, 0, 0, 1};
        e.MultiTexCoord4fv(GLenum(GL_TEXTURE0 + u), origin);
    }
    e.SecondaryColor3f(0, 0, 0);
    e.FogCoordf(0.0f);
    // The raster position takes the current colour and texture coordinates set above.
    e.WindowPos2f(0, 0);
    glMapGrid1f(1, 0, 1);
    glMapGrid2f(1, 0, 1, 1, 0, 1);
    e.ActiveTexture(GL_TEXTURE0);
    e.ClientActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    glFinish();
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
