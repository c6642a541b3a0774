// The water's surface: flat at the water line; texture coordinate u carries the depth of water
// over the ground at each vertex (negative where the ground rises above it).
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 i_Model;

#include "common.glsl"

out vec3 v_WorldPos;
out float v_Depth;

void main() {
  vec4 world = i_Model * vec4(a_Position, 1.0);
  v_WorldPos = world.xyz;
  v_Depth = a_UV.x;
  gl_Position = u_ViewProj * world;
}
