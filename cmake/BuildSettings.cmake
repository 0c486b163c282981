# Settings of a build: the service's addresses, the public lookup services and the
# built-in entry servers. They are compiled into one generated header, BuildSettings.h.
# The vendor's own addresses default to placeholders under the reserved .invalid
# domain: a build for real use must set them.

set(VEXLORA_API_BASE_URL "https://subscription.vexlora.invalid" CACHE STRING
    "Origin of the subscription API (the client requests /api/sub/{key} on it)")
set(VEXLORA_UPDATE_BASE_URL "https://updates.vexlora.invalid" CACHE STRING
    "Origin of the update endpoint (the client requests /api/updates on it)")
set(VEXLORA_BUILD_NUMBER "1" CACHE STRING "The build number shown beside the version (empty: none)")
set(VEXLORA_WEBSITE_URL "https://www.vexlora.invalid" CACHE STRING
    "The service's website (scheme and host)")
set(VEXLORA_IPIFY_URL "https://api.ipify.org" CACHE STRING
    "Origin of the primary public IP echo service (JSON answer)")
set(VEXLORA_IP_ECHO_URL "https://ifconfig.me" CACHE STRING
    "Origin of the fallback public IP echo service (plain-text answer on /ip)")
set(VEXLORA_GEOLOCATION_URL "http://ip-api.com" CACHE STRING
    "Origin of the ip-api geolocation service (/json/{ip})")
set(VEXLORA_CONNECTIVITY_URL "http://cp.cloudflare.com/generate_204" CACHE STRING
    "Address the connection's health checks request, through the tunnel and directly (any 2xx or 3xx answer is healthy)")
set(VEXLORA_XHTTP_PLACEHOLDER_HOST "cdn.vexlora.invalid" CACHE STRING
    "Host name put in the XHTTP settings of a server that names no host")
set(VEXLORA_BUILTIN_ENTRY_LINKS "" CACHE STRING
    "Built-in entry servers: a CMake list of vless:// links. A link carries a user id, which is a credential: set it for the build, never in the source")

# Each link becomes a raw string literal; the delimiter cannot occur in a share link.
set(_vexlora_links "")
foreach(_link IN LISTS VEXLORA_BUILTIN_ENTRY_LINKS)
    if(_link MATCHES "\\)vxl\"")
        message(FATAL_ERROR "A built-in entry link holds the sequence )vxl\"")
    endif()
    string(APPEND _vexlora_links "    R\"vxl(${_link})vxl\",\n")
endforeach()
set(VEXLORA_BUILTIN_ENTRY_LINKS_CXX "${_vexlora_links}")
list(LENGTH VEXLORA_BUILTIN_ENTRY_LINKS VEXLORA_BUILTIN_ENTRY_LINK_COUNT)

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
