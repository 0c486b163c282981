# The Windows packages: `cpack -G ZIP` (a folder to unpack anywhere) and `cpack -G NSIS` (an
# installer) in a build folder. Everything lives in one folder (the installer's default is
# %LOCALAPPDATA%\Programs\Vexlora): vexlora.exe with the DLLs it loads beside it, the Qt plugins under
# plugins\ (named by qt.conf), assets\ as the screens name them, the licences.
# The Xray core is shipped when VEXLORA_XRAY_DIR names a folder holding xray.exe (and its
# geodata, geoip.dat and geosite.dat); otherwise assets\xray\ holds a note saying where to
# put it, and the client says the same when a connection finds no core. A build with the
# core makes packages without it too: `cpack -D CPACK_VEXLORA_WITHOUT_CORE=ON`
# (packaging/windows/PackageParts.cmake picks the parts).

set(VEXLORA_XRAY_DIR "" CACHE PATH "A folder holding xray.exe, geoip.dat and geosite.dat, shipped in assets\\xray (empty: none)")

if(CMAKE_CROSSCOMPILING)
    install(TARGETS vexlora RUNTIME DESTINATION .)
else()
    install(TARGETS vexlora RUNTIME_DEPENDENCY_SET vexlora_runtime RUNTIME DESTINATION .)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION assets PATTERN "SOURCES.md" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/assets/SOURCES.md DESTINATION .)
if(VEXLORA_XRAY_DIR)
    foreach(core_file xray.exe geoip.dat geosite.dat)
        if(NOT EXISTS "${VEXLORA_XRAY_DIR}/${core_file}")
            message(FATAL_ERROR "VEXLORA_XRAY_DIR (${VEXLORA_XRAY_DIR}) holds no ${core_file}")
        endif()
        install(FILES "${VEXLORA_XRAY_DIR}/${core_file}" DESTINATION assets/xray COMPONENT core)
    endforeach()
    set(CPACK_VEXLORA_HAS_CORE ON)
else()
    set(CPACK_VEXLORA_HAS_CORE OFF)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/XRAY.txt DESTINATION assets/xray COMPONENT core_note)

# The DLLs the program loads: Qt, QCoro, QtKeychain and the compiler's runtime, never the
# system's own. On Windows they are found by reading the program's imports; a cross-build
# names them (the imports are read case-sensitively there, where Windows ignores case).
get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_location)
    get_target_property(qt_core_location Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_bin_dir "${qt_core_location}" DIRECTORY)
if(CMAKE_CROSSCOMPILING)
    foreach(dll Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Svg libQCoro6Core libQCoro6Network libqt6keychain
                libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
        install(FILES "${qt_bin_dir}/${dll}.dll" DESTINATION .)
    endforeach()
else()
    install(RUNTIME_DEPENDENCY_SET vexlora_runtime DESTINATION . DIRECTORIES "${qt_bin_dir}" $ENV{PATH}
            PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
            POST_EXCLUDE_REGEXES "[Ss]ystem32/" "[Ww]indows/")
endif()

# The Qt plugins a Windows desktop uses: the platform, the style, TLS through Schannel, the
# SVG and ICO image formats and SVG icons, and the network list manager's network
# information where the build's Qt has it (an MSVC build; the client watches the IP Helper
# API itself without it).
set(qt_plugins platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend tls/qcertonlybackend
    imageformats/qsvg imageformats/qico iconengines/qsvgicon networkinformation/qnetworklistmanager)
foreach(plugin IN LISTS qt_plugins)
    get_filename_component(plugin_folder ${plugin} DIRECTORY)
    install(FILES "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${plugin}.dll" DESTINATION plugins/${plugin_folder} OPTIONAL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION .)

# The Visual C++ runtime: beside the program (so that the zip runs anywhere), and the
# installer also runs Microsoft's redistributable when the build found one.
if(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
    include(InstallRequiredSystemLibraries)
    file(GLOB vc_redist "$ENV{VCToolsRedistDir}vc_redist.x64.exe")
    if(vc_redist)
        install(PROGRAMS ${vc_redist} DESTINATION redist)
        set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
            "ExecWait '\\\"$INSTDIR\\\\redist\\\\vc_redist.x64.exe\\\" /install /quiet /norestart'")
    endif()
endif()

set(CPACK_GENERATOR "ZIP;NSIS")
# One package of everything chosen (no component pages in the installer).
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/PackageParts.cmake)
set(CPACK_PACKAGE_NAME Vexlora)
set(CPACK_PACKAGE_VENDOR Vexlora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vexlora VPN client")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vexlora)
set(CPACK_SYSTEM_NAME win64)
# The installer is the project's own script (packaging/windows/NSIS.template.in): per user
# without elevation in %LOCALAPPDATA%\Programs\Vexlora, in Russian and English, the artwork
# made from the product's SVG, the user's settings, data and key kept across uninstalling and
# upgrades unless the user asks otherwise, a running client closed and started again around
# an upgrade. CPack fills in the files and the version.
set(CPACK_VEXLORA_ART_DIR ${VEXLORA_ART_DIR})
set(CPACK_VEXLORA_FILE_VERSION ${VEXLORA_FILE_VERSION})
# A 64-bit installer for a 64-bit program (NSIS builds 32-bit ones unless told).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/NSIS.template.in
               ${CMAKE_BINARY_DIR}/nsis-template/NSIS.template.in COPYONLY)
# CPack insists on finding its options page file beside the script, unused by ours.
configure_file("${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in"
               ${CMAKE_BINARY_DIR}/nsis-template/NSIS.InstallOptions.ini.in COPYONLY)
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis-template)
include(CPack)
