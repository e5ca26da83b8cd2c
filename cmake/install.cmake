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
