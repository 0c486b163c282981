#pragma once

#include <nlohmann/json.hpp>

// Every JSON document of the client keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;
