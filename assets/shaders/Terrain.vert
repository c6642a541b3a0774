layout(location = 0) in vec3 a_Position;  // metres from the terrain's corner
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;

#include "common.glsl"

uniform vec3 u_TerrainOrigin;

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec4 v_ShadowCoord;

void main() {
  vec3 world = u_TerrainOrigin + a_Position;
  v_WorldPos = world;
  v_Normal = a_Normal;
  v_ShadowCoord = ShadowCoord(world, a_Normal);
  gl_Position = u_ViewProj * vec4(world, 1.0);
}
