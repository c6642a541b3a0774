#pragma once
// What an analytics event carries to the outside services: an ordered list of named values. The
// order the game adds them in is the order every service sees them in.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace outside {

// monostate is an absent value (a level name not set yet, say); it travels as such.
using AnalyticsValue = std::variant<std::monostate, std::string, int32_t, float, double, bool>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;
// The attribution service only takes text values.
using TextParams = std::vector<std::pair<std::string, std::string>>;

// The platform's default text of a value: integers in decimal, "True"/"False", floating-point
// numbers in their shortest general form (whole numbers without a decimal point), text as is, and
// empty text for an absent value.
std::string ValueText(const AnalyticsValue& value);

// JSON form for the local records: numbers stay numbers, absent becomes null. Objects keep the
// parameters' order, which is why these are ordered documents.
nlohmann::ordered_json ValueJson(const AnalyticsValue& value);
nlohmann::ordered_json ParamsJson(const AnalyticsParams& params);
nlohmann::ordered_json ParamsJson(const TextParams& params);

}  // namespace outside
