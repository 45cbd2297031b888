// Says whether Qt, as installed, finds theme icons by name and draws them: what a package
// with too few dependencies lacks (the hicolor theme's index, the SVG icon engine).
//
//   theme_icon_probe NAME...    exit 0 when every NAME is found and drawn
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>

static bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int missing = 0;
    for (const QString& name : QGuiApplication::arguments().mid(1)) {
        const QPixmap drawn = QIcon::fromTheme(name).pixmap(48, 48);
        const bool found = !drawn.isNull() && drawsSomething(drawn.toImage());
        std::printf("%s %s\n", found ? "found" : "missing", qPrintable(name));
        missing += found ? 0 : 1;
    }
    return missing == 0 ? 0 : 1;
}
