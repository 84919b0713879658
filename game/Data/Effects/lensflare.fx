// Lens flare quads: pixel positions through the screen camera, the texture
// tinted by the vertex colour, whose alpha is the flare's fade, added to the
// frame so the rings brighten what is behind them.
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
void main() { result = texture(tex0, uv) * colour; }

@technique Main
@pass P0
@state ZEnable false
@state ZWriteEnable false
@state CullMode None
@state AlphaBlendEnable true
@state SrcBlend SrcAlpha
@state DestBlend One
@sampler tex0 AddressU Clamp
@sampler tex0 AddressV Clamp
@sampler tex0 MinFilter Linear
@sampler tex0 MagFilter Linear
@sampler tex0 MipFilter None
