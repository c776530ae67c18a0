/*
 * Holds the GLSL that draws meshes, sky, particles and lines, lights the G-buffer and runs the
 * image effects. The strings are pieces without a version line, so whoever builds a program must
 * put the version and defines in front and join them in order of use. kLighting has to precede the
 * surface, sky, deferred, particle and fog shaders, and kEffectHead the effects that read uP.
 * Surfaces either write their finished colour or fill a G-buffer, which kDeferredFS shades and
 * kDeferredLightFS adds further lights to. Attribute locations must agree with the layout set in
 * GlDevice::MeshOf.
 */
#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// GLSL of the GL backend. One surface shader serves every material shader through defines.
namespace eng::gfx::glsl {

// Bone b takes three rows from uBones[b * 3], so bone 5 uses 15 to 17; the rows go in as columns,
// hence the transpose. Indices must stay below 64, which the clamp in GlDevice::UploadSkin is
// there for. With two weights, 0.5, 0.3, 0.15, 0.05 becomes 0.625 and 0.375, and a zero sum falls
// back to the first bone alone. Four weights are used as given, so they should add up to 1.
// Skinning comes before the model matrix. The normal leaves here unnormalised; the surface shader
// normalises it per pixel.
inline const char* kMeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aColor;
// One object from the uniforms, or (uInstanced != 0) one of a batch whose matrices come per
// instance: the model matrix's columns, then the normal matrix's.
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
layout(location = 9) in vec3 iNormal0;
layout(location = 10) in vec3 iNormal1;
layout(location = 11) in vec3 iNormal2;
#ifdef SKINNED
// Four bones per vertex, heaviest first; uSkinWeights 2 keeps the first two (renormalised).
layout(location = 12) in uvec4 aBones;
layout(location = 13) in vec4 aWeights;
uniform vec4 uBones[192];  // 64 bones, three rows of a 3x4 matrix each
uniform int uSkinWeights;
mat4 BoneMatrix(uint b) {
    int i = int(b) * 3;
    return transpose(mat4(uBones[i], uBones[i + 1], uBones[i + 2], vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif
uniform int uInstanced;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uMainST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    mat4 model;
    mat3 normalMat;
    if (uInstanced != 0) {
        model = mat4(iModel0, iModel1, iModel2, iModel3);
        normalMat = mat3(iNormal0, iNormal1, iNormal2);
    } else {
        model = uModel;
        normalMat = uNormalMat;
    }
    vec3 pos = aPos;
    vec3 nrm = aNormal;
#ifdef SKINNED
    vec4 bw = aWeights;
    if (uSkinWeights < 4) {
        float s2 = bw.x + bw.y;
        bw = s2 > 0.0 ? vec4(bw.xy / s2, 0.0, 0.0) : vec4(1.0, 0.0, 0.0, 0.0);
    }
    mat4 skin = BoneMatrix(aBones.x) * bw.x + BoneMatrix(aBones.y) * bw.y + BoneMatrix(aBones.z) * bw.z +
                BoneMatrix(aBones.w) * bw.w;
    pos = (skin * vec4(aPos, 1.0)).xyz;
    nrm = mat3(skin) * aNormal;
#endif
    vec4 w = model * vec4(pos, 1.0);
    vWorld = w.xyz;
    vNormal = normalMat * nrm;
    vUV = aUV * uMainST.xy + uMainST.zw;
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

// Lighting shared by the forward surfaces and the deferred lighting pass.
inline const char* kLighting = R"(
#define MAX_LIGHTS 8
uniform vec3 uCamPos;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec4 uLightPos[MAX_LIGHTS];    // xyz position, w type (0 directional, 1 point, 2 spot)
uniform vec4 uLightDir[MAX_LIGHTS];    // xyz travel direction, w cos of the half cone
uniform vec4 uLightColor[MAX_LIGHTS];  // rgb colour x intensity, w range
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowVP;
uniform vec3 uShadowParams;            // on, strength, bias
uniform vec4 uFog;                     // mode (0 none, 1 linear, 2 exp, 3 exp2), density, start, end
uniform vec3 uFogColor;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;

vec3 SkyColor(vec3 d) {
    float y = d.y;
    if (y >= 0.0) return mix(uHorizon, uSky, pow(clamp(y, 0.0, 1.0), 0.6));
    return mix(uHorizon, uGround, pow(clamp(-y, 0.0, 1.0), 0.4));
}

float ShadowAt(vec3 wpos, vec3 n) {
    if (uShadowParams.x < 0.5) return 1.0;
    vec4 s = uShadowVP * vec4(wpos + n * uShadowParams.z, 1.0);
    vec3 p = s.xyz / s.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z - 0.0015));
    lit /= 9.0;
    return mix(1.0, lit, uShadowParams.y);
}

// The lights' own share: diffuse and highlight of each light in the list.
vec3 ShadeLights(vec3 diffuse, vec3 specColor, float gloss, vec3 n, vec3 wpos, float shadow) {
    vec3 v = normalize(uCamPos - wpos);
    float shininess = exp2(10.0 * gloss + 1.0);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float atten = 1.0;
        int type = int(uLightPos[i].w + 0.5);
        if (type == 0) {
            l = -uLightDir[i].xyz;
            if (i == 0) atten = shadow;
        } else {
            vec3 d = uLightPos[i].xyz - wpos;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float r = clamp(dist / uLightColor[i].w, 0.0, 1.0);
            atten = (1.0 - r * r) * (1.0 - r * r) / (1.0 + 4.0 * r * r);
            if (type == 2) {
                float c = dot(-l, uLightDir[i].xyz);
                atten *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.25), c);
            }
        }
        float ndl = max(dot(n, l), 0.0);
        if (ndl <= 0.0 || atten <= 0.0) continue;
        vec3 h = normalize(l + v);
        float highlight = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.0;
        sum += (diffuse + specColor * highlight) * uLightColor[i].rgb * ndl * atten;
    }
    return sum;
}

