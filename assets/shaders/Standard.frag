in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Params;
in vec4 v_ShadowCoord;

#include "common.glsl"

uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform vec4 _EmissionColor = vec4(0.0);
uniform float _Glossiness = 0.2;
uniform float _ReceiveShadows = 1.0;
// Road dirt on a body, 0 clean to 1 caked: heaviest low down and on the faces that do not look up.
uniform float _Dirt = 0.0;

out vec4 o_Color;

void main() {
#ifdef CROSS_FADE
  if (Dither(gl_FragCoord.xy) < v_Params.a) discard;
#endif
  vec4 albedo = texture(_MainTex, v_UV) * _Color * vec4(v_Params.rgb, 1.0);
  vec3 n = normalize(v_Normal);
  if (!gl_FrontFacing) n = -n;
  float gloss = _Glossiness;
  if (_Dirt > 0.0) {
    float grime = _Dirt * (0.45 + 0.55 * (1.0 - max(n.y, 0.0)));
    albedo.rgb = mix(albedo.rgb, vec3(0.36, 0.3, 0.22), clamp(grime, 0.0, 0.85));
    gloss *= 1.0 - grime;
  }
  vec3 l = -u_SunDir;
  float shadow = _ReceiveShadows > 0.5 ? SunShadow(v_ShadowCoord, v_WorldPos) : 1.0;
  float diffuse = max(dot(n, l), 0.0) * shadow;
  vec3 v = normalize(u_CameraPos - v_WorldPos);
  vec3 h = normalize(l + v);
  float specular = pow(max(dot(n, h), 0.0), mix(8.0, 256.0, gloss)) * gloss * shadow;
  vec3 lit = albedo.rgb * (u_Ambient + u_SunColor * diffuse + LocalLights(v_WorldPos, n)) + u_SunColor * specular * 0.5;
  lit += _EmissionColor.rgb;
  o_Color = vec4(ApplyFog(lit, v_WorldPos), albedo.a);
}
