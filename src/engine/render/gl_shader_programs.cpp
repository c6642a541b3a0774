// Shader programs: sources with their includes, one compiled variant per keyword set, and the
// per-pass and per-material uniforms.
#include "engine/render/gl_api.h"

#include <cstdlib>

#include "engine/render/gl_renderer_internal.h"

namespace engine::render {

namespace {
// The result is a view into the caller's text and lives only as long as that text does. A '\r' is
// stripped at the end only, which is where a CRLF file leaves one once its lines are split at
// '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "1.0", "vec4(1.0)" or "vec3(0.2, 0.4, 1)" into `components` floats; false for anything else.
bool ParseInitialiser(std::string_view expr, int components, float* out) {
  std::vector<float> numbers;
  std::string_view args = expr;
  if (const size_t open = expr.find('('); open != std::string_view::npos) {
    // The constructor must match the declared size, so "vec3(...)" is refused for a vec4. For
    // "vec3(0.2, 0.4, 1)" the bracket is at 4 and the length is 17, so the 11 characters between
    // the brackets remain.
    if (expr.back() != ')' || Trim(expr.substr(0, open)) != "vec" + std::to_string(components)) return false;
    args = expr.substr(open + 1, expr.size() - open - 2);
  }
  while (!args.empty()) {
    const size_t comma = args.find(',');
    const std::string number(Trim(args.substr(0, comma)));
    char* end = nullptr;
    const float v = std::strtof(number.c_str(), &end);
    // strtof stops at the first character it cannot use, so requiring it to reach the end refuses
    // names, expressions and suffixes such as "1.0f".
    if (number.empty() || end != number.c_str() + number.size()) return false;
    numbers.push_back(v);
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
  }
  if (numbers.size() == 1) numbers.resize(components, numbers[0]);  // vec4(1.0) fills every component
  if (static_cast<int>(numbers.size()) != components) return false;
  for (int i = 0; i < components; ++i) out[i] = numbers[i];
  return true;
}
}  // namespace

// Strips the initial values from the uniform declarations in text and returns them, so that Build
// can set them after linking. "uniform vec4 _Tint = vec4(1.0);" becomes "uniform vec4 _Tint;" plus
// an entry of four ones. Each input line yields one output line, so line numbers in compile errors
// still fit. Only declarations that sit on one line and parse completely are changed; the others
// pass through as they were.
std::vector<UniformInitialiser> TakeUniformInitialisers(std::string& text) {
  std::vector<UniformInitialiser> found;
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const std::string_view code = Trim(line);
    const size_t eq = code.find('='), semi = code.find(';');
    bool taken = false;
    if (code.rfind("uniform ", 0) == 0 && eq != std::string_view::npos && semi != std::string_view::npos && eq < semi) {
      const std::string_view decl = Trim(code.substr(8, eq - 8));
      const size_t space = decl.find(' ');
      const std::string_view type = decl.substr(0, space);
      UniformInitialiser u;
      u.components = type == "float" ? 1 : type == "vec2" ? 2 : type == "vec3" ? 3 : type == "vec4" ? 4 : 0;
      if (u.components > 0 && space != std::string_view::npos) {
        u.name = std::string(Trim(decl.substr(space + 1)));
        if (ParseInitialiser(Trim(code.substr(eq + 1, semi - eq - 1)), u.components, u.value)) {
          out.append("uniform ").append(type).append(" ").append(u.name).append(";").append(code.substr(semi + 1));
          out += '\n';
          found.push_back(std::move(u));
          taken = true;
        }
      }
    }
    if (!taken) {
      out.append(line);
      out += '\n';
    }
  }
  // The string views used in the loop point into text, so it can be replaced only now.
  text = std::move(out);
  return found;
}

// Reads a file once and serves it from the cache afterwards; a failed read is not cached and is
// tried again on the next call. The returned pointer survives later insertions because
// unordered_map never moves its elements, and Expand relies on this while it recurses.
const std::string* GlRenderer::Impl::Source(const std::string& file) {
  if (auto it = sources.find(file); it != sources.end()) return &it->second;
  std::string text;
  if (!Assets::ReadText("shaders/" + file, text)) return nullptr;
  return &sources.emplace(file, std::move(text)).first->second;
}

