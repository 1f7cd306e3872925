# The Windows installer (NSIS through CPack): the program with Qt's, the connector's and the
# compiler's run-time libraries beside it, a Start-menu entry and an uninstaller.
# SPDX-License-Identifier: GPL-3.0-or-later
include(GNUInstallDirs)

# The libraries kvgames.exe loads, found where the toolchain keeps them.
set(kv_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's ${dll} is missing")
  endif()
  list(APPEND kv_runtime_dlls ${path})
endforeach()
find_file(MARIADB_DLL libmariadb.dll PATH_SUFFIXES bin lib REQUIRED)
list(APPEND kv_runtime_dlls ${MARIADB_DLL})
install(FILES ${kv_runtime_dlls} $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
              $<TARGET_FILE:Qt6::Widgets>
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# Qt looks for its plugins in folders beside the program.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
        DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
        DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kvgames)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME kvgames)
set(CPACK_PACKAGE_VENDOR "KV Games")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for the KALVIRA game-announcement board")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "KV Games")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "KV Games")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME kvgames-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_PACKAGE_NAME "KV Games")
set(CPACK_NSIS_DISPLAY_NAME "KV Games")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The installer shows the licence before it installs anything.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_SOURCE_DIR}/kvgames.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_SOURCE_DIR}/kvgames.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\kvgames.exe")
# A 64-bit Unicode installer.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The program keeps KVGames.cfg in its working folder. In an all-users installation every user
# starts it from the same Start-menu entry, so the entry names no user's folder: it starts the
# program in the installation folder, which every user can read, with --user-folder, and the
# program works in the starting user's own %APPDATA%\KVGames, made when missing. That folder,
# holding the user's settings, outlives an uninstall. SetOutPath names the start folder.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath '$INSTDIR'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\KV Games.lnk' '$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\kvgames.exe' '--user-folder'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\KV Games.lnk'")
include(CPack)
