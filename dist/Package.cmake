# "cpack -G DEB" in the build folder makes morvik_<version>_<arch>.deb from the install rules.
# The library dependencies come from dpkg-shlibdeps; the Japanese font is asked for by name,
# since no library links it and without it the interface shows boxes.
set(CPACK_PACKAGE_NAME morvik)
set(CPACK_PACKAGE_VENDOR "The Morvik developers")
set(CPACK_PACKAGE_CONTACT "The Morvik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "folder-size checker with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvik lists the subfolders of a folder and totals the bytes and files of each, as the\nfiles' lengths or as the space they take on disk. It can also count unattended from\nthe command line and save its result list.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")

include(CPack)
