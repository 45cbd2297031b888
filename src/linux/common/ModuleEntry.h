#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace kestrune {

// Where a module of Kestrune's named `fileName` may be: beside the executable (a build tree),
// then the module folder of the installation the executable belongs to, found relative to
// its folder so that any install prefix works.
QStringList modulePaths(const QString& applicationDir, const QString& fileName);

// The entry point `symbol` of the first of `paths` that exists, or null after writing
// "kestrune: <failing>: <why>" on stderr. A module loaded is never unloaded: what it made
// may outlive every caller, and Qt's libraries keep global state.
QFunctionPointer loadModuleEntry(const QStringList& paths, const char* symbol, const char* failing);

}  // namespace kestrune
