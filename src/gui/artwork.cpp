// The application's pictures, each with artwork for the larger scales of high-density screens.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/artwork.h"

#include <QFile>

QIcon Artwork(const QString& name) {
    const QString base = QStringLiteral(":/icons/") + name;
    QIcon icon(base + QStringLiteral(".png"));
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        const QString file = base + u'-' + QString::number(size) + QStringLiteral(".png");
        if (QFile::exists(file))
            icon.addFile(file);
    }
    return icon;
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
