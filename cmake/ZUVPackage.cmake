# cpack -G DEB and cpack -G TGZ (run in the build folder, after the build): one package of
# everything cmake --install puts below the prefix (the control library, the engine and the
# window library, the headers, the CMake package, the pkg-config file, the zuv tool and its
# manual page, and the Python module). The Debian package installs below
# CMAKE_INSTALL_PREFIX, the prefix the Python module's folder was chosen for
# (ZUV_INSTALL_PYTHONDIR): a package for the system is configured with
# -DCMAKE_INSTALL_PREFIX=/usr -DPython3_EXECUTABLE=/usr/bin/python3.
set(CPACK_PACKAGE_NAME zuvstringcompress)
set(CPACK_PACKAGE_VENDOR "ZUV Software")
set(CPACK_PACKAGE_CONTACT "ZUVStringCompress <${ZUV_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "ZUV containers of text and byte arrays, and gzip file jobs: library, zuv tool, Python module")
set(CPACK_PACKAGE_DESCRIPTION
    "A compression component that turns text strings and byte arrays into small self-describing\n\
ZUV containers and back, and runs gzip file jobs in the background with progress, pause,\n\
resume and cancel. The package holds its C and C++ library with headers, CMake and\n\
pkg-config files, the zuv command-line tool, used like gzip, and the Python module zuv.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${ZUV_WEB_ADDRESS})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ DEB)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ZUVPackageOptions.cmake.in ${PROJECT_BINARY_DIR}/package/ZUVPackageOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/ZUVPackageOptions.cmake)

# Debian: the libraries that the package's programs and libraries link (dpkg-shlibdeps, from
# dpkg-dev) become its Depends; the Python module is of use with Debian's python3. The
# control library's so-name has its shlibs entry (written here: CPack's own would also
# look at the private libraries, which have no so-name), and ldconfig runs on install and
# removal.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3)
get_target_property(ZUV_SOVERSION zuvstringcompress SOVERSION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/shlibs.in ${PROJECT_BINARY_DIR}/package/debian/shlibs @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/package/debian/shlibs ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
