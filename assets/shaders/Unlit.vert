layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in mat4 i_Model;
layout(location = 7) in vec4 i_Params;

uniform mat4 u_ViewProj;
uniform vec4 _MainTex_ST = vec4(1.0, 1.0, 0.0, 0.0);

out vec2 v_UV;
out vec3 v_Tint;

void main() {
  v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  v_Tint = i_Params.rgb;
  gl_Position = u_ViewProj * (i_Model * vec4(a_Position, 1.0));
}
