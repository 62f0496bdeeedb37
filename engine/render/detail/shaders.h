/*
 * Keeps the GLSL text of the renderer's programs as C strings, with shared functions spliced in by
 * macros through literal concatenation. A depth-only pair fills the shadow map that the lit
 * fragment shader reads. The lit, sky and effect shaders each finish their own colour with
 * toScreen, so what they write is already in screen values. When their glow flags are set, the lit
 * and sky shaders put a glow share in alpha; the bloom shader multiplies by it, and the last pass
 * lays two blurred levels over the scene. Uniform names and attribute locations are the contract
 * with the code that binds them.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer's programs.

namespace engine::detail::shaders {

// The colour path (see engine/render/tone.h, whose formulas these mirror): colours are picked
// as seen on screen, so they are decoded to linear light, lit there, and the result goes through
// the soft shoulder and back to sRGB. The knee is tone::kToneKnee.
// Close fits of the sRGB curves without pow (within 0.3 % of a step), which a software
// renderer runs far faster: a cubic to decode, square roots to encode.
#define KR_TO_LINEAR_GLSL                                                            \
    "vec3 toLinear(vec3 c) {\n"                                                      \
    "  c = max(c, 0.0);\n"                                                           \
    "  return c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878);\n"            \
    "}\n"

#define KR_TONE_GLSL                                                                 \
    KR_TO_LINEAR_GLSL                                                                \
    "uniform float uSceneExposure;\n"                                                \
    "vec3 toScreen(vec3 c) {\n"                                                      \
    "  c = max(c * uSceneExposure, 0.0);\n"                                          \
    "  vec3 s = max(c - 0.65, 0.0) / 0.35;\n"                                        \
    "  vec3 t = min(c, 0.65) + 0.35 * (1.0 - 1.0 / (1.0 + s + 0.5 * s * s));\n"      \
    "  vec3 s1 = sqrt(t);\n"                                                         \
    "  vec3 s2 = sqrt(s1);\n"                                                        \
    "  vec3 s3 = sqrt(s2);\n"                                                        \
    "  return clamp(0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * t, 0.0, 1.0);\n" \
    "}\n"

// Shared by the lit and the effects programs: distance fog, blended in screen values (the fog
// colour arrives already as the screen shows it) so that distances melt into the sky as tuned.
#define KR_FOG_GLSL                                                                  \
    "uniform int uFogMode;\n"                                                        \
    "uniform vec3 uFogColor;\n"                                                      \
    "uniform vec3 uFogParams;\n" /* density, linear start, linear end */             \
    "vec3 applyFog(vec3 c, float d, float towardsBlack) {\n"                         \
    "  if (uFogMode == 0) return c;\n"                                               \
    "  float f;\n"                                                                   \
    "  if (uFogMode == 1) f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);\n" \
    "  else if (uFogMode == 2) f = exp(-uFogParams.x * d);\n"                        \
    "  else { float k = uFogParams.x * d; f = exp(-k * k); }\n"                      \
    "  return mix(mix(uFogColor, vec3(0.0), towardsBlack), c, f);\n"                 \
    "}\n"

// The cofactor matrix equals the inverse transpose times the determinant, so a mirrored instance
// would turn its normals inward; s undoes that sign. Scale (2, 1, 1) gives cofactors (1, 2, 2),
// which tilt normal (1, 1, 0) to (1, 2, 0). Nothing is divided, so an instance flattened to zero
// on one axis still gets a normal for its flat side. The normal leaves here at arbitrary length
// and the fragment shader normalises it. Both tints are multiplied as picked and decoded once
// afterwards. The alpha of iEmission is no colour: below 0.5 it stops the instance from receiving
// shadows.
inline const char* kLitVertex = "#version 300 es\n" KR_TO_LINEAR_GLSL R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iUV;
layout(location = 10) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vEmission;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vec3 c0 = m[0].xyz;
    vec3 c1 = m[1].xyz;
    vec3 c2 = m[2].xyz;
    // Cofactor matrix: the inverse transpose up to scale, right for non-uniform scale too.
    mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
    float s = dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0;
    vNormal = cof * aNormal * s;
    vWorld = w.xyz;
    vUV = aUV * iUV.xy + iUV.zw;
    vec4 tint = iColor * aColor;
    vColor = vec4(toLinear(tint.rgb), tint.a);
    vEmission = vec4(toLinear(iEmission.rgb), iEmission.a);
    gl_Position = uViewProj * w;
}
)";

