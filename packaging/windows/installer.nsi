; The per-user installer of tidewillow for Windows (built by scripts/package-windows).
; Defines from the command line: VERSION (1.0.0), FILE_VERSION (1.0.0.1), STAGE (the laid-out
; program folder), UNINSTALL_LIST (NSIS commands removing exactly those files), ICON, OUTFILE,
; SIGN (a command that signs a file in place) when a key is given, PLUGIN_DIR (signed copies of
; the NSIS plug-ins used), COMPRESSOR (default lzma), and IDENTITY_SEAM for test builds only.
;
; Exit codes, for deployment tools (listed in the README and the winget manifest):
;   0 done, 1 cancelled by the user,
;   2 a file could not be written or moved, or another failure (the installed version stays),
;   3 tidewillow still runs (installation or removal changed nothing),
;   4 a newer version is installed (silent: refused; interactive: the user said no),
;   5 the chosen folder is not writable for this user, or holds other files,
;   6 the installed earlier version could not be removed (it stays),
;   7 run as SYSTEM, or elevated as another account than the one logged on.
; /LOG=FILE appends what the run does, one line a step, to FILE (UTF-16 text).

Unicode true
Target amd64-unicode
!ifdef COMPRESSOR
  SetCompressor /SOLID ${COMPRESSOR}
!else
  SetCompressor /SOLID lzma
!endif
RequestExecutionLevel user
; A file that cannot be written fails the installation instead of being skipped.
AllowSkipFiles off
!ifdef PLUGIN_DIR
  ; Signed copies, found before NSIS's own unsigned plug-ins, which are unpacked to %TEMP% and
  ; loaded from there.
  !addplugindir /amd64-unicode "${PLUGIN_DIR}"
!endif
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
!define EXIT_FAILED 2
!define EXIT_RUNNING 3
!define EXIT_NEWER_INSTALLED 4
!define EXIT_FOLDER_NOT_WRITABLE 5
!define EXIT_OLD_NOT_REMOVED 6
!define EXIT_WRONG_ACCOUNT 7
!define SYSTEM_SID "S-1-5-18"
!define RUN_ONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"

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
Var RegisteredFolder
; Where the earlier version was moved for the time of the installation ("" when none).
Var Aside
; 1 while program files are being written: a failure then rolls back.
Var Copying
Var LogFile
Var LogHandle
Var UserSid
Var Elevated
Var RunUser
Var SessionUser

; One line of the /LOG file, in English for support; the error flag is left as it was found.
; Relative jumps never cross it: it is several instructions.
!macro LOG text
  StrCmp $LogFile "" +13
    Push $R8
    StrCpy $R8 ""
    IfErrors 0 +2
      StrCpy $R8 "e"
    FileOpen $LogHandle "$LogFile" a
    FileSeek $LogHandle 0 END
    FileWriteUTF16LE /BOM $LogHandle "${text}$\r$\n"
    FileClose $LogHandle
    ClearErrors
    StrCmp $R8 "e" 0 +2
      SetErrors
    Pop $R8
!macroend
!define LOG "!insertmacro LOG"

; The /LOG= switch of this run.
!macro READ_LOG_SWITCH
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} "$0" "/LOG=" $LogFile
  IfErrors 0 log_given
    StrCpy $LogFile ""
    Goto log_read
  log_given:
  ${GetParent} "$LogFile" $1
  CreateDirectory "$1"
  log_read:
!macroend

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
    ${LOG} "exit ${EXIT_RUNNING}: ${APP} still runs from $R9"
    SetErrorLevel ${EXIT_RUNNING}
    Abort "${APP} läuft noch und wurde nicht geschlossen."
  free:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_APP "" ${SILENT_WAIT_SECONDS}
!insertmacro WAIT_FOR_APP "un." ${UN_SILENT_WAIT_SECONDS}

; Who runs this installer: the account's SID, its name, the name of the account logged on to
; this session, and whether the process is elevated (1).
Function ReadIdentity
!ifdef IDENTITY_SEAM
  ; Test builds only: Wine can neither run as SYSTEM nor as a second account.
  ReadEnvStr $UserSid TIDEWILLOW_TEST_SID
  ReadEnvStr $Elevated TIDEWILLOW_TEST_ELEVATED
  ReadEnvStr $RunUser TIDEWILLOW_TEST_USER
  ReadEnvStr $SessionUser TIDEWILLOW_TEST_SESSION_USER
