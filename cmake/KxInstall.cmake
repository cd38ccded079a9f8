# What `cmake --install` puts under the prefix: the four shared libraries, their public headers under
# include/ (rooted as the sources include them: core/KxModel.h, host/Reference.h, kernel/ZqCurve.h) and
# the CMake package kxnurbs with the targets kxnurbs::kx, kxnurbs::kx_host, kxnurbs::kx_geom and
# kxnurbs::kx_kernel. OCCT stays inside the kernel library: its headers and the kernel headers that
# include them are not installed, and a client needs neither them nor OCCT's CMake package.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kx_installed_targets kx kx_host kx_geom kx_kernel)
set(kx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kxnurbs)

# Code built with the sanitizers needs their runtime in every program that loads it, so a package
# built with KX_SANITIZE links its clients with them.
if(KX_SANITIZE)
  foreach(t ${kx_installed_targets})
    target_link_options(${t} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endforeach()
endif()

install(TARGETS ${kx_installed_targets} EXPORT kxnurbsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers are chosen when installing, not when configuring, so a header added or edited since is
# picked up without configuring again.
install(CODE "set(KX_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(KX_INCLUDE_DEST \"${CMAKE_INSTALL_INCLUDEDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/KxInstallHeaders.cmake)

install(EXPORT kxnurbsTargets NAMESPACE kxnurbs:: DESTINATION ${kx_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kxnurbsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kxnurbsConfig.cmake INSTALL_DESTINATION ${kx_package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kxnurbsConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kxnurbsConfig.cmake ${PROJECT_BINARY_DIR}/kxnurbsConfigVersion.cmake
        DESTINATION ${kx_package_dir})
