// Lit surfaces drawn in instanced batches: one model matrix and one tint per instance.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 i_Model;
layout(location = 7) in vec4 i_Params;  // rgb tint, a cross-fade (trees)

#include "common.glsl"

uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Params;
out vec4 v_ShadowCoord;

void main() {
  vec4 world = i_Model * vec4(a_Position, 1.0);
  v_WorldPos = world.xyz;
  // Inverse transpose: boxes stretched into truck beds keep their normals square to the faces.
  v_Normal = normalize(transpose(inverse(mat3(i_Model))) * a_Normal);
  v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Params = i_Params;
  v_ShadowCoord = ShadowCoord(world.xyz, v_Normal);
  gl_Position = u_ViewProj * world;
}
