# Installing the desk and the planner, and their Debian packages:
#   cpack --config build/CPackConfig.cmake      (scripts/package runs it)
# builds orvane-desk and orvane-planner, one package per install component.
# What the packages carry besides the programs lives in packaging/.
include(GNUInstallDirs)

set(ORVANE_VERSION_SUFFIX "" CACHE STRING
  "Appended to the project's version in the packages, e.g. +local1 for a rebuild that upgrades 0.1")
set(ORVANE_PACKAGE_MAINTAINER "Orvane Network maintainers <maintainers@orvane.example>" CACHE STRING
  "The Maintainer field of the packages and their changelog")
set(ORVANE_SYSTEMD_UNIT_DIR /lib/systemd/system CACHE PATH
  "Where the planner's service unit is installed")
set(ORVANE_PACKAGE_VERSION ${PROJECT_VERSION}${ORVANE_VERSION_SUFFIX})

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${PROJECT_BINARY_DIR}/packaging)

# --- Files made at build time: the icon's PNG sizes, and the manual pages
# and changelog gzipped without a time stamp, as Debian keeps them.
set(ORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(orvane_icon_png ${_pkg}/icons/icon_png.cpp)
target_link_libraries(orvane_icon_png PRIVATE Qt6::Gui Qt6::Svg)
set(_pngs)
foreach(size IN LISTS ORVANE_ICON_SIZES)
  list(APPEND _pngs ${_gen}/icons/${size}x${size}/apps/orvane-desk.png)
endforeach()
add_custom_command(OUTPUT ${_pngs}
  COMMAND orvane_icon_png ${_pkg}/icons/orvane-desk.svg ${_gen}/icons ${ORVANE_ICON_SIZES}
  DEPENDS orvane_icon_png ${_pkg}/icons/orvane-desk.svg
  COMMENT "Rendering the desk's icon" VERBATIM)

find_program(ORVANE_GZIP gzip REQUIRED)
configure_file(${_pkg}/changelog.in ${_gen}/changelog @ONLY)
set(_gzipped)
foreach(source IN ITEMS ${_pkg}/desk/orvane-desk.1 ${_pkg}/planner/orvane-planner.1 ${_gen}/changelog)
  get_filename_component(_name ${source} NAME)
  add_custom_command(OUTPUT ${_gen}/gz/${_name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${_gen}/gz/${_name}
    COMMAND ${ORVANE_GZIP} -9nf ${_gen}/gz/${_name}
    DEPENDS ${source} VERBATIM)
  list(APPEND _gzipped ${_gen}/gz/${_name}.gz)
endforeach()
add_custom_target(orvane_package_files ALL DEPENDS ${_pngs} ${_gzipped})

# --- orvane-desk: the program, its flag archive where the installed desk
# looks for it (../share/orvane-desk/ from the program), the menu entry and
# its icon, the manual page.
install(TARGETS orvane-desk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desk)
install(FILES ${PROJECT_SOURCE_DIR}/assets/RZSYS.DAT
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-desk COMPONENT desk)
install(FILES ${_pkg}/desk/orvane-desk.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desk)
install(FILES ${_pkg}/icons/orvane-desk.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desk)
foreach(size IN LISTS ORVANE_ICON_SIZES)
  install(FILES ${_gen}/icons/${size}x${size}/apps/orvane-desk.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT desk)
endforeach()
install(FILES ${_gen}/gz/orvane-desk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desk)

# --- orvane-planner: the program, its service and the service's settings
# (a conffile), the manual page. The system user, the data folder and the
# password's folder are made by the maintainer scripts.
install(TARGETS orvane-planner RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT planner)
install(FILES ${_pkg}/planner/orvane-planner.service
  DESTINATION ${ORVANE_SYSTEMD_UNIT_DIR} COMPONENT planner)
install(FILES ${_pkg}/planner/orvane-planner.default
  DESTINATION /etc/default RENAME orvane-planner COMPONENT planner)
install(FILES ${_gen}/gz/orvane-planner.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT planner)

foreach(component desk planner)
  install(FILES ${_pkg}/copyright ${_gen}/gz/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane-${component} COMPONENT ${component})
endforeach()

# --- The Debian packages. Their library dependencies come from
# dpkg-shlibdeps; named by hand are only what is loaded at run time as a
# plugin, which it cannot see (the SQLite and PostgreSQL drivers of QtSql),
# and what the maintainer scripts call.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane Network")
set(CPACK_PACKAGE_VERSION ${ORVANE_PACKAGE_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desk planner)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE orvane)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_DESK_PACKAGE_NAME orvane-desk)
set(CPACK_DEBIAN_DESK_PACKAGE_SECTION misc)
# The outbox is an SQLite database; the desk's font is DejaVu Sans.
set(CPACK_DEBIAN_DESK_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_DESK_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_DESK_PACKAGE_SUGGESTS "orvane-planner")
set(CPACK_DEBIAN_DESK_DESCRIPTION "match-control desk for team competitions in racket sports
The desk an operator runs at a venue of a team league in badminton, tennis
or table tennis: it downloads the tournament from the league's planner,
shows the scheduled, unscheduled and finished team matches above a strip of
courts, puts rubbers on courts, takes results, edits team matches and
prints match forms. Every change travels back to the planner in the
background, and changes made at other desks arrive the same way.")

set(CPACK_DEBIAN_PLANNER_PACKAGE_NAME orvane-planner)
set(CPACK_DEBIAN_PLANNER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PLANNER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PLANNER_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_PLANNER_DESCRIPTION "planner server for the Orvane Network match-control desks
The server the desks of a team league log in to: it keeps the tournament
in an SQLite database (or a PostgreSQL one that several planners share),
hands it to the desks, takes their changes and tells the other desks of
them, and can serve a read-only live board to browsers. It runs as the
systemd service orvane-planner under a system user of its own; the
service starts once its password is set in /etc/orvane-planner/password.")
set(CPACK_DEBIAN_PLANNER_PACKAGE_CONTROL_EXTRA
  ${_pkg}/planner/conffiles ${_pkg}/planner/postinst ${_pkg}/planner/prerm ${_pkg}/planner/postrm)

include(CPack)

# Builds both packages from this tree and checks them (skips where dpkg is
# missing). Run after the tree is built, as scripts/test does.
if(ORVANE_TESTS)
  add_test(NAME packaging COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/test_packages.sh
    ${PROJECT_BINARY_DIR})
  set_tests_properties(packaging PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
