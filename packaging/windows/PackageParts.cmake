# Read by cpack for each generator: the parts of the client's packages. Everything but the
# core, then either the core (when the build names one in VEXLORA_XRAY_DIR, unless
# `cpack -D CPACK_VEXLORA_WITHOUT_CORE=ON` leaves it out) or the note saying where to put it.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 vexlora_build)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 vexlora_project)
if(CPACK_VEXLORA_HAS_CORE AND NOT CPACK_VEXLORA_WITHOUT_CORE)
    set(vexlora_core_part core)
else()
    set(vexlora_core_part core_note)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${vexlora_build};${vexlora_project};Unspecified;/;${vexlora_build};${vexlora_project};${vexlora_core_part};/")
