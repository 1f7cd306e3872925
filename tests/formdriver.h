// Driving the real windows in tests: controls by name, clicks, typing and reading back.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dbchannel.h"
#include "core/periodictimer.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

template <class T> T* control(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return found;
}

inline QLineEdit* edit(const QWidget& window, const char* name) {
    return control<QLineEdit>(window, name);
}

inline bool isEnabled(const QWidget& window, const char* name) {
    return control<QWidget>(window, name)->isEnabled();
}

// The windows wait for the server without waiting themselves: waits until every operation that
// was started has ended and its window has done what follows it (shown the list, a message).
inline bool settled(int timeoutMs = 60000) {
    const bool done = QTest::qWaitFor([] { return RunningOperations() == 0; }, timeoutMs);
    if (!done)
        qWarning("%d operations still waiting for the server", RunningOperations());
    return done;
}

// Clicks a button as the user does, and waits for what it started.
inline void click(const QWidget& window, const char* name) {
    QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton);
    settled();
}

// Clicks a button and returns at once, while what it started still waits for the server.
inline void clickWithoutWaiting(const QWidget& window, const char* name) {
    QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton);
}

inline void type(const QWidget& window, const char* name, const QString& text) {
    if (auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
        memo->setPlainText(text);
    else
        control<QLineEdit>(window, name)->setText(text);
}

// What a field holds; for a memo, non-breaking spaces and line separators included.
inline QString text(const QWidget& window, const char* name) {
    if (auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
        return memo->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    return control<QLineEdit>(window, name)->text();
}

inline QListView* list(const QWidget& window) {
    return control<QListView>(window, "ListView1");
}

// The captions of the window's list "ListView1", in order.
inline QStringList captions(const QWidget& window) {
    const QAbstractItemModel* model = list(window)->model();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString();
    return out;
}

inline void clickItem(const QWidget& window, int row) {
    QListView* view = list(window);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// A tray menu item ("N1" … "N5", "RestoreItem", "HideItem", "FileExitItem1") or the menu.
inline QAction* menuItem(const QWidget& window, const char* name) {
    return control<QAction>(window, name);
}
inline QMenu* popupMenu(const QWidget& window) {
    return control<QMenu>(window, "PopupMenu1");
}

// The main window's refresh timer.
inline PeriodicTimer* refreshTimer(const QWidget& window) {
    return control<PeriodicTimer>(window, "Timer1");
}

// Whether a window's own connection ("Connex", "Connex2", …) is open.
inline bool connectionOpen(const QWidget& window, const char* name) {
    return control<DbChannel>(window, name)->connected();
}

// The main window fills its list once the event loop runs, not while it is made: waits until its
// first fill has ended, however it ended.
template <class MainWindow> bool startFinished(const MainWindow& window) {
    return QTest::qWaitFor([&] { return !window.initialFillPending(); }, 30000);
}
