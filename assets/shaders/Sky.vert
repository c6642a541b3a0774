// One triangle over the whole screen at the far plane; the sky fills only what nothing covered.
out vec2 v_Ndc;

void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_Ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
