#include "engine/render/imgui_gl.h"

#include <epoxy/gl.h>

#if __has_include(<imgui.h>)
#define VARNOK_WITH_IMGUI 1
// The stock OpenGL 3 backend, built here against epoxy instead of its own loader.
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#include "/usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp"
#pragma GCC diagnostic pop
#endif

namespace engine::render {

#ifdef VARNOK_WITH_IMGUI
namespace {
ImGuiContext* gPrepared = nullptr;
}

bool ImGuiAvailable() { return true; }

void ImGuiPrepare() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return;
  // A context without our backend (the interface module made a new one): set it up on it.
  if (ImGui::GetIO().BackendRendererUserData == nullptr) ImGui_ImplOpenGL3_Init("#version 330 core");
  gPrepared = ctx;
  ImGui_ImplOpenGL3_NewFrame();
}

void ImGuiDraw() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx || ctx != gPrepared || !ImGui::GetIO().BackendRendererUserData) return;
  ImDrawData* data = ImGui::GetDrawData();
  if (data && data->Valid && data->CmdListsCount > 0) ImGui_ImplOpenGL3_RenderDrawData(data);
}

void ImGuiShutdown() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (ctx && ctx == gPrepared && ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
  gPrepared = nullptr;
}
#else
bool ImGuiAvailable() { return false; }
void ImGuiPrepare() {}
void ImGuiDraw() {}
void ImGuiShutdown() {}
#endif

}  // namespace engine::render
