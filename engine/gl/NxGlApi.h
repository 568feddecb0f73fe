// The one table of OpenGL entry points. Every OpenGL call of the engine goes
// through Nx::gl, so that tests can swap in a recording table (NxGlRecorder.h)
// and the entry points come from the window layer's get-address function
// rather than from a link-time libGL.
//
// Core (OpenGL 1.1) entries are loaded when a context is made (GlLoadCore);
// extension entries are loaded by the capability check's tiers
// (GlLoadExtensions) and stay null below them, so users test the feature flag
// or the pointer. Before GlLoadCore the core entries do nothing and answer 0.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// Kinds of entries: CORE is OpenGL 1.1; EXT is a required extension function;
// OPT an optional one (its absence is only logged); QUIET an optional one of a
// faster path that has a fallback (its absence is not logged).
// X(kind, return type, name, (parameters), (arguments))
#define NX_GL_FUNCTIONS(X)                                                                                   \
    X(CORE, void, glEnable, (GLenum cap), (cap))                                                             \
    X(CORE, void, glDisable, (GLenum cap), (cap))                                                            \
    X(CORE, GLboolean, glIsEnabled, (GLenum cap), (cap))                                                     \
    X(CORE, void, glFogf, (GLenum pname, GLfloat param), (pname, param))                                     \
    X(CORE, void, glFogi, (GLenum pname, GLint param), (pname, param))                                       \
    X(CORE, void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params))                           \
    X(CORE, void, glDepthMask, (GLboolean flag), (flag))                                                     \
    X(CORE, void, glDepthFunc, (GLenum func), (func))                                                        \
    X(CORE, void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))           \
    X(CORE, void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                   \
    X(CORE, void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                         \
    X(CORE, void, glLightModeli, (GLenum pname, GLint param), (pname, param))                                \
    X(CORE, void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                    \
    X(CORE, void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                         \
    X(CORE, void, glCullFace, (GLenum mode), (mode))                                                         \
    X(CORE, void, glFrontFace, (GLenum mode), (mode))                                                        \
    X(CORE, void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                     \
    X(CORE, void, glPointSize, (GLfloat size), (size))                                                       \
    X(CORE, void, glLineWidth, (GLfloat width), (width))                                                     \
    X(CORE, void, glHint, (GLenum target, GLenum mode), (target, mode))                                      \
    X(CORE, void, glShadeModel, (GLenum mode), (mode))                                                       \
    X(CORE, void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                   \
    X(CORE, void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))              \
    X(CORE, void, glStencilMask, (GLuint mask), (mask))                                                      \
    X(CORE, void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))       \
    X(CORE, void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))      \
    X(CORE, void, glClear, (GLbitfield mask), (mask))                                                        \
    X(CORE, void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))              \
    X(CORE, void, glClearDepth, (GLclampd depth), (depth))                                                   \
    X(CORE, void, glClearStencil, (GLint s), (s))                                                            \
    X(CORE, void, glMatrixMode, (GLenum mode), (mode))                                                       \
    X(CORE, void, glLoadIdentity, (), ())                                                                    \
    X(CORE, void, glLoadMatrixf, (const GLfloat* m), (m))                                                    \
    X(CORE, void, glMultMatrixf, (const GLfloat* m), (m))                                                    \
    X(CORE, void, glPushMatrix, (), ())                                                                      \
    X(CORE, void, glPopMatrix, (), ())                                                                       \
    X(CORE, void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                     \
    X(CORE, void, glColor4fv, (const GLfloat* v), (v))                                                       \
    X(CORE, void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                    \
    X(CORE, void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))   \
    X(CORE, void, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param))               \
    X(CORE, void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))    \
    X(CORE, void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))              \
    X(CORE, void, glEnableClientState, (GLenum array), (array))                                              \
    X(CORE, void, glDisableClientState, (GLenum array), (array))                                             \
    X(CORE, void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* ptr),               \
      (size, type, stride, ptr))                                                                             \
    X(CORE, void, glNormalPointer, (GLenum type, GLsizei stride, const void* ptr), (type, stride, ptr))      \
    X(CORE, void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* ptr),                \
      (size, type, stride, ptr))                                                                             \
    X(CORE, void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* ptr),             \
      (size, type, stride, ptr))                                                                             \
    X(CORE, void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))             \
    X(CORE, void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),            \
      (mode, count, type, indices))                                                                          \
    X(CORE, void, glBegin, (GLenum mode), (mode))                                                            \
    X(CORE, void, glEnd, (), ())                                                                             \
    X(CORE, void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                  \
    X(CORE, void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                              \
    X(CORE, void, glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r))                                \
    X(CORE, void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                  \
    X(CORE, const GLubyte*, glGetString, (GLenum name), (name))                                              \
    X(CORE, void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                            \
    X(CORE, void, glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))                            \
    X(CORE, GLenum, glGetError, (), ())                                                                      \
    X(CORE, void, glFlush, (), ())                                                                           \
    X(CORE, void, glFinish, (), ())                                                                          \
    X(CORE, void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                              \
    X(CORE, void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                      \
    X(CORE, void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                         \
    X(CORE, void, glTexImage1D,                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLint border, GLenum format,         \
       GLenum type, const void* pixels),                                                                     \
      (target, level, internalformat, width, border, format, type, pixels))                                  \
    X(CORE, void, glTexImage2D,                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,        \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, internalformat, width, height, border, format, type, pixels))                          \
    X(CORE, void, glTexSubImage2D,                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,              \
       GLenum format, GLenum type, const void* pixels),                                                      \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                \
    X(CORE, void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))       \
    X(CORE, void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))     \
    X(CORE, void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),                    \
      (target, pname, params))                                                                               \
    X(CORE, void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))             \
    X(CORE, void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                \
    X(CORE, void, glPushClientAttrib, (GLbitfield mask), (mask))                                             \
    X(CORE, void, glPopClientAttrib, (), ())                                                                 \
    X(CORE, void, glReadPixels,                                                                              \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),           \
      (x, y, width, height, format, type, pixels))                                                           \
    X(CORE, void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels),     \
      (target, level, format, type, pixels))                                                                 \
    X(CORE, void, glReadBuffer, (GLenum mode), (mode))                                                       \
    X(CORE, void, glDrawBuffer, (GLenum mode), (mode))                                                       \
    X(CORE, void, glCopyTexSubImage2D,                                                                       \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,            \
       GLsizei height),                                                                                      \
      (target, level, xoffset, yoffset, x, y, width, height))                                                \
    X(CORE, void, glPushAttrib, (GLbitfield mask), (mask))                                                   \
    X(CORE, void, glPopAttrib, (), ())                                                                       \
    X(EXT, void, glActiveTextureARB, (GLenum texture), (texture))                                            \
    X(EXT, void, glClientActiveTextureARB, (GLenum texture), (texture))                                      \
    X(EXT, void, glLockArraysEXT, (GLint first, GLsizei count), (first, count))                              \
    X(EXT, void, glUnlockArraysEXT, (), ())                                                                  \
    X(EXT, void, glMultiTexCoord1fARB, (GLenum target, GLfloat s), (target, s))                              \
    X(EXT, void, glMultiTexCoord2fARB, (GLenum target, GLfloat s, GLfloat t), (target, s, t))                \
    X(EXT, void, glGenerateMipmapEXT, (GLenum target), (target))                                             \
    X(EXT, void, glTexImage3DEXT,                                                                            \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,      \
       GLint border, GLenum format, GLenum type, const void* pixels),                                        \
      (target, level, internalformat, width, height, depth, border, format, type, pixels))                   \
    X(OPT, void, glGenQueriesARB, (GLsizei n, GLuint * ids), (n, ids))                                       \
    X(OPT, void, glBeginQueryARB, (GLenum target, GLuint id), (target, id))                                  \
    X(OPT, void, glEndQueryARB, (GLenum target), (target))                                                   \
    X(OPT, void, glGetQueryObjectuivARB, (GLuint id, GLenum pname, GLuint * params), (id, pname, params))    \
    X(OPT, void, glDeleteQueriesARB, (GLsizei n, const GLuint* ids), (n, ids))                               \
    X(EXT, void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                             \
    X(EXT, void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                  \
    X(EXT, void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),             \
      (target, size, data, usage))                                                                           \
    X(EXT, void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),       \
      (target, offset, size, data))                                                                          \
    X(EXT, void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                          \
    X(EXT, void*, glMapBuffer, (GLenum target, GLenum access), (target, access))                             \
    X(EXT, GLboolean, glUnmapBuffer, (GLenum target), (target))                                              \
    X(EXT, void, glGenFramebuffersEXT, (GLsizei n, GLuint * ids), (n, ids))                                  \
    X(EXT, void, glBindFramebufferEXT, (GLenum target, GLuint id), (target, id))                             \
    X(EXT, void, glFramebufferTexture2DEXT,                                                                  \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                     \
      (target, attachment, textarget, texture, level))                                                       \
    X(EXT, void, glFramebufferRenderbufferEXT,                                                               \
      (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer),                              \
      (target, attachment, rbtarget, renderbuffer))                                                          \
    X(EXT, GLenum, glCheckFramebufferStatusEXT, (GLenum target), (target))                                   \
    X(EXT, void, glDeleteFramebuffersEXT, (GLsizei n, const GLuint* ids), (n, ids))                          \
    X(EXT, void, glDrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs))                                  \
    X(EXT, void, glGenRenderbuffersEXT, (GLsizei n, GLuint * ids), (n, ids))                                 \
    X(EXT, void, glBindRenderbufferEXT, (GLenum target, GLuint id), (target, id))                            \
    X(EXT, void, glRenderbufferStorageEXT, (GLenum target, GLenum format, GLsizei width, GLsizei height),    \
      (target, format, width, height))                                                                       \
    X(EXT, void, glDeleteRenderbuffersEXT, (GLsizei n, const GLuint* ids), (n, ids))                         \
    X(QUIET, void, glBlitFramebufferEXT,                                                                     \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,            \
       GLint dstY1, GLbitfield mask, GLenum filter),                                                         \
      (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))                                \
    X(EXT, GLhandleARB, glCreateShaderObjectARB, (GLenum type), (type))                                      \
    X(EXT, void, glShaderSourceARB,                                                                          \
      (GLhandleARB shader, GLsizei count, const GLcharARB** text, const GLint* length),                      \
      (shader, count, text, length))                                                                         \
    X(EXT, void, glCompileShaderARB, (GLhandleARB shader), (shader))                                         \
    X(EXT, void, glAttachObjectARB, (GLhandleARB program, GLhandleARB shader), (program, shader))            \
    X(EXT, GLhandleARB, glCreateProgramObjectARB, (), ())                                                    \
    X(EXT, void, glLinkProgramARB, (GLhandleARB program), (program))                                         \
    X(EXT, void, glUseProgramObjectARB, (GLhandleARB program), (program))                                    \
    X(EXT, void, glDetachObjectARB, (GLhandleARB program, GLhandleARB shader), (program, shader))            \
    X(EXT, void, glDeleteObjectARB, (GLhandleARB object), (object))                                          \
    X(EXT, void, glGetObjectParameterivARB, (GLhandleARB object, GLenum pname, GLint * params),              \
      (object, pname, params))                                                                               \
    X(EXT, void, glGetInfoLogARB, (GLhandleARB object, GLsizei size, GLsizei * length, GLcharARB * log),     \
      (object, size, length, log))                                                                           \
    X(EXT, void, glVertexAttribPointerARB,                                                                   \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* ptr),        \
      (index, size, type, normalized, stride, ptr))                                                          \
    X(EXT, GLint, glGetAttribLocationARB, (GLhandleARB program, const GLcharARB* name), (program, name))     \
    X(EXT, void, glGetVertexAttribPointervARB, (GLuint index, GLenum pname, void** ptr),                     \
      (index, pname, ptr))                                                                                   \
    X(EXT, void, glBindAttribLocationARB, (GLhandleARB program, GLuint index, const GLcharARB* name),        \
      (program, index, name))                                                                                \
    X(EXT, void, glEnableVertexAttribArrayARB, (GLuint index), (index))                                      \
    X(EXT, void, glDisableVertexAttribArrayARB, (GLuint index), (index))                                     \
    X(EXT, GLint, glGetUniformLocationARB, (GLhandleARB program, const GLcharARB* name), (program, name))    \
    X(EXT, void, glUniform1fARB, (GLint location, GLfloat v0), (location, v0))                               \
    X(EXT, void, glUniform2fARB, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))               \
    X(EXT, void, glUniform3fARB, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2),                       \
      (location, v0, v1, v2))                                                                                \
    X(EXT, void, glUniform4fARB, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),           \
      (location, v0, v1, v2, v3))                                                                            \
    X(EXT, void, glUniform1iARB, (GLint location, GLint v0), (location, v0))                                 \
    X(EXT, void, glUniform2iARB, (GLint location, GLint v0, GLint v1), (location, v0, v1))                   \
    X(EXT, void, glUniform3iARB, (GLint location, GLint v0, GLint v1, GLint v2), (location, v0, v1, v2))     \
    X(EXT, void, glUniform4iARB, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3),                   \
      (location, v0, v1, v2, v3))                                                                            \
    X(EXT, void, glUniform1fvARB, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))   \
    X(EXT, void, glUniform2fvARB, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))   \
    X(EXT, void, glUniform3fvARB, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))   \
    X(EXT, void, glUniform4fvARB, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))   \
    X(EXT, void, glUniform1ivARB, (GLint location, GLsizei count, const GLint* v), (location, count, v))     \
    X(EXT, void, glUniformMatrix3fvARB,                                                                      \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),                                \
      (location, count, transpose, v))                                                                       \
    X(EXT, void, glUniformMatrix4fvARB,                                                                      \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),                                \
      (location, count, transpose, v))

