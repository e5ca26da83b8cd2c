# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts in place: the program, its desktop entry,
# icons and metainfo (desktop.cmake), the manual page and the README.
include(GNUInstallDirs)

if(TARGET WayfarerlinkConnect)
  install(TARGETS WayfarerlinkConnect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/desktop.cmake)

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

# The udev rule that keeps ModemManager and NetworkManager off the card and
# gives the active seat its ports. Relative to the prefix, decided when
# installing: with the prefix /usr it lands in udev's own rules directory
# (/usr/lib/udev/rules.d); under another prefix udev does not read it.
set(KITE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed (a relative path is below the prefix)")
install(FILES ${PROJECT_SOURCE_DIR}/data/udev/70-wayfarerlink-connect.rules
        DESTINATION ${KITE_UDEV_RULES_DIR})
# The polkit rule that lets the helper's group (netdev) hand a link's name
# servers to systemd-resolved.
install(FILES ${PROJECT_SOURCE_DIR}/data/polkit/50-wayfarerlink-connect.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d)
