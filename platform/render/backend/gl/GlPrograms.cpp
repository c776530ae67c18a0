// Shader programs of the GL backend: compiled and linked once per key, their uniform locations
// looked up once, and the surface programs kept by material shader kind and pass mode.
#include "platform/core/Log.h"
#include "platform/render/backend/gl/GlShaders.h"
#include "platform/render/backend/gl/GlDevice.h"

namespace eng::gfx::gl {

namespace {

// Returns 0 on failure, with the shader object deleted and the log in *err, so err must not be
// null. A log longer than the buffer arrives cut short, since GL writes no more than the size
// given.
GLuint Compile(GLenum type, const std::string& src, std::string* err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        *err = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// On failure the GL objects made here are deleted, *err holds the log and the result is null. On
// success the result points to one static Prog that the next successful call overwrites, so it has
// to be copied at once, as Program does.
Prog* GlDevice::Build(const std::string& vs, const std::string& fs, std::string* err) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return nullptr;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) {
        glDeleteShader(v);
        return nullptr;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // An attached shader is only marked for deletion here and goes away with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        *err = log;
        glDeleteProgram(id);
        return nullptr;
    }
    static Prog p;
    p = Prog{};
    p.id = id;
    // Uniforms that the linked program doesn't use get -1, which glUniform calls ignore, so one
    // Prog layout serves all the shaders.
    auto L = [&](const char* n) { return glGetUniformLocation(id, n); };
    p.model = L("uModel");
    p.viewProj = L("uViewProj");
    p.normalMat = L("uNormalMat");
    p.mainST = L("uMainST");
    p.color = L("uColor");
    p.mainTex = L("uMainTex");
    p.metallic = L("uMetallic");
    p.gloss = L("uGloss");
    p.emission = L("uEmission");
    p.scratch = L("uScratch");
    p.tint = L("uTint");
    p.rim = L("uRim");
    p.burn = L("uBurn");
    p.receive = L("uReceive");
    p.camPos = L("uCamPos");
    p.ambient = L("uAmbient");
    p.lightCount = L("uLightCount");
    p.lightPos = L("uLightPos");
    p.lightDir = L("uLightDir");
    p.lightColor = L("uLightColor");
    p.shadowMap = L("uShadowMap");
    p.shadowVP = L("uShadowVP");
    p.shadowParams = L("uShadowParams");
    p.fog = L("uFog");
    p.fogColor = L("uFogColor");
    p.sky = L("uSky");
    p.horizon = L("uHorizon");
    p.ground = L("uGround");
    p.invViewProj = L("uInvViewProj");
    p.skyMode = L("uSkyMode");
    p.hasTex = L("uHasTex");
    p.src = L("uSrc");
    p.depth = L("uDepth");
    p.aux = L("uAux");
    p.texel = L("uTexel");
    p.p = L("uP");
    p.samples = L("uSamples");
    p.invProj = L("uInvProj");
    for (int i = 0; i < 4; ++i) p.gb[i] = L(("uGB" + std::to_string(i)).c_str());
    p.instanced = L("uInstanced");
    p.bones = L("uBones");
    p.skinWeights = L("uSkinWeights");
    // Fixed texture units: 0 main/source, 1 shadow map, 2 depth, 3 auxiliary, 4-7 G-buffer.
    glUseProgram(id);
    if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
    if (p.src >= 0) glUniform1i(p.src, 0);
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    if (p.depth >= 0) glUniform1i(p.depth, 2);
    if (p.aux >= 0) glUniform1i(p.aux, 3);
    for (int i = 0; i < 4; ++i)
        if (p.gb[i] >= 0) glUniform1i(p.gb[i], 4 + i);
    if (p.instanced >= 0) glUniform1i(p.instanced, 0);
    return &p;
}

// Looks up by key alone: sources passed with a known key are ignored, so different sources need
// different keys. GLSL wants the #version line ahead of everything else, so it is added here and
// callers start with their defines.
Prog& GlDevice::Program(const std::string& key, const std::string& vs, const std::string& fs) {
    auto it = progs_.find(key);
    if (it != progs_.end()) return it->second;
    std::string err;
    Prog* p = Build("#version 330 core\n" + vs, "#version 330 core\n" + fs, &err);
    if (!p) {
        Log::Error("GL shader " + key + " failed: " + err);
        Prog bad;
        bad.id = 0;
        // The failure is stored as well, with id 0: the error is logged once, the build isn't
        // tried again, and callers can test id.
        return progs_[key] = bad;
    }
    return progs_[key] = *p;
}

Prog& GlDevice::SurfaceProgram(ShaderKind kind, Mode mode, bool skinned) {
    // Asked for per draw: the built ones are kept by kind, mode and skinning (map entries never
    // move).
    Prog*& known = surfaceProgs_[size_t(kind)][size_t(mode)][skinned ? 1 : 0];
    if (known) return *known;
    std::string defs;
    // Kind 3 in mode 1 with skinning gives the key surf3/1/skin.
    std::string key = "surf" + std::to_string(int(kind)) + "/" + std::to_string(int(mode)) + (skinned ? "/skin" : "");
    auto it = progs_.find(key);
    if (it != progs_.end()) return *(known = &it->second);
    const std::string vs = (skinned ? "#define SKINNED\n" : "") + std::string(glsl::kMeshVS);
    // Returns before the defines are chosen: the kinds use the same shadow sources, yet each gets
    // a program of its own through the key.
    if (mode == Mode::Shadow) return *(known = &Program(key, vs, glsl::kShadowFS));
    switch (kind) {
    case ShaderKind::Standard:
    case ShaderKind::Glass:
    case ShaderKind::Emissive: defs = "#define LIT\n"; break;
    case ShaderKind::DamageTint: defs = "#define LIT\n#define TINT\n"; break;
    case ShaderKind::Unlit: break;
    case ShaderKind::UI:
    case ShaderKind::Particles: defs = "#define VCOLOR\n#define NOFOG\n"; break;
    case ShaderKind::OverlayDiff: defs = "#define OVERLAY_DIFF\n"; break;
    case ShaderKind::OverlayNorm: defs = "#define OVERLAY_NORM\n"; break;
    case ShaderKind::OverlayBoth: defs = "#define OVERLAY_BOTH\n"; break;
    case ShaderKind::CarWindow: defs = "#define LIT\n#define WINDOW\n"; break;
    case ShaderKind::CarLight: defs = "#define LIT\n#define LAMP\n"; break;
    case ShaderKind::CarLightOverlay: defs = "#define GLOW\n#define NOFOG\n"; break;
    case ShaderKind::FxGlow: defs = "#define FXGLOW\n#define NOFOG\n"; break;
    }
    // Joins the kind's defines, which must come before the shader text they switch.
    if (mode == Mode::GBuffer) defs += "#define MODE_GBUFFER\n";
    return *(known = &Program(key, vs, defs + glsl::kLighting + glsl::kSurfaceFS));
}

// Builds surface programs ahead of drawing, so a broken shader shows up here and not at its first
// draw. Shaders of one kind share programs, so repeats are only lookups. It stops at the first
// failure; *err names the shader, while the GL log has gone to Log::Error.
bool GlDevice::Warm(std::string* err) {
    for (const Shader* s : Shader::All()) {
        for (Mode m : {Mode::Forward, Mode::GBuffer, Mode::Shadow})
            if (SurfaceProgram(s->kind, m).id == 0) {
                *err = "surface shader " + s->name;
                return false;
            }
    }
    return true;
}

}  // namespace eng::gfx::gl