// Appends the file to out with its includes pasted in place, depth first. There is no include
// guard, so a file included twice appears twice. On failure out holds a partial text that must not
// be compiled.
bool GlRenderer::Impl::Expand(const std::string& file, std::string& out, int depth, std::string& error) {
  const std::string* src = Source(file);
  if (!src) {
    error = "shaders/" + file + " cannot be read";
    return false;
  }
  size_t start = 0;
  while (start < src->size()) {
    size_t end = src->find('\n', start);
    if (end == std::string::npos) end = src->size();
    std::string_view line(src->data() + start, end - start);
    start = end + 1;
    if (line.rfind("#include \"", 0) == 0) {
      const size_t q = line.find('"', 10);
      const std::string inc(line.substr(10, q == std::string_view::npos ? std::string_view::npos : q - 10));
      // The depth limit turns an include cycle into an error instead of endless recursion: the
      // root runs at depth 0, and a file reached at depth 5 may not include anything. The part of
      // the name before its last dot must be a plain name, so "../x.glsl" is refused.
      if (depth > 4 || !ValidShaderName(inc.substr(0, inc.rfind('.'))) || !Expand(inc, out, depth + 1, error)) {
        // The innermost failure sets the message and outer levels keep it, which works only if the
        // caller passes in an empty error.
        if (error.empty()) error = "bad include " + inc;
        return false;
      }
    } else {
      out.append(line);
      out += '\n';
    }
  }
  return true;
}

GLuint GlRenderer::Impl::Compile(GLenum stage, const std::string& text, std::string& error) {
  GLuint s = glCreateShader(stage);
  const char* p = text.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Compiles and links one variant, then records where its uniforms live. A failure is logged and
// leaves the id at 0 with failed set; GetProgram keeps that entry, so a broken variant is neither
// rebuilt nor logged again on each draw.
void GlRenderer::Impl::Build(Program& p) {
  std::string error;
  std::vector<UniformInitialiser> initialisers;
  std::string header = kGlslHeader;
  for (const auto& k : p.keywords) header += "#define " + k + " 1\n";
  std::string vs = header, fs = header;
  std::string vertFile = p.name + ".vert";
  // Image-effect shaders may bring only a fragment stage; they get the full-screen triangle.
  if (!Source(vertFile)) vertFile = "Blit.vert";
  if (!ValidShaderName(p.name)) error = "the shader name is not a plain name";
  else if (Expand(vertFile, vs, 0, error) && Expand(p.name + ".frag", fs, 0, error)) {
    // An effect shader may ask to be blended over what its target holds (accumulation).
    p.blend = fs.find("#pragma varnok_blend alpha") != std::string::npos;
    if (!kGlslUniformInitialisers) {
      // This has to follow Expand so that uniforms declared in included files are found too.
      // Fragment entries are added after the vertex ones, so for a uniform given a value in both
      // stages the fragment value is set last and wins.
      initialisers = TakeUniformInitialisers(vs);
      for (auto& u : TakeUniformInitialisers(fs)) initialisers.push_back(std::move(u));
    }
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
    if (v && f) {
      p.id = glCreateProgram();
      glAttachShader(p.id, v);
      glAttachShader(p.id, f);
      glLinkProgram(p.id);
      GLint ok = 0;
      glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof(log) - 1, nullptr, log);
        error = log;
        glDeleteProgram(p.id);
        p.id = 0;
      }
    }
    // GL only marks an attached shader for deletion, so a linked program keeps working and frees
    // its stages when it is deleted itself.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
  }
  if (!p.id) {
    p.failed = true;
    std::string kw;
    for (const auto& k : p.keywords) kw += " " + k;
    Log::Write("Shader " + p.name + (kw.empty() ? "" : " [" + kw.substr(1) + "]") + " cannot be used: " + error);
    return;
  }
  glUseProgram(p.id);
  // The glUseProgram above bypassed Use. Without this reset, Use could take the previous program
  // for still bound and skip the switch, sending its uniforms to the new one.
  current = nullptr;
  // These values must be set before the loop below, which reads each uniform's value back as its
  // default. A uniform the linker dropped has location -1, which GL ignores.
  for (const auto& u : initialisers) {
    const GLint at = glGetUniformLocation(p.id, u.name.c_str());
    if (u.components == 1) glUniform1fv(at, 1, u.value);
    else if (u.components == 2) glUniform2fv(at, 1, u.value);
    else if (u.components == 3) glUniform3fv(at, 1, u.value);
    else glUniform4fv(at, 1, u.value);
  }
  GLint count = 0;
  glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(p.id, i, sizeof(name), &len, &size, &type, name);
    std::string n(name, len);
    // GL reports an array as "_Weights[0]", while materials look it up by the bare name.
    if (auto b = n.find('['); b != std::string::npos) n.resize(b);
    const GLint loc = glGetUniformLocation(p.id, n.c_str());
    // The shadow map keeps its own fixed unit and uses up none of the numbers given to material
    // textures.
    if (n == "u_ShadowMap") {
      glUniform1i(loc, kShadowUnit);
      continue;
    }
    if (n.empty() || n[0] != '_') continue;
    Uniform u{n, loc, type, Vec4(0), -1};
    if (type == GL_SAMPLER_2D) {
      // Samplers are numbered in the order GL lists them, skipping other types: a sampler, a float
      // and a sampler give units 0 and 1. The assignment is stored in the program, so
      // ApplyMaterial only has to bind textures to those units.
      u.unit = unit++;
      glUniform1i(loc, u.unit);
    } else if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
      float v[4] = {0, 0, 0, 0};
      // Right after linking, the program holds the initial values from the shader source, so they
      // become the fallback when neither the material nor the globals set this uniform.
      glGetUniformfv(p.id, loc, v);
      u.def = Vec4(v[0], v[1], v[2], v[3]);
    } else if (type == GL_INT || type == GL_BOOL) {
      GLint v = 0;
      glGetUniformiv(p.id, loc, &v);
      u.def = Vec4(static_cast<float>(v), 0, 0, 0);
    } else {
      continue;
    }
    p.uniforms.push_back(std::move(u));
  }
  // A uniform this variant does not use gets -1, which Use tests before it uploads.
  auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
  p.uView = loc("u_View");
  p.uProj = loc("u_Proj");
  p.uViewProj = loc("u_ViewProj");
  p.uInvViewProj = loc("u_InvViewProj");
  p.uCameraPos = loc("u_CameraPos");
  p.uSunDir = loc("u_SunDir");
  p.uSunColor = loc("u_SunColor");
  p.uAmbient = loc("u_Ambient");
  p.uFogMode = loc("u_FogMode");
  p.uFogParams = loc("u_FogParams");
  p.uFogColor = loc("u_FogColor");
  p.uShadowMatrix = loc("u_ShadowMatrix");
  p.uShadowParams = loc("u_ShadowParams");
  p.uShadowRange = loc("u_ShadowRange");
  p.uLightCount = loc("u_LightCount");
  p.uLightPos = loc("u_LightPos");
  p.uLightColor = loc("u_LightColor");
  p.uLightSpot = loc("u_LightSpot");
  p.uLightViewProj = loc("u_LightViewProj");
  p.uTerrainOrigin = loc("u_TerrainOrigin");
}

