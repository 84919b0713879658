// Textured surfaces with holes: texels of low alpha are not drawn at all,
// the rest are lit as simple.fx lights.
@common
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorldView;
uniform mat4 g_mViewInv;
uniform vec4 g_vLight;
uniform vec4 g_vLightColor;
uniform vec4 g_vAmbient;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_texcoord0;
out vec2 uv;
out vec4 colour;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  vec3 n = mat3(g_mViewInv) * (mat3(g_mWorldView) * a_normal);
  float lit = 1.0;
  if (dot(n, n) > 0.0 && dot(g_vLight.xyz, g_vLight.xyz) > 0.0)
    lit = max(dot(normalize(n), -normalize(g_vLight.xyz)), 0.0);
  colour = vec4(a_diffuse.rgb * clamp(g_vAmbient.rgb + g_vLightColor.rgb * lit, 0.0, 1.0), a_diffuse.a);
  uv = a_texcoord0;
}

@fragment
in vec2 uv;
in vec4 colour;
uniform sampler2D tex0;
out vec4 result;
void main() {
  vec4 c = texture(tex0, uv) * colour;
  if (c.a < 0.5)
    discard;
  result = c;
}

@technique Main
@pass P0
@state CullMode None
