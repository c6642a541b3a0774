/*
 * Turns one variant value, or an ordered list of named values, into text or JSON. Both value
 * functions visit the variant and pick a branch by its type at compile time. The JSON side leans
 * on the text side for non-finite numbers and for 32-bit floats, so a change to the number format
 * reaches the JSON too.
 */
#include "outside/analytics_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace outside {
namespace {

// Shortest text that reads back to the same number, in the general style: plain digits within
// `plainDigits` of the decimal point, otherwise an exponent ("1E+20", "1E-05").
template <class F> std::string FloatText(F v, int plainDigits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Zero lies below the plain range and would come out as "0E+00". Negative zero also ends here
  // and loses its sign.
  if (v == 0) return "0";
  const F magnitude = std::fabs(v);
  char buffer[64];
  std::to_chars_result r;
  // With 7 digits the plain range is 0.0001 up to but not including 10000000, so 1234567 stays
  // plain, while 20000000 becomes "2E+07".
  const bool plain = magnitude >= F(1e-4) && magnitude < std::pow(F(10), F(plainDigits));
  // The cast can't overflow, since a plain value is below 10^15 at most.
  if (plain && v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  r = std::to_chars(buffer, buffer + sizeof buffer, v,
                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string text(buffer, r.ptr);
  if (!plain) {
    const auto e = text.find('e');
    if (e != std::string::npos) text[e] = 'E';
  }
  return text;
}

}  // namespace

std::string ValueText(const AnalyticsValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return {};
        else if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else if constexpr (std::is_same_v<T, int32_t>) return std::to_string(v);
        else if constexpr (std::is_same_v<T, float>) return FloatText(v, 7);
        else return FloatText(v, 15);
      },
      value);
}

nlohmann::ordered_json ValueJson(const AnalyticsValue& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_floating_point_v<T>) {
          if (!std::isfinite(v)) return ValueText(v);  // JSON has no NaN or infinity
          // A 32-bit 0.1 goes out as 0.1, not as the double nearest to the float.
          if constexpr (std::is_same_v<T, float>) return std::strtod(ValueText(v).c_str(), nullptr);
          return v;
        } else return v;
      },
      value);
}

nlohmann::ordered_json ParamsJson(const AnalyticsParams& params) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // A repeated name keeps its first position but takes the last value. An empty list gives {}, not
  // null.
  for (const auto& [name, value] : params) out[name] = ValueJson(value);
  return out;
}

nlohmann::ordered_json ParamsJson(const TextParams& params) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, value] : params) out[name] = value;
  return out;
}

}  // namespace outside
