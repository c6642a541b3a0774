// Lit as if the cone of leaves and the trunk were round, so a billboard reads like the mesh it
// stands in for.
in vec2 v_UV;
in vec3 v_Tint;
in float v_Fade;
in float v_Leaves;
in vec3 v_WorldPos;
in vec3 v_Side;

#include "common.glsl"

uniform vec4 _LeafColor = vec4(0.16, 0.36, 0.12, 1.0);
uniform vec4 _TrunkColor = vec4(0.36, 0.25, 0.15, 1.0);
uniform float _CrownBase = 0.2;    // fraction of the height where the leaves start
uniform float _TrunkWidth = 0.06;  // half the trunk, as a fraction of the width

out vec4 o_Color;

void main() {
#ifdef CROSS_FADE
  if (Dither(gl_FragCoord.xy) >= v_Fade) discard;
#endif
  bool leaves = v_Leaves > 0.5;
  float x = (v_UV.x - 0.5) * 2.0;  // -1..1 across the quad
  float crown = clamp((v_UV.y - _CrownBase) / (1.0 - _CrownBase), 0.0, 0.999);
  float across = clamp(leaves ? x / (1.0 - crown) : x * 0.5 / _TrunkWidth, -1.0, 1.0);
  vec3 albedo = (leaves ? _LeafColor.rgb : _TrunkColor.rgb) * v_Tint;
  vec3 toCamera = normalize(cross(v_Side, vec3(0.0, 1.0, 0.0)));
  vec3 n = normalize(v_Side * across + toCamera * sqrt(1.0 - across * across) + vec3(0.0, 0.35, 0.0));
  float diffuse = max(dot(n, -u_SunDir), 0.0);
  vec3 lit = albedo * (u_Ambient + u_SunColor * diffuse);
  o_Color = vec4(ApplyFog(lit, v_WorldPos), 1.0);
}
