# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts in place: the program, its desktop entry and
# icon, the manual page and the README.
include(GNUInstallDirs)

if(TARGET WayfarerlinkConnect)
  install(TARGETS WayfarerlinkConnect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/WayfarerlinkConnect.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is the one the window shows (app/images/icon.xpm): installed as
# XPM, and exported to PNG for the icon theme when ImageMagick is there, so
# the two can never drift apart.
install(FILES ${PROJECT_SOURCE_DIR}/app/images/icon.xpm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps
        RENAME WayfarerlinkConnect.xpm)
find_program(KITE_CONVERT convert)
if(KITE_CONVERT)
  set(icon_png ${PROJECT_BINARY_DIR}/data/WayfarerlinkConnect.png)
  add_custom_command(
    OUTPUT ${icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
    COMMAND ${KITE_CONVERT} ${PROJECT_SOURCE_DIR}/app/images/icon.xpm ${icon_png}
    DEPENDS ${PROJECT_SOURCE_DIR}/app/images/icon.xpm
    VERBATIM)
  add_custom_target(icon_png ALL DEPENDS ${icon_png})
  install(FILES ${icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/doc/WayfarerlinkConnect.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/screenshots
        DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

# The library for outside programs: the public headers (kite.h and the
# types and result codes it includes, nothing else; C and C++), the static and the
# shared library, and kite.pc for pkg-config. The component KiteDevelopment
# installs them alone: cmake --install build --component KiteDevelopment
install(FILES ${PROJECT_SOURCE_DIR}/kite/kite.h ${PROJECT_SOURCE_DIR}/kite/kite_types.h
              ${PROJECT_SOURCE_DIR}/kite/kite_result.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kite COMPONENT KiteDevelopment)
install(TARGETS kite ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT KiteDevelopment)
if(TARGET kite_shared)
  install(TARGETS kite_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT KiteDevelopment)
endif()
file(RELATIVE_PATH KITE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/kite/kite.pc.in ${PROJECT_BINARY_DIR}/kite.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kite.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT KiteDevelopment)
