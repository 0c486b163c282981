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
# SVG and ICO image formats and SVG icons.
set(qt_plugins platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend tls/qcertonlybackend
    imageformats/qsvg imageformats/qico iconengines/qsvgicon)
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
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vexlora)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_EXECUTABLES vexlora Vexlora)  # the Start menu's shortcut
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME vexlora.exe)
set(CPACK_NSIS_DISPLAY_NAME Vexlora)
set(CPACK_NSIS_PACKAGE_NAME Vexlora)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/assets/icons/tray_icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/assets/icons/tray_icon.ico)
# Installed per user, without elevation, in %LOCALAPPDATA%\Programs: the client is the
# user's own (its settings, key and start at login are), an installer that asks for an
# administrator installs it for the administrator, and an elevated uninstaller would remove
# the administrator's start-at-login value rather than the user's. CPack's template asks for
# elevation and writes the machine's registry: the one used is CMake's own with those parts
# changed (each change checked, so that another CMake's template cannot slip through as it is).
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\Programs")
file(READ "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in" nsis_template)
function(vexlora_nsis_change from to)
    string(FIND "${nsis_template}" "${from}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "CMake's NSIS template has no \"${from}\" to change for a per-user installer")
    endif()
    string(REPLACE "${from}" "${to}" changed "${nsis_template}")
    set(nsis_template "${changed}" PARENT_SCOPE)
endfunction()
vexlora_nsis_change("RequestExecutionLevel admin" "RequestExecutionLevel user")
vexlora_nsis_change("SetShellVarContext all" "SetShellVarContext current")
vexlora_nsis_change("HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
                    "HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
vexlora_nsis_change("StrCpy $INSTDIR \"$DOCUMENTS\\" "StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\")
file(WRITE ${CMAKE_BINARY_DIR}/nsis-template/NSIS.template.in "${nsis_template}")
configure_file("${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in"
               ${CMAKE_BINARY_DIR}/nsis-template/NSIS.InstallOptions.ini.in COPYONLY)
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis-template)
# A 64-bit installer for a 64-bit program (NSIS builds 32-bit ones unless told).
set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# Before its files go, a running client is asked to take its way out (the core stopped, the
# user's proxy back; `vexlora --quit` waits up to 30 s for the answer), and then, up to 10 s
# more, until its hidden window (platform/windows/WindowsBroadcastWindow, there for the
# process's whole life) is gone and a moment after: the DLLs it holds cannot be removed
# before. The client's own start-at-login entry goes with it (the user's settings and key
# stay: a reinstall finds them).
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "ExecWait '\\\"$INSTDIR\\\\vexlora.exe\\\" --quit'
  StrCpy $R9 0
  vexlora_running:
  FindWindow $R8 'VexloraBroadcastWindow'
  StrCmp $R8 0 vexlora_ended
  IntOp $R9 $R9 + 1
  IntCmp $R9 100 vexlora_ended
  Sleep 100
  Goto vexlora_running
  vexlora_ended:
  Sleep 500
  DeleteRegValue HKCU 'Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run' 'Vexlora'")
include(CPack)
