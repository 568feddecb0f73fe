/*
 * Sets up the recording OpenGL table as a driver of a given level and filters recorded calls.
 * GlFixture's constructor clears the capability state, scripts the version, extension and limit
 * answers for the level, runs the capability check against them, and then clears the log so that a
 * test sees only its own calls. The destructor clears the capability state again.
 */
#include "testkit/engine/GraphicsFakes.h"

#include <cstring>

namespace NxTest
{
GlFixture::GlFixture(float fLevel)
{
    Nx::ResetCapabilitiesForTests();
    // Level 1.5 falls in the middle band and gets "1.4 Test"; only 2.0 and above get "2.1 Test".
    rec.SetString(GL_VERSION, fLevel >= 2.0f ? "2.1 Test" : fLevel >= 1.3f ? "1.4 Test" : "1.1 Test");
    rec.SetString(GL_EXTENSIONS, fLevel >= 2.0f   ? "GL_ARB_depth_texture GL_EXT_framebuffer_object "
                                                    "GL_ARB_vertex_buffer_object GL_ARB_draw_buffers "
                                                    "GL_EXT_packed_depth_stencil GL_ARB_shader_objects "
                                                    "GL_ARB_fragment_shader GL_ARB_vertex_shader"
                                 : fLevel >= 1.3f ? "GL_ARB_depth_texture"
                                                  : "");
    if (fLevel >= 2.0f)
    {
        rec.SetString(GL_SHADING_LANGUAGE_VERSION, "1.20");
        rec.SetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT, 4);
    }
    rec.SetInteger(GL_MAX_LIGHTS, 8);
    rec.SetInteger(GL_MAX_TEXTURE_SIZE, 2048);
    Nx::CheckCapabilities(fLevel);
    rec.Clear();
}

GlFixture::~GlFixture()
{
    Nx::ResetCapabilitiesForTests();
}

// A call is kept once, by the first prefix it matches; an empty prefix matches every call.
Calls OnlyCalls(const Calls& calls, std::initializer_list<const char*> prefixes)
{
    Calls out;
    for (const std::string& s : calls)
        for (const char* pc : prefixes)
            if (s.compare(0, std::strlen(pc), pc) == 0)
            {
                out.push_back(s);
                break;
            }
    return out;
}
} // namespace NxTest
