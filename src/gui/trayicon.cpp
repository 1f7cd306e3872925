// The notification area through QSystemTrayIcon.
#include "gui/trayicon.h"

#include <QSystemTrayIcon>

QtTrayArea::QtTrayArea(QObject* parent) : TrayArea(parent) {}

QtTrayArea::~QtTrayArea() {
    delete icon_;
}

bool QtTrayArea::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayArea::addIcon(int id, const QIcon& icon) {
    // Adding again (the client does so at every hide) keeps the one icon.
    if (icon_ == nullptr) {
        icon_ = new QSystemTrayIcon;
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick)
                        emit activated(id_, LeftButtonDoubleClick);
                    else if (reason == QSystemTrayIcon::Context)
                        emit activated(id_, RightButtonUp);
                });
    }
    id_ = id;
    icon_->setIcon(icon);
    icon_->show();
    return available();
}

bool QtTrayArea::showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                             int timeoutMs) {
    if (icon_ == nullptr || id != id_)
        return false;
    static constexpr QSystemTrayIcon::MessageIcon icons[] = {
        QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information, QSystemTrayIcon::Warning,
        QSystemTrayIcon::Critical};
    icon_->showMessage(title, text, icons[static_cast<int>(icon)], timeoutMs);
    return true;
}

bool QtTrayArea::setVersion(int id, int /*version*/) {
    // Qt's tray icon has one behaviour; there is no version to choose.
    return icon_ != nullptr && id == id_;
}

bool QtTrayArea::removeIcon(int id) {
    if (icon_ == nullptr || id != id_)
        return false;
    delete icon_;
    icon_ = nullptr;
    return true;
}