vec3 Shade(vec3 diffuse, vec3 specColor, float gloss, vec3 n, vec3 wpos, float shadow) {
    vec3 sum = ShadeLights(diffuse, specColor, gloss, n, wpos, shadow);
    vec3 v = normalize(uCamPos - wpos);
    // Ambient light and a reflection of the sky for glossy surfaces.
    vec3 r = reflect(-v, n);
    float fres = pow(1.0 - max(dot(n, v), 0.0), 5.0);
    vec3 env = SkyColor(r) * mix(specColor, vec3(1.0), fres * gloss) * gloss;
    return sum + diffuse * uAmbient + env * mix(0.35, 1.0, shadow);
}

// How much of a surface's own colour the fog leaves (1 without fog).
float FogKeep(vec3 wpos) {
    int mode = int(uFog.x + 0.5);
    if (mode == 0) return 1.0;
    float d = length(wpos - uCamPos);
    if (mode == 1) return clamp((uFog.w - d) / max(uFog.w - uFog.z, 1e-4), 0.0, 1.0);
    if (mode == 2) return exp(-uFog.y * d);
    return exp(-(uFog.y * d) * (uFog.y * d));
}

vec3 ApplyFog(vec3 c, vec3 wpos) {
    if (int(uFog.x + 0.5) == 0) return c;
    return mix(uFogColor, c, FogKeep(wpos));
}
)";

// GLOW and FXGLOW return before any lighting, and the OVERLAY modes win over MODE_GBUFFER. Back
// faces flip their normal so that both sides light correctly. Metallic moves colour from diffuse
// to highlight: base 0.8 at metallic 0.5 gives diffuse 0.4 and specular 0.42. WINDOW and LAMP read
// uColor as state, not colour: for a pane, red from 0.5 shows cracks and green above 0.5 leaves
// shards. The G-buffer has no place for opacity and gets no fog here; kDeferredFS applies fog
// after lighting. Its outputs must match the order of gb in GlDevice::BuffersFor.
inline const char* kSurfaceFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uMetallic;
uniform float uGloss;
uniform vec3 uEmission;
uniform vec4 uScratch;
uniform vec4 uBurn;
uniform vec4 uTint;
uniform float uRim;
uniform float uReceive;
#if defined(MODE_GBUFFER) || defined(OVERLAY_BOTH)
layout(location = 0) out vec4 o0;
layout(location = 1) out vec4 o1;
layout(location = 2) out vec4 o2;
layout(location = 3) out vec4 o3;
#else
layout(location = 0) out vec4 o0;
#endif

