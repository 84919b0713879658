// The level's terrain: its colour texture over the whole level, times a
// detail texture repeated on the second coordinates, lit like simple.fx.
@common
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorldView;
uniform mat4 g_mViewInv;
uniform vec4 g_vLight;
uniform vec4 g_vLightColor;
uniform vec4 g_vAmbient;
uniform vec4 g_vFog;
uniform vec4 g_vFogColor;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_texcoord0;
layout(location = 5) in vec2 a_texcoord1;
out vec2 uv;
out vec2 detailUv;
out vec4 colour;
out float fog;
void main() {
  vec4 view = g_mWorldView * vec4(a_position, 1.0);
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  vec3 n = mat3(g_mViewInv) * (mat3(g_mWorldView) * a_normal);
  float lit = 1.0;
  if (dot(n, n) > 0.0 && dot(g_vLight.xyz, g_vLight.xyz) > 0.0)
    lit = max(dot(normalize(n), -normalize(g_vLight.xyz)), 0.0);
  colour = vec4(a_diffuse.rgb * clamp(g_vAmbient.rgb + g_vLightColor.rgb * lit, 0.0, 1.0), a_diffuse.a);
  uv = a_texcoord0;
  detailUv = a_texcoord1;
  fog = g_vFog.z > 0.5 ? clamp((g_vFog.y - view.z) / max(g_vFog.y - g_vFog.x, 0.0001), 0.0, 1.0) : 1.0;
}

@fragment
in vec2 uv;
in vec2 detailUv;
in vec4 colour;
in float fog;
uniform sampler2D tex0;
uniform sampler2D tex1;
out vec4 result;
void main() {
  // The detail texture is about mid grey: twice it keeps the colour's level.
  vec4 c = texture(tex0, uv) * (2.0 * texture(tex1, detailUv)) * colour;
  result = vec4(mix(g_vFogColor.rgb, c.rgb, fog), 1.0);
}

@technique Main
@pass P0
@sampler tex0 MinFilter Linear
@sampler tex0 MagFilter Linear
@sampler tex0 MipFilter Linear
@sampler tex1 MinFilter Linear
@sampler tex1 MagFilter Linear
@sampler tex1 MipFilter Linear
