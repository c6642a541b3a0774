// Shared by the lit shaders: the camera, the sun and its shadow map, ambient light, fog and the
// few local lights. The renderer sets every u_ value once per camera pass.
uniform mat4 u_View;
uniform mat4 u_Proj;
uniform mat4 u_ViewProj;
uniform vec3 u_CameraPos;
uniform vec3 u_SunDir;     // the way the sunlight travels
uniform vec3 u_SunColor;   // colour times intensity; black without a sun
uniform vec3 u_Ambient;
uniform int u_FogMode;     // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 u_FogParams;  // density, start, end
uniform vec3 u_FogColor;
uniform mat4 u_ShadowMatrix;
uniform vec4 u_ShadowParams;  // texel size in metres, strength, normal bias (m), depth bias (m)
uniform vec2 u_ShadowRange;   // shadow distance, 1 / map size
uniform sampler2DShadow u_ShadowMap;
uniform int u_LightCount;
uniform vec4 u_LightPos[4];    // xyz position, w range
uniform vec4 u_LightColor[4];  // rgb colour times intensity
uniform vec4 u_LightSpot[4];   // xyz direction, w cosine of the half cone (-2 for point lights)

vec4 ShadowCoord(vec3 worldPos, vec3 worldNormal) {
  // Pushing the lookup point off the surface keeps a face from shadowing itself.
  vec3 p = worldPos + worldNormal * u_ShadowParams.z - u_SunDir * u_ShadowParams.w;
  return u_ShadowMatrix * vec4(p, 1.0);
}

float SunShadow(vec4 coord, vec3 worldPos) {
#if defined(SHADOWS_HARD) || defined(SHADOWS_SOFT)
  vec3 c = coord.xyz / coord.w;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if defined(SHADOWS_SOFT)
  // Eight filtered compares on a ring around the point, each weighing its four nearest texels:
  // together they cover four texels across, so an edge fades over them instead of stepping, for
  // fewer lookups than a square of nine.
  const vec2 ring[8] = vec2[8](vec2(-0.5, -1.5), vec2(0.5, -1.5), vec2(1.5, -0.5), vec2(1.5, 0.5),
                               vec2(0.5, 1.5), vec2(-0.5, 1.5), vec2(-1.5, 0.5), vec2(-1.5, -0.5));
  float lit = 0.0;
  float t = u_ShadowRange.y;
  for (int i = 0; i < 8; ++i) lit += texture(u_ShadowMap, vec3(c.xy + ring[i] * t, c.z));
  lit /= 8.0;
#else
  float lit = texture(u_ShadowMap, c);
#endif
  // Shadows fade out over the last tenth of the shadow distance instead of ending in a line.
  float d = length(worldPos - u_CameraPos);
  float fade = clamp((d - 0.9 * u_ShadowRange.x) / (0.1 * u_ShadowRange.x), 0.0, 1.0);
  return mix(1.0, mix(1.0, lit, u_ShadowParams.y), 1.0 - fade);
#else
  return 1.0;
#endif
}

vec3 LocalLights(vec3 worldPos, vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < u_LightCount; ++i) {
    vec3 toLight = u_LightPos[i].xyz - worldPos;
    float dist = length(toLight);
    vec3 l = toLight / max(dist, 1e-4);
    float range = u_LightPos[i].w;
    float att = clamp(1.0 - dist / range, 0.0, 1.0);
    att *= att;
    if (u_LightSpot[i].w > -1.5) {
      float c = dot(-l, u_LightSpot[i].xyz);
      att *= smoothstep(u_LightSpot[i].w, mix(u_LightSpot[i].w, 1.0, 0.2), c);
    }
    sum += u_LightColor[i].rgb * max(dot(n, l), 0.0) * att;
  }
  return sum;
}

vec3 ApplyFog(vec3 color, vec3 worldPos) {
  if (u_FogMode == 0) return color;
  float d = length(worldPos - u_CameraPos);
  float f;
  if (u_FogMode == 1) f = clamp((u_FogParams.z - d) / max(u_FogParams.z - u_FogParams.y, 1e-4), 0.0, 1.0);
  else if (u_FogMode == 2) f = exp(-u_FogParams.x * d);
  else f = exp(-(u_FogParams.x * d) * (u_FogParams.x * d));
  return mix(u_FogColor, color, f);
}

// Interleaved gradient noise: a fixed screen pattern for dithered cross-fades.
float Dither(vec2 fragCoord) {
  return fract(52.9829189 * fract(dot(fragCoord, vec2(0.06711056, 0.00583715))));
}
