# Headers that most files of a target parse anew: precompiled once per target, they take
# a large share of a clean build (Qt's D-Bus and widget headers, GoogleTest and GoogleMock).
#
#   kestrune_precompile(target [QT] [DBUS] [WIDGETS] [GTEST] [GMOCK] [WITHOUT sources...])
# Name only what the target links: each header must be reachable from its include paths.
# Sources that include GLib go WITHOUT them: Qt's `signals` keyword breaks GIO's headers.
function(kestrune_precompile target)
  cmake_parse_arguments(PCH "QT;DBUS;WIDGETS;GTEST;GMOCK" "" "WITHOUT" ${ARGN})
  set(headers <algorithm> <functional> <memory> <optional> <string> <vector>)
  if(PCH_QT)
    list(APPEND headers <QObject> <QString> <QTimer>)
  endif()
  if(PCH_DBUS)
    list(APPEND headers <QDBusConnection> <QDBusMessage> <QDBusPendingReply>)
  endif()
  if(PCH_WIDGETS)
    list(APPEND headers <QApplication> <QWidget>)
  endif()
  if(PCH_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(PCH_GMOCK)
    list(APPEND headers <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(PCH_WITHOUT)
    set_source_files_properties(${PCH_WITHOUT} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