// Lights are summed in linear space, then emission is added, then toScreen, and fog last because
// its colour is already a screen value. For soft shadows, a first pair summing to 0 or 2 settles
// the pixel; a sum of 1 brings two more taps and a division by 4. The depth bias grows as the sun
// grazes: ndl = 0.2 gives 0.0006 + 0.0025 * 0.8 = 0.0026. A lamp at half its range keeps (1 -
// 0.25)^2 = 0.5625 and reaches zero exactly at its range. uPointCount may not exceed 8, and
// uShadowReach.w must stay above zero, since smoothstep is undefined for equal edges.
inline const char* kLitFragment = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "precision highp int;\n" KR_FOG_GLSL KR_TONE_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vEmission;
uniform sampler2D uTex;
// Applied per pixel rather than passed from the vertices: each value passed costs a software
// rasterizer set-up work for every triangle, and the triangles, not the pixels, hold it back.
uniform mat4 uShadowMatrix;
uniform highp sampler2DShadow uShadowMap;
uniform int uShadowMode;
uniform vec2 uShadowTexel;
// Where the main camera stood and how far from it shadows fall: the map holds only the casters
// whose shadow can land in that view, so nothing beyond takes a shadow.
uniform vec4 uShadowReach;
uniform vec4 uShadowRect;  // the part of the map drawn this time: min uv, max uv
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
uniform vec3 uCameraPos;
uniform int uUnlit;
uniform int uTextured;
uniform float uAdditive;
// 1: the opaque pass marks how much each pixel glows in alpha, for the bloom.
uniform int uAlphaIsGlow;
out vec4 fragColor;

// Loops rather than ifs: a software rasterizer shades a block of pixels together and runs both
// sides of every if, but it leaves a loop once no pixel of the block wants another round. So
// pixels off the map, turned from the sun or not receiving shadows take no taps at all, and of
// the four soft taps the second pair is taken only where the first (two opposite corners)
// disagree: in full sun or full shade, most of the screen, all four would agree.
float sunShadow(float ndl) {
    vec4 shadowAt = uShadowMatrix * vec4(vWorld, 1.0);
    vec3 sc = shadowAt.xyz / shadowAt.w;
    float away = distance(vWorld, uShadowReach.xyz);
    bool onMap = all(greaterThan(sc.xy, uShadowRect.xy)) && all(lessThan(sc.xy, uShadowRect.zw)) && sc.z < 1.0 &&
                 away < uShadowReach.w;
    int first = (uShadowMode == 0 || vEmission.a < 0.5 || ndl <= 0.0 || !onMap) ? 0 : (uShadowMode == 1 ? 1 : 2);
    float slope = 1.0 - clamp(ndl, 0.0, 1.0);
    float z = sc.z - (0.0006 + 0.0025 * slope);
    vec2 o = uShadowMode == 1 ? vec2(0.0) : uShadowTexel * 0.75;
    float s = 0.0;
    // The map has no mipmaps: an explicit level needs no derivatives in divergent flow.
    for (int k = 0; k < first; ++k) s += textureLod(uShadowMap, vec3(sc.xy + (k == 0 ? -o : o), z), 0.0);
    int more = (first == 2 && s > 0.0 && s < 2.0) ? 2 : 0;
    for (int k = 0; k < more; ++k) {
        s += textureLod(uShadowMap, vec3(sc.xy + (k == 0 ? vec2(o.x, -o.y) : vec2(-o.x, o.y)), z), 0.0);
    }
    float shade = first == 0 ? 1.0 : s / float(first + more);
    // Faded out over the last tenth of the reach, so shadows do not end on a line.
    return mix(shade, 1.0, smoothstep(0.9 * uShadowReach.w, uShadowReach.w, away));
}

