; newyear-show-setup.exe: the program under Program Files with a Start-menu
; entry that greets the coming year, the screensaver in System32 (where
; Windows lists screensavers), an offer to make it the active one, and an
; uninstaller that takes all of it away again, registry entries included.
; makensis -DVERSION=X.Y.Z -DBIN=FOLDER -DICON=FILE -DOUTFILE=FILE installer.nsi
; (scripts/windows-build). Silent: /S (the offer is then declined).
Unicode true
; A 64-bit installer for the 64-bit program: $SYSDIR is then the real System32 (where Windows lists
; screensavers), not the 32-bit view a 32-bit installer is redirected to, and it runs on Wine without wine32.
Target amd64-unicode
SetCompressor /SOLID lzma
!include MUI2.nsh
!include LogicLib.nsh

!define KEY "Software\newyear-show"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\newyear-show"
!define SCREENSAVER "newyear-show.scr"

Name "newyear-show ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\newyear-show"
RequestExecutionLevel admin
ShowInstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "newyear-show"
VIAddVersionKey /LANG=1033 "FileDescription" "newyear-show setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "newyear-show"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString Shortcut ${LANG_ENGLISH} "Happy New Year"
LangString Shortcut ${LANG_RUSSIAN} "С Новым годом"
LangString MakeActive ${LANG_ENGLISH} "Make the New Year show your screensaver?"
LangString MakeActive ${LANG_RUSSIAN} "Сделать новогоднее поздравление заставкой экрана?"

Function .onInit
  SetRegView 64
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${BIN}\newyear-show.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$SYSDIR"
  File "${BIN}\${SCREENSAVER}"
  SetOutPath "$INSTDIR"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\$(Shortcut).lnk" "$INSTDIR\newyear-show.exe" "--year next" "$INSTDIR\newyear-show.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "newyear-show"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "newyear-show"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\newyear-show.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "ShortcutName" "$(Shortcut)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  MessageBox MB_YESNO|MB_ICONQUESTION "$(MakeActive)" /SD IDNO IDNO done
    WriteRegStr HKCU "Control Panel\Desktop" "SCRNSAVE.EXE" "$SYSDIR\${SCREENSAVER}"
    WriteRegStr HKCU "Control Panel\Desktop" "ScreenSaveActive" "1"
  done:
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "ShortcutName"
  ${If} $0 != ""
    Delete "$SMPROGRAMS\$0.lnk"
  ${EndIf}
  Delete "$INSTDIR\newyear-show.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SYSDIR\${SCREENSAVER}"
  ; The active screensaver only while it is still this one.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\${SCREENSAVER}"
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${EndIf}
  DeleteRegKey HKCU "${KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
