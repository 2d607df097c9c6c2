# Installation and the Debian package: the program, its desktop entry and its icon, so the
# window starts from the desktop's menu. `cmake --install build` installs; `cpack` in the
# build folder makes the .deb.
include(GNUInstallDirs)
# An installed program carries no debug information (it stays in the build tree): every
# install but a Debug one is stripped, as `cmake --install --strip` would do.
install(CODE "if(NOT CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Debug\")
  set(CMAKE_INSTALL_DO_STRIP TRUE)
endif()")
install(TARGETS acctsort RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/acctsort.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/acctsort.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/acctsort)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME acctsort)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Concatenates, cleans, sorts and exports account data from spreadsheets and CSV files")
set(CPACK_PACKAGE_CONTACT "acctsort maintainers <acctsort@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links are found by dpkg-shlibdeps; Qt's platform plugins (the
# window cannot open without one) and a font are not linked, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
