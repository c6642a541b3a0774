#pragma once
// Draws the interface layer's Dear ImGui output with GL. The interface module owns the ImGui
// context and builds each frame's draw data; the window calls these around it.
namespace engine::render {

// False when this build has no ImGui (the interface then is simply not drawn).
bool ImGuiAvailable();
// Makes the GL objects (and the font texture) for the current ImGui context if it has none yet.
void ImGuiPrepare();
// Draws the current context's last finished frame, if there is one.
void ImGuiDraw();
// Frees the GL objects while the GL context still exists.
void ImGuiShutdown();

}  // namespace engine::render