// The variant of `shader` for the material's keywords, the global ones and the shadow mode.
Program* GlRenderer::Impl::GetProgram(std::string_view shader, const Material* m, bool withShadows) {
  // The scratch list holds views into the material's and the global keywords, valid for this call
  // only; a new Program therefore stores its own copies.
  auto& kw = keywordScratch;
  kw.clear();
  if (m)
    for (const auto& k : m->keywords()) kw.push_back(k);
  for (const auto& k : Shader::globalKeywords()) kw.push_back(k);
  if (withShadows && shadowsOn) kw.push_back(softShadows ? "SHADOWS_SOFT" : "SHADOWS_HARD");
  // Sorting and removing duplicates makes the key independent of order and origin: B, A and A, B,
  // A both end up as A, B and share one variant.
  std::sort(kw.begin(), kw.end());
  kw.erase(std::unique(kw.begin(), kw.end()), kw.end());
  uint64_t h = Fnv(1469598103934665603ull, shader);
  for (auto k : kw) h = Fnv(h, k);
  // Different keys can share a hash, so the name and keywords are compared in full below. Entries
  // are held by unique_ptr, so a returned Program stays put when its bucket grows.
  auto& bucket = programs[h];
  for (auto& p : bucket) {
    if (p->name != shader || p->keywords.size() != kw.size()) continue;
    bool same = true;
    for (size_t i = 0; i < kw.size() && same; ++i) same = p->keywords[i] == kw[i];
    if (same) return p->failed ? nullptr : p.get();
  }
  auto p = std::make_unique<Program>();
  p->name = std::string(shader);
  for (auto k : kw) p->keywords.emplace_back(k);
  Build(*p);
  bucket.push_back(std::move(p));
  return bucket.back()->failed ? nullptr : bucket.back().get();
}

