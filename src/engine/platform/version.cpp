/*
 * Returns the VARNOK_VERSION text, or "0.0.0" when that macro is undefined.
 */
#include "engine/platform/version.h"

namespace engine::platform {

std::string VersionText() {
#ifdef VARNOK_VERSION
  return VARNOK_VERSION;
#else
  return "0.0.0";
#endif
}

}  // namespace engine::platform
