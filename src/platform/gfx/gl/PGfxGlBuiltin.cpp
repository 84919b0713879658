/*
 * GLSL sources of the built-in pipeline, kept as raw strings whose settings are left as macro
 * names (RHW, LIGHTING, COLOR_OP, ...) that the device prepends as #defines, so each combination
 * compiles into its own program. The vertex shader either maps pre-transformed pixel positions
 * straight to clip space or transforms, lights and colours each vertex. Its outputs feed the
 * fragment shader, which runs up to three texture stages, adds specular, applies fog and finally
 * the alpha test. The fragment source is joined from three pieces because the alpha-test function
 * is also shared with effect shaders.
 */
#include "platform/gfx/gl/PGfxGlBuiltin.h"

// In the RHW branch, pixel x maps to NDC over the viewport: viewport 0, 0, 640, 480 and x 320 give
// 0. Y is flipped so that the viewport's first row gives +1, and the vector is scaled by w = 1 /
// rhw so the divide restores NDC with perspective-correct interpolation. In the lit branch, point
// and spot lights beyond their range (direction.w) are skipped and attenuation is 1 / (a0 + a1 d +
// a2 d²). A spot light fades between cos(theta / 2) and cos(phi / 2) by the falloff power and is
// dark outside that.
const char kPGfxBuiltinVertex[] = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_texcoord0;
layout(location = 5) in vec2 a_texcoord1;

const int kMaxLights = 30;

uniform mat4 u_worldView;
uniform mat4 u_projection;
uniform mat3 u_normalMatrix;
const bool u_rhw = RHW;
uniform vec4 u_viewport; // x, y, width, height in pixels
const bool u_lighting = LIGHTING;
const bool u_specularEnable = SPECULAR_ENABLE;
const bool u_normalize = NORMALIZE;
const bool u_hasDiffuse = HAS_DIFFUSE;
const bool u_hasSpecular = HAS_SPECULAR;
const ivec4 u_sources = ivec4(SOURCES); // diffuse, specular, ambient, emissive: 0 material, 1 diffuse, 2 specular
uniform vec4 u_material[4]; // diffuse, ambient, specular, emissive
uniform float u_power;
uniform vec4 u_ambient;
uniform int u_lightCount;
uniform vec4 u_lightDiffuse[kMaxLights];
uniform vec4 u_lightSpecular[kMaxLights];
uniform vec4 u_lightAmbient[kMaxLights];
uniform vec4 u_lightPosition[kMaxLights];  // view space, w = type
uniform vec4 u_lightDirection[kMaxLights]; // view space, w = range
uniform vec4 u_lightFactors[kMaxLights];   // attenuation 0, 1, 2, falloff
uniform vec2 u_lightCone[kMaxLights];      // cos(theta / 2), cos(phi / 2)

out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_texcoord[2];
out float v_depth;

vec4 Source(int source, vec4 material) {
  if (source == 1 && u_hasDiffuse)
    return a_diffuse;
  if (source == 2 && u_hasSpecular)
    return a_specular;
  return material;
}

void main() {
  v_texcoord[0] = a_texcoord0;
  v_texcoord[1] = a_texcoord1;
  if (u_rhw) {
    float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = vec2((a_position.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                    1.0 - (a_position.y - u_viewport.y) / u_viewport.w * 2.0);
    gl_Position = vec4(ndc, a_position.z, 1.0) * w;
    v_diffuse = a_diffuse;
    v_specular = a_specular;
    v_depth = 0.0;
    return;
  }
  vec4 view = u_worldView * vec4(a_position.xyz, 1.0);
  gl_Position = u_projection * view;
  v_depth = view.z;
  if (!u_lighting) {
    v_diffuse = a_diffuse;
    v_specular = a_specular;
    return;
  }
  vec3 n = u_normalMatrix * a_normal;
  if (u_normalize && dot(n, n) > 0.0)
    n = normalize(n);
  vec4 cd = Source(u_sources.x, u_material[0]);
  vec4 cs = Source(u_sources.y, u_material[2]);
  vec4 ca = Source(u_sources.z, u_material[1]);
  vec4 ce = Source(u_sources.w, u_material[3]);
  vec3 ambient = u_ambient.rgb;
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  vec3 toEye = -normalize(view.xyz);
  for (int i = 0; i < u_lightCount; ++i) {
    vec3 l;
    float factor = 1.0;
    int type = int(u_lightPosition[i].w);
    if (type == 3) {
      l = -normalize(u_lightDirection[i].xyz);
    } else {
      vec3 d = u_lightPosition[i].xyz - view.xyz;
      float distance = length(d);
      if (distance > u_lightDirection[i].w)
        continue;
      l = distance > 0.0 ? d / distance : vec3(0.0, 0.0, -1.0);
      vec3 a = u_lightFactors[i].xyz;
      float denominator = a.x + a.y * distance + a.z * distance * distance;
      factor = denominator > 0.0 ? 1.0 / denominator : 1.0;
      if (type == 2) {
        float rho = dot(-l, normalize(u_lightDirection[i].xyz));
        vec2 cone = u_lightCone[i];
        if (rho <= cone.y)
          factor = 0.0;
        else if (rho < cone.x)
          factor *= pow((rho - cone.y) / max(cone.x - cone.y, 1e-6), u_lightFactors[i].w);
      }
    }
    float nl = max(dot(n, l), 0.0);
    ambient += u_lightAmbient[i].rgb * factor;
    diffuse += u_lightDiffuse[i].rgb * nl * factor;
    if (u_specularEnable && nl > 0.0) {
      vec3 h = normalize(l + toEye);
      specular += u_lightSpecular[i].rgb * pow(max(dot(n, h), 0.0), u_power) * factor;
    }
  }
  v_diffuse = clamp(vec4(ce.rgb + ca.rgb * ambient + cd.rgb * diffuse, cd.a), 0.0, 1.0);
  v_specular = clamp(vec4(cs.rgb * specular, cs.a), 0.0, 1.0);
}
)";

