// The application's pictures, each with artwork for the larger scales of high-density screens.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/artwork.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>
#include <algorithm>
#include <utility>

namespace {

// Draws a picture at any number of pixels from the smallest of its drawings that has that many
// (the largest where none has), so that it is sharp at every scale. Qt's own engine for
// pictures from files chooses the drawing by the size in pixels on Qt 6.4 and by the size
// before scaling on Qt 6.8, where it took the 32 px drawing at every scale.
class ArtworkEngine final : public QIconEngine {
  public:
    explicit ArtworkEngine(QList<QImage> drawings) : drawings_(std::move(drawings)) {
        std::sort(drawings_.begin(), drawings_.end(),
                  [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
    }

    QIconEngine* clone() const override { return new ArtworkEngine(*this); }
    QString key() const override { return QStringLiteral("KVGamesArtwork"); }
    bool isNull() override { return drawings_.isEmpty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const QImage& drawing : drawings_)
            sizes << drawing.size();
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return drawn(size, mode);
    }

    // Qt 6.8 asks with the size before scaling, earlier versions with the size in pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QPixmap picture = drawn(inPixels(size, scale), mode);
#else
        QPixmap picture = drawn(size, mode);
#endif
        picture.setDevicePixelRatio(scale);
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal scale = painter->device()->devicePixelRatio();
        QPixmap picture = drawn(inPixels(rect.size(), scale), mode);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, picture);
    }

  private:
    static QSize inPixels(const QSize& size, qreal scale) {
        return {qCeil(size.width() * scale), qCeil(size.height() * scale)};
    }

    QPixmap drawn(const QSize& pixels, QIcon::Mode mode) {
        if (drawings_.isEmpty() || pixels.isEmpty())
            return {};
        const auto key =
            std::make_pair(std::make_pair(pixels.width(), pixels.height()), static_cast<int>(mode));
        if (const auto found = drawn_.constFind(key); found != drawn_.constEnd())
            return *found;
        const auto source =
            std::find_if(drawings_.cbegin(), drawings_.cend(), [&](const QImage& drawing) {
                return drawing.width() >= pixels.width() && drawing.height() >= pixels.height();
            });
        const QImage& drawing = source != drawings_.cend() ? *source : drawings_.back();
        QPixmap picture = QPixmap::fromImage(
            drawing.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // A disabled or selected picture is drawn the way the style draws any other.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        drawn_.insert(key, picture);
        return picture;
    }

    QList<QImage> drawings_;
    QHash<std::pair<std::pair<int, int>, int>, QPixmap> drawn_;
};

} // namespace

QIcon Artwork(const QString& name) {
    const QString base = QStringLiteral(":/icons/") + name;
    QList<QImage> drawings;
    drawings << QImage(base + QStringLiteral(".png"));
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        const QString file = base + u'-' + QString::number(size) + QStringLiteral(".png");
        if (QFile::exists(file))
            drawings << QImage(file);
    }
    drawings.removeIf([](const QImage& drawing) { return drawing.isNull(); });
    return QIcon(new ArtworkEngine(std::move(drawings)));
}

QIcon ApplicationIcon() {
    static const QIcon icon = Artwork(QStringLiteral("kvgames"));
    return icon;
}

QIcon ActiveGamePicture() {
    static const QIcon icon = Artwork(QStringLiteral("game-active"));
    return icon;
}

QIcon InactiveGamePicture() {
    static const QIcon icon = Artwork(QStringLiteral("game-inactive"));
    return icon;
}
