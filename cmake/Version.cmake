# One version for everything: project(kikipanel VERSION ...) in CMakeLists.txt.
#   kiki_version    an interface library giving KikiVersion.h (KIKI_VERSION)
#   kiki_add_version_resource(<target> <description> [ICON <file.ico>])
#                   Windows only: the program's version resource (file and product
#                   version, product name, description) and its icon

configure_file(${CMAKE_CURRENT_LIST_DIR}/KikiVersion.h.in
    ${CMAKE_BINARY_DIR}/generated/KikiVersion.h @ONLY)
add_library(kiki_version INTERFACE)
target_include_directories(kiki_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

function(kiki_add_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
    # Quoted, so that a missing patch or tweak number stays an empty element.
    set(parts "${PROJECT_VERSION_MAJOR}" "${PROJECT_VERSION_MINOR}" "${PROJECT_VERSION_PATCH}"
        "${PROJECT_VERSION_TWEAK}")
    set(commas "")
    foreach(i RANGE 0 3)
        list(GET parts ${i} p)
        if(p STREQUAL "")
            set(p 0)
        endif()
        list(APPEND commas ${p})
    endforeach()
    list(JOIN commas "," KIKI_RC_VERSION_COMMAS)
    set(KIKI_RC_NAME ${target})
    set(KIKI_RC_DESCRIPTION "${description}")
    set(KIKI_RC_ICON "")
    if(ARG_ICON)
        # The first icon resource is the one Explorer shows for the program.
        set(KIKI_RC_ICON "1 ICON \"${ARG_ICON}\"")
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(ARG_ICON)
        set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARG_ICON})
    endif()
endfunction()
