; The per-user installer of tidewillow for Windows (built by scripts/package-windows).
; Defines from the command line: VERSION (1.0.0), FILE_VERSION (1.0.0.1), STAGE (the laid-out
; program folder), UNINSTALL_LIST (NSIS commands removing exactly those files), ICON, OUTFILE,
; and SIGN (a command that signs a file in place) when a certificate is given.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!define APP "tidewillow"
!define EXE "tidewillow.exe"
!define PUBLISHER "tidewillow"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; How long a silent installation or removal waits for a running copy to end.
!define SILENT_WAIT_SECONDS 120

!ifdef SIGN
  ; The uninstaller is signed before it is packed into the installer, the installer last.
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh

Name "${APP}"
OutFile "${OUTFILE}"
; Per user, no administrator rights: the place Windows gives programs of one user.
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "${APP}"
VIAddVersionKey /LANG=1031 "FileDescription" "${APP} installieren"
VIAddVersionKey /LANG=1031 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} starten"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; A running program keeps its file open without write access for others: as long as the
; program file cannot be opened for writing, a copy runs from this folder. Interactive: ask the
; user to close it; silent: wait for it, for a bounded time.
!macro WAIT_FOR_APP un
Function ${un}WaitForApp
  StrCpy $R1 0
  check:
    IfFileExists "$INSTDIR\${EXE}" 0 free
    ClearErrors
    FileOpen $R0 "$INSTDIR\${EXE}" a
    IfErrors busy
    FileClose $R0
    Goto free
  busy:
    IfSilent 0 ask
    IntCmp $R1 ${SILENT_WAIT_SECONDS} gave_up
    IntOp $R1 $R1 + 1
    Sleep 1000
    Goto check
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${APP} läuft noch.$\r$\n$\r$\nBitte schließen Sie ${APP} und wählen Sie dann „Wiederholen“." \
      /SD IDCANCEL IDRETRY check
  gave_up:
    SetErrorLevel 3
    Abort "${APP} läuft noch und wurde nicht geschlossen."
  free:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_APP ""
!insertmacro WAIT_FOR_APP "un."

Section "${APP}"
  Call WaitForApp
  ; An earlier version's files go first, through its own uninstaller, so none of them is left
  ; behind; it keeps the user's settings as every uninstallation does. Only the uninstaller of
  ; the installation registered here: the folder may hold another program's uninstall.exe.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 $INSTDIR 0 installed_none
  IfFileExists "$INSTDIR\uninstall.exe" 0 installed_none
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  installed_none:

  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installation made and nothing else: the settings (registry), the token
; (Credential Manager) and the project folders stay.
Section "Uninstall"
  Call un.WaitForApp
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
