# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack for each generator: the Debian package holds the system's layout under /usr,
# every other package (the tar.gz) the portable folder.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ORVANE_BUILD_DIR};Orvane;system;/")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ORVANE_BUILD_DIR};Orvane;portable;/")
endif()
