# What `cmake --install` puts in place and how CPack turns it into a Debian
# package. Only the two programs, the README, the example show, the manual
# pages, the licence (as a Debian copyright file), the package's changelog and
# its lintian overrides are installed: the support libraries are static and
# linked in, and tests and benchmarks stay in the build tree.
include(GNUInstallDirs)

install(TARGETS tickboard_server tickboard_client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The game file finds its picture in its own folder, so the two stay
# together.
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo/demo.ini ${CMAKE_SOURCE_DIR}/examples/demo/bar.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Manual pages and the changelog go in compressed, as Debian keeps them;
# without gzip they go in as they are (man reads both).
find_program(TB_GZIP gzip)
# Appends to out_var the file to install for source: a compressed copy made
# under staged_dir, or source itself without gzip.
function(tb_compressed source staged_dir out_var)
  get_filename_component(name ${source} NAME)
  if(TB_GZIP)
    set(staged ${staged_dir}/${name})
    add_custom_command(
      OUTPUT ${staged}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
      COMMAND ${TB_GZIP} -9 -n -f ${staged}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    set(${out_var} ${${out_var}} ${staged}.gz PARENT_SCOPE)
  else()
    set(${out_var} ${${out_var}} ${source} PARENT_SCOPE)
  endif()
endfunction()

foreach(page tickboard_server.1 tickboard_client.1)
  tb_compressed(${CMAKE_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man TB_MAN_OUTPUTS)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${TB_MAN_OUTPUTS})
install(FILES ${TB_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's changelog, kept by hand in packaging/debian/changelog. Its
# newest entry names the version, upstream part and Debian revision: the
# package takes its revision from there, and the upstream part has to be the
# programs' own version.
set(TB_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TB_DEBIAN_DIR}/changelog ${CMAKE_SOURCE_DIR}/LICENSE)
file(STRINGS ${TB_DEBIAN_DIR}/changelog TB_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TB_CHANGELOG_TOP MATCHES "^tickboard \\(([^()]+)-([^()-]+)\\) ")
  message(FATAL_ERROR "${TB_DEBIAN_DIR}/changelog: the first line should read tickboard (VERSION-REVISION) ...")
endif()
set(TB_DEBIAN_REVISION ${CMAKE_MATCH_2})
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${TB_DEBIAN_DIR}/changelog: the newest entry is for ${CMAKE_MATCH_1}, the programs are "
                  "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION} before making a package")
endif()
tb_compressed(${TB_DEBIAN_DIR}/changelog ${CMAKE_BINARY_DIR}/debian TB_CHANGELOG_OUTPUT)
add_custom_target(package_changelog ALL DEPENDS ${TB_CHANGELOG_OUTPUT})
# Debian's name for the changelog of a package that has a revision of its
# own.
if(TB_GZIP)
  install(FILES ${TB_CHANGELOG_OUTPUT} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian.gz)
else()
  install(FILES ${TB_CHANGELOG_OUTPUT} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian)
endif()

# The copyright file in Debian's machine-readable form, made from LICENSE so
# that the licence is written once: its "Copyright (C)" line and, indented,
# the text after the first blank line.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE TB_LICENSE)
if(NOT TB_LICENSE MATCHES "Copyright \\(C\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (C) ...\" line followed by a blank line and the licence")
endif()
set(TB_COPYRIGHT ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" TB_LICENSE_BODY "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " TB_LICENSE_BODY " ${TB_LICENSE_BODY}")
configure_file(${TB_DEBIAN_DIR}/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told to let pass, each with the reason beside it.
install(FILES ${TB_DEBIAN_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME tickboard)

# `cpack -G DEB` in the build folder (or scripts/package) makes
# tickboard_VERSION-REVISION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tickboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Who answers for the package: a name and a mail address, as Debian's
# Maintainer field needs.
set(TICKBOARD_PACKAGE_MAINTAINER "tickboard developers <tickboard@plumharborlabs.example>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT ${TICKBOARD_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TICKBOARD_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TB_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live counters, timers and captions for streaming with OBS")
# Lines of the long description stay within 80 columns, as dpkg shows them.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "tickboard_server reads a game file listing counters, timers, captions\n"
       "and game bars (a picture with items drawn on it) and shows each\n"
       "top-level item in a window of its own, for OBS to capture. It takes\n"
       "plain-text commands on a UDP port and saves the counter and timer\n"
       "values back into the game file.\n"
       "tickboard_client sends one such command to a server, for a hotkey\n"
       "tool, a control surface or a script.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Depends is computed from the libraries the programs link (dpkg-shlibdeps);
# the example show and the usual game files use the DejaVu fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_STRIP_FILES ON)
include(CPack)
