#pragma once

// The orderings of the server list: favourites first (the list's first look), by
// latency, by name.
enum class ServerSortMode { favorites, ping, name };
