// A car's shadow: its texture darkens what lies beneath.
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_texcoord0;
uniform mat4 g_mWorldViewProjection;
out vec2 uv;
out float alpha;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  uv = a_texcoord0;
  alpha = a_diffuse.a;
}

@fragment
in vec2 uv;
in float alpha;
uniform sampler2D tex0;
out vec4 result;
void main() { result = vec4(0.0, 0.0, 0.0, texture(tex0, uv).a * alpha); }

@technique Main
@pass P0
@state ZWriteEnable false
@state AlphaBlendEnable true
@state SrcBlend SrcAlpha
@state DestBlend InvSrcAlpha