void main() {
    vec4 tex = texture(uMainTex, vUV);
    vec4 base = uColor * tex;
#ifdef VCOLOR
    base *= vColor;
#endif
#ifdef TINT
    // Body damage: red scrapes toward the scratch colour, green burns toward the burn colour.
    base.rgb = mix(base.rgb, uScratch.rgb, clamp(vColor.r, 0.0, 1.0) * uScratch.a);
    base.rgb = mix(base.rgb, uBurn.rgb, clamp(vColor.g, 0.0, 1.0) * uBurn.a);
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#ifdef WINDOW
    {
        // A car pane: the glass colour at the opacity in _Main alpha; red in _Main cracks it into
        // a web around its middle, green leaves only shards along its frame.
        vec2 q = vUV * 2.0 - 1.0;
        float r = length(q);
        float a = atan(q.y, q.x) * 1.2732;  // eight rays
        float ray = 1.0 - smoothstep(0.0, 0.06, abs(fract(a + 0.15 * sin(r * 9.0)) - 0.5) * r * 2.0);
        float ring = 1.0 - smoothstep(0.0, 0.05, abs(fract(r * 3.5 + 0.2 * sin(a * 6.0)) - 0.5));
        float crack = clamp(max(ray, ring * 0.7) * step(0.5, uColor.r), 0.0, 1.0);
        base = vec4(mix(uTint.rgb, vec3(0.92), crack), max(uColor.a, crack * 0.85));
        if (uColor.g > 0.5) {
            vec2 edge = min(vUV, 1.0 - vUV);
            float border = min(edge.x, edge.y);
            float jag = 0.05 + 0.07 * fract(sin(dot(floor(vUV * 9.0), vec2(12.9898, 78.233))) * 43758.5453);
            if (border > jag) discard;
            base = vec4(mix(uTint.rgb, vec3(0.85), 0.5), 0.8);
        }
    }
#endif
#ifdef GLOW
    {
        // A lamp's glow: its colour at its brightness, fading toward the silhouette.
        vec3 toCam = normalize(uCamPos - vWorld);
        float facing = abs(dot(n, toCam));
        o0 = vec4(uColor.rgb, clamp(uColor.a, 0.0, 1.0) * facing * facing * 0.85);
        return;
    }
#endif
#ifdef FXGLOW
    {
        // A flame or a force field: the tint (its alpha scales the opacity) at the brightness in
        // _Main red; with _Rim 1 the silhouette glows more than the middle.
        vec3 toCam = normalize(uCamPos - vWorld);
        float facing = abs(dot(n, toCam));
        float rim = mix(1.0, 1.0 - facing * 0.8, uRim);
        o0 = vec4(uTint.rgb, clamp(uColor.r, 0.0, 1.0) * clamp(uTint.a, 0.0, 1.0) * rim);
        return;
    }
#endif
#if defined(OVERLAY_DIFF)
    o0 = vec4(base.rgb, 1.0);
#elif defined(OVERLAY_NORM)
    o0 = vec4(n * 0.5 + 0.5, 1.0);
#elif defined(OVERLAY_BOTH)
    o0 = vec4(base.rgb, 1.0);
    o1 = vec4(n * 0.5 + 0.5, 1.0);
#else
    float metallic = clamp(uMetallic, 0.0, 1.0);
    float gloss = clamp(uGloss, 0.0, 1.0);
    vec3 diffuse = base.rgb * (1.0 - metallic);
    vec3 specColor = mix(vec3(0.04), base.rgb, metallic);
    vec3 emission = uEmission;
#ifdef LAMP
    // A lamp lens: a dim lens colour, glowing with the brightness in _Main red; green marks a
    // broken lamp (dark, no glow).
    diffuse = min(uTint.rgb * 0.3, vec3(0.7));
    specColor = vec3(0.06);
    gloss = 0.8;
    emission = uTint.rgb * clamp(uColor.r, 0.0, 1.0);
    if (uColor.g > 0.5) {
        diffuse = vec3(0.05);
        emission = vec3(0.0);
        gloss = 0.2;
    }
#endif
#ifdef MODE_GBUFFER
    // 0 surface colour, 1 specular and gloss, 2 normal, 3 emission and ambient.
    vec3 v = normalize(uCamPos - vWorld);
    o0 = vec4(diffuse, 1.0);
    o1 = vec4(specColor, gloss);
    o2 = vec4(n * 0.5 + 0.5, uReceive);
    o3 = vec4(emission, 1.0);
#else
#ifdef LIT
    float shadow = uReceive > 0.5 ? ShadowAt(vWorld, n) : 1.0;
    vec3 c = Shade(diffuse, specColor, gloss, n, vWorld, shadow) + emission;
#else
    vec3 c = base.rgb + emission;
#endif
#ifndef NOFOG
    c = ApplyFog(c, vWorld);
#endif
    o0 = vec4(c, base.a);
#endif
#endif
}
)";

