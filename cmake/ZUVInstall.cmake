# What cmake --install puts below the prefix besides the libraries and programs that their
# folders install: the public headers, the zuv manual page, the CMake package and the
# pkg-config file. Every path in them is relative to the prefix, so no installed file
# names the build tree.
include(CMakePackageConfigHelpers)

set(ZUV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZUVStringCompress CACHE STRING
    "Where the CMake package goes, relative to the prefix")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zuv ${ZUV_GENERATED_INCLUDE_DIR}/zuv
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development FILES_MATCHING PATTERN "*.h")

if(TARGET zuv)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/zuv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

install(EXPORT ZUVStringCompressTargets NAMESPACE ZUVStringCompress:: FILE ZUVStringCompressTargets.cmake
        DESTINATION ${ZUV_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZUVStringCompressConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/ZUVStringCompressConfig.cmake INSTALL_DESTINATION ${ZUV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ZUVStringCompressConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/ZUVStringCompressConfig.cmake
              ${PROJECT_BINARY_DIR}/package/ZUVStringCompressConfigVersion.cmake
        DESTINATION ${ZUV_INSTALL_CMAKEDIR} COMPONENT development)

# The pkg-config file finds the prefix from its own folder (${pcfiledir}).
set(zuv_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ZUV_PC_PREFIX /prefix/${zuv_pc_dir} /prefix)
string(REGEX REPLACE "/$" "" ZUV_PC_PREFIX "${ZUV_PC_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(ZUV_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(ZUV_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zuvstringcompress.pc.in ${PROJECT_BINARY_DIR}/package/zuvstringcompress.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/zuvstringcompress.pc DESTINATION ${zuv_pc_dir} COMPONENT development)