namespace {

// Argument takes the source from the low four bits and applies AlphaReplicate (32) before
// Complement (16), so a texel with both gives 1 - a in every channel. Operate's numbers are
// PGfxTextureOp's, and any other op, Disable included, passes current through. Sample reads the
// second coordinate pair only for index 1 and gives white for a stage without a 2D texture, so a
// Modulate with it leaves the other argument unchanged.
const char kFragmentHead[] = R"(
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_texcoord[2];
in float v_depth;

uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
const bvec3 u_hasTexture = bvec3(HAS_TEXTURE);
const ivec3 u_colorOp = ivec3(COLOR_OP);
const ivec3 u_colorArg1 = ivec3(COLOR_ARG1);
const ivec3 u_colorArg2 = ivec3(COLOR_ARG2);
const ivec3 u_alphaOp = ivec3(ALPHA_OP);
const ivec3 u_alphaArg1 = ivec3(ALPHA_ARG1);
const ivec3 u_alphaArg2 = ivec3(ALPHA_ARG2);
const ivec3 u_texcoordIndex = ivec3(TEXCOORD_INDEX);
uniform vec4 u_textureFactor;
const bool u_specularAdd = SPECULAR_ADD;
const int u_fogMode = FOG_MODE; // 0 none, 1 exp, 2 exp2, 3 linear
uniform vec3 u_fogColor;
uniform vec3 u_fog; // start, end, density
const bool u_alphaTest = ALPHA_TEST;
const int u_alphaFunc = ALPHA_FUNC;
uniform float u_alphaRef;

out vec4 o_colour;

vec4 Argument(int a, vec4 current, vec4 texel) {
  int source = a & 15;
  vec4 v = source == 0 ? v_diffuse : source == 1 ? current : source == 2 ? texel : source == 3 ? u_textureFactor : v_specular;
  if ((a & 32) != 0)
    v = v.aaaa;
  if ((a & 16) != 0)
    v = 1.0 - v;
  return v;
}

vec4 Operate(int op, vec4 a1, vec4 a2, vec4 current, vec4 texel) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return a1 * a2 * 2.0;
  if (op == 6) return a1 * a2 * 4.0;
  if (op == 7) return a1 + a2;
  if (op == 8) return a1 + a2 - 0.5;
  if (op == 10) return a1 - a2;
  if (op == 12) return mix(a2, a1, v_diffuse.a);
  if (op == 13) return mix(a2, a1, texel.a);
  return current;
}

vec4 Sample(int stage) {
  vec2 uv = v_texcoord[u_texcoordIndex[stage] == 1 ? 1 : 0];
  if (stage == 0) return u_hasTexture.x ? texture(u_texture0, uv) : vec4(1.0);
  if (stage == 1) return u_hasTexture.y ? texture(u_texture1, uv) : vec4(1.0);
  return u_hasTexture.z ? texture(u_texture2, uv) : vec4(1.0);
}

)";

} // namespace

// Alpha is rounded onto the 0..255 scale that ref uses: alpha 0.5 gives floor(127.5 + 0.5) = 128,
// so Greater (5) with ref 128 fails. The func numbers are PGfxCmp's, and Always or any unknown
// value passes.
const char kPGfxAlphaTestGlsl[] = R"(
bool PGfxPassesAlphaTest(float alpha, int func, float ref) {
  float a = floor(alpha * 255.0 + 0.5);
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}
)";

namespace {

// Stages run in order until the first whose colour op is Disable; each clamps its result into
// current, and an alpha op of Disable keeps the previous alpha. Linear fog weights by f = (end -
// d) / (end - start) over the absolute view depth: start 10, end 50 and depth 30 give f = 0.5,
// half fog colour. When start equals end, fog is all or nothing at end.
const char kFragmentMain[] = R"(
void main() {
  vec4 current = v_diffuse;
  for (int stage = 0; stage < 3; ++stage) {
    if (u_colorOp[stage] == 1)
      break;
    vec4 texel = Sample(stage);
    vec4 colour = Operate(u_colorOp[stage], Argument(u_colorArg1[stage], current, texel),
                          Argument(u_colorArg2[stage], current, texel), current, texel);
    float alpha = current.a;
    if (u_alphaOp[stage] != 1)
      alpha = Operate(u_alphaOp[stage], Argument(u_alphaArg1[stage], current, texel),
                      Argument(u_alphaArg2[stage], current, texel), current, texel).a;
    current = clamp(vec4(colour.rgb, alpha), 0.0, 1.0);
  }
  if (u_specularAdd)
    current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));
  if (u_fogMode != 0) {
    float d = abs(v_depth);
    float f = 1.0;
    if (u_fogMode == 3)
      f = u_fog.y != u_fog.x ? (u_fog.y - d) / (u_fog.y - u_fog.x) : (d < u_fog.y ? 1.0 : 0.0);
    else if (u_fogMode == 1)
      f = exp(-u_fog.z * d);
    else
      f = exp(-(u_fog.z * d) * (u_fog.z * d));
    current.rgb = mix(u_fogColor, current.rgb, clamp(f, 0.0, 1.0));
  }
  if (u_alphaTest && !PGfxPassesAlphaTest(current.a, u_alphaFunc, u_alphaRef))
    discard;
  o_colour = current;
}
)";

} // namespace

// Head, then the alpha-test function, then main: the function must be declared before main, which
// calls it.
std::string PGfxBuiltinFragment() { return std::string(kFragmentHead) + kPGfxAlphaTestGlsl + kFragmentMain; }
