#include "engine/render/imgui_gl.h"

#include "engine/render/gl_api.h"

#if __has_include(<imgui.h>)
#define VARNOK_WITH_IMGUI 1
#ifdef __EMSCRIPTEN__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
// The browser build compiles ImGui from its source package; the backend picks GLES 3 by itself,
// and names again a constant the GLES 3 header has already given.
#pragma GCC diagnostic ignored "-Wmacro-redefined"
#include "backends/imgui_impl_opengl3.cpp"
#pragma GCC diagnostic pop
#else
// The stock OpenGL 3 backend as the ImGui library itself ships it compiled; it finds the GL
// entry points of the current context with its own small loader, beside epoxy.
#include <backends/imgui_impl_opengl3.h>
#endif
#endif

namespace engine::render {

#ifdef VARNOK_WITH_IMGUI
namespace {
ImGuiContext* gPrepared = nullptr;
// What the font texture was made from. The interface layer rebuilds its atlas when it needs
// glyphs the stand-in font lacks; a different pixel buffer or size means a new texture.
const void* gUploadedPixels = nullptr;
int gUploadedWidth = 0, gUploadedHeight = 0;

void TrackFontTexture() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const bool stale =
      atlas->TexID != nullptr && (atlas->TexPixelsRGBA32 != gUploadedPixels || atlas->TexWidth != gUploadedWidth ||
                                  atlas->TexHeight != gUploadedHeight);
  if (stale || atlas->TexPixelsRGBA32 == nullptr) {
    if (atlas->TexID) ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  gUploadedPixels = atlas->TexPixelsRGBA32;
  gUploadedWidth = atlas->TexWidth;
  gUploadedHeight = atlas->TexHeight;
}
}  // namespace

bool ImGuiAvailable() { return true; }

void ImGuiPrepare() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return;
  // A context without our backend (the interface module made a new one): set it up on it.
  if (ImGui::GetIO().BackendRendererUserData == nullptr) ImGui_ImplOpenGL3_Init(kImGuiGlslVersion);
  gPrepared = ctx;
  ImGui_ImplOpenGL3_NewFrame();
  TrackFontTexture();
}

void ImGuiDraw() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx || ctx != gPrepared || !ImGui::GetIO().BackendRendererUserData) return;
  ImDrawData* data = ImGui::GetDrawData();
  if (!data || !data->Valid || data->CmdListsCount == 0) return;
  // The atlas may have been rebuilt during the frame that made this draw data.
  TrackFontTexture();
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

void ImGuiShutdown() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (ctx && ctx == gPrepared && ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
  gPrepared = nullptr;
  gUploadedPixels = nullptr;
  gUploadedWidth = gUploadedHeight = 0;
}
#else
bool ImGuiAvailable() { return false; }
void ImGuiPrepare() {}
void ImGuiDraw() {}
void ImGuiShutdown() {}
#endif

}  // namespace engine::render
