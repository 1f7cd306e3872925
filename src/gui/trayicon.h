// The notification area: the one tray icon, its balloon, and the mouse events it reports.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

// What the client asks of the notification area. The program uses QSystemTrayIcon;
// tests use a recorder that also plays the user's clicks.
class TrayArea : public QObject {
    Q_OBJECT
  public:
    enum class BalloonIcon { None = 0, Information = 1, Warning = 2, Error = 3 };

    // The mouse events reported through `activated`.
    static constexpr int LeftButtonDoubleClick = 515;
    static constexpr int RightButtonUp = 517;

    using QObject::QObject;

    // Whether the desktop has a notification area at all.
    virtual bool available() const = 0;
    virtual bool addIcon(int id, const QIcon& icon) = 0;
    virtual bool showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                             int timeoutMs) = 0;
    virtual bool setVersion(int id, int version) = 0;
    virtual bool removeIcon(int id) = 0;

  signals:
    // The icon with that id got a mouse event (LeftButtonDoubleClick, RightButtonUp, ...).
    void activated(int id, int mouseMessage);
};

class QtTrayArea : public TrayArea {
    Q_OBJECT
  public:
    explicit QtTrayArea(QObject* parent = nullptr);
    ~QtTrayArea() override;

    bool available() const override;
    bool addIcon(int id, const QIcon& icon) override;
    bool showBalloon(int id, const QString& text, const QString& title, BalloonIcon icon,
                     int timeoutMs) override;
    bool setVersion(int id, int version) override;
    bool removeIcon(int id) override;

  private:
    class QSystemTrayIcon* icon_ = nullptr;
    int id_ = 0;
};
