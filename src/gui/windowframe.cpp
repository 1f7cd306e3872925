// The windows' frames and places: fixed dialog and tool-window borders, centring.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

QMargins platformFrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

FrameMarginsSource& frameMarginsSource() {
    static FrameMarginsSource source = platformFrameMargins;
    return source;
}

// The frame last seen around a window of each kind (dialog, tool window), for windows shown
// before their own frame exists.
QHash<int, QMargins>& learntFrames() {
    static QHash<int, QMargins> frames;
    return frames;
}

int frameKind(const QWidget* window) {
    return static_cast<int>(window->windowType());
}

QRect areaOf(CentreArea area) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    return area == CentreArea::Desktop ? screen->virtualGeometry() : screen->geometry();
}

// Watches one window's showings and places its frame in the middle of its area.
class FrameCentring : public QObject {
  public:
    FrameCentring(QWidget* window, CentreArea area, CentreWhen when)
        : QObject(window), window_(window), area_(area), when_(when) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && (when_ == CentreWhen::EveryShowing || !shownOnce_))
                centre();
            shownOnce_ = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ActivationChange:
            if (awaitingFrame_)
                settle();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void centre() {
        const QMargins frame = frameMarginsSource()(window_);
        awaitingFrame_ = frame.isNull();
        if (awaitingFrame_) {
            // Not framed yet: the window goes where its client area would be in the frame
            // that windows of its kind got so far.
            const QMargins likely = learntFrames().value(frameKind(window_));
            window_->move(target(likely) + QPoint(likely.left(), likely.top()));
        } else {
            window_->move(target(frame));
        }
        // The window manager frames and may place the window after this, at its own pace, and
        // window managers differ in which event tells of it: the place is checked a few times.
        const QPointer<FrameCentring> self(this);
        for (int delayMs : {50, 250, 1000, 2500})
            QTimer::singleShot(delayMs, this, [self] {
                if (self && self->window_->isVisible())
                    self->settle();
            });
    }

    void settle() {
        const QMargins frame = frameMarginsSource()(window_);
        if (frame.isNull())
            return;
        awaitingFrame_ = false;
        learntFrames().insert(frameKind(window_), frame);
        if (window_->frameGeometry().topLeft() != target(frame))
            window_->move(target(frame));
    }

    QPoint target(const QMargins& frame) const {
        return CentredFramePosition(areaOf(area_), window_->size(), frame);
    }

    QWidget* window_;
    CentreArea area_;
    CentreWhen when_;
    bool shownOnce_ = false;
    bool awaitingFrame_ = false;
};

} // namespace

void SetDialogBorder(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
}

void SetToolWindowBorder(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
}

QPoint CentredFramePosition(const QRect& area, const QSize& clientSize, const QMargins& frame) {
    QRect frameRect(QPoint(), clientSize.grownBy(frame));
    frameRect.moveCenter(area.center());
    return frameRect.topLeft();
}

void KeepCentred(QWidget* window, CentreArea area, CentreWhen when) {
    new FrameCentring(window, area, when);
}

void SetFrameMarginsSource(FrameMarginsSource source) {
    frameMarginsSource() = source ? std::move(source) : FrameMarginsSource(platformFrameMargins);
}