// ShadowAt compares against depth, which rasterising writes by itself, so the colour here is just
// a constant.
inline const char* kShadowFS = R"(
out vec4 o0;
void main() { o0 = vec4(1.0); }
)";

// One triangle made from gl_VertexID, drawn with three vertices and no vertex data. Ids 0, 1, 2
// give p (0,0), (2,0), (0,2), and so the corners (-1,-1), (3,-1), (-1,3), which cover the whole
// screen without a diagonal seam. Within the visible part vUV runs from 0 to 1. The triangle lies
// at the middle of the depth range, so a pass that must reach each pixel can't leave an ordinary
// depth test on.
inline const char* kFullscreenVS = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes and takes the difference, so the view direction
// needs no camera position. Each point must be divided by its own w before subtracting. Mode 0
// paints the flat uSky; other modes use the SkyColor gradient, which meets uHorizon at d.y = 0.
inline const char* kSkyFS = R"(
in vec2 vUV;
out vec4 o0;
uniform mat4 uInvViewProj;
uniform int uSkyMode;
void main() {
    vec4 a = uInvViewProj * vec4(vUV * 2.0 - 1.0, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vUV * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    o0 = vec4(uSkyMode == 0 ? uSky : SkyColor(d), 1.0);
}
)";

// Rebuilds the world position from depth, mapping 0..1 back to -1..1 (0.75 becomes 0.5), and
// shades the stored surface. Pixels at depth 1 hold no surface and are discarded, so whatever the
// target already shows there stays. The normal is normalised again because storage rounds it.
// Emission is added after the lights and before the fog. The depth texture is sampled, so it must
// not be attached to the target being written.
inline const char* kDeferredFS = R"(
in vec2 vUV;
out vec4 o0;
uniform sampler2D uGB0;
uniform sampler2D uGB1;
uniform sampler2D uGB2;
uniform sampler2D uGB3;
uniform sampler2D uDepth;
uniform mat4 uInvViewProj;
void main() {
    float z = texture(uDepth, vUV).r;
    if (z >= 1.0) discard;
    vec4 p = uInvViewProj * vec4(vUV * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec3 wpos = p.xyz / p.w;
    vec4 g0 = texture(uGB0, vUV), g1 = texture(uGB1, vUV), g2 = texture(uGB2, vUV), g3 = texture(uGB3, vUV);
    vec3 n = normalize(g2.xyz * 2.0 - 1.0);
    float shadow = g2.w > 0.5 ? ShadowAt(wpos, n) : 1.0;
    vec3 c = Shade(g0.rgb, g1.rgb, g1.a, n, wpos, shadow) + g3.rgb;
    o0 = vec4(ApplyFog(c, wpos), 1.0);
}
)";

