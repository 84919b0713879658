// What a broken effect draws with: plain magenta, so it is seen.
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 g_mWorldViewProjection;
void main() { gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0); }

@fragment
out vec4 result;
void main() { result = vec4(1.0, 0.0, 1.0, 1.0); }

@technique Main
@pass P0
