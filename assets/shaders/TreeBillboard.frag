// The outline of the tree mesh (a trunk under a cone of leaves) drawn in the quad, lit as if
// the cone were round, so a billboard reads like the mesh it replaces.
in vec2 v_UV;
in vec3 v_Tint;
in float v_Fade;
in vec3 v_WorldPos;
in vec3 v_Side;

#include "common.glsl"

uniform vec4 _LeafColor = vec4(0.16, 0.36, 0.12, 1.0);
uniform vec4 _TrunkColor = vec4(0.36, 0.25, 0.15, 1.0);
uniform float _CrownBase = 0.2;   // fraction of the height where the leaves start
uniform float _TrunkWidth = 0.08;  // fraction of the width

out vec4 o_Color;

void main() {
  if (Dither(gl_FragCoord.xy) >= v_Fade) discard;
  float x = (v_UV.x - 0.5) * 2.0;  // -1..1 across
  float crown = (v_UV.y - _CrownBase) / (1.0 - _CrownBase);
  bool leaves = crown >= 0.0 && abs(x) <= 1.0 - crown;
  bool trunk = !leaves && v_UV.y < _CrownBase + 0.05 && abs(x) < _TrunkWidth;
  if (!leaves && !trunk) discard;
  vec3 albedo = (leaves ? _LeafColor.rgb : _TrunkColor.rgb) * v_Tint;
  float across = leaves ? x / max(1.0 - crown, 1e-3) : x / _TrunkWidth;
  vec3 toCamera = normalize(cross(v_Side, vec3(0.0, 1.0, 0.0)));
  vec3 n = normalize(v_Side * across + toCamera * sqrt(max(1.0 - across * across, 0.0)) + vec3(0.0, 0.35, 0.0));
  float diffuse = max(dot(n, -u_SunDir), 0.0);
  vec3 lit = albedo * (u_Ambient + u_SunColor * diffuse);
  o_Color = vec4(ApplyFog(lit, v_WorldPos), 1.0);
}