void main() {
    // A loop, not an if, for the software rasterizer (see sunShadow); the count is uniform, so
    // the sampling's derivatives stay defined.
    vec4 tex = vec4(1.0);
    for (int k = 0; k < uTextured; ++k) tex = texture(uTex, vUV);
    vec4 base = vec4(toLinear(tex.rgb) * vColor.rgb, tex.a * vColor.a);
    vec3 c;
    if (uUnlit == 1) {
        c = base.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 light = uAmbient;
        float ndl = dot(n, -uSunDir);
        light += uSunColor * max(ndl, 0.0) * sunShadow(ndl);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float dist2 = dot(d, d);
            float r2 = uPointPos[i].w * uPointPos[i].w;
            // One round or none, as in sunShadow: the blocks beyond the lamp's reach, most of
            // the screen, skip the lighting.
            for (int k = 0; k < (dist2 < r2 ? 1 : 0); ++k) {
                float att = 1.0 - dist2 / r2;
                att *= att;
                light += uPointColor[i] * att * max(dot(n, d * inversesqrt(max(dist2, 1e-8))), 0.0);
            }
        }
        c = base.rgb * light;
    }
    c += vEmission.rgb;
    c = applyFog(toScreen(c), distance(vWorld, uCameraPos), uAdditive);
    float glow = clamp(dot(vEmission.rgb, vec3(0.2126, 0.7152, 0.0722)) * 1.5, 0.0, 1.0);
    fragColor = vec4(c, uAlphaIsGlow == 1 ? glow : base.a);
}
)";

// Attribute locations 0 and 3 to 6 match kLitVertex, so the same mesh and instance layout can feed
// both programs, and the world position is built the same way; a change to one has to be made in
// the other, or shadows drift off their casters. kLitFragment uses the result of uShadowMatrix
// directly as texture coordinates and depth. That matrix must therefore be uLightViewProj followed
// by the step from clip space to the 0..1 range of the map, where a clip depth of 0 becomes 0.5.
inline const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// Depth is written by the fixed pipeline, so main has nothing to do, but OpenGL ES 3.0 does not
// link a program without a fragment shader. With no texture read and no discard, casters block
// light as solid triangles whatever their texture's alpha. Cut-out shadows would need the texture
// coordinates passed through kShadowVertex as well.
inline const char* kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Sprites, particles and trails: world-space vertices built on the CPU each frame.
inline const char* kEffectVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vUV = aUV;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Unlike the lit shader, texture and vertex colour are multiplied as picked and decoded together.
// The texture is sampled without a switch, so plain coloured effects still need one bound, with
// white texels. Fog changes the colour and leaves alpha alone: with mode 2, density 0.02 and
// distance 50, f = exp(-1), so about 37 % of the colour survives. The rest comes from the fog
// colour, or from black when uAdditive is 1, because an additive sprite that faded to the fog
// colour would brighten the fog already drawn behind it.
inline const char* kEffectFragment = "#version 300 es\n"
                                     "precision highp float;\n"
                                     "precision highp int;\n" KR_FOG_GLSL KR_TONE_GLSL R"(
in vec4 vColor;
in vec2 vUV;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec3 uCameraPos;
uniform float uAdditive;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    fragColor = vec4(applyFog(toScreen(toLinear(c.rgb)), distance(vWorld, uCameraPos), uAdditive), c.a);
}
)";

// One triangle over the whole screen at depth `z` (normalised device coordinates).
#define KR_FULLSCREEN_VERTEX_GLSL(z)                                                 \
    "#version 300 es\n"                                                              \
    "out vec2 vNdc;\n"                                                               \
    "void main() {\n"                                                                \
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n" \
    "    vNdc = p;\n"                                                                \
    "    gl_Position = vec4(p, " z ", 1.0);\n"                                       \
    "}\n"

// The corners come from gl_VertexID alone, so a draw of three vertices needs no vertex buffer: ids
// 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3). The long edge runs through (1, 1), so the
// triangle just covers the screen, with no diagonal seam as two triangles would have. On screen
// vNdc runs from -1 to 1, and the bloom and post shaders turn it into 0..1 texture coordinates.
// The sky variant lands exactly on depth 1.0, so over a buffer cleared to 1.0 the depth test has
// to accept equal values.
inline const char* kFullscreenVertex = KR_FULLSCREEN_VERTEX_GLSL("0.0");

