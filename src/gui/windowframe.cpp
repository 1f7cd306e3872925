// The windows' frames and places: fixed dialog and tool-window borders, centring.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windowframe.h"

#include "gui/messages.h"
#include "gui/windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace {

// The frame's widths as the window system last told them. A widget learns them only from its
// window's moves and resizes, and a window manager may frame a window after the last of those
// (GNOME's on Xwayland does): the widget then takes its window for unframed, and its pos() and
// move() are its client area's. The window's own widths are never that late.
QMargins platformFrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// How far the frame's top left is from where the widget takes it to be.
QPoint unseenFrameOffset(const QWidget* window) {
    const QMargins frame = platformFrameMargins(window);
    const QPoint frameTheWidgetKnows = window->geometry().topLeft() - window->pos();
    return QPoint(frame.left(), frame.top()) - frameTheWidgetKnows;
}

QPoint frameTopLeft(const QWidget* window) {
    return window->pos() - unseenFrameOffset(window);
}

void moveFrameTo(QWidget* window, const QPoint& topLeft) {
    window->move(topLeft + unseenFrameOffset(window));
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

// Watches one window's showings and places its frame: in the middle of its area, or where the
// frame was when the window was last hidden.
class FramePlacement : public QObject {
  public:
    FramePlacement(QWidget* window, CentreArea area, CentreWhen when)
        : QObject(window), window_(window), area_(area), when_(when) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous())
                shown();
            break;
        case QEvent::Hide:
            // Window managers differ in where a window hidden and shown again comes back, and
            // GNOME's moves it by its title bar: the place is kept here instead.
            if (shownOnce_)
                kept_ = frameTopLeft(window_);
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
    void shown() {
        const bool centred = when_ == CentreWhen::EveryShowing || !shownOnce_ || !kept_;
        shownOnce_ = true;
        keptPlace_ = centred ? std::nullopt : kept_;
        place();
    }

    void place() {
        ++showing_;
        placed_ = false;
        givenUp_ = false;
        const QMargins frame = frameMarginsSource()(window_);
        awaitingFrame_ = frame.isNull();
        if (awaitingFrame_) {
            // Not framed yet: the window goes where its client area would be in the frame
            // that windows of its kind got so far.
            const QMargins likely = learntFrames().value(frameKind(window_));
            moveFrameTo(window_, target(likely) + QPoint(likely.left(), likely.top()));
        } else {
            moveFrameTo(window_, target(frame));
        }
        // The window manager frames and may place the window after this, at its own pace, and
        // window managers differ in which event tells of it: the place is checked a few times.
        const QPointer<FramePlacement> self(this);
        for (int delayMs : {50, 250, 1000, 2500})
            QTimer::singleShot(delayMs, this, [self, showing = showing_] {
                if (self && self->showing_ == showing && self->window_->isVisible())
                    self->settle();
            });
    }

    void settle() {
        if (givenUp_)
            return;
        const QMargins frame = frameMarginsSource()(window_);
        if (frame.isNull())
            return;
        awaitingFrame_ = false;
        learntFrames().insert(frameKind(window_), frame);
        const QPoint now = frameTopLeft(window_);
        // Once the window was seen in its place on screen, another place is somebody else's
        // doing (the user's drag, most likely), and it stays there.
        if (placed_ && now != placedAt_) {
            givenUp_ = true;
            return;
        }
        const QPoint wanted = target(frame);
        if (now != wanted) {
            placed_ = false;
            moveFrameTo(window_, wanted);
        } else if (window_->windowHandle() != nullptr && window_->windowHandle()->isExposed()) {
            placed_ = true;
            placedAt_ = now;
        }
    }

    QPoint target(const QMargins& frame) const {
        if (keptPlace_)
            return *keptPlace_;
        return CentredFramePosition(areaOf(area_), window_->size(), frame);
    }

    QWidget* window_;
    CentreArea area_;
    CentreWhen when_;
    bool shownOnce_ = false;
    bool awaitingFrame_ = false;
    // Where the frame was when the window was last hidden, and whether this showing goes there.
    std::optional<QPoint> kept_;
    std::optional<QPoint> keptPlace_;
    // Which showing the checks belong to; a check left over from an earlier one does nothing.
    int showing_ = 0;
    // Whether the window was seen where it was placed, and where.
    bool placed_ = false;
    QPoint placedAt_;
    // Somebody else moved the window: this showing's checks leave it where it is.
    bool givenUp_ = false;
};

// Where Qt draws the frame itself, the caption is centred on the whole title bar and the boxes
// cut it: a fixed window too narrow for its caption there is widened to show it whole. Whether
// Qt draws the frame is known from a shown window: at the showing, from the program's other
// windows, else once the window itself is shown and active.
class CaptionRoom : public QObject {
  public:
    explicit CaptionRoom(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
            widen();
        return false;
    }

  private:
    void widen() {
        const int extra = ClientFrameCaptionExtraWidth();
        const int needed = CaptionFrameWidth(window_->windowTitle()) + extra;
        if (extra > 0 && window_->width() < needed)
            window_->setFixedWidth(needed);
    }

    QWidget* window_;
};

void setFixedBorder(QWidget* window, Qt::WindowFlags flags) {
    window->setWindowFlags(flags);
    window->setFixedSize(window->size());
    if (OnWayland())
        new CaptionRoom(window);
}

} // namespace

void SetDialogBorder(QWidget* window) {
    setFixedBorder(window, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void SetToolWindowBorder(QWidget* window) {
    setFixedBorder(window, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
}

QPoint CentredFramePosition(const QRect& area, const QSize& clientSize, const QMargins& frame) {
    QRect frameRect(QPoint(), clientSize.grownBy(frame));
    frameRect.moveCenter(area.center());
    return frameRect.topLeft();
}

void KeepCentred(QWidget* window, CentreArea area, CentreWhen when) {
    // A Wayland compositor places every window itself and a client's move does nothing there:
    // the window is left to it rather than moved against it.
    if (ClientPlacesWindows())
        new FramePlacement(window, area, when);
}

void SetFrameMarginsSource(FrameMarginsSource source) {
    frameMarginsSource() = source ? std::move(source) : FrameMarginsSource(platformFrameMargins);
    // Frames learnt from another source would misplace the next windows.
    learntFrames().clear();
}