// A ball around a point or spot light's reach (uVolume: centre, radius) of kLightBallVertices
// vertices: 12 segments by 8 bands, each band a strip of quads (those at the poles fold to
// triangles), its triangles facing out (the light pass draws the faces turned away from the eye).
// The corners sit far enough out that every face clears the sphere of the reach.
inline const char* kLightVolumeVS = R"(
uniform mat4 uViewProj;
uniform vec4 uVolume;
const int kSegments = 12;
const int kBands = 8;
const float kOut = 1.0556;  // 1 / (cos(pi / kSegments) cos(pi / (2 kBands)))
const ivec2 kQuad[6] = ivec2[6](ivec2(0, 0), ivec2(1, 1), ivec2(1, 0), ivec2(0, 0), ivec2(0, 1), ivec2(1, 1));
void main() {
    int quad = gl_VertexID / 6;
    ivec2 c = ivec2(quad % kSegments, quad / kSegments) + kQuad[gl_VertexID % 6];
    float around = 6.2831853 * float(c.x) / float(kSegments);
    float up = 3.1415927 * float(c.y) / float(kBands) - 1.5707963;
    vec3 p = vec3(cos(up) * cos(around), sin(up), cos(up) * sin(around));
    if (c.y == 0 || c.y == kBands) p = vec3(0.0, c.y == 0 ? -1.0 : 1.0, 0.0);
    gl_Position = uViewProj * vec4(uVolume.xyz + p * (uVolume.w * kOut), 1.0);
}
)";
// 576 vertices, and the draw call must use this count, since kLightVolumeVS derives each corner
// from gl_VertexID alone. The last, 575, is in quad 95: segment 11, band 7. Change the 12 and 8
// together with kSegments and kBands there, or the ball gets holes or runs past the pole. kOut
// depends on them too.
inline constexpr int kLightBallVertices = 12 * 8 * 6;

// One point or spot light (light 0 of the list) added over the G-buffer's lit surfaces within its
// reach; the fog dims it as it dims the surface (the fog is a blend, so the lights add after it).
inline const char* kDeferredLightFS = R"(
out vec4 o0;
uniform sampler2D uGB0;
uniform sampler2D uGB1;
uniform sampler2D uGB2;
uniform sampler2D uDepth;
uniform mat4 uInvViewProj;
uniform vec2 uTexel;
void main() {
    vec2 uv = gl_FragCoord.xy * uTexel;
    float z = texture(uDepth, uv).r;
    if (z >= 1.0) discard;
    vec4 p = uInvViewProj * vec4(uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec3 wpos = p.xyz / p.w;
    vec3 d = uLightPos[0].xyz - wpos;
    if (dot(d, d) >= uLightColor[0].w * uLightColor[0].w) discard;
    vec4 g0 = texture(uGB0, uv), g1 = texture(uGB1, uv), g2 = texture(uGB2, uv);
    vec3 n = normalize(g2.xyz * 2.0 - 1.0);
    o0 = vec4(ShadeLights(g0.rgb, g1.rgb, g1.a, n, wpos, 1.0) * FogKeep(wpos), 0.0);
}
)";

// Corners arrive in world space, so there is no model matrix, and aPos doubles as the position the
// fog is measured from. The locations are those kMeshVS uses for position, uv and colour.
inline const char* kParticleVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUV;
out vec4 vColor;
void main() {
    vWorld = aPos;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Without a texture the quad becomes a soft round spot whose alpha is (1 - r) squared: 1 in the
// middle, 0.25 halfway out, and 0 from the rim to the corners. Fog changes the colour but not the
// alpha, so a distant particle takes on the fog's colour and covers as much as before.
inline const char* kParticleFS = R"(
in vec3 vWorld;
in vec2 vUV;
in vec4 vColor;
out vec4 o0;
uniform sampler2D uMainTex;
uniform int uHasTex;
uniform vec4 uColor;
void main() {
    vec4 t;
    if (uHasTex == 1) t = texture(uMainTex, vUV);
    else {
        float r = length(vUV * 2.0 - 1.0);
        t = vec4(1.0, 1.0, 1.0, clamp(1.0 - r, 0.0, 1.0));
        t.a *= t.a;
    }
    vec4 c = vColor * uColor * t;
    o0 = vec4(ApplyFog(c.rgb, vWorld), c.a);
}
)";

// Line ends come in world space, with the same position and colour locations as the meshes.
inline const char* kLineVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
// Passes the colour on with its alpha and applies no fog, so a line looks the same at any distance
// and the program doesn't need kLighting.
inline const char* kLineFS = R"(
in vec4 vColor;
out vec4 o0;
void main() { o0 = vColor; }
)";