// The sky is drawn after the opaque scene at the far plane, so the depth test leaves only the
// pixels nothing covers for its shader.
inline const char* kSkyVertex = KR_FULLSCREEN_VERTEX_GLSL("1.0");

// The view ray is the far point minus the near point, both unprojected, so the camera's position
// cancels out. Both halves of the sky equal uHorizon at h = 0, and clouds and stars fade out
// there, so no seam shows. Adding 0.12 to h keeps the cloud plane finite at the horizon. The floor
// on uSunSize keeps the two smoothstep edges apart. An exposure of 0.25 mixes a quarter of the day
// sky with 0.75 of the night. Star centres stay within 0.25 to 0.75 of a cell and reach 0.16 at
// most, so cell borders never cut them. Only the sun's disc is marked as glowing.
inline const char* kSkyFragment = "#version 300 es\n"
                                  "precision highp float;\n" KR_TONE_GLSL R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSkyTint;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunSize;
uniform float uExposure;
uniform float uRotation;
uniform vec3 uNightColor;
uniform float uStars;
uniform int uGlowMask;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    float h = d.y;
    vec3 sky;
    if (h >= 0.0) {
        sky = mix(uHorizon, uSkyTint, pow(clamp(h, 0.0, 1.0), 0.45));
        // Clouds on a flat layer overhead; the sky's rotation turns them about the vertical.
        float cr = cos(uRotation);
        float sr = sin(uRotation);
        vec2 p = d.xz / (h + 0.12);
        p = vec2(cr * p.x - sr * p.y, sr * p.x + cr * p.y) * 0.9;
        float n = noise(p) * 0.55 + noise(p * 2.1) * 0.3 + noise(p * 4.3) * 0.15;
        sky = mix(sky, vec3(0.95), smoothstep(0.55, 0.8, n) * 0.55 * clamp(h * 6.0, 0.0, 1.0));
    } else {
        sky = mix(uHorizon, uGround, clamp(-h * 5.0, 0.0, 1.0));
    }
    float sd = dot(d, uToSun);
    float r = max(uSunSize, 0.001);
    float disc = smoothstep(cos(r * 1.25), cos(r), sd);
    sky += uSunColor * (disc + 0.25 * pow(max(sd, 0.0), 48.0));
    // As the exposure falls the night's own colour and its stars come through.
    float dark = 1.0 - clamp(uExposure, 0.0, 1.0);
    float up = clamp(h, 0.0, 1.0);
    vec3 night = uNightColor * mix(1.25, 0.6, pow(up, 0.5));
    vec2 grid = vec2(atan(d.z, d.x), asin(clamp(h, -1.0, 1.0))) * 220.0;
    vec2 cell = floor(grid);
    // A small round point somewhere in one cell of a few hundred.
    vec2 at = fract(grid) - (0.25 + 0.5 * vec2(hash(cell + 3.0), hash(cell + 5.0)));
    float star = step(0.996, hash(cell)) * (0.5 + 0.5 * hash(cell + 7.0)) * clamp(h * 5.0, 0.0, 1.0);
    star *= 1.0 - smoothstep(0.05, 0.16, length(at));
    // The sky's colours are picked as seen: through the same curve as the scene, so that fog
    // and the horizon still meet.
    vec3 picked = sky * max(uExposure, 0.0) + (night + vec3(star * uStars)) * dark;
    float glow = disc * 0.6 * clamp(uExposure, 0.0, 1.0);
    fragColor = vec4(toScreen(toLinear(picked)), uGlowMask == 1 ? glow : 1.0);
}
)";

// Positions are flat and uScreen alone decides their units and which way y points, so the same
// shader serves any layout the matrix describes. Colours pass through undecoded, and the fragment
// stage applies neither fog, exposure nor tone curve, so overlay colours appear as picked however
// bright or dark the scene is.
inline const char* kScreenVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uScreen * vec4(aPos, 0.0, 1.0);
}
)";

