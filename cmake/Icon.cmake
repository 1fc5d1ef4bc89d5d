# The application icon, drawn in packaging/icon/kikipanel.svg, rendered at build time:
# PNGs at the hicolor theme's sizes (the window icon, the Linux desktop entry) and a .ico for
# Windows (the program's file, the installer, the Start-menu entries).
#
# kiki_render_icons(<target name>) defines the target and sets, in the caller's scope:
#   KIKI_ICON_SVG     the source
#   KIKI_ICON_DIR     the folder of kikipanel-<N>.png and kikipanel.ico
#   KIKI_ICON_SIZES   the PNG sizes
#   KIKI_ICON_PNGS    the PNG files
#   KIKI_ICON_ICO     the .ico, or empty when icotool is missing
# Without rsvg-convert the program is built without an icon (a warning says so); the
# packaging scripts refuse such a build.
set(KIKI_ICON_SIZES 16 24 32 48 64 128 256)

function(kiki_render_icons target)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/icon/kikipanel.svg)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
    find_program(KIKI_RSVG_CONVERT rsvg-convert)
    find_program(KIKI_ICOTOOL icotool)
    set(pngs "")
    set(ico "")
    if(KIKI_RSVG_CONVERT)
        foreach(size ${KIKI_ICON_SIZES})
            set(png ${dir}/kikipanel-${size}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                COMMAND ${KIKI_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                DEPENDS ${svg}
                COMMENT "Rendering the ${size} px icon" VERBATIM)
            list(APPEND pngs ${png})
        endforeach()
        if(KIKI_ICOTOOL)
            # Windows picks from 16 to 48 px for menus and lists, 256 px (kept as PNG) for
            # large views.
            set(ico ${dir}/kikipanel.ico)
            add_custom_command(OUTPUT ${ico}
                COMMAND ${KIKI_ICOTOOL} -c -o ${ico} ${dir}/kikipanel-16.png
                    ${dir}/kikipanel-24.png ${dir}/kikipanel-32.png ${dir}/kikipanel-48.png
                    --raw=${dir}/kikipanel-256.png
                DEPENDS ${pngs}
                COMMENT "Making kikipanel.ico" VERBATIM)
        else()
            message(WARNING "icotool (Debian package icoutils) not found: the Windows program "
                            "gets no icon. Run scripts/install-deps.")
        endif()
    else()
        message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: kikipanel is "
                        "built without its icon. Run scripts/install-deps.")
    endif()
    add_custom_target(${target} ALL DEPENDS ${pngs} ${ico})
    set(KIKI_ICON_SVG ${svg} PARENT_SCOPE)
    set(KIKI_ICON_DIR ${dir} PARENT_SCOPE)
    set(KIKI_ICON_PNGS ${pngs} PARENT_SCOPE)
    set(KIKI_ICON_ICO ${ico} PARENT_SCOPE)
endfunction()
