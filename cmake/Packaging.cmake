# Where `cmake --install` puts the programs, and the .deb that CPack makes of them
# (scripts/package-linux). The Windows package is made by scripts/windows-build.

if(WIN32)
    # The folder the program runs from: the programs and the guide beside them.
    install(TARGETS kikipanel kikipanel-cli RUNTIME DESTINATION .)
    if(KIKI_GUIDE_HTML)
        install(FILES ${KIKI_GUIDE_HTML} DESTINATION .)
    endif()
    return()
endif()

# Linux: the programs in bin (the simulator too: the guide's first panel needs no hardware),
# the desktop entry and the icon in the XDG places, the guide in share/kikipanel: F1 needs it,
# and share/doc may be left out of an installation.
install(TARGETS kikipanel kikipanel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kikipanel-sim)
    install(TARGETS kikipanel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kikipanel.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The MIME type of table files that the desktop entry declares (the shared MIME database's
# package trigger takes it in).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/kikipanel-panel.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
if(KIKI_ICON_PNGS)
    foreach(size ${KIKI_ICON_SIZES})
        install(FILES ${KIKI_ICON_DIR}/kikipanel-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kikipanel.png)
    endforeach()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icon/kikipanel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(KIKI_GUIDE_HTML)
    install(FILES ${KIKI_GUIDE_HTML} DESTINATION ${CMAKE_INSTALL_DATADIR}/kikipanel)
endif()

# The .deb: kikipanel_VERSION_ARCH.deb. The libraries it links come from dpkg-shlibdeps;
# what it loads at run time is listed: Qt's Japanese texts, a font with Japanese glyphs,
# and xdg-open for the guide.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kikipanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kikipanel")
set(CPACK_PACKAGE_CONTACT "kikipanel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "device operation panels for Vantorel, with learned remote-control codes")
set(CPACK_PACKAGE_DESCRIPTION
    "kikipanel builds device operation panels (a Shift-JIS table file and a grid bitmap\n\
per panel) for the Vantorel automation host, learns infrared codes from a serial\n\
learning remote-control unit, drives a serial relay board and publishes the panels\n\
into the host's folder. Japanese user interface; kikipanel-cli checks panels and\n\
devices from scripts; kikipanel-sim simulates the devices.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-vlgothic | fonts-japanese-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
