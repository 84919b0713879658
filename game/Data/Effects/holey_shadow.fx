// The shadow of a surface with holes: dark where the texture is solid.
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_texcoord0;
uniform mat4 g_mWorldViewProjection;
out vec2 uv;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  uv = a_texcoord0;
}

@fragment
in vec2 uv;
uniform sampler2D tex0;
out vec4 result;
void main() {
  if (texture(tex0, uv).a < 0.5)
    discard;
  result = vec4(0.0, 0.0, 0.0, 0.5);
}

@technique Main
@pass P0
@state ZWriteEnable false
@state CullMode None
@state AlphaBlendEnable true
@state SrcBlend SrcAlpha
@state DestBlend InvSrcAlpha
