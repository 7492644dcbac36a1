# Release layout and the Debian package.
#
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCORVANE_SERVER_BASE_URL=https://downloads.example.com/ \
#         -DCORVANE_WEBSITE_URL=https://example.com
#   cmake --build build-release
#   cmake --install build-release --prefix /usr/local      # or:
#   cd build-release && cpack -G DEB

include(GNUInstallDirs)

# Makes cpack stop with `reason` before it packages anything.
function(corvane_refuse_packaging name reason)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/refuse-${name}-package.cmake)
  file(WRITE ${script} "message(FATAL_ERROR [==[${reason}]==])\n")
  set(CPACK_PRE_BUILD_SCRIPTS ${script} PARENT_SCOPE)
endfunction()

# A test or demo build writes the plug-in below a stand-in folder, or runs a stand-in for pkexec:
# cpack refuses to package such a build.
if(CORVANE_LOCATION_ROOT OR CORVANE_TEST_PRIVILEGE_PROGRAM)
  message(STATUS "Test or demo build (location root or privilege stand-in set): cpack will refuse it")
  corvane_refuse_packaging(test-build
    "This is a test or demo build (CORVANE_LOCATION_ROOT or CORVANE_TEST_PRIVILEGE_PROGRAM is set). Configure a fresh build folder without them to make a release package.")
# A release names the maker's real servers: HTTPS, the download server's base ending in "/" and
# the web site without one (the page appends "OFX/Tamsel/" and "/downloads/"). Quotes and
# backslashes have no place in them.
elseif(NOT CORVANE_SERVER_BASE_URL MATCHES "^https://[^\"\\\\ ]+/$" OR
       NOT CORVANE_WEBSITE_URL MATCHES "^https://[^\"\\\\ /]+$")
  message(STATUS "Server settings are not a release's (https base URL ending in /, https site): "
                 "cpack will refuse this build")
  corvane_refuse_packaging(unset-servers
    "Set CORVANE_SERVER_BASE_URL to the download server's https base URL ending in a slash, and CORVANE_WEBSITE_URL to the maker's https web site without one, to make a release package.")
endif()

if(TARGET corvane-plugins)
  install(TARGETS corvane-plugins RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/corvane-plugins.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon set, as the freedesktop hicolor theme lays it out (128x128@2x is the 256-pixel
# rendering of the 128-point icon).
set(_corvane_icon_dir ${CMAKE_CURRENT_LIST_DIR}/../icons)
set(_corvane_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(_pair "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=128x128@2")
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _file)
  list(GET _pair 1 _size)
  if(EXISTS ${_corvane_icon_dir}/${_file})
    install(FILES ${_corvane_icon_dir}/${_file}
            DESTINATION ${_corvane_hicolor}/${_size}/apps RENAME corvane-plugins.png)
  else()
    message(WARNING "icons/${_file} is missing: the package will lack that icon size")
  endif()
endforeach()
# Desktops that look up only whole sizes find the 256-pixel rendering here.
if(EXISTS ${_corvane_icon_dir}/128x128@2x.png)
  install(FILES ${_corvane_icon_dir}/128x128@2x.png
          DESTINATION ${_corvane_hicolor}/256x256/apps RENAME corvane-plugins.png)
endif()

set(CPACK_PACKAGE_NAME "corvane-plugins")
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Corvane Installer: installs and updates the Tamsel OFX plug-in")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Corvane Plugins lists the versions of the Tamsel film-texture OFX plug-in that the maker's "
    "download server offers, shows their change notes, and installs the chosen one into the "
    "system-wide OFX plug-in folder after asking for administrator rights.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvane")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies come from dpkg-shlibdeps; pkexec is run, not linked, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec, hicolor-icon-theme")

include(CPack)