// Alpha is set to 1, so the copy is opaque whatever the source alpha held. It declares its own
// input, output and sampler, and would clash with kEffectHead if joined to it.
inline const char* kCopyFS = R"(
in vec2 vUV;
out vec4 o0;
uniform sampler2D uSrc;
void main() { o0 = vec4(texture(uSrc, vUV).rgb, 1.0); }
)";

// Image effects: uSrc the picture, uDepth the depth, uTexel one pixel in uv.
inline const char* kEffectHead = R"(
in vec2 vUV;
out vec4 o0;
uniform sampler2D uSrc;
uniform sampler2D uDepth;
uniform sampler2D uAux;
uniform vec2 uTexel;
uniform vec4 uP;
uniform int uSamples;
uniform mat4 uInvProj;
uniform mat4 uInvViewProj;
vec3 ViewPos(vec2 uv) {
    float z = texture(uDepth, uv).r;
    vec4 p = uInvProj * vec4(uv * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
)";

inline const char* kAoFS = R"(
void main() {
    vec3 c = texture(uSrc, vUV).rgb;
    float z = texture(uDepth, vUV).r;
    if (z >= 1.0) { o0 = vec4(c, 1.0); return; }
    vec3 p = ViewPos(vUV);
    float radius = uP.x;
    // Screen radius of the world radius at this depth.
    vec2 sr = vec2(radius / max(p.z, 0.05)) * 0.8 * vec2(uTexel.x / uTexel.y, 1.0);
    float occ = 0.0;
    for (int i = 0; i < uSamples; ++i) {
        float a = float(i) * 2.39996 + fract(sin(dot(vUV, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831;
        float r = sqrt((float(i) + 0.5) / float(uSamples));
        vec2 uv = vUV + vec2(cos(a), sin(a)) * r * sr;
        vec3 q = ViewPos(uv);
        float dz = p.z - q.z;  // positive: the sample is nearer the eye
        if (dz > 0.02 * radius && dz < radius * 2.0) occ += 1.0 - dz / (radius * 2.0);
    }
    occ /= float(uSamples);
    o0 = vec4(c * (1.0 - clamp(occ * uP.y, 0.0, 0.9)), 1.0);
}
)";

// With uP.z above 0, red and blue are read on opposite sides of the pixel and green in place. The
// shift is nothing at the centre and grows with the square of the distance: at the middle of the
// right edge d is (0.5, 0), which gives exactly uP.z pixels. At 0 a single read does. The final
// mix scales the colour between 1 - uP.x and 1, so 0.3 darkens to 0.7 at most.
inline const char* kVignetteFS = R"(
void main() {
    vec2 d = vUV - 0.5;
    vec3 c;
    if (uP.z > 0.0) {
        vec2 off = d * 2.0 * uP.z * uTexel * length(d) * 2.0;
        c = vec3(texture(uSrc, vUV + off).r, texture(uSrc, vUV).g, texture(uSrc, vUV - off).b);
    } else c = texture(uSrc, vUV).rgb;
    float v = smoothstep(0.75, 0.75 - uP.y * 0.75, length(d) * 1.2);
    o0 = vec4(c * mix(1.0 - uP.x, 1.0, v), 1.0);
}
)";

// Averages four reads half a texel off the centre, then keeps the part above the threshold uP.x.
// The strongest channel decides and all three are scaled alike, which keeps the hue: with
// threshold 1, (2, 1, 0.5) becomes (1, 0.5, 0.25). The 1e-4 avoids dividing by zero on black.
inline const char* kBrightFS = R"(
void main() {
    vec3 c = vec3(0.0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) c += texture(uSrc, vUV + (vec2(x, y) - 0.5) * uTexel).rgb;
    c *= 0.25;
    float b = max(c.r, max(c.g, c.b));
    o0 = vec4(c * max(b - uP.x, 0.0) / max(b, 1e-4), 1.0);
}
)";
// A 13-tap Gaussian along one direction, so a full blur takes two runs, one across and one down.
// The outermost taps sit at uP.xy * uP.z from the pixel, and the others at sixths of that. Weights
// fall from 1 to about 0.135 at the ends, and dividing by their sum keeps the brightness
// unchanged.
inline const char* kBlurFS = R"(
void main() {
    vec3 c = vec3(0.0);
    float wsum = 0.0;
    for (int i = -6; i <= 6; ++i) {
        float w = exp(-float(i * i) / 18.0);
        c += texture(uSrc, vUV + uP.xy * float(i) * uP.z / 6.0).rgb * w;
        wsum += w;
    }
    o0 = vec4(c / wsum, 1.0);
}
)";
// uAux is read by uv, so it may be smaller than the picture. The sum isn't clamped here: a
// half-float target keeps values above 1, while an 8-bit one cuts them off.
inline const char* kBloomAddFS = R"(
void main() { o0 = vec4(texture(uSrc, vUV).rgb + texture(uAux, vUV).rgb * uP.y, 1.0); }
)";

