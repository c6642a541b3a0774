// A gradient sky with a sun disc. "_Exposure" scales its brightness and "_Tint" colours it, so
// the day-and-night cycle can dim and redden it as the sun goes down.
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

out vec4 o_Color;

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
  sky += u_SunColor * (disc + glow);
  o_Color = vec4(sky, 1.0);
}
