// Edge motion blur: the new picture is laid over the accumulated one, fully in the middle of the
// screen and only by "_AccumOrig" towards the edges, so speed smears the sides of the view.
// "_CenterPos" holds the blur centre in pixels and the ramp between the inner and outer radius
// as a scale and an offset on the distance from it; "_WindowsCorrection" is the picture's size.
#pragma varnok_blend alpha
in vec2 v_UV;

uniform sampler2D _MainTex;
uniform float _AccumOrig = 1.0;
uniform vec4 _CenterPos = vec4(0.0, 0.0, 1.0, 0.0);
uniform float _TransitionCurve = 1.0;
uniform vec4 _WindowsCorrection = vec4(1.0, 1.0, 0.0, 0.0);

out vec4 o_Color;

void main() {
  vec2 pixel = v_UV * _WindowsCorrection.xy;
  float edge = clamp(length(pixel - _CenterPos.xy) * _CenterPos.z - _CenterPos.w, 0.0, 1.0);
  edge = pow(edge, max(_TransitionCurve, 1e-3));
#ifdef MOTIONBLUREDGE_DEBUG
  o_Color = vec4(edge, 1.0 - edge, 0.0, 1.0);  // red where the blur acts, green where it does not
#else
  o_Color = vec4(texture(_MainTex, v_UV).rgb, mix(1.0, _AccumOrig, edge));
#endif
}
