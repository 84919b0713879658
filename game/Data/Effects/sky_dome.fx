// The sky dome: its texture times the gradient colour of the vertices, drawn
// first and behind everything (no depth test, no depth writes, no fog).
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_texcoord0;
uniform mat4 g_mWorldViewProjection;
out vec2 uv;
out vec4 colour;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  uv = a_texcoord0;
  colour = a_diffuse;
}

@fragment
in vec2 uv;
in vec4 colour;
uniform sampler2D tex0;
out vec4 result;
void main() { result = vec4(texture(tex0, uv).rgb * colour.rgb, 1.0); }

@technique Main
@pass P0
@state ZEnable false
@state ZWriteEnable false
@state CullMode None
@state AlphaBlendEnable false
@sampler tex0 MinFilter Linear
@sampler tex0 MagFilter Linear
