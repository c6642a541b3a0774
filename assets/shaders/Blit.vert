// One triangle over the whole target; image-effect shaders without a vertex stage use this one.
out vec2 v_UV;

void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  v_UV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
