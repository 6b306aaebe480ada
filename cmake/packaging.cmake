# Installation and packages: the executables (the tool and the parser it gives GNU Global) and
# the manual page in the usual places, a Debian package on Linux and a ZIP of the executables
# with the README and the documents in doc/ that it links to on Windows.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS tolvarn tolvarn-gtags RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/internals.md ${PROJECT_SOURCE_DIR}/doc/development.md
          DESTINATION doc)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tolvarn-${PROJECT_VERSION}.0-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS tolvarn tolvarn-gtags RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(GZIP gzip REQUIRED)
  # Compressed without a name or a time stamp, so that the same sources give the same bytes.
  foreach(doc tolvarn.1 changelog)
    add_custom_command(OUTPUT ${doc}.gz
                       COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/${doc} > ${doc}.gz
                       DEPENDS ${PROJECT_SOURCE_DIR}/doc/${doc})
  endforeach()
  add_custom_target(docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tolvarn.1.gz
                                     ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tolvarn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tolvarn developers <tolvarn@example.org>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tolvarn.example.org/")
endif()

set(CPACK_PACKAGE_NAME tolvarn)
set(CPACK_PACKAGE_VENDOR "The Tolvarn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the procedures and functions of Clipper and Pascal sources")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvarn reads Clipper and Pascal sources in DOS text format and writes a\n\
cross-reference report of the procedures and functions they declare, ordered\n\
by name with letter case ignored, with the file and line of each.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
include(CPack)
