// The message boxes: plain messages and the application's error report.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The application title: caption of every message box.
inline constexpr const char* ApplicationTitle = "KV Games";

// The fixed messages the windows show, letter for letter.
namespace Texts {
inline const QString CheckConnectionSettings = QStringLiteral("Проверьти настройки подключения.");
inline const QString CheckTheInput = QStringLiteral("Пожалуйста проверьте введенные данные");
inline const QString LoginTaken = QStringLiteral("Пользователь с таким именем уже существует.");
inline const QString LoginFree = QStringLiteral("Имя пользователя свободно.");
inline const QString WrongLoginOrPassword = QStringLiteral("Проверьте логин, или пароль.");
inline const QString CheckPassed = QStringLiteral("OK");
inline const QString Registered = QStringLiteral("Вы были успешно зарегестрированы.");
inline const QString NotEnoughInformation =
    QStringLiteral("Не достаточно информации для выполнения операции.");
inline const QString SetVersionFailed = QStringLiteral("setversion fail");
// The balloon while the main window is hidden: the prefix is followed by the count.
inline const QString ActiveGamesPrefix = QStringLiteral("Активных игр:");
inline const QString BalloonTitle = QStringLiteral("Игры KV");
} // namespace Texts

// The title bar's caption of a box: at least this point size, in bold.
inline constexpr double MinimumTitlePointSize = 10.0;
// How wide a window must be for its title bar to show `caption` whole beside its buttons.
int CaptionFrameWidth(const QString& caption);

// Where the windows' messages go. The program shows real boxes; tests record them.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Application title as caption, the text, one OK button, no icon.
    virtual void message(const QString& text) = 0;
    // Stop icon, application title, the report's text (already with its full stop).
    virtual void errorReport(const QString& text) = 0;
};

// Modal Qt message boxes that block every window of the application until closed. They show
// their text as plain text.
class QtMessageBoxes : public MessageBoxes {
  public:
    void message(const QString& text) override;
    void errorReport(const QString& text) override;
};

// The boxes in use; tests put a recorder here. nullptr brings back the Qt boxes.
void SetMessageBoxes(MessageBoxes* boxes);

void ShowMessage(const QString& text);
// Shows an error's message as the application's default error report.
void ShowErrorReport(const QString& errorMessage);
