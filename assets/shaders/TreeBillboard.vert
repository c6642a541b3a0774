// Far trees: the tree's outline, turned about its upright axis to face the camera.
layout(location = 0) in vec3 a_Position;  // x across, y up (m); z the palette coordinate of its colour
layout(location = 2) in vec2 a_UV;        // x -1..1 across the band, y 1 on the leaves
layout(location = 3) in vec4 i_Place;     // xyz foot of the tree, w width scale
layout(location = 4) in vec4 i_Shape;     // x height scale, y cross-fade
layout(location = 7) in vec4 i_Tint;

#include "common.glsl"

uniform sampler2D _MainTex;  // the palette the tree's mesh is coloured from

out vec2 v_UV;
out vec3 v_Tint;
out float v_Fade;
out float v_Leaves;
out vec3 v_WorldPos;
out vec3 v_Side;

void main() {
  vec3 toCamera = u_CameraPos - i_Place.xyz;
  toCamera.y = 0.0;
  vec3 facing = length(toCamera) > 1e-3 ? normalize(toCamera) : vec3(0.0, 0.0, -1.0);
  vec3 side = normalize(cross(vec3(0.0, 1.0, 0.0), facing));
  vec3 world = i_Place.xyz + side * a_Position.x * i_Place.w + vec3(0.0, a_Position.y * i_Shape.x, 0.0);
  v_UV = a_UV;
  // Once a vertex, not once a pixel: a band of the outline is one colour.
  v_Tint = textureLod(_MainTex, vec2(a_Position.z, 0.5), 0.0).rgb * i_Tint.rgb;
  v_Fade = i_Shape.y;
  v_Leaves = a_UV.y;
  v_WorldPos = world;
  v_Side = side;
  gl_Position = u_ViewProj * vec4(world, 1.0);
}