// Binds the program and brings its pass uniforms up to date. Program uniforms persist in GL, so
// they are sent once per program and pass stamp. A change to pass therefore needs a new stamp, and
// that stamp must not be 0, the value a fresh Program starts with.
void GlRenderer::Impl::Use(Program& p) {
  if (current != &p) {
    glUseProgram(p.id);
    current = &p;
  }
  if (p.passStamp == pass.stamp) return;
  p.passStamp = pass.stamp;
  auto m4 = [](GLint l, const Mat4& m) {
    if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
  };
  auto v3 = [](GLint l, const Vec3& v) {
    if (l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
  };
  m4(p.uView, pass.view);
  m4(p.uProj, pass.proj);
  m4(p.uViewProj, pass.viewProj);
  m4(p.uInvViewProj, pass.invViewProj);
  m4(p.uShadowMatrix, pass.shadowMatrix);
  m4(p.uLightViewProj, pass.lightViewProj);
  v3(p.uCameraPos, pass.cameraPos);
  v3(p.uSunDir, pass.sunDir);
  v3(p.uSunColor, pass.sunColor);
  v3(p.uAmbient, pass.ambient);
  v3(p.uFogParams, pass.fogParams);
  v3(p.uFogColor, pass.fogColor);
  if (p.uFogMode >= 0) glUniform1i(p.uFogMode, pass.fogMode);
  if (p.uShadowParams >= 0) glUniform4fv(p.uShadowParams, 1, glm::value_ptr(pass.shadowParams));
  if (p.uShadowRange >= 0) glUniform2fv(p.uShadowRange, 1, glm::value_ptr(pass.shadowRange));
  if (p.uLightCount >= 0) glUniform1i(p.uLightCount, pass.lightCount);
  // The light arrays go up at full length, unused slots included; lightCount is what tells how
  // many are filled.
  if (p.uLightPos >= 0) glUniform4fv(p.uLightPos, kMaxLocalLights, glm::value_ptr(pass.lightPos[0]));
  if (p.uLightColor >= 0) glUniform4fv(p.uLightColor, kMaxLocalLights, glm::value_ptr(pass.lightColor[0]));
  if (p.uLightSpot >= 0) glUniform4fv(p.uLightSpot, kMaxLocalLights, glm::value_ptr(pass.lightSpot[0]));
}

// The first match wins. The pointer refers into the list and is good only until the list changes.
const Material::Value* GlRenderer::Impl::FindValue(const std::vector<Material::Value>& list, std::string_view n) {
  for (const auto& v : list)
    if (v.name == n) return &v;
  return nullptr;
}

// Expects Use(p) to have been called, since glUniform writes to the bound program. Every material
// uniform is written each time, so nothing carries over from the material drawn before.
void GlRenderer::Impl::ApplyMaterial(const Program& p, const Material* m, Texture* mainOverride) {
  for (const Uniform& u : p.uniforms) {
    if (u.unit >= 0) {
      Texture* t = nullptr;
      if (mainOverride && u.name == "_MainTex") t = mainOverride;
      else if (m) t = m->GetTexture(u.name);
      glActiveTexture(GL_TEXTURE0 + u.unit);
      // The override comes first, for _MainTex only, then the material's texture, then plain
      // white. Global values are not consulted for textures.
      glBindTexture(GL_TEXTURE_2D, Handle(t ? t : white.get()));
      continue;
    }
    const Material::Value* v = m ? FindValue(m->values(), u.name) : nullptr;
    // The material's own value beats a global one, and the shader's default comes last.
    if (!v) v = FindValue(Shader::globals(), u.name);
    const Vec4 x = v ? v->v : u.def;
    switch (u.type) {
      case GL_FLOAT: glUniform1f(u.loc, x.x); break;
      case GL_FLOAT_VEC2: glUniform2f(u.loc, x.x, x.y); break;
      case GL_FLOAT_VEC3: glUniform3f(u.loc, x.x, x.y, x.z); break;
      case GL_FLOAT_VEC4: glUniform4f(u.loc, x.x, x.y, x.z, x.w); break;
      // Ints and bools travel as floats in x and are cut back to whole numbers here.
      default: glUniform1i(u.loc, static_cast<GLint>(x.x)); break;
    }
  }
  // Leaves unit 0 active, so that a later bind that does not choose a unit does not land on the
  // last sampler's.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace engine::render
