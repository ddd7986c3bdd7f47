; The per-user installer of tidewillow for Windows (built by scripts/package-windows).
; Defines from the command line: VERSION (1.0.0), FILE_VERSION (1.0.0.1), STAGE (the laid-out
; program folder), UNINSTALL_LIST (NSIS commands removing exactly those files), ICON, OUTFILE,
; SIGN (a command that signs a file in place) when a key is given, and COMPRESSOR (default lzma).
;
; Exit codes, for deployment tools (listed in the README and the winget manifest):
;   0 done, 1 cancelled by the user, 2 other failure,
;   3 tidewillow still runs (installation or removal changed nothing),
;   4 a newer version is installed (silent: refused; interactive: the user said no),
;   5 the chosen folder is not writable for this user,
;   6 the installed earlier version could not be removed.

Unicode true
Target amd64-unicode
!ifdef COMPRESSOR
  SetCompressor /SOLID ${COMPRESSOR}
!else
  SetCompressor /SOLID lzma
!endif
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true

!define APP "tidewillow"
!define EXE "tidewillow.exe"
!define PUBLISHER "tidewillow"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; How long a silent installation waits for a running copy to end; a silent removal only
; briefly, so a deployment tool learns at once that the program is in use.
!define SILENT_WAIT_SECONDS 120
!define UN_SILENT_WAIT_SECONDS 5
!define EXIT_RUNNING 3
!define EXIT_NEWER_INSTALLED 4
!define EXIT_FOLDER_NOT_WRITABLE 5
!define EXIT_OLD_NOT_REMOVED 6

!ifdef SIGN
  ; The uninstaller is signed before it is packed into the installer, the installer last.
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh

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
VIAddVersionKey /LANG=1031 "OriginalFilename" "${APP}-${VERSION}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} starten"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderPageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Var OldVersion
Var OldUninstaller
Var OldFolder

; A running program keeps its file open without write access for others: as long as the
; program file in $R9 cannot be opened for writing, a copy runs from that folder. Interactive:
; ask the user to close it; silent: wait for it, for a bounded time.
!macro WAIT_FOR_APP un seconds
Function ${un}WaitForApp
  StrCpy $R1 0
  check:
    IfFileExists "$R9\${EXE}" 0 free
    ClearErrors
    FileOpen $R0 "$R9\${EXE}" a
    IfErrors busy
    FileClose $R0
    Goto free
  busy:
    IfSilent 0 ask
    IntCmp $R1 ${seconds} gave_up
    IntOp $R1 $R1 + 1
    Sleep 1000
    Goto check
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${APP} läuft noch.$\r$\n$\r$\nBitte schließen Sie ${APP} und wählen Sie dann „Wiederholen“." \
      /SD IDCANCEL IDRETRY check
  gave_up:
    SetErrorLevel ${EXIT_RUNNING}
    Abort "${APP} läuft noch und wurde nicht geschlossen."
  free:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_APP "" ${SILENT_WAIT_SECONDS}
!insertmacro WAIT_FOR_APP "un." ${UN_SILENT_WAIT_SECONDS}

; Whether this user can write into $INSTDIR (a folder such as "Program Files" needs
; administrator rights, which this installer never asks for): $R3 is 1 if so. A folder made only
; for the test is removed again.
Function CheckFolderWritable
  StrCpy $R3 0
  StrCpy $R2 0
  IfFileExists "$INSTDIR\*.*" +2
    StrCpy $R2 1
  ClearErrors
  CreateDirectory "$INSTDIR"
  IfErrors done
  FileOpen $R0 "$INSTDIR\.${APP}-schreibtest" w
  IfErrors cleanup
  FileClose $R0
  Delete "$INSTDIR\.${APP}-schreibtest"
  StrCpy $R3 1
  cleanup:
  StrCmp $R2 1 0 done
    RMDir "$INSTDIR"
  done:
FunctionEnd

Function FolderPageLeave
  Call CheckFolderWritable
  StrCmp $R3 1 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "In diesen Ordner können Sie nicht schreiben:$\r$\n$INSTDIR$\r$\n$\r$\nBitte wählen Sie einen Ordner in Ihrem Benutzerprofil, zum Beispiel $LOCALAPPDATA\Programs\${APP}."
    Abort
FunctionEnd

