#include "engine/ui/font_atlas.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <stb_truetype.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine::ui {
namespace {

struct AtlasState {
  bool context = false;
  bool built = false;
  bool full = false;
  bool triedFull = false;
  bool drawnWanted = false;  // some window of this process draws text
  bool drawn = false;        // the atlas in use was rasterised
  float size = 13;
  uint64_t generation = 0;
  // ImGui keeps pointers to the ranges for as long as the fonts live.
  std::vector<std::unique_ptr<ImVector<ImWchar>>> ranges;
  Json doc;                   // what the full atlas was built from, for rebuilds
  std::set<ImWchar> extra;    // characters texts asked for beyond the document's ranges
  std::set<ImWchar> pending;  // asked for since the last build
  // In none of a face's fonts: never asked for again for that face.
  std::set<ImWchar> unavailable[kFontFaces];
  // Index in the atlas's fonts of each face's merged font; -1 when the face has none.
  int faceFont[kFontFaces] = {-1, -1};
};

AtlasState& A() {
  static AtlasState s;
  return s;
}

bool AddNamedRange(ImFontGlyphRangesBuilder& b, const std::string& name) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  static const ImWchar kLatin[] = {0x0020, 0x024F, 0x1E00, 0x1EFF, 0};
  static const ImWchar kCyrillic[] = {0x0400, 0x052F, 0x2DE0, 0x2DFF, 0xA640, 0xA69F, 0};
  static const ImWchar kPunctuation[] = {0x2000, 0x206F, 0x2100, 0x214F, 0};
  static const ImWchar kCurrency[] = {0x20A0, 0x20CF, 0};
  if (name == "latin") b.AddRanges(kLatin);
  else if (name == "cyrillic") b.AddRanges(kCyrillic);
  else if (name == "punctuation") b.AddRanges(kPunctuation);
  else if (name == "currency") b.AddRanges(kCurrency);
  else if (name == "chinese-common") b.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
  else if (name == "chinese-full") b.AddRanges(atlas.GetGlyphRangesChineseFull());
  else return false;
  return true;
}

// Every character of the listed asset files, so captions of the text table are never missing a
// glyph that the common ranges leave out.
void AddTextsFrom(ImFontGlyphRangesBuilder& b, const Json& list) {
  for (const Json& item : list) {
    if (!item.is_string()) continue;
    std::string text, error;
    if (!Assets::ReadText(item.get<std::string>(), text, &error)) {
      Log::Write("fonts: cannot read " + item.get<std::string>() + " for its characters (" + error + ")");
      continue;
    }
    for (size_t i = 0; i < text.size();) {
      const uint32_t c = NextCodepoint(text, i);
      if (c >= 0x80 && c <= 0xFFFF) b.AddChar(static_cast<ImWchar>(c));
    }
  }
}