!else
  StrCpy $UserSid ""
  System::Call 'kernel32::GetCurrentProcess() p .r0'
  System::Call 'advapi32::OpenProcessToken(p r0, i 8, *p .r1) i .r2'
  StrCmp $2 0 sid_done
    System::Alloc 256
    Pop $3
    System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r3, i 256, *i .r4) i .r2'
    StrCmp $2 0 sid_free
      System::Call '*$3(p .r5)'
      System::Call 'advapi32::ConvertSidToStringSidW(p r5, *p .r6) i .r2'
      StrCmp $2 0 sid_free
        System::Call 'kernel32::lstrcpynW(w .r7, p r6, i ${NSIS_MAX_STRLEN})'
        StrCpy $UserSid $7
        System::Call 'kernel32::LocalFree(p r6)'
    sid_free:
    System::Free $3
    System::Call 'kernel32::CloseHandle(p r1)'
  sid_done:
  System::Call 'shell32::IsUserAnAdmin() i .r0'
  StrCpy $Elevated 1
  StrCmp $0 0 0 +2
    StrCpy $Elevated 0
  StrCpy $RunUser ""
  System::Call 'advapi32::GetUserNameW(w .r0, *i ${NSIS_MAX_STRLEN}) i .r1'
  StrCmp $1 0 +2
    StrCpy $RunUser $0
  ; WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName
  StrCpy $SessionUser ""
  System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r1, *i .r2) i .r0'
  StrCmp $0 0 session_done
    System::Call 'kernel32::lstrcpynW(w .r3, p r1, i ${NSIS_MAX_STRLEN})'
    StrCpy $SessionUser $3
    System::Call 'wtsapi32::WTSFreeMemory(p r1)'
  session_done:
!endif
FunctionEnd

