// Lit as if the crown and the trunk were round, so a billboard reads like the mesh it stands in
// for; the colour comes from the same palette the mesh uses.
in vec2 v_UV;
in vec3 v_Tint;
in float v_Fade;
in float v_Leaves;
in vec3 v_WorldPos;
in vec3 v_Side;

#include "common.glsl"

out vec4 o_Color;

void main() {
#ifdef CROSS_FADE
  if (Dither(gl_FragCoord.xy) >= v_Fade) discard;
#endif
  float across = clamp(v_UV.x, -1.0, 1.0);
  vec3 albedo = v_Tint;
  vec3 toCamera = normalize(cross(v_Side, vec3(0.0, 1.0, 0.0)));
  vec3 n = normalize(v_Side * across + toCamera * sqrt(1.0 - across * across) + vec3(0.0, 0.35 * v_Leaves, 0.0));
  float diffuse = max(dot(n, -u_SunDir), 0.0);
  vec3 lit = albedo * (u_Ambient + u_SunColor * diffuse);
  o_Color = vec4(ApplyFog(lit, v_WorldPos), 1.0);
}
