# The installed library: one static archive (libnlgc.a, every layer of the core), the public
# headers, a CMake package (find_package(nlgc) gives nlgc::nlgc) and a pkg-config file.
#
# nlgc_flags reaches the library only as $<BUILD_INTERFACE:...>, so the export carries neither
# the warnings nor -ffp-contract=off. Consumers do not need the latter: all the arithmetic is
# compiled into the library, whose build carries the flag; the headers hold declarations and
# forwarding calls only.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NLGC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/nlgc)

install(TARGETS nlgc_library
  EXPORT nlgcTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/nlgc
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp")
install(FILES ${NLGC_GENERATED_INCLUDE_DIR}/nlgc/version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nlgc)
install(EXPORT nlgcTargets
  NAMESPACE nlgc::
  FILE nlgcTargets.cmake
  DESTINATION ${NLGC_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nlgcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/nlgcConfig.cmake
  INSTALL_DESTINATION ${NLGC_CMAKE_DIR})
# 0.x: a new minor version may change the API.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/nlgcConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/nlgcConfig.cmake ${PROJECT_BINARY_DIR}/nlgcConfigVersion.cmake
  DESTINATION ${NLGC_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place (${pcfiledir}), so that the tree
# works wherever `cmake --install --prefix` put it. Absolute install dirs are taken as given.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(NLGC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(NLGC_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(NLGC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(NLGC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/nlgc.pc.in ${PROJECT_BINARY_DIR}/nlgc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nlgc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
