// Driving the real windows in tests: controls by name, clicks, typing and reading back.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

template <class T> T* control(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return found;
}

inline void click(QWidget& window, const char* name) {
    QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton);
}

inline void type(QWidget& window, const char* name, const QString& text) {
    if (auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
        memo->setPlainText(text);
    else
        control<QLineEdit>(window, name)->setText(text);
}

// What a field holds; for a memo, non-breaking spaces and line separators included.
inline QString text(QWidget& window, const char* name) {
    if (auto* memo = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
        return memo->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    return control<QLineEdit>(window, name)->text();
}

// The captions of the window's list "ListView1", in order.
inline QStringList captions(QWidget& window) {
    const QAbstractItemModel* model = control<QListView>(window, "ListView1")->model();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString();
    return out;
}

inline void clickItem(QWidget& window, int row) {
    auto* view = control<QListView>(window, "ListView1");
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}
