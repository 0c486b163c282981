#pragma once

// The orderings of the server lists: favourites first (the server list page's first
// look), by latency, by name, and the order the subscription gives (the servers tab).
enum class ServerSortMode { favorites, ping, name, stored };