// The metrics half of ImGui's TrueType builder: the same glyph set, advances, boxes and line
// metrics, without packing or rasterising a glyph. Only ImGui's own small blocks (the white pixel,
// the line and cursor shapes) get a texture, because finishing the atlas draws into them.
bool BuildMeasuredOnly(ImFontAtlas* atlas) {
  ImFontAtlasBuildInit(atlas);
  atlas->TexID = nullptr;
  atlas->TexWidth = atlas->TexHeight = 0;
  atlas->TexUvScale = ImVec2(0, 0);
  atlas->TexUvWhitePixel = ImVec2(0, 0);
  atlas->ClearTexData();

  // A code point already given to a font by an earlier source of the same font is kept.
  std::vector<std::vector<bool>> taken(static_cast<size_t>(atlas->Fonts.Size), std::vector<bool>(0x10000, false));
  for (ImFontConfig& cfg : atlas->ConfigData) {
    ImFont* dst = cfg.DstFont;
    int fontIndex = 0;
    while (fontIndex < atlas->Fonts.Size && atlas->Fonts[fontIndex] != dst) ++fontIndex;
    if (!dst || fontIndex == atlas->Fonts.Size) return false;
    stbtt_fontinfo info;
    const auto* data = static_cast<const unsigned char*>(cfg.FontData);
    const int offset = stbtt_GetFontOffsetForIndex(data, cfg.FontNo);
    if (offset < 0 || !stbtt_InitFont(&info, data, offset)) return false;
    const float scale = cfg.SizePixels > 0 ? stbtt_ScaleForPixelHeight(&info, cfg.SizePixels)
                                           : stbtt_ScaleForMappingEmToPixels(&info, -cfg.SizePixels);
    int ascentUnits = 0, descentUnits = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascentUnits, &descentUnits, &gap);
    const float ascent = ImFloor(ascentUnits * scale + (ascentUnits > 0 ? 1.0f : -1.0f));
    const float descent = ImFloor(descentUnits * scale + (descentUnits > 0 ? 1.0f : -1.0f));
    ImFontAtlasBuildSetupFont(atlas, dst, &cfg, ascent, descent);
    const float offX = cfg.GlyphOffset.x, offY = cfg.GlyphOffset.y + IM_ROUND(dst->Ascent);
    const ImWchar* ranges = cfg.GlyphRanges ? cfg.GlyphRanges : atlas->GetGlyphRangesDefault();
    std::vector<bool>& mine = taken[static_cast<size_t>(fontIndex)];
    for (const ImWchar* r = ranges; r[0] && r[1]; r += 2) {
      for (unsigned cp = r[0]; cp <= r[1] && cp < 0x10000; ++cp) {
        if (mine[cp]) continue;
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        if (!glyph) continue;
        mine[cp] = true;
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
        dst->AddGlyph(&cfg, static_cast<ImWchar>(cp), x0 + offX, y0 + offY, x1 + offX, y1 + offY, 0, 0, 0, 0,
                      advance * scale);
      }
    }
  }

  // ImGui's own blocks, stacked down one column.
  int width = 1, height = 0;
  for (ImFontAtlasCustomRect& r : atlas->CustomRects) {
    r.X = 0;
    r.Y = static_cast<unsigned short>(height);
    width = std::max(width, static_cast<int>(r.Width));
    height += r.Height + 1;
  }
  atlas->TexWidth = ImUpperPowerOfTwo(width);
  atlas->TexHeight = ImUpperPowerOfTwo(std::max(1, height));
  atlas->TexUvScale = ImVec2(1.0f / static_cast<float>(atlas->TexWidth), 1.0f / static_cast<float>(atlas->TexHeight));
  const size_t pixels = static_cast<size_t>(atlas->TexWidth) * static_cast<size_t>(atlas->TexHeight);
  atlas->TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(pixels));
  std::memset(atlas->TexPixelsAlpha8, 0, pixels);
  ImFontAtlasBuildFinish(atlas);
  return true;
}

const ImFontBuilderIO kMeasuredOnly = {&BuildMeasuredOnly};

// Builds the atlas as the process needs it: drawn once any window wants it, measured otherwise.
bool BuildAtlas(ImFontAtlas& atlas) {
  const bool drawn = A().drawnWanted;
  atlas.FontBuilderIO = drawn ? nullptr : &kMeasuredOnly;
  if (!atlas.Build()) return false;
  A().drawn = drawn;
  return true;
}

void Reset() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  A().ranges.clear();
  for (int& i : A().faceFont) i = -1;
}

void BuildFallback() {
  Reset();
  ImGui::GetIO().Fonts->AddFontDefault();
  A().faceFont[static_cast<int>(FontFace::Body)] = 0;
  BuildAtlas(*ImGui::GetIO().Fonts);
  A().size = 13;
  A().built = true;
  A().full = false;
  ++A().generation;
}

}  // namespace

bool ParseFontFace(std::string_view name, FontFace& out) {
  if (name == "body") out = FontFace::Body;
  else if (name == "display") out = FontFace::Display;
  else return false;
  return true;
}

uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int extra;
  uint32_t cp;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c >> 5) == 0x6) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c >> 4) == 0xE) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c >> 3) == 0x1E) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    // A sequence cut off early, by the end of the text or by a byte that does not continue it,
    // is one U+FFFD; what follows is read again, so "\xE4A" still shows its "A".
    const size_t at = i + static_cast<size_t>(k);
    const auto cc = at < s.size() ? static_cast<unsigned char>(s[at]) : 0;
    if ((cc >> 6) != 0x2) {
      i += static_cast<size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  static constexpr uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

void FontAtlas::EnsureContext() {
  if (A().context) return;
  if (!ImGui::GetCurrentContext()) ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window layouts are not worth a file in the working folder
  io.LogFilename = nullptr;
  A().context = true;
}

void FontAtlas::EnsureBuilt() {
  EnsureContext();
  if (!A().built) BuildFallback();
}

bool FontAtlas::EnsureFull(Glyphs glyphs) {
  EnsureContext();
  if (glyphs == Glyphs::Drawn && !A().drawnWanted) {
    A().drawnWanted = true;
    // What was built to be measured is built again to be drawn, from the same document.
    if (A().built && !A().drawn) {
      std::string error;
      const Json doc = A().doc;
      if (!A().full) BuildFallback();
      else if (!BuildFrom(doc, error)) Log::Write("fonts: " + error + "; using the built-in font");
    }
  }
  if (A().full) return true;
  if (A().triedFull) {
    EnsureBuilt();
    return false;
  }
  A().triedFull = true;
  std::string text, error;
  Json doc;
  if (!Assets::ReadText("fonts.json", text, &error)) {
    Log::Write("fonts: cannot read fonts.json (" + error + "); using the built-in font");
  } else if (doc = ParseDataJson(text); doc.is_discarded()) {
    Log::Write("fonts: fonts.json is not valid JSON; using the built-in font");
  } else if (!BuildFrom(doc, error)) {
    Log::Write("fonts: " + error + "; using the built-in font");
  }
  EnsureBuilt();
  return A().full;
}

namespace {

// A collection of every script in one file is some tens of megabytes.
constexpr size_t kMaxFontFileBytes = size_t{64} << 20;
// More fonts than this is no fallback chain but a list gone wrong: each one is baked into the atlas.
constexpr size_t kMaxFonts = 16;

// The first bytes of a TrueType or OpenType font or collection; anything else makes the
// rasteriser read garbage.
bool LooksLikeFont(std::string_view bytes) {
  // The atlas asserts on a font of a hundred bytes or less; no real font is that small.
  if (bytes.size() <= 100) return false;
  const std::string_view m = bytes.substr(0, 4);
  return m == std::string_view("\0\1\0\0", 4) || m == "OTTO" || m == "true" || m == "ttcf";
}

// Frees what the atlas was never handed.
struct AtlasBytes {
  void* data = nullptr;
  size_t size = 0;
  ~AtlasBytes() { IM_FREE(data); }
  void* Release() { return std::exchange(data, nullptr); }
};

// A font file read straight into memory the atlas can own (it frees what it is given): read into
// a string first and copied over, the largest face was held twice while it loaded, a fifth of a
// headless run's peak memory. The guarded opener's checks hold: a plain file within the limit.
bool ReadFontFile(const std::string& file, AtlasBytes& out, std::string& error, bool& missing) {
  std::FILE* f = Assets::OpenFile(file, kMaxFontFileBytes, error, &missing);
  if (!f) return false;
  struct stat st {};
  bool ok = ::fstat(::fileno(f), &st) == 0 && st.st_size >= 0 &&
            static_cast<uintmax_t>(st.st_size) <= kMaxFontFileBytes;
  if (ok) {
    out.size = static_cast<size_t>(st.st_size);
    out.data = IM_ALLOC(std::max<size_t>(out.size, 1));
    // A file that changes size while it is read is not the font that was measured.
    ok = std::fread(out.data, 1, out.size, f) == out.size && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  if (!ok) error = "cannot read " + file + " whole";
  return ok;
}

bool BuildFromDocument(const Json& doc, std::string& error) {
  FontAtlas::EnsureContext();
  if (!doc.is_object() || !doc.contains("fonts") || !doc["fonts"].is_array() || doc["fonts"].empty()) {
    error = "fonts.json needs {\"size\": pixels, \"fonts\": [{\"file\": ..., \"ranges\": [...]}]}";
    return false;
  }
  // A value of the wrong kind makes the whole list suspect: the built-in font stands in.
  auto wrongKind = [&](const std::string& where) {
    error = "fonts.json holds a value of the wrong kind (" + where + ")";
    BuildFallback();
    return false;
  };
  if (doc.contains("size") && !doc["size"].is_number()) return wrongKind("size");
  if (doc["fonts"].size() > kMaxFonts) {
    error = "fonts.json lists " + std::to_string(doc["fonts"].size()) + " fonts, more than the " +
            std::to_string(kMaxFonts) + " it may";
    BuildFallback();
    return false;
  }
  for (size_t i = 0; i < doc["fonts"].size(); ++i) {
    const Json& f = doc["fonts"][i];
    const std::string where = "fonts[" + std::to_string(i) + "]";
    if (!f.is_object() || !f.contains("file") || !f["file"].is_string()) return wrongKind(where + ".file");
    if (f.contains("oversample") && !f["oversample"].is_number()) return wrongKind(where + ".oversample");
    if (f.contains("ranges") && !f["ranges"].is_array()) return wrongKind(where + ".ranges");
    if (f.contains("face") && !f["face"].is_string()) return wrongKind(where + ".face");
  }
  // Pixel sizes and oversampling the atlas can bake; outside them it fails in ways it does not report.
  float size = 32.0f;
  if (doc.contains("size")) {
    if (doc["size"].get<double>() >= 4 && doc["size"].get<double>() <= 256) size = doc["size"].get<float>();
    else
      Log::Write("fonts: fonts.json \"size\" must be from 4 to 256 pixels, got " + doc["size"].dump() + "; using 32");
  }
  Reset();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  int added = 0;
  // Each face's entries merge into one font of their own, the body face's first, so the body font
  // keeps the first place whatever order the document lists them in.
  std::vector<FontFace> faces(doc["fonts"].size(), FontFace::Body);
  for (size_t index = 0; index < doc["fonts"].size(); ++index) {
    const Json& f = doc["fonts"][index];
    if (f.contains("face") && !ParseFontFace(f["face"].get<std::string>(), faces[index])) {
      Log::Write("fonts: fonts.json fonts[" + std::to_string(index) + "] names face " + f["face"].dump() +
                 ", neither \"body\" nor \"display\"; skipped");
      faces[index] = static_cast<FontFace>(kFontFaces);
    }
  }
  // A file that fonts of both faces use is read once: the first of them hands the atlas its bytes,
  // the others read the same bytes without owning them (the atlas frees each owned copy once).
  std::map<std::string, std::pair<void*, int>> handed;
  for (int face = 0; face < kFontFaces; ++face) {
    int addedToFace = 0;
    for (size_t index = 0; index < doc["fonts"].size(); ++index) {
      if (static_cast<int>(faces[index]) != face) continue;
      const Json& f = doc["fonts"][index];
      const std::string where = "fonts.json fonts[" + std::to_string(index) + "]";
      const std::string file = f["file"].get<std::string>();
      AtlasBytes bytes;
      std::string readError;
      bool missing = false;
      const auto earlier = handed.find(file);
      if (earlier != handed.end()) {
        // Already read, checked and in the atlas.
      } else if (!ReadFontFile(file, bytes, readError, missing)) {
        if (missing)
          Log::Write("fonts: font file \"" + Assets::PrintableName(file) +
                     "\" is missing; its characters will show as boxes");
        else Log::Write("fonts: " + where + ": " + readError + "; its characters will show as boxes");
        continue;
      }
      if (earlier == handed.end() && !LooksLikeFont(std::string_view(static_cast<const char*>(bytes.data), bytes.size))) {
        Log::Write("fonts: " + where + ": " + file + " is not a TrueType or OpenType font; skipped");
        continue;
      }
      int oversample = 1;
      if (f.contains("oversample")) {
        if (f["oversample"].is_number_integer() && f["oversample"].get<int64_t>() >= 1 &&
            f["oversample"].get<int64_t>() <= 8)
          oversample = f["oversample"].get<int>();
        else
          Log::Write("fonts: " + where + ".oversample must be a whole number from 1 to 8, got " +
                     f["oversample"].dump() + "; using 1");
      }

      ImFontGlyphRangesBuilder builder;
      for (const Json& r : f.value("ranges", Json::array())) {
        if (r.is_string()) {
          if (!AddNamedRange(builder, r.get<std::string>()))
            Log::Write("fonts: unknown glyph range \"" + r.get<std::string>() + "\"");
        } else if (r.is_array() && r.size() == 2 && r[0].is_number_unsigned() && r[1].is_number_unsigned()) {
          // Character 0 ends a range list, so a range starts at 1 at the lowest.
          const uint64_t lo = std::max<uint64_t>(1, r[0].get<uint64_t>()),
                         hi = std::min<uint64_t>(0xFFFF, r[1].get<uint64_t>());
          for (uint64_t c = lo; c <= hi; ++c) builder.AddChar(static_cast<ImWchar>(c));
        } else {
          Log::Write("fonts: glyph range " + r.dump() + " is neither a name nor [first, last]");
        }
      }
      if (f.contains("textsFrom")) AddTextsFrom(builder, f["textsFrom"]);
      // Whether the entry names a character is its own affair, not that of what texts asked for.
      if (std::none_of(builder.UsedChars.begin(), builder.UsedChars.end(), [](ImU32 bits) { return bits != 0; })) {
        Log::Write("fonts: " + where + " names no usable character; skipped");
        continue;
      }
      // Each font is offered the extra characters; ImGui takes a glyph from the first font that has it.
      for (ImWchar c : A().extra) builder.AddChar(c);
      auto ranges = std::make_unique<ImVector<ImWchar>>();
      builder.BuildRanges(ranges.get());
      ImFontConfig cfg;
      cfg.MergeMode = addedToFace > 0;
      cfg.OversampleH = oversample;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = false;
      // From here the atlas owns the bytes and frees them.
      const bool shared = earlier != handed.end();
      const int length = shared ? earlier->second.second : static_cast<int>(bytes.size);
      void* data = shared ? earlier->second.first : bytes.Release();
      if (!atlas.AddFontFromMemoryTTF(data, length, size, &cfg, ranges->Data)) {
        Log::Write("fonts: cannot load " + file);
        continue;
      }
      // Handed over as owned, so the atlas takes no copy of its own; the first font's entry frees it.
      if (shared) atlas.ConfigData.back().FontDataOwnedByAtlas = false;
      else handed.emplace(file, std::make_pair(data, length));
      A().ranges.push_back(std::move(ranges));
      if (addedToFace == 0) A().faceFont[face] = atlas.Fonts.Size - 1;
      ++addedToFace;
      ++added;
    }
  }
  if (added == 0 || !BuildAtlas(atlas)) {
    error = "no font of fonts.json could be loaded";
    BuildFallback();
    return false;
  }
  A().size = size;
  A().built = true;
  A().full = true;
  A().triedFull = true;
  A().doc = doc;
  ++A().generation;
  // What was asked for and still is not there is in none of that face's fonts.
  for (ImWchar c : A().pending)
    for (int face = 0; face < kFontFaces; ++face)
      if (!FontAtlas::font(static_cast<FontFace>(face))->FindGlyphNoFallback(c)) A().unavailable[face].insert(c);
  A().pending.clear();
  return true;
}

}  // namespace

bool FontAtlas::BuildFrom(const Json& doc, std::string& error) {
  // fonts.json is read like any other file: a value of the wrong kind ("size": "big") gives the
  // built-in font and a log line, not an exception out of the frame that first shows a caption.
  try {
    return BuildFromDocument(doc, error);
  } catch (const Json::exception& e) {
    error = std::string("fonts.json holds a value of the wrong kind (") + e.what() + ")";
    BuildFallback();
    return false;
  }
}

void FontAtlas::NoteText(std::string_view text, FontFace face) {
  if (!A().full) return;
  ImFont* f = font(face);
  if (!f) return;
  for (size_t i = 0; i < text.size();) {
    const uint32_t c = NextCodepoint(text, i);
    if (c < 0x20 || c > 0xFFFF || c == 0xFFFD) continue;
    const auto w = static_cast<ImWchar>(c);
    if (f->FindGlyphNoFallback(w) || A().unavailable[static_cast<int>(face)].count(w)) continue;
    A().extra.insert(w);
    A().pending.insert(w);
  }
}

bool FontAtlas::RebuildIfNeeded() {
  if (A().pending.empty() || !A().full) return false;
  std::string error;
  const Json doc = A().doc;
  if (!BuildFrom(doc, error)) {
    Log::Write("fonts: rebuilding for new characters failed: " + error);
    A().pending.clear();
    return false;
  }
  return true;
}

bool FontAtlas::full() { return A().full; }
bool FontAtlas::drawn() { return A().drawn; }

ImFont* FontAtlas::font(FontFace face) {
  EnsureBuilt();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (atlas.Fonts.empty()) return nullptr;
  for (const int index : {A().faceFont[static_cast<int>(face)], A().faceFont[static_cast<int>(FontFace::Body)]})
    if (index >= 0 && index < atlas.Fonts.Size) return atlas.Fonts[index];
  return atlas.Fonts[0];
}

bool FontAtlas::HasFace(FontFace face) {
  EnsureBuilt();
  const int index = A().faceFont[static_cast<int>(face)];
  return index >= 0 && index < ImGui::GetIO().Fonts->Fonts.Size;
}

float FontAtlas::bakedSize() { return A().size; }
uint64_t FontAtlas::generation() { return A().generation; }

bool FontAtlas::HasGlyph(uint32_t codepoint, FontFace face) {
  ImFont* f = font(face);
  if (!f || codepoint > 0xFFFF) return false;
  return f->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) != nullptr;
}

}  // namespace engine::ui
