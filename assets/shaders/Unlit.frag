in vec2 v_UV;
in vec3 v_Tint;

uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;

out vec4 o_Color;

void main() { o_Color = texture(_MainTex, v_UV) * _Color * vec4(v_Tint, 1.0); }