// Where mediump is a 16-bit float, values between 0.5 and 1 move in steps of 1/2048; on an atlas
// 4096 texels wide that is two texels at a time, hence highp for vUV only. Colours are 8-bit scale
// values that medium precision carries well enough. Solid shapes go through the same texture read,
// so their coordinates must point at white texels. Alpha is the product of both alphas and the
// colour is not multiplied by it here.
inline const char* kScreenFragment = R"(#version 300 es
precision mediump float;
// The overlay's pictures share one large atlas: a medium-precision coordinate would miss
// their texels on phones.
in highp vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Bloom: each pass quarters the picture with four bilinear taps (an exact 4x4 box from the
// scene, then spread wider). From the scene only what glows is kept: alpha is its share.
inline const char* kBloomFragment = R"(#version 300 es
precision mediump float;
in vec2 vNdc;
uniform sampler2D uSrc;
uniform vec2 uTexel;  // of the source, times how far apart the taps sit
uniform int uExtract;
out vec4 fragColor;
vec3 tap(vec2 uv) {
    vec4 c = texture(uSrc, uv);
    return uExtract == 1 ? c.rgb * c.a : c.rgb;
}
void main() {
    vec2 uv = vNdc * 0.5 + 0.5;
    vec3 c = tap(uv + vec2(-uTexel.x, -uTexel.y)) + tap(uv + vec2(uTexel.x, -uTexel.y)) +
             tap(uv + vec2(-uTexel.x, uTexel.y)) + tap(uv + vec2(uTexel.x, uTexel.y));
    fragColor = vec4(c * 0.25, 1.0);
}
)";

// The scene onto the frame: edge smoothing (a small FXAA), then the glow laid over with a
// screen blend so bright parts never clip harshly.
inline const char* kPostFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform sampler2D uScene;
uniform vec2 uSceneTexel;
uniform int uSmooth;
uniform sampler2D uBloom0;
uniform sampler2D uBloom1;
uniform float uBloomStrength;
out vec4 fragColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// The neighbourhood is read texel by texel (no filtering: far cheaper on software renderers);
// only the final blend along the edge filters. That blend sits in a loop of one round or none
// rather than behind an if: a software rasterizer runs both sides of an if for a whole block of
// pixels, but leaves a loop at once when no pixel of the block is on an edge, as most are not.
vec3 smoothEdges(vec2 uv, vec3 m) {
    vec2 t = uSceneTexel;
    ivec2 at = ivec2(uv / t);
    ivec2 last = textureSize(uScene, 0) - 1;
    float lNW = luma(texelFetch(uScene, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float lNE = luma(texelFetch(uScene, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float lSW = luma(texelFetch(uScene, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float lSE = luma(texelFetch(uScene, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float lM = luma(m);
    float lo = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float hi = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    int rounds = hi - lo < max(0.0312, hi * 0.125) ? 0 : 1;
    vec3 result = m;
    for (int k = 0; k < rounds; ++k) {
        vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
        float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
        float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
        dir = clamp(dir * rcpMin, vec2(-8.0), vec2(8.0)) * t;
        // The scene has no mipmaps: an explicit level needs no derivatives in divergent flow.
        // Two reads along the edge, not four: textured walls and grass put some edge into most
        // blocks of pixels, so the blend runs nearly everywhere, and the wider pair only softened
        // long, nearly level edges a little more.
        result = 0.5 * (textureLod(uScene, uv + dir * (1.0 / 3.0 - 0.5), 0.0).rgb +
                        textureLod(uScene, uv + dir * (2.0 / 3.0 - 0.5), 0.0).rgb);
    }
    return result;
}

void main() {
    vec2 uv = vNdc * 0.5 + 0.5;
    vec3 c = texelFetch(uScene, ivec2(uv / uSceneTexel), 0).rgb;
    if (uSmooth == 1) c = smoothEdges(uv, c);
    if (uBloomStrength > 0.0) {
        vec3 g = texture(uBloom0, uv).rgb * 0.8 + texture(uBloom1, uv).rgb * 1.6;
        g = clamp(g * uBloomStrength, 0.0, 1.0);
        c = 1.0 - (1.0 - c) * (1.0 - g);
    }
    fragColor = vec4(c, 1.0);
}
)";

#undef KR_FOG_GLSL
#undef KR_TONE_GLSL
#undef KR_TO_LINEAR_GLSL

}  // namespace engine::detail::shaders
