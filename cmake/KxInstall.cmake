# What `cmake --install` puts under the prefix: the four shared libraries (libkx.so.0 -> libkx.so.0.1.0),
# their public headers under include/kxnurbs/ (rooted as the sources include them: core/KxModel.h,
# host/Reference.h, kernel/ZqCurve.h), the CMake package kxnurbs with the targets kxnurbs::kx,
# kxnurbs::kx_host, kxnurbs::kx_geom and kxnurbs::kx_kernel, and kxnurbs.pc for pkg-config. OCCT stays
# inside the kernel library: its headers and the kernel headers that include them are not installed,
# and a client needs neither them nor OCCT's CMake package.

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

# libkx's classes register for scene loading from its static initialisers, so a program that only
# loads scenes must keep libkx loaded though it calls nothing of it: under -Wl,--as-needed the linker
# would drop it. Every client of kxnurbs::kx compiles one source that calls into libkx; pkg-config users
# get libkx linked with --no-as-needed instead.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/kxnurbsKeepLoaded.cpp DESTINATION ${kx_package_dir})
target_sources(kx INTERFACE $<INSTALL_INTERFACE:${kx_package_dir}/kxnurbsKeepLoaded.cpp>)

install(TARGETS ${kx_installed_targets} EXPORT kxnurbsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers are chosen when installing, not when configuring, so a header added or edited since is
# picked up without configuring again.
install(CODE "set(KX_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(KX_INCLUDE_DEST \"${KX_INSTALL_INCLUDE_SUBDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/KxInstallHeaders.cmake)

install(EXPORT kxnurbsTargets NAMESPACE kxnurbs:: DESTINATION ${kx_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kxnurbsConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kxnurbsConfig.cmake INSTALL_DESTINATION ${kx_package_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kxnurbsConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kxnurbsConfig.cmake ${PROJECT_BINARY_DIR}/kxnurbsConfigVersion.cmake
        DESTINATION ${kx_package_dir})

set(KX_PC_SANITIZE "")
if(KX_SANITIZE)
  set(KX_PC_SANITIZE " -fsanitize=address,undefined")
endif()
file(RELATIVE_PATH KX_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KX_PC_PREFIX_FROM_PCDIR "${KX_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kxnurbs.pc.in ${PROJECT_BINARY_DIR}/kxnurbs.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kxnurbs.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