// The exposure uP.y is applied before the curve. Below 0.5, uP.x picks c / (1 + c), which takes 1
// to 0.5 and 3 to 0.75 and stays under 1. Otherwise the filmic curve takes 1 to about 0.80; for
// very bright input it would level off near 1.03, hence its clamp.
inline const char* kTonemapFS = R"(
void main() {
    vec3 c = texture(uSrc, vUV).rgb * uP.y;
    if (uP.x < 0.5) c = c / (1.0 + c);
    else c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    o0 = vec4(c, 1.0);
}
)";

// Looks colours up in a 256 x 16 strip of sixteen 16 x 16 slices: red runs along a slice, green
// down it, and blue picks the slice. Blue 0.5 gives b = 7.5, so slices 7 and 8 are mixed half and
// half. Red and green rely on the texture's own linear filter. The half-texel offset keeps x
// between 0.5 and 15.5, so that filter doesn't reach into the neighbouring slice. Input is clamped
// to 0..1, so brighter values must be tone mapped first to keep their detail. uP.x fades the
// effect in.
inline const char* kGradeFS = R"(
void main() {
    vec3 c = clamp(texture(uSrc, vUV).rgb, 0.0, 1.0);
    float b = c.b * 15.0;
    float s0 = floor(b), s1 = min(s0 + 1.0, 15.0);
    float y = (c.g * 15.0 + 0.5) / 16.0;
    float x = c.r * 15.0 + 0.5;
    vec3 a = texture(uAux, vec2((s0 * 16.0 + x) / 256.0, y)).rgb;
    vec3 d = texture(uAux, vec2((s1 * 16.0 + x) / 256.0, y)).rgb;
    o0 = vec4(mix(c, mix(a, d, b - s0), uP.x), 1.0);
}
)";

// Needs kLighting for the camera and fog uniforms as well as kEffectHead. Here f is the share of
// the picture that stays. Distance fog needs uP.x above 0.5, and mode 0 then counts as linear,
// unlike in FogKeep. With uP.z above 0 the fog thins above height uP.y: f = 0.4 at 10 units above
// it with uP.z 0.1 becomes 1 - 0.6 * 0.368, about 0.78. At or below that height the fog is
// unchanged, and without distance fog there is nothing to thin. Pixels at depth 1, the sky, pass
// through.
inline const char* kFogFS = R"(
void main() {
    vec3 c = texture(uSrc, vUV).rgb;
    float z = texture(uDepth, vUV).r;
    if (z >= 1.0) { o0 = vec4(c, 1.0); return; }
    vec4 p = uInvViewProj * vec4(vUV * 2.0 - 1.0, z * 2.0 - 1.0, 1.0);
    vec3 w = p.xyz / p.w;
    float d = length(w - uCamPos);
    int mode = int(uFog.x + 0.5);
    float f = 1.0;
    if (uP.x > 0.5) {
        if (mode <= 1) f = clamp((uFog.w - d) / max(uFog.w - uFog.z, 1e-4), 0.0, 1.0);
        else if (mode == 2) f = exp(-uFog.y * d);
        else f = exp(-(uFog.y * d) * (uFog.y * d));
    }
    if (uP.z > 0.0) f = 1.0 - (1.0 - f) * exp(-max(w.y - uP.y, 0.0) * uP.z);
    o0 = vec4(mix(uFogColor, c, f), 1.0);
}
)";

}  // namespace eng::gfx::glsl
