// Debug geometry: the vertex colour alone.
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_diffuse;
uniform mat4 g_mWorldViewProjection;
out vec4 colour;
void main() {
  gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0);
  colour = a_diffuse;
}

@fragment
in vec4 colour;
out vec4 result;
void main() { result = colour; }

@technique Main
@pass P0
@state CullMode None
