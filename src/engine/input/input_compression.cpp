// zlib for the files that carry recorded frames.
#include <zlib.h>

#include <string>
#include <string_view>

#include "engine/input/input_record.h"

namespace engine {

std::string CompressBytes(std::string_view raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

bool DecompressBytes(std::string_view compressed, size_t size, std::string& out) {
  // A few hundred megabytes is no replay: refuse before allocating what a damaged size asks for.
  if (size > (size_t{256} << 20)) return false;
  out.assign(size, '\0');
  uLongf got = static_cast<uLongf>(size);
  uLong used = static_cast<uLong>(compressed.size());
  const int rc =
      uncompress2(reinterpret_cast<Bytef*>(out.data()), &got, reinterpret_cast<const Bytef*>(compressed.data()), &used);
  return rc == Z_OK && got == size && used == compressed.size();
}

}  // namespace engine