; The installation is per user: as SYSTEM (an Intune "System" install) or elevated as another
; account (an administrator's credentials at the UAC prompt) it would land in the wrong
; profile. Elevated as the logged-on user (UAC switched off) it installs as usual.
Function CheckAccount
  Call ReadIdentity
  ${LOG} "account $RunUser ($UserSid), elevated $Elevated, logged-on user $SessionUser"
  StrCmp $UserSid "${SYSTEM_SID}" system
  StrCmp $Elevated 1 0 fine
  StrCmp $RunUser $SessionUser fine
    ${LOG} "exit ${EXIT_WRONG_ACCOUNT}: elevated as $RunUser, not as the logged-on user"
    MessageBox MB_OK|MB_ICONSTOP \
      "${APP} wird nur für den angemeldeten Benutzer installiert.$\r$\n$\r$\nDieses Installationsprogramm läuft als Administrator unter dem Konto „$RunUser“. Bitte starten Sie es ohne Administratorrechte als der Benutzer, der ${APP} verwenden wird." \
      /SD IDOK
    SetErrorLevel ${EXIT_WRONG_ACCOUNT}
    Abort
  system:
    ${LOG} "exit ${EXIT_WRONG_ACCOUNT}: runs as SYSTEM; install in the user's context"
    MessageBox MB_OK|MB_ICONSTOP \
      "${APP} wird nur für den angemeldeten Benutzer installiert, nicht als SYSTEM.$\r$\n$\r$\nBitte verteilen Sie es im Kontext des Benutzers (Intune „Benutzer“, Anmeldeskript, winget als Benutzer)." \
      /SD IDOK
    SetErrorLevel ${EXIT_WRONG_ACCOUNT}
    Abort
  fine:
FunctionEnd

; $R4 = 1 when $INSTDIR is missing or empty.
Function FolderEmpty
  StrCpy $R4 1
  FindFirst $R5 $R6 "$INSTDIR\*.*"
  loop:
    StrCmp $R6 "" end
    StrCmp $R6 "." next
    StrCmp $R6 ".." next
      StrCpy $R4 0
      Goto end
    next:
    FindNext $R5 $R6
    Goto loop
  end:
  FindClose $R5
  ClearErrors
FunctionEnd

; A folder of its own: a chosen folder that holds other files (C:\Tools) gets a tidewillow
; folder inside, so no file of other software is overwritten, or removed with tidewillow later.
; $R3 = 1 if a usable folder was found.
Function OwnFolder
  StrCpy $R3 1
  GetFullPathName $0 "$INSTDIR"
  StrCmp $0 "" +2
    StrCpy $INSTDIR $0
  StrCmp $INSTDIR $RegisteredFolder done
  Call FolderEmpty
  StrCmp $R4 1 done
  ${LOG} "$INSTDIR holds other files: installing into $INSTDIR\${APP}"
  StrCpy $INSTDIR "$INSTDIR\${APP}"
  StrCmp $INSTDIR $RegisteredFolder done
  Call FolderEmpty
  StrCmp $R4 1 done
    ${LOG} "$INSTDIR holds other files too"
    StrCpy $R3 0
  done:
FunctionEnd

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
  Call OwnFolder
  StrCmp $R3 1 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "Dieser Ordner enthält schon andere Dateien:$\r$\n$INSTDIR$\r$\n$\r$\nBitte wählen Sie einen leeren Ordner."
    Abort
  Call CheckFolderWritable
  StrCmp $R3 1 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "In diesen Ordner können Sie nicht schreiben:$\r$\n$INSTDIR$\r$\n$\r$\nBitte wählen Sie einen Ordner in Ihrem Benutzerprofil, zum Beispiel $LOCALAPPDATA\Programs\${APP}."
    Abort
FunctionEnd

; The installation registered for this user, wherever it is: its version and its uninstaller.
Function .onInit
  !insertmacro READ_LOG_SWITCH
  ${LOG} "${APP} ${VERSION} setup started: $CMDLINE"
  Call CheckAccount
  ReadRegStr $RegisteredFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $OldVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "UninstallString"
  ${WordFind} "$0" '"' "+1" $OldUninstaller
  IfFileExists "$OldUninstaller" 0 no_old
  ${GetParent} "$OldUninstaller" $OldFolder
  ${LOG} "installed: version $OldVersion in $OldFolder"
  StrCmp $OldVersion "" ready
  ${VersionCompare} "${VERSION}" "$OldVersion" $1
  StrCmp $1 2 0 ready
    ; An older version over a newer one: asked first, refused when nobody can be asked.
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Installiert ist ${APP} $OldVersion, eine neuere Version als diese (${VERSION}).$\r$\n$\r$\nTrotzdem die ältere Version ${VERSION} installieren?" \
      /SD IDNO IDYES ready
    ${LOG} "exit ${EXIT_NEWER_INSTALLED}: the newer version $OldVersion is installed"
    SetErrorLevel ${EXIT_NEWER_INSTALLED}
    Abort
  no_old:
  StrCpy $OldUninstaller ""
  StrCpy $OldFolder ""
  ready:
  StrCpy $Aside ""
  StrCpy $Copying 0
FunctionEnd

; Undoes a failed copy: removes what was written and puts the earlier version back.
Function RollBack
  StrCpy $Copying 0
  ${LOG} "removing the files written to $INSTDIR"
  !include "${UNINSTALL_LIST}"
  RMDir "$INSTDIR"
  StrCmp $Aside "" done
    ClearErrors
    Rename "$Aside" "$OldFolder"
    IfErrors 0 back
      ${LOG} "the earlier version stays in $Aside"
      Goto done
    back:
    ${LOG} "moved the earlier version back to $OldFolder"
  done:
FunctionEnd

; A copy that failed (a file that could not be written ends the section at once).
Function .onInstFailed
  StrCmp $Copying 1 0 done
    ${LOG} "exit ${EXIT_FAILED}: a file could not be written"
    Call RollBack
    SetErrorLevel ${EXIT_FAILED}
  done:
FunctionEnd

Section "${APP}"
  ; A folder given with /D in a silent run has not been through the folder page.
  Call OwnFolder
  StrCmp $R3 1 own
    ${LOG} "exit ${EXIT_FOLDER_NOT_WRITABLE}: $INSTDIR holds other files"
    SetErrorLevel ${EXIT_FOLDER_NOT_WRITABLE}
    Abort "Dieser Ordner enthält schon andere Dateien: $INSTDIR"
  own:
  Call CheckFolderWritable
  StrCmp $R3 1 writable
    ${LOG} "exit ${EXIT_FOLDER_NOT_WRITABLE}: $INSTDIR is not writable"
    SetErrorLevel ${EXIT_FOLDER_NOT_WRITABLE}
    Abort "In diesen Ordner können Sie nicht schreiben: $INSTDIR"
  writable:
  ${LOG} "installing into $INSTDIR"
  StrCpy $R9 $INSTDIR
  Call WaitForApp
  ; The earlier version is moved aside, whole, and removed only once this one is in place; a
  ; failure on the way puts it back, so the installed version keeps working.
  StrCmp $OldUninstaller "" copy
    StrCpy $R9 $OldFolder
    Call WaitForApp
    StrCpy $1 0
    next_aside:
      IntOp $1 $1 + 1
      StrCpy $Aside "$OldFolder.alt$1"
      IfFileExists "$Aside" next_aside
    ClearErrors
    Rename "$OldFolder" "$Aside"
    IfErrors 0 moved
      StrCpy $Aside ""
      ${LOG} "exit ${EXIT_FAILED}: $OldFolder could not be moved aside (a file in it is in use)"
      SetErrorLevel ${EXIT_FAILED}
      Abort "Die installierte Version ließ sich nicht verschieben: Eine Datei in $OldFolder wird verwendet."
    moved:
    ${LOG} "moved the installed version aside to $Aside"
  copy:
  StrCpy $Copying 1
  SetOutPath "$INSTDIR"
  ClearErrors
  File /r "${STAGE}\*"
  IfErrors 0 copied
    ${LOG} "exit ${EXIT_FAILED}: a file could not be written"
    Call RollBack
    SetErrorLevel ${EXIT_FAILED}
    Abort "Eine Datei ließ sich nicht schreiben; die Installation wurde rückgängig gemacht."
  copied:
  StrCpy $Copying 0
  ${LOG} "program files written"

  ; The earlier version's own uninstaller, run in place and waited for, removes its files, its
  ; shortcut and its Uninstall entry (the user's settings stay, as with every removal).
  StrCmp $Aside "" register
    ${GetFileName} "$OldUninstaller" $2
    ClearErrors
    ExecWait '"$Aside\$2" /S /AKTUALISIERUNG _?=$Aside' $0
    IfErrors old_failed
    StrCmp $0 0 0 old_failed
      ; Windows may release the file of the ended uninstaller a moment later.
      StrCpy $3 0
      delete_old:
        ClearErrors
        Delete "$Aside\$2"
        IfErrors 0 old_deleted
        IntCmp $3 10 old_deleted
        IntOp $3 $3 + 1
        Sleep 200
        Goto delete_old
      old_deleted:
      RMDir "$Aside"
      IfFileExists "$Aside" 0 aside_gone
        ${LOG} "files the user put there stay in $Aside"
      aside_gone:
      ${LOG} "removed the earlier version $OldVersion"
      Goto register
    old_failed:
      ${LOG} "exit ${EXIT_OLD_NOT_REMOVED}: the uninstaller of $OldVersion failed ($0)"
      Call RollBack
      SetErrorLevel ${EXIT_OLD_NOT_REMOVED}
      Abort "Die installierte Version ${APP} $OldVersion ließ sich nicht entfernen."
  register:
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
  ${LOG} "done: ${APP} ${VERSION} in $INSTDIR"
SectionEnd

; The copy started by an uninstaller run in place (/AUFRAEUMEN=its process id): waits for that
; process to end, then removes its file and the folder, once; a file written there later (by an
; installation that follows at once) is never touched. The copy itself is deleted at the next
; logon (RunOnce): a running program cannot delete its own file.
Function un.onInit
  !insertmacro READ_LOG_SWITCH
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
  ${LOG} "removed $INSTDIR\uninstall.exe"
  Quit
  done:
FunctionEnd

; Removes what the installation made and nothing else: the settings (registry), the token
; (Credential Manager) and the project folders stay.
Section "Uninstall"
  ${LOG} "${APP} ${VERSION} removal started: $CMDLINE"
  StrCpy $R9 $INSTDIR
  Call un.WaitForApp
  ; Run in place (_?=), this file is the running program and cannot delete itself: a copy in
  ; the temporary folder deletes it, and the folder, once this process has ended. It is
  ; started before anything is removed, so a policy that blocks programs there fails the
  ; removal with the entry and the files kept. Not for an upgrade: the installer deletes the
  ; file itself.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} "$0" "/AKTUALISIERUNG" $1
  IfErrors 0 remove
  StrCmp "$EXEPATH" "$INSTDIR\uninstall.exe" in_place
    ; NSIS's own copy in the temporary folder (started without _?=): deleted at the next logon.
    System::Call 'kernel32::GetCurrentProcessId() i.r1'
    WriteRegStr HKCU "${RUN_ONCE_KEY}" "${APP}-$1" '"$SYSDIR\cmd.exe" /c del /f /q "$EXEPATH" & rmdir "$EXEDIR"'
    Goto remove
  in_place:
    GetTempFileName $0
    Delete $0
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$0.exe"
    IfErrors no_copy
    System::Call 'kernel32::GetCurrentProcessId() i.r1'
    WriteRegStr HKCU "${RUN_ONCE_KEY}" "${APP}-$1" '"$SYSDIR\cmd.exe" /c del /f /q "$0.exe"'
    ClearErrors
    Exec '"$0.exe" /S /AUFRAEUMEN=$1 _?=$INSTDIR'
    IfErrors 0 remove
      DeleteRegValue HKCU "${RUN_ONCE_KEY}" "${APP}-$1"
      Delete "$0.exe"
    no_copy:
      ${LOG} "exit ${EXIT_FAILED}: the helper in $TEMP could not be started; nothing was removed"
      SetErrorLevel ${EXIT_FAILED}
      Abort "Die Deinstallation konnte ihr Hilfsprogramm in $TEMP nicht starten; es wurde nichts entfernt."
  remove:
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${LOG} "done: removed $INSTDIR"
SectionEnd
