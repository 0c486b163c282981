# The Linux package: `cpack -G DEB` in a build folder.
# Layout: the program and its assets in /usr/lib/vexlora (it finds assets next to itself),
# /usr/bin/vexlora a link to it, the desktop entry, the AppStream metainfo and the icons
# (16 to 512 pixels and scalable) where desktops and software centres look.
# The Xray core is packaged only when VEXLORA_PACKAGE_CORE names one (installed without
# file capabilities, which would keep the helper's from reaching it): the client uses
# /usr/lib/vexlora/assets/xray/xray when it is there, else `xray` on the PATH; the helper
# runs only that one.
# The privileged helper: the program beside the client, its bus policy (only root owns the
# name), its D-Bus activation file and systemd unit, and the polkit action.
include(GNUInstallDirs)
install(TARGETS vexlora RUNTIME DESTINATION lib/vexlora)
install(TARGETS vexlora-helper RUNTIME DESTINATION lib/vexlora)
set(VEXLORA_PACKAGE_CORE "" CACHE FILEPATH "A core program to ship as assets/xray/xray")
if(VEXLORA_PACKAGE_CORE)
    install(PROGRAMS ${VEXLORA_PACKAGE_CORE} DESTINATION lib/vexlora/assets/xray RENAME xray)
endif()
set(helper_installed /usr/lib/vexlora/vexlora-helper)
set(helper_core /usr/lib/vexlora/assets/xray/xray)
foreach(file org.vexlora.Helper1.service vexlora-helper.service)
    file(READ ${PROJECT_SOURCE_DIR}/packaging/linux/helper/${file}.in text)
    string(REPLACE "@HELPER@" "${helper_installed}" text "${text}")
    string(REPLACE "@CORE@" "${helper_core}" text "${text}")
    file(WRITE ${CMAKE_BINARY_DIR}/packaging/${file} "${text}")
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/helper/org.vexlora.Helper1.conf DESTINATION share/dbus-1/system.d)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.vexlora.Helper1.service DESTINATION share/dbus-1/system-services)
install(FILES ${CMAKE_BINARY_DIR}/packaging/vexlora-helper.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/helper/org.vexlora.helper.policy DESTINATION share/polkit-1/actions)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION lib/vexlora/assets
        PATTERN "SOURCES.md" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/assets/SOURCES.md DESTINATION share/doc/vexlora)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
              file(CREATE_LINK ../lib/vexlora/vexlora \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vexlora\" SYMBOLIC)")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vexlora.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vexlora.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png DESTINATION share/icons/hicolor/512x512/apps RENAME vexlora.png)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/ DESTINATION share/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vexlora.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vexlora <support@vexlora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vexlora VPN client")
set(CPACK_PACKAGE_DESCRIPTION "Desktop client of the Vexlora VPN service: signs in with an access key, lists the servers, and connects through the Xray core with the system proxy pointed at it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The keyring holds the access key; GNOME's proxy is switched in-process (libgio, found by
# shlibdeps), Plasma's with kwriteconfig.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, gsettings-desktop-schemas | libkf5config-bin, fonts-noto-color-emoji, polkitd, dbus")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xray")
# Removing or upgrading the package first asks running clients to quit (their users' proxy
# settings back), rather than leaving the proxy pointing at a core that is gone; removing it
# stops the helper, and its tables go with it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/prerm ${PROJECT_SOURCE_DIR}/packaging/debian/postinst)
include(CPack)
