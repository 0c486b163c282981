# Settings of a build: the service's addresses, the public lookup services and the
# built-in entry servers. They are compiled into one generated source file per set of values.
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
set(VEXLORA_GEOLOCATION_URL "https://ipwho.is/{ip}?lang=ru" CACHE STRING
    "The geolocation lookup: an address with {ip} in its path (ipwho.is's answers), or an origin of an ip-api-compatible service (/json/{ip}?lang=ru)")
set(VEXLORA_CONNECTIVITY_URL "http://cp.cloudflare.com/generate_204" CACHE STRING
    "Address the connection's health checks request, through the tunnel and directly (any 2xx or 3xx answer is healthy)")
set(VEXLORA_XHTTP_PLACEHOLDER_HOST "cdn.vexlora.invalid" CACHE STRING
    "Host name put in the XHTTP settings of a server that names no host")
set(VEXLORA_BUILTIN_ENTRY_LINKS "" CACHE STRING
    "Built-in entry servers: a CMake list of vless:// links. A link carries a user id, which is a credential: set it for the build, never in the source")

set(VEXLORA_DEMO_ORIGIN "http://127.0.0.1:18080" CACHE STRING
    "Origin of the fake service the demo program (build/demo/vexlora) talks to")
# The demo's health checks ask by name: an address on loopback would go direct (the routing
# sends private addresses around the tunnel), a name travels through the server.
set(VEXLORA_DEMO_CONNECTIVITY_URL "http://localhost:18080/generate_204" CACHE STRING
    "The demo program's connectivity address")

# vexlora_add_build_settings(TARGET [DEMO]): a static library of one generated translation
# unit holding the settings' values (utils/BuildSettings.h declares them). DEMO takes the
# demo's addresses and no built-in entry servers; every other file compiles once for both.
function(vexlora_add_build_settings target)
    cmake_parse_arguments(ARG "DEMO" "" "" ${ARGN})
    if(ARG_DEMO)
        foreach(setting API_BASE_URL UPDATE_BASE_URL WEBSITE_URL IPIFY_URL IP_ECHO_URL GEOLOCATION_URL)
            set(VEXLORA_${setting} "${VEXLORA_DEMO_ORIGIN}")
        endforeach()
        set(VEXLORA_CONNECTIVITY_URL "${VEXLORA_DEMO_CONNECTIVITY_URL}")
        set(VEXLORA_BUILTIN_ENTRY_LINKS "")
    endif()
    # Each link becomes a raw string literal; the delimiter cannot occur in a share link.
    set(links "")
    foreach(link IN LISTS VEXLORA_BUILTIN_ENTRY_LINKS)
        if(link MATCHES "\\)vxl\"")
            message(FATAL_ERROR "A built-in entry link holds the sequence )vxl\"")
        endif()
        string(APPEND links "    R\"vxl(${link})vxl\",\n")
    endforeach()
    set(VEXLORA_BUILTIN_ENTRY_LINKS_CXX "${links}")
    list(LENGTH VEXLORA_BUILTIN_ENTRY_LINKS VEXLORA_BUILTIN_ENTRY_LINK_COUNT)
    set(source ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.cpp.in ${source} @ONLY)
    add_library(${target} STATIC ${source})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE Qt6::Core)
endfunction()
