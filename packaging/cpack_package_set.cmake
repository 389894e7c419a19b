# Read by cpack before it packs: picks the set of packages of one version.
#   cpack -G DEB -D ZEF_PACKAGE_SET=library   libzefreader1, libzefreader-dev,
#                                             zeftool, zefreader-cgi
#   cpack -G DEB -D ZEF_PACKAGE_SET=zefcopy   zefcopy
if(NOT ZEF_PACKAGE_SET)
  set(ZEF_PACKAGE_SET library)
endif()
if(ZEF_PACKAGE_SET STREQUAL "library")
  set(CPACK_COMPONENTS_ALL ${CPACK_ZEF_LIBRARY_COMPONENTS})
  set(CPACK_PACKAGE_VERSION ${CPACK_ZEF_LIBRARY_VERSION})
elseif(ZEF_PACKAGE_SET STREQUAL "zefcopy")
  set(CPACK_COMPONENTS_ALL ${CPACK_ZEF_PROGRAM_COMPONENTS})
  set(CPACK_PACKAGE_VERSION ${CPACK_ZEF_PROGRAM_VERSION})
else()
  message(FATAL_ERROR "ZEF_PACKAGE_SET is \"library\" or \"zefcopy\", not \"${ZEF_PACKAGE_SET}\"")
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${ZEF_PACKAGE_SET}-${CPACK_PACKAGE_VERSION}")

# Debian's packages live under /usr, with the library in its multiarch
# folder; a build configured for /usr/local would put it elsewhere.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_ZEF_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(this one has ${CPACK_ZEF_INSTALL_PREFIX}); scripts/package.sh makes one")
endif()
