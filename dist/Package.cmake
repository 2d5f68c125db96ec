# "cpack -G DEB" in the build folder makes morvik_<version>_<arch>.deb from the install rules,
# as a native package (the changelog, dist/changelog, is this project's own). lintian accepts it
# without an error or a warning (tests/install_test.sh). The library dependencies come from
# dpkg-shlibdeps; the Japanese font is asked for by name, since no library links it and without
# it the interface shows boxes.
set(CPACK_PACKAGE_NAME morvik)
set(CPACK_PACKAGE_VENDOR "The Morvik developers")
set(CPACK_PACKAGE_CONTACT "Morvik developers <morvik@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "folder-size checker with a Japanese user interface")
# Debian shows the lines as they stand: each shorter than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Morvik lists the subfolders of a folder and totals the bytes and files of
each, as the files' lengths or as the space they take on disk. It can also
count unattended from the command line and save its result list.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged files put in Debian's form by PackageStaged.cmake (stripped there, not by CPack).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaged.cmake)
set(CPACK_MORVIK_STRIP ${CMAKE_STRIP})
set(CPACK_MORVIK_PROGRAM ${CMAKE_INSTALL_BINDIR}/Morvik)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
