#include "IconLoader.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <optional>
#include <utility>

namespace kestrune {

namespace {

// Draws a monochrome SVG in the palette colour that fits the icon's mode, at any size. The
// SVG is read through Qt's image plugin, so the SVG code loads only once a symbol is drawn,
// never in a Kestrune that sits idle in the tray.
class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, render(rect.size(), ratio, mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return render(size, 1.0, mode); }

    // Before Qt 6.8 QIcon asks with the size in device pixels already; from 6.8 on in
    // device-independent ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return render(size, scale, mode);
#else
        return render((QSizeF(size) / scale).toSize(), scale, mode);
#endif
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSize natural = naturalSize();
        if (natural.isEmpty()) return size;
        return natural.scaled(size, Qt::KeepAspectRatio);
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(path_); }
    QString key() const override { return QStringLiteral("kestrune-symbol"); }
    bool isNull() override { return naturalSize().isEmpty(); }

private:
    QSize naturalSize() {
        if (!natural_) natural_ = QImageReader(path_).size();
        return *natural_;
    }

    QPixmap render(const QSize& size, qreal ratio, QIcon::Mode mode) {
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        const QSize natural = naturalSize();
        if (natural.isEmpty() || size.isEmpty()) return pixmap;
        // Rendered at the device pixels it covers, so that it stays sharp at any scale.
        const QSizeF fitted = QSizeF(natural).scaled(QSizeF(size), Qt::KeepAspectRatio);
        QImageReader reader(path_);
        reader.setScaledSize((fitted * ratio).toSize());
        QImage image = reader.read();
        image.setDevicePixelRatio(ratio);
        QPainter painter(&pixmap);
        painter.drawImage(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), colour(mode));
        return pixmap;
    }

    static QColor colour(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
            case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
            case QIcon::Selected: return palette.color(QPalette::HighlightedText);
            default: return palette.color(QPalette::WindowText);
        }
    }

    QString path_;
    std::optional<QSize> natural_;
};

}  // namespace

QString IconLoader::symbolPath(const QString& name) { return QStringLiteral(":/symbols/%1.svg").arg(name); }

QIcon IconLoader::symbol(const QString& name) {
    const QString path = symbolPath(name);
    if (!QFileInfo::exists(path)) return {};
    return QIcon(new SymbolIconEngine(path));
}

QIcon IconLoader::application() {
    const QIcon bundled(QStringLiteral(":/icons/app.svg"));
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? bundled : QIcon::fromTheme(id, bundled);
}

QPixmap IconLoader::dialogPixmap() { return application().pixmap(64, 64); }

QIcon IconLoader::load(const Icon& icon) {
    const QString name = QString::fromStdString(icon.name);
    if (name.isEmpty()) return {};
    switch (icon.source) {
        case Icon::Source::symbol: return symbol(name);
        case Icon::Source::theme: return QIcon::fromTheme(name);
        case Icon::Source::file: return QFileInfo::exists(name) ? QIcon(name) : QIcon();
    }
    return {};
}

}  // namespace kestrune
