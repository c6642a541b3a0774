layout(location = 0) in vec3 a_Position;

uniform mat4 u_LightViewProj;
uniform vec3 u_TerrainOrigin;

void main() { gl_Position = u_LightViewProj * vec4(u_TerrainOrigin + a_Position, 1.0); }
