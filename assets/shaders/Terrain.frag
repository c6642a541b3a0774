// Grass on the flat, rock where it gets steep, a detail texture on top.
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_ShadowCoord;

#include "common.glsl"

uniform vec4 _GrassColor = vec4(0.30, 0.45, 0.18, 1.0);
uniform vec4 _RockColor = vec4(0.45, 0.42, 0.38, 1.0);
uniform sampler2D _DetailTex;
uniform float _DetailTiling = 8.0;
uniform sampler2D _GrainTex;
uniform float _GrainTiling = 2.5;
uniform float _GrainDistance = 45.0;
uniform float _GrainAmount = 0.0;  // 0 without a grain texture

out vec4 o_Color;

void main() {
  vec3 n = normalize(v_Normal);
  float rock = smoothstep(0.78, 0.62, n.y);
  vec3 albedo = mix(_GrassColor.rgb, _RockColor.rgb, rock);
  albedo *= texture(_DetailTex, v_WorldPos.xz / _DetailTiling).rgb * 1.2;
  // Two lookups of the grain at unrelated scales and a turn: each averages one half, so their
  // product times four keeps the colour's mean while the repeat of either is broken by the other.
  vec2 g = v_WorldPos.xz / _GrainTiling;
  float grain = texture(_GrainTex, g).r * texture(_GrainTex, mat2(0.8, -0.6, 0.6, 0.8) * g * 0.29 + 0.37).r * 4.0;
  float near = (1.0 - smoothstep(_GrainDistance * 0.35, _GrainDistance, length(v_WorldPos - u_CameraPos))) * _GrainAmount;
  albedo *= mix(1.0, grain, near);
  float shadow = SunShadow(v_ShadowCoord, v_WorldPos);
  float diffuse = max(dot(n, -u_SunDir), 0.0) * shadow;
  vec3 lit = albedo * (u_Ambient + u_SunColor * diffuse + LocalLights(v_WorldPos, n));
  o_Color = vec4(ApplyFog(lit, v_WorldPos), 1.0);
}
