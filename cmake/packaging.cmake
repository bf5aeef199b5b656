# What `cmake --install` puts in place and how CPack turns it into a Debian
# package. Only the two programs, the README, the example show and the
# manual pages are installed: the support libraries are static and linked
# in, and tests and benchmarks stay in the build tree.
include(GNUInstallDirs)

install(TARGETS tickboard_server tickboard_client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The game file finds its picture in its own folder, so the two stay
# together.
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo/demo.ini ${CMAKE_SOURCE_DIR}/examples/demo/bar.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Manual pages go in compressed, as Debian keeps them; without gzip they go
# in as they are (man reads both).
set(TB_MAN_PAGES tickboard_server.1 tickboard_client.1)
find_program(TB_GZIP gzip)
foreach(page ${TB_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(TB_GZIP)
    set(staged ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${staged}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
      COMMAND ${TB_GZIP} -9 -n -f ${staged}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND TB_MAN_OUTPUTS ${staged}.gz)
  else()
    list(APPEND TB_MAN_OUTPUTS ${source})
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${TB_MAN_OUTPUTS})
install(FILES ${TB_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `cpack -G DEB` in the build folder (or scripts/package) makes
# tickboard_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tickboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tickboard developers")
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
