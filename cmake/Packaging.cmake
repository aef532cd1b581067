# cpack -G DEB makes one Debian package per install component:
#   dev    libzarazi-dev   the library, its headers, the CMake package and the pkg-config file
#   tools  zarazi-tools    the render command and the viewer, with their data and the example charts
#   python python3-zarazi  the Python module (ZARAZI_PYTHON)
# A component is packaged when it has install rules in this build (the tools only when the
# commands are built). Another package is one more install component and one more call below.
set(CPACK_PACKAGE_NAME zarazi)
set(CPACK_PACKAGE_VENDOR "ZARazi")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL rendering layer of a 3D business-charting component")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZARazi developers")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A package that needs another of these (DEPENDS_ON) depends on that exact version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL)

# zarazi_deb_package(COMPONENT PACKAGE SECTION SUMMARY [SHLIBDEPS] [DEPENDS debian-packages...]
#                    [SUGGESTS debian-packages...] [DEPENDS_ON components...])
# SHLIBDEPS adds the packages of the shared libraries its programs link (dpkg-shlibdeps).
macro(zarazi_deb_package component package section summary)
  cmake_parse_arguments(zarazi_deb "SHLIBDEPS" "" "DEPENDS;SUGGESTS;DEPENDS_ON" ${ARGN})
  get_cmake_property(zarazi_deb_installed COMPONENTS)
  if(${component} IN_LIST zarazi_deb_installed)
    string(TOUPPER ${component} zarazi_deb_c)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    set(CPACK_DEBIAN_${zarazi_deb_c}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_${zarazi_deb_c}_PACKAGE_SECTION ${section})
    set(CPACK_COMPONENT_${zarazi_deb_c}_DESCRIPTION "${summary}")
    list(JOIN zarazi_deb_DEPENDS ", " CPACK_DEBIAN_${zarazi_deb_c}_PACKAGE_DEPENDS)
    list(JOIN zarazi_deb_SUGGESTS ", " CPACK_DEBIAN_${zarazi_deb_c}_PACKAGE_SUGGESTS)
    set(CPACK_COMPONENT_${zarazi_deb_c}_DEPENDS ${zarazi_deb_DEPENDS_ON})
    set(CPACK_DEBIAN_${zarazi_deb_c}_PACKAGE_SHLIBDEPS ${zarazi_deb_SHLIBDEPS})
  endif()
endmacro()

# The off-screen back end's packages: EGL and glvnd's OpenGL (any Mesa), or OSMesa (before 25.0).
if(ZARAZI_OFFSCREEN STREQUAL "OSMesa")
  set(zarazi_offscreen_dev libosmesa6-dev)
  set(zarazi_offscreen_run libosmesa6)
else()
  set(zarazi_offscreen_dev libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri)
  set(zarazi_offscreen_run libegl1 libopengl0 libegl-mesa0 libgl1-mesa-dri)
endif()
# glvnd finds Mesa's EGL at run time (no program links it), and Mesa its software driver.
set(zarazi_offscreen_vendor)
if(NOT ZARAZI_OFFSCREEN STREQUAL "OSMesa")
  set(zarazi_offscreen_vendor libegl-mesa0 libgl1-mesa-dri)
endif()
zarazi_deb_package(dev libzarazi-dev libdevel
  "OpenGL rendering layer of a 3D business-charting component (development files)"
  DEPENDS ${zarazi_offscreen_dev} libglu1-mesa-dev libgl-dev libx11-dev libcairo2-dev libfreetype-dev
          libfontconfig-dev libpango1.0-dev libharfbuzz-dev libfribidi-dev libpng-dev zlib1g-dev libdeflate-dev libjpeg-dev pkg-config)
# A shared build's commands link the shared library, which the development package holds (and
# which dpkg-shlibdeps, looking at one package at a time, cannot find): they depend on that
# package, and through it on the libraries it needs, and on the one the commands add.
if(BUILD_SHARED_LIBS)
  set(zarazi_tools_depends DEPENDS_ON dev DEPENDS libpotrace0)
else()
  set(zarazi_tools_depends SHLIBDEPS DEPENDS ${zarazi_offscreen_vendor})
endif()
zarazi_deb_package(tools zarazi-tools graphics
  "Commands that render ZARazi charts: zarazi-render and zarazi-viewer" ${zarazi_tools_depends})
zarazi_deb_package(python python3-zarazi python "ZARazi charts from Python: the zarazi module"
  DEPENDS "python3 (>= 3.11)" python3-numpy ${zarazi_offscreen_run} libglu1-mesa libgl1 libx11-6 libcairo2 libfreetype6
          libfontconfig1 libpango-1.0-0 libpangoft2-1.0-0 libharfbuzz0b libfribidi0 libpng16-16 zlib1g libdeflate0 libjpeg62-turbo libpotrace0
  SUGGESTS python3-distributed)

include(CPack)