; The installation registered for this user, wherever it is: its version and its uninstaller.
Function .onInit
  ReadRegStr $OldVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "UninstallString"
  ${WordFind} "$0" '"' "+1" $OldUninstaller
  IfFileExists "$OldUninstaller" 0 no_old
  ${GetParent} "$OldUninstaller" $OldFolder
  StrCmp $OldVersion "" ready
  ${VersionCompare} "${VERSION}" "$OldVersion" $1
  StrCmp $1 2 0 ready
    ; An older version over a newer one: asked first, refused when nobody can be asked.
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Installiert ist ${APP} $OldVersion, eine neuere Version als diese (${VERSION}).$\r$\n$\r$\nTrotzdem die ältere Version ${VERSION} installieren?" \
      /SD IDNO IDYES ready
    SetErrorLevel ${EXIT_NEWER_INSTALLED}
    Abort
  no_old:
  StrCpy $OldUninstaller ""
  StrCpy $OldFolder ""
  ready:
FunctionEnd

Section "${APP}"
  ; A folder given with /D in a silent run has not been through the folder page.
  Call CheckFolderWritable
  StrCmp $R3 1 writable
    SetErrorLevel ${EXIT_FOLDER_NOT_WRITABLE}
    Abort "In diesen Ordner können Sie nicht schreiben: $INSTDIR"
  writable:
  StrCpy $R9 $INSTDIR
  Call WaitForApp
  ; The earlier version goes first, through its own uninstaller, run in place and waited for, so
  ; none of its files and no second Uninstall entry is left, also when it lies in another
  ; folder. It keeps the user's settings as every uninstallation does.
  StrCmp $OldUninstaller "" installed_none
    StrCpy $R9 $OldFolder
    Call WaitForApp
    ClearErrors
    ExecWait '"$OldUninstaller" /S /AKTUALISIERUNG _?=$OldFolder' $0
    IfErrors old_failed
    StrCmp $0 0 0 old_code
      ; Run in place, the uninstaller cannot remove itself.
      Delete "$OldUninstaller"
      RMDir "$OldFolder"
      Goto installed_none
    old_code:
    StrCmp $0 ${EXIT_RUNNING} 0 old_failed
      SetErrorLevel ${EXIT_RUNNING}
      Abort "${APP} läuft noch und wurde nicht geschlossen."
    old_failed:
      SetErrorLevel ${EXIT_OLD_NOT_REMOVED}
      Abort "Die installierte Version ${APP} $OldVersion ließ sich nicht entfernen."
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
  ; In place (_?=) the uninstaller runs in its own process and is waited for, so its exit code
  ; is the real one; without it, it copies itself away and returns at once.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The copy started by an uninstaller run in place (/AUFRAEUMEN=its process id): waits for that
; process to end, then removes its file and the folder, once; a file written there later (by an
; installation that follows at once) is never touched.
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} "$0" "/AUFRAEUMEN=" $1
  IfErrors done
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p.r2'
  StrCmp $2 0 wait_done
    System::Call 'kernel32::WaitForSingleObject(p r2, i 30000)'
    System::Call 'kernel32::CloseHandle(p r2)'
  wait_done:
  StrCpy $3 0
  again:
    ClearErrors
    Delete "$INSTDIR\uninstall.exe"
    IfErrors 0 gone
    ; Windows may release the file of an ended process a moment later.
    IntCmp $3 10 gone
    IntOp $3 $3 + 1
    Sleep 200
    IfFileExists "$INSTDIR\uninstall.exe" again gone
  gone:
  RMDir "$INSTDIR"
  Quit
  done:
FunctionEnd

; Removes what the installation made and nothing else: the settings (registry), the token
; (Credential Manager) and the project folders stay.
Section "Uninstall"
  StrCpy $R9 $INSTDIR
  Call un.WaitForApp
  !include "${UNINSTALL_LIST}"
  ClearErrors
  Delete "$INSTDIR\uninstall.exe"
  IfErrors 0 removed
    ; Run in place (_?=), this file is the running program and cannot be deleted yet: a copy
    ; in the temporary folder deletes it, and the folder, once this process has ended. Not for
    ; an upgrade: the installer deletes it itself before it writes its own.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} "$0" "/AKTUALISIERUNG" $1
    IfErrors 0 removed
    GetTempFileName $0
    Delete $0
    CopyFiles /SILENT "$EXEPATH" "$0.exe"
    System::Call 'kernel32::GetCurrentProcessId() i.r1'
    Exec '"$0.exe" /S /AUFRAEUMEN=$1 _?=$INSTDIR'
  removed:
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
