# `cpack -G DEB` in a build directory makes kestrune_<version>_<arch>.deb for the Debian
# release it is built on: its dependencies are read off that system's packages.
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Opens your music player whenever Apple Music starts")
# Lines of at most 80 characters, as dpkg shows them; an empty line starts a paragraph.
set(CPACK_PACKAGE_DESCRIPTION "Kestrune is a tray utility for Linux desktops. Whenever an Apple Music
client starts while redirection is on - Cider, Sidra, Sonata, Apple Music
Electron, apple-music-for-linux or the music.apple.com web app, whether
installed as a package, flatpak, snap or AppImage - Kestrune ends it at once
and opens the music player chosen in its settings instead: Spotify, TIDAL,
Deezer, Amazon Music, Qobuz, or the YouTube Music web player in the browser.
Spotify is then told to start playing.

Launches are seen through the systemd user manager and through the programs
the installed Apple Music entries run, with no polling. A running Kestrune can
be driven from a shell, a key binding or a status bar (kestrune --toggle,
kestrune --status).")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRUNE_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# The release built on: its number in the package's revision (1~deb12), so that the package
# of a newer release replaces an older one's on upgrade; testing has no number yet.
set(KESTRUNE_DEBIAN_RELEASE_NAME "unknown")
set(KESTRUNE_DEBIAN_DISTRIBUTION unstable)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release _kestrune_codename REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([^\"]*)\"?$" "\\1" _kestrune_codename "${_kestrune_codename}")
  if(_kestrune_codename)
    set(KESTRUNE_DEBIAN_RELEASE_NAME "${_kestrune_codename}")
    set(KESTRUNE_DEBIAN_DISTRIBUTION "${_kestrune_codename}")
  endif()
endif()
if(EXISTS /etc/debian_version)
  file(READ /etc/debian_version _kestrune_debian_version)
  if(_kestrune_debian_version MATCHES "^([0-9]+)")
    set(CPACK_DEBIAN_PACKAGE_RELEASE "1~deb${CMAKE_MATCH_1}")
  endif()
endif()
set(KESTRUNE_DEBIAN_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

# The package this system's `file` is in, or `fallback` where no package has it (dpkg takes
# a pattern).
function(kestrune_package_of out pattern fallback)
  set(package "${fallback}")
  find_program(KESTRUNE_DPKG_QUERY dpkg-query)
  if(KESTRUNE_DPKG_QUERY)
    execute_process(COMMAND ${KESTRUNE_DPKG_QUERY} -S "${pattern}" OUTPUT_VARIABLE owners ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND owners MATCHES "^([^:, ]+)")
      set(package "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${package}" PARENT_SCOPE)
endfunction()

# What Kestrune loads at run time, which no library dependency names: Qt's SVG plugins (in
# libqt6svg6 on Debian 12, in qt6-svg-plugins from Debian 13 on) and its X11 and Wayland
# platform plugins, so that it starts in an X11 session and in a Wayland one without Xwayland;
# the hicolor theme, without which Qt finds none of the icons Kestrune installs there.
kestrune_package_of(_kestrune_svg_plugins "*/qt6/plugins/iconengines/libqsvgicon.so" qt6-svg-plugins)
set(_kestrune_depends "${_kestrune_svg_plugins}" qt6-qpa-plugins qt6-wayland hicolor-icon-theme
    "default-dbus-session-bus | dbus-session-bus")
# Kestrune uses Qt's private API (the X11 plugin's native interface, session/ActivationToken.cpp),
# which holds only for the Qt it was built with: the virtual package Debian's Qt provides for
# it, qt6-base-abi (Debian 12) or qt6-base-private-abi (Debian 13), at this Qt's version.
kestrune_package_of(_kestrune_qt_core "*/libQt6Core.so.6" "")
if(_kestrune_qt_core)
  execute_process(COMMAND ${KESTRUNE_DPKG_QUERY} -W -f=\${Provides} ${_kestrune_qt_core}
                  OUTPUT_VARIABLE _kestrune_provides ERROR_QUIET)
  if(_kestrune_provides MATCHES "(qt6-base(-private)?-abi \\(= [^)]+\\))")
    list(APPEND _kestrune_depends "${CMAKE_MATCH_1}")
  endif()
endif()
# Packed relative relocations (ResidentSize.cmake) need glibc 2.36, which Debian 12's
# dpkg-shlibdeps does not know of: it would ask for 2.34 alone.
if(KESTRUNE_LINKER_PACKS_RELOCS)
  list(APPEND _kestrune_depends "libc6 (>= 2.36)")
endif()
list(JOIN _kestrune_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The user manager that reports launches, and Qt's own texts (standard buttons, key names)
# in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, qt6-translations-l10n")

# Reproducible: every date in the package is the last commit's, unless the builder sets one.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KESTRUNE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE KESTRUNE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
# Without git (a source tarball, a build system without it): the date of the tree's own
# build file, still the same for the same sources, never 1970, which lintian refuses.
if(NOT KESTRUNE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" KESTRUNE_SOURCE_DATE_EPOCH "%s" UTC)
endif()
set(_kestrune_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${KESTRUNE_SOURCE_DATE_EPOCH}")
string(TIMESTAMP KESTRUNE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_kestrune_saved_epoch}")

# What Debian's policy asks of every package beside the installed files: the licence as a
# machine-readable copyright file, the changelog, and the one lintian override (its reason
# is in the file). Added only to the package, by cmake/debian/AddDocs.cmake.
set(_kestrune_debian "${PROJECT_BINARY_DIR}/debian")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" KESTRUNE_LICENSE_TEXT)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" KESTRUNE_LICENSE_TEXT "${KESTRUNE_LICENSE_TEXT}")
string(REGEX REPLACE "\n+$" "" KESTRUNE_LICENSE_TEXT "${KESTRUNE_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" KESTRUNE_LICENSE_TEXT "${KESTRUNE_LICENSE_TEXT}")
string(REPLACE "\n" "\n " KESTRUNE_LICENSE_TEXT " ${KESTRUNE_LICENSE_TEXT}")
configure_file(cmake/debian/copyright.in "${_kestrune_debian}/copyright" @ONLY)
configure_file(cmake/debian/changelog.in "${_kestrune_debian}/changelog.Debian" @ONLY)
configure_file(cmake/debian/lintian-overrides "${_kestrune_debian}/lintian-overrides" COPYONLY)
set(CPACK_KESTRUNE_DEBIAN_DIR "${_kestrune_debian}")
set(CPACK_KESTRUNE_SOURCE_DATE_EPOCH "${KESTRUNE_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/debian/CPackProjectConfig.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian/AddDocs.cmake")
include(CPack)
