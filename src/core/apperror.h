// Errors raised by the client: each carries the text the user is shown.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>

// Any failure that ends an event handler. The text is what the error report shows.
class AppError : public std::exception {
  public:
    explicit AppError(QString text);
    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString text_;
    QByteArray utf8_;
};

// A failed read or write of the settings file, named by its input/output error code.
class InOutError : public AppError {
  public:
    explicit InOutError(int code);
    // The same code with a text that says more than the code's own, e.g. which file and why.
    InOutError(int code, QString text);
    int code() const noexcept { return code_; }

    static constexpr int FileNotFound = 2;
    static constexpr int InvalidFilename = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int ReadBeyondEnd = 100;
    static constexpr int DiskFull = 101;
    static constexpr int InvalidNumericInput = 106;
    static constexpr int IsAFolder = 150; // a folder stands where the file should be

    // The text the error report shows for an input/output error code.
    static QString textFor(int code);
    // Where the system's error numbers other than those below start: a system error number
    // without a code of its own is shown as "I/O error" with SystemErrorBase + that number, which
    // no code of the table shares (Linux's EIO, 5, is "File access denied" there).
    static constexpr int SystemErrorBase = 1000;

    // The code that stands for a failed system call's error number (see LastSystemError).
    static int codeForSystemError(int err);

  private:
    int code_;
};

// The error number of the last failed system call: errno, or on Windows, where Qt's file access
// goes through the Windows API rather than the C library, GetLastError().
int LastSystemError();
void ClearSystemError();

// A failure to connect, or a statement the server refused.
class DatabaseError : public AppError {
  public:
    using AppError::AppError;
};

// The error report's text: a full stop is added when the last character's code is above '.'.
QString ErrorReportText(const QString& message);
