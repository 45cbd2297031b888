# `cpack -G DEB` in a build directory makes kestrune_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Opens your music player whenever Apple Music starts")
set(CPACK_PACKAGE_CONTACT "Kestrune developers <maintainers@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTRUNE_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon plugin is loaded at run time, so no library dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, default-dbus-session-bus | dbus-session-bus")
# Qt's own texts (standard buttons, key names) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
