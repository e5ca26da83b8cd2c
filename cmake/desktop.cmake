# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop's view of the program: its entry, its icons and the AppStream
# metainfo software centres read, all named after the application's id.
# The icons are committed files (a scalable SVG and PNGs rendered from it
# once), so nothing is converted at build time and two builds install the
# same bytes.
include(GNUInstallDirs)

set(KITE_APP_ID io.github.wayfarerlink.Connect)
set(KITE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(FILES ${KITE_DATA_DIR}/${KITE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KITE_DATA_DIR}/${KITE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KITE_DATA_DIR}/icons/${KITE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128)
  install(FILES ${KITE_DATA_DIR}/icons/${KITE_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KITE_APP_ID}.png)
endforeach()

# The validators software centres and distributions run. Missing tools skip
# the tests on a developer's machine and fail them in CI.
set(check_tool ${PROJECT_SOURCE_DIR}/scripts/check_with_tool.sh)
add_test(NAME DesktopEntryValid
         COMMAND ${check_tool} desktop-file-validate ${KITE_DATA_DIR}/${KITE_APP_ID}.desktop)
add_test(NAME MetainfoValid
         COMMAND ${check_tool} appstreamcli validate --no-net --pedantic
                 ${KITE_DATA_DIR}/${KITE_APP_ID}.metainfo.xml)
set_tests_properties(DesktopEntryValid MetainfoValid PROPERTIES SKIP_RETURN_CODE 77)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME IconSizes COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_icons.py
         ${KITE_DATA_DIR}/icons ${KITE_APP_ID} 48 64 128)
