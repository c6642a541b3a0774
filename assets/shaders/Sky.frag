// A gradient sky with a sun disc. "_Exposure" scales its brightness and "_Tint" colours it, so
// the day-and-night cycle can dim and redden it as the sun goes down. With "_NightSky" at 1, as
// the day's light goes the night's sky comes up under it: deep blue, stars and the moon where the
// scene's light stands (the renderer points the light at the moon once the sun is down). At 0 a
// sky dimmed to nothing is black.
in vec2 v_Ndc;

uniform mat4 u_InvViewProj;
uniform vec3 u_CameraPos;
uniform vec3 u_SunDir;
uniform vec3 u_SunColor;

uniform float _Exposure = 1.0;
uniform vec4 _Tint = vec4(1.0);
uniform vec4 _SkyTop = vec4(0.22, 0.45, 0.82, 1.0);
uniform vec4 _SkyHorizon = vec4(0.70, 0.82, 0.93, 1.0);
uniform vec4 _GroundColor = vec4(0.36, 0.34, 0.30, 1.0);
uniform float _SunSize = 0.04;
uniform vec4 _NightTop = vec4(0.010, 0.016, 0.045, 1.0);
uniform vec4 _NightHorizon = vec4(0.05, 0.07, 0.13, 1.0);
uniform float _NightSky = 0.0;

out vec4 o_Color;

float Hash(vec3 p) { return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453); }

void main() {
  vec4 farPoint = u_InvViewProj * vec4(v_Ndc, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - u_CameraPos);
  vec3 sky;
  if (dir.y >= 0.0) sky = mix(_SkyHorizon.rgb, _SkyTop.rgb, pow(dir.y, 0.5));
  else sky = mix(_SkyHorizon.rgb, _GroundColor.rgb, clamp(-dir.y * 4.0, 0.0, 1.0));
  sky *= _Tint.rgb * _Exposure;
  float sunDot = dot(dir, -u_SunDir);
  float disc = smoothstep(cos(_SunSize), cos(_SunSize * 0.8), sunDot);
  float glow = pow(max(sunDot, 0.0), 64.0) * 0.35;
  float night = (1.0 - smoothstep(0.0, 0.3, _Exposure)) * clamp(_NightSky, 0.0, 1.0);
  if (night > 0.0) {
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 dark = mix(_NightHorizon.rgb, _NightTop.rgb, pow(up, 0.6));
    // Stars: one in a few hundred cells of a fine grid over the sky, each a small soft point
    // of its own brightness, fewer and fainter down towards the haze of the horizon.
    vec3 cell = floor(dir * 180.0);
    float h = Hash(cell);
    vec3 centre = (cell + 0.5 + (vec3(Hash(cell + 1.3), Hash(cell + 2.7), Hash(cell + 4.1)) - 0.5) * 0.6) / 180.0;
    float point = 1.0 - smoothstep(0.0, 0.0045, length(normalize(centre) - dir));
    float star = step(0.985, h) * point * (0.4 + 0.6 * Hash(cell + 7.9)) * smoothstep(0.02, 0.25, up);
    // The moon: a pale disc with a faint halo around it.
    float moon = smoothstep(cos(_SunSize * 1.3), cos(_SunSize * 1.1), sunDot);
    float halo = pow(max(sunDot, 0.0), 48.0) * 0.25;
    sky += (dark + vec3(star) + vec3(0.92, 0.94, 0.86) * moon + vec3(0.3, 0.35, 0.45) * halo) * night;
    disc *= 1.0 - night;
    glow *= 1.0 - night;
  }
  sky += u_SunColor * (disc + glow);
  o_Color = vec4(sky, 1.0);
}
