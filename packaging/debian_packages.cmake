# The Debian packages, made by CPack from the install components:
#
#   libzefreader1      runtime   the shared library (what programs need to run)
#   libzefreader-dev   dev       header, link name, pkg-config and CMake files
#   zeftool            tools     the command line and its man page
#   zefreader-cgi      cgi       the CGI hosts, in /usr/lib/cgi-bin
#   zefcopy            zefcopy   the desktop converter, its menu entry, icon,
#                                MIME type and man page
#
# The library's packages carry the library's version, zefcopy its own; CPack
# gives one version per run, so `cpack -D ZEF_PACKAGE_SET=library|zefcopy`
# (packaging/cpack_package_set.cmake) makes one set at a time, and the `deb`
# target (scripts/package.sh) makes both. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr for packages.
set(ZEF_PACKAGE_MAINTAINER "ZefReader developers <packages@zefreader.invalid>" CACHE STRING
  "Maintainer field of the Debian packages; put your own name and address when you publish them")

set(zef_runtime_package libzefreader${PROJECT_VERSION_MAJOR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefreader)
set(CPACK_PACKAGE_VENDOR "ZefReader developers")
set(CPACK_PACKAGE_CONTACT "${ZEF_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The pkg-config file is written at install time for the install prefix,
# which must then be /usr, not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Dependencies come from the shared libraries each program links
# (dpkg-shlibdeps). Our own library is found in the build tree but belongs to
# no installed package, so the packages that link it name it themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/reader)
# The library's shlibs file: programs built against this version need at
# least this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${zef_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "reader and writer of ZEF CCTV recordings (shared library)
Networked CCTV recorders store their video and audio in ZEF partition
files. ZefReader opens them and the run of files a recording spans, loads
frames by position or by time, rebuilds JPEG pictures, writes new
recordings, and can stand in for a recorder's web server.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzefreader-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The link name points into exactly this build of the library.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${zef_runtime_package} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "reader and writer of ZEF CCTV recordings (development files)
Networked CCTV recorders store their video and audio in ZEF partition
files; ZefReader reads, checks, replays and writes them.
.
This package holds the C header, the link name of the library, and the
files pkg-config (zefreader) and CMake (find_package(ZefReader), target
ZefReader::zefreader) find it with.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zeftool)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${zef_runtime_package} (>= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "command line for ZEF CCTV recordings
zeftool lists the files, cameras, frames and streams of a ZEF recording
made by a networked CCTV recorder, extracts its pictures, converts it into
ASF, AVI, JPG, MP4 or ZEF files, gets back the records of damaged or
unfinished files, and makes synthetic recordings for tests.")

set(CPACK_DEBIAN_CGI_PACKAGE_NAME zefreader-cgi)
set(CPACK_DEBIAN_CGI_PACKAGE_SECTION web)
set(CPACK_DEBIAN_CGI_PACKAGE_DEPENDS "${zef_runtime_package} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_CGI_PACKAGE_SUGGESTS "httpd-cgi")
set(CPACK_COMPONENT_CGI_DESCRIPTION
  "CGI programs replaying ZEF CCTV recordings as a recorder's web server
zef-display.cgi and zef-variable.cgi answer the display and variable
requests of a networked CCTV recorder from a ZEF recording: the picture
stream as HTTP server push, paced to the recorded times, and the
recorder's variable replies. They are installed in /usr/lib/cgi-bin.")

set(CPACK_DEBIAN_ZEFCOPY_PACKAGE_NAME zefcopy)
set(CPACK_DEBIAN_ZEFCOPY_PACKAGE_SECTION video)
set(CPACK_DEBIAN_ZEFCOPY_PACKAGE_DEPENDS "${zef_runtime_package} (>= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_ZEFCOPY_DESCRIPTION
  "desktop converter from ZEF CCTV recordings to media files
ZefCopy converts the ZEF recordings of networked CCTV recorders, and
numbered JPEG pictures, into ASF, AVI, JPG, MP4 or ZEF files: pick the
input, tick the streams to keep, pick the output and its format.")

# The two sets, by version; cpack_package_set.cmake picks one.
set(CPACK_ZEF_LIBRARY_COMPONENTS runtime dev tools cgi)
set(CPACK_ZEF_LIBRARY_VERSION ${PROJECT_VERSION})
set(CPACK_ZEF_PROGRAM_COMPONENTS zefcopy)
set(CPACK_ZEF_PROGRAM_VERSION ${ZEFCOPY_VERSION})
set(CPACK_ZEF_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_package_set.cmake)
include(CPack)

# Both sets of packages, into packages/ of the build folder.
set(zef_package_sets library)
get_cmake_property(zef_components COMPONENTS)
if(zefcopy IN_LIST zef_components)
  list(APPEND zef_package_sets zefcopy)
endif()
set(zef_cpack_runs "")
foreach(set IN LISTS zef_package_sets)
  list(APPEND zef_cpack_runs COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -D ZEF_PACKAGE_SET=${set}
       --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
endforeach()
add_custom_target(deb ${zef_cpack_runs} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM
  COMMENT "Making the Debian packages in ${CPACK_PACKAGE_DIRECTORY}")