namespace Nx
{
// The window layer's functions behind the table: a get-address function for
// OpenGL names, and the swap-interval call of the current context (answers
// 0 on success). The swap-interval slot is filled only by the 1.3 tier.
typedef void* (*GlGetProcAddressFunc)(const char* pcName);
// Swap-interval calls take the interval to set. The recorder's SwapInterval has this signature: it
// answers -1 when no recorder is active and 0 otherwise. GlLoader carries such a function in
// pfnSwapInterval, and the table keeps one in its SwapIntervalEXT slot.
typedef int (*GlSwapIntervalFunc)(int iInterval);

// The entries that change what a texture or a buffer holds, or how a texture
// is sampled: each call through the table counts (GlContentChanges), so that
// a frame kept for drawing again knows whether what it was drawn from is
// still the same.
#define NX_GL_CONTENT_FUNCTIONS(Y)                                                                           \
    Y(glDeleteTextures)                                                                                      \
    Y(glTexImage1D)                                                                                          \
    Y(glTexImage2D)                                                                                          \
    Y(glTexSubImage2D)                                                                                       \
    Y(glTexParameteri)                                                                                       \
    Y(glTexParameterf)                                                                                       \
    Y(glTexParameterfv)                                                                                      \
    Y(glCopyTexSubImage2D)                                                                                   \
    Y(glGenerateMipmapEXT)                                                                                   \
    Y(glTexImage3DEXT)                                                                                       \
    Y(glBufferData)                                                                                          \
    Y(glBufferSubData)                                                                                       \
    Y(glDeleteBuffers)                                                                                       \
    Y(glMapBuffer)                                                                                           \
    Y(glUnmapBuffer)                                                                                         \
    Y(glFramebufferTexture2DEXT)

// Holds one function-pointer slot per X entry of NX_GL_FUNCTIONS, in list order, plus
// SwapIntervalEXT and the counted sub-table. The struct and the recorder's entries are both built
// by expanding the same list, so adding one X line adds a slot here, a Rec_ function and a name
// match in the recorder's get-address function. Because the table is a plain struct of pointers, a
// whole table can be copied and assigned as one value. The recorder relies on this to save gl and
// put it back.
struct GlApi
{
// For X(CORE, void, glEnable, (GLenum cap), (cap)) this yields the field "void(APIENTRY*
// glEnable)(GLenum cap);". The kind and the argument list are not used here. Fields carry the
// OpenGL names, so callers write gl.glEnable(cap).
#define NX_GL_SLOT(kind, ret, name, params, args) ret(APIENTRY* name) params;
    // Every list entry becomes a field at this point. A GlApi value-initialised as GlApi{}
    // therefore has every slot null, which is how the recorder's RecordingTable starts before it
    // fills the slots.
    NX_GL_FUNCTIONS(NX_GL_SLOT)
#undef NX_GL_SLOT
    GlSwapIntervalFunc SwapIntervalEXT;
    // What the counting entries of NX_GL_CONTENT_FUNCTIONS call on; kept in
    // the table so that a table saved and put back brings its own.
    struct Counted
    {
// decltype(GlApi::name) gives each counted slot exactly the pointer type of the main slot with the
// same name. The entry that a counting wrapper forwards to can then be stored here without a cast.
// A name in NX_GL_CONTENT_FUNCTIONS that is not also in NX_GL_FUNCTIONS fails to compile at this
// line, because decltype needs the GlApi member.
#define NX_GL_COUNTED_SLOT(name) decltype(GlApi::name) name;
        // Gives sixteen counted slots, one per NX_GL_CONTENT_FUNCTIONS entry. Calls that only make
        // names, such as glGenTextures, are not in the list, so they do not move GlContentChanges.
        // Deleting textures and buffers is in the list.
        NX_GL_CONTENT_FUNCTIONS(NX_GL_COUNTED_SLOT)
#undef NX_GL_COUNTED_SLOT
    } counted;
};

// The table every OpenGL call goes through.
extern GlApi gl;

// The table as it is before any context: core entries that do nothing and
// answer 0, extension entries null.
GlApi GlInertTable();

// The two window-layer functions that the loading calls use. Both default to null, so a
// default-built GlLoader is the "no loader set" case, for which GlLoadCore answers false.
struct GlLoader
{
    // Looked up by OpenGL name for each entry being loaded. The recorder's version answers null
    // for any name a test marked missing, which lets tests drive the "missing" paths of
    // GlLoadCore, GlLoadExtensions and GlLoadFramebufferBlit.
    GlGetProcAddressFunc pfnGetProcAddress = nullptr;
    // The call that GlLoadExtensions puts into the table's SwapIntervalEXT slot.
    GlSwapIntervalFunc pfnSwapInterval = nullptr;
};

// Sets the window layer's functions used by GlLoadCore and GlLoadExtensions.
void GlSetLoader(const GlLoader& kLoader);
// Answers the loader last given to GlSetLoader, by value. The recorder's constructor keeps this
// copy before installing its own loader, and its destructor hands the copy back to GlSetLoader.
GlLoader GlGetLoader();

// How many calls of the NX_GL_CONTENT_FUNCTIONS entries went through tables
// that GlLoadCore or GlLoadExtensions filled, in the whole process.
uint64_t GlContentChanges();

// Loads every core entry of the table; a missing one is logged and keeps its
// inert entry. False when any is missing or no loader was set.
bool GlLoadCore();
// Loads the extension entries through the loader; each missing one is logged
// "[OPENGL]  ERROR! Function not supported: '%s'" and stays null. False when a
// required one is missing. The swap-interval slot takes the loader's call.
bool GlLoadExtensions();
// Loads the framebuffer-object entries and the blit entry where the table has
// none (a tier below 1.3 leaves them out), without a word for a missing one;
// true when all are there. For a copy that has a fallback, and only where the
// driver lists both extensions.
bool GlLoadFramebufferBlit();
} // namespace Nx
