// The desktop links these from the system's stb library; the browser build compiles them once here,
// from the same system headers, for ImGui and the game's own font code alike.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
