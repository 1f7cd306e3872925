// The windows' controls by what they are: the names the windows give them, which tests and
// benchmarks look them up by (findChild), kept from the windows' design (CONTRIBUTING.md).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TForm1, "Игры пользователей KALVIRA.": the main window and its tray menu.
namespace MainWindowUi {
inline constexpr const char* List = "ListView1";
inline constexpr const char* Refresh = "SpeedButton1"; // "Обновить"
inline constexpr const char* MyGames = "MyGames_BTN";
inline constexpr const char* Profile = "Profile";
inline constexpr const char* Settings = "Settings";
inline constexpr const char* Game = "EdGame";
inline constexpr const char* Owner = "EdName";
inline constexpr const char* Ip = "EdIP";
inline constexpr const char* Ports = "EdPorts";
inline constexpr const char* Description = "DescMemo";
inline constexpr const char* TrayMyGames = "N1";
inline constexpr const char* TrayProfile = "N2";
inline constexpr const char* TraySettings = "N3";
inline constexpr const char* TrayRefresh = "N4";
inline constexpr const char* TrayNotify = "N5"; // "Оповещение"
inline constexpr const char* TrayShow = "RestoreItem";
inline constexpr const char* TrayHide = "HideItem";
inline constexpr const char* TrayClose = "FileExitItem1";
} // namespace MainWindowUi

// TConnect_Options, "Настройки соединения": the settings dialog.
namespace SettingsUi {
inline constexpr const char* Host = "EdHost";
inline constexpr const char* Login = "EdLogin";
inline constexpr const char* Password = "EdPasswd";
inline constexpr const char* Check = "Prov_btn"; // "Проверить"
inline constexpr const char* Minutes = "Edit1";
inline constexpr const char* MinutesSpin = "UpDown1";
inline constexpr const char* Notify = "CheckBox1"; // "Оповещать"
inline constexpr const char* NewLogin = "Edit2"; // "Регистрация": "Имя пользователя"
inline constexpr const char* NewPassword = "Edit3"; // "Регистрация": "Пароль"
inline constexpr const char* NewIp = "Edit4";       // "Регистрация": "IP"
inline constexpr const char* Register = "Reg_btn";
inline constexpr const char* Ok = "ok_btn";
inline constexpr const char* Cancel = "Cancel_BTN";
} // namespace SettingsUi

// TForm3, "Мои игры".
namespace MyGamesUi {
inline constexpr const char* Fetch = "Button1"; // "Получить список"
inline constexpr const char* List = "ListView1";
inline constexpr const char* Game = "EdGame";
inline constexpr const char* Ports = "EdPorts";
inline constexpr const char* Description = "DescMemo";
inline constexpr const char* Active = "CheckBox1";   // "Активна"
inline constexpr const char* Add = "Button2";        // "Добавить"
inline constexpr const char* Delete = "Button3";     // "Удалить"
inline constexpr const char* Change = "Button4";     // "Изменить"
inline constexpr const char* Close = "SpeedButton1"; // "Закрыть"
} // namespace MyGamesUi

// TProfile, "Профиль".
namespace ProfileUi {
inline constexpr const char* Login = "Edit1";
inline constexpr const char* Password = "Edit2";
inline constexpr const char* Ip = "Edit3";
inline constexpr const char* Save = "Button1";  // "Обновить"
inline constexpr const char* Close = "Button2"; // "Закрыть"
} // namespace ProfileUi
