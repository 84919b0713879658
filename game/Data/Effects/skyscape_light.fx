// The sun's glow on the sky dome, added over its gradient: a bright core and
// a wide halo around the direction the light comes from.
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 g_mWorldViewProjection;
out vec3 direction;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  direction = a_normal;
}

@fragment
in vec3 direction;
uniform vec4 g_vSunDirection;
uniform vec4 g_vSunColor;
out vec4 result;
void main() {
  float c = max(dot(normalize(direction), g_vSunDirection.xyz), 0.0);
  float glow = pow(c, 400.0) * 1.2 + pow(c, 16.0) * 0.3;
  result = vec4(g_vSunColor.rgb * glow, 1.0);
}

@technique Main
@pass P0
@state ZEnable false
@state ZWriteEnable false
@state CullMode None
@state AlphaBlendEnable true
@state SrcBlend One
@state DestBlend One
