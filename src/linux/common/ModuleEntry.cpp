#include "linux/common/ModuleEntry.h"

#include "BuildConfig.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kestrune {

QStringList modulePaths(const QString& applicationDir, const QString& fileName) {
    const QDir dir(applicationDir);
    return {dir.filePath(fileName), QDir::cleanPath(dir.filePath(QStringLiteral(KESTRUNE_MODULE_DIR "/") + fileName))};
}

QFunctionPointer loadModuleEntry(const QStringList& paths, const char* symbol, const char* failing) {
    QString path;
    for (const QString& candidate : paths) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "kestrune: %s: no %s\n", failing, qPrintable(paths.join(QStringLiteral(" or "))));
        return nullptr;
    }
    // Resolved at once, so that a module built against other libraries fails here and not
    // in the middle of its work. QLibrary never unloads it on its own.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        std::fprintf(stderr, "kestrune: %s: %s\n", failing, qPrintable(module.errorString()));
        return nullptr;
    }
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry) std::fprintf(stderr, "kestrune: %s: %s has no %s\n", failing, qPrintable(path), symbol);
    return entry;
}

}  // namespace kestrune
