// The JSON value of the program: null, boolean, number, string, array and object.
// Objects are ordered maps, so members are always written in ascending byte order of their keys.
#pragma once

#include <nlohmann/json.hpp>

namespace vantri {
using Json = nlohmann::json;
}  // namespace vantri
