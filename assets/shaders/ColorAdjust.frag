// A simple colour-correction image effect: tint, brightness and saturation of the whole picture.
in vec2 v_UV;

uniform sampler2D _MainTex;
uniform vec4 _Tint = vec4(1.0);
uniform float _Brightness = 1.0;
uniform float _Saturation = 1.0;

out vec4 o_Color;

void main() {
  vec4 c = texture(_MainTex, v_UV);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 rgb = mix(vec3(grey), c.rgb, _Saturation) * _Brightness * _Tint.rgb;
  o_Color = vec4(rgb, c.a);
}
