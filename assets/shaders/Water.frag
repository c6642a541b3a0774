// Water that reads as water: see-through in the shallows and dark over the deep, a surface that
// ripples with game time and mirrors the sky at a glancing look, and a shore that fades out with
// a thin moving line of foam instead of ending at a hard edge.
in vec3 v_WorldPos;
in float v_Depth;

#include "common.glsl"

uniform vec4 _ShallowColor = vec4(0.22, 0.42, 0.40, 1.0);
uniform vec4 _DeepColor = vec4(0.05, 0.16, 0.24, 1.0);
uniform float _Glossiness = 0.85;
uniform float _Time = 0.0;

out vec4 o_Color;

// Slope of a few crossing swells: enough to break the sky's reflection into ripples.
vec2 Ripples(vec2 p, float t) {
  vec2 s = vec2(0.0);
  vec2 d1 = vec2(0.8, 0.6), d2 = vec2(-0.5, 0.87), d3 = vec2(0.2, -0.98);
  s += d1 * cos(dot(d1, p) * 0.9 + t * 1.3) * 0.05;
  s += d2 * cos(dot(d2, p) * 1.7 + t * 1.9) * 0.035;
  s += d3 * cos(dot(d3, p) * 3.1 + t * 2.7) * 0.02;
  return s;
}

void main() {
  float depth = v_Depth;
  if (depth <= 0.0) discard;
  vec2 slope = Ripples(v_WorldPos.xz, _Time);
  vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
  vec3 v = normalize(u_CameraPos - v_WorldPos);
  float deep = smoothstep(0.0, 3.5, depth);
  vec3 body = mix(_ShallowColor.rgb, _DeepColor.rgb, deep);
  vec3 lit = body * (u_Ambient + u_SunColor * (0.4 + 0.6 * max(dot(n, -u_SunDir), 0.0)));
  // The sky it mirrors: the horizon's haze, brighter the more glancing the look.
  float fresnel = 0.03 + 0.97 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 sky = u_FogColor * (0.35 + 0.65 * clamp(dot(u_SunColor, vec3(0.33)), 0.0, 1.0));
  lit = mix(lit, sky, clamp(fresnel, 0.0, 0.8));
  vec3 h = normalize(-u_SunDir + v);
  lit += u_SunColor * pow(max(dot(n, h), 0.0), mix(16.0, 400.0, _Glossiness)) * _Glossiness;
  float foam = (1.0 - smoothstep(0.04, 0.3, depth)) * (0.55 + 0.45 * sin(_Time * 1.7 + depth * 25.0 + v_WorldPos.x * 0.6));
  lit = mix(lit, (u_Ambient + u_SunColor) * 0.85, foam * 0.45);
  float alpha = mix(0.45, 0.93, deep) * smoothstep(0.0, 0.25, depth);
  alpha = max(alpha, clamp(fresnel, 0.0, 0.8) * smoothstep(0.0, 0.25, depth));
  o_Color = vec4(ApplyFog(lit, v_WorldPos), alpha);
}
