; Kestavo's setup program. Made by the build (cmake --build <tree> --target setup):
;   makensis -DVERSION=x.y.z -DSTAGE_X86=<folder> -DSTAGE_X64=<folder>
;            -DDATA_FILES_NSH=<file> -DOUTFILE=<setup.exe> kestavo.nsi
; STAGE_X86 and STAGE_X64 hold the Release install of each architecture (Kestavo.dll,
; the data files, INSTALL.txt, skins.md).
;
; It installs
;   <folder>\x86\  Kestavo.dll for 32-bit front ends and its data files, registered
;                  with the 32-bit regsvr32 (the 32-bit registry view);
;   <folder>\x64\  the same for 64-bit front ends, on 64-bit Windows, registered with
;                  the 64-bit regsvr32 (the 64-bit view);
;   <folder>\      INSTALL.txt, skins.md, the uninstaller and its record.
; for all users (HKLM, default folder under Program Files; administrators) or for the
; current user only (HKCU, default %LOCALAPPDATA%\Programs\Kestavo). Kestavo writes
; its KML files beside the DLL, so for all users the x86 and x64 folders are made
; writable by the Users group (the DLLs themselves stay read-only to them), and
; C:\kestavo.txt, the log, is made writable too.
;
; Command line: /S silent, /D=<folder> (last, unquoted), /AllUsers or /CurrentUser
; (default: all users when run by an administrator). Exit codes: 0 done, 1 a step
; failed (see the details), 2 cancelled or bad command line.
; The uninstaller takes /S too. It keeps data files that were changed since they were
; installed, and any file it did not install, and says which.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel highest
ManifestSupportedOS all

!ifndef VERSION | STAGE_X86 | STAGE_X64 | DATA_FILES_NSH | OUTFILE
  !error "kestavo.nsi needs -DVERSION, -DSTAGE_X86, -DSTAGE_X64, -DDATA_FILES_NSH and -DOUTFILE"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include "${DATA_FILES_NSH}"

!define PRODUCT "Kestavo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestavo"
!define RECORD "Kestavo-setup.ini"
!define LOG "C:\kestavo.txt"
; Well-known SIDs, so that the names need not be in the system's language.
!define SID_USERS "*S-1-5-32-545"
!define SID_ADMINS "*S-1-5-32-544"
!define SID_SYSTEM "*S-1-5-18"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir ""
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup: Google Earth in the Drivolan front end"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PRODUCT}"

Var AllUsers        ; 1 for all users, 0 for the current user
Var IsAdmin         ; 1 when run by an administrator
Var DirGiven        ; 1 when /D= named the folder
Var Failed          ; 1 once a step failed
Var LogNote         ; the finish page's words on the log
Var Kept            ; the uninstaller's list of files left in place
Var ScopeAll
Var ScopeUser

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the Drivolan extension that shows Google Earth in a skin.$\r$\n$\r$\nGoogle Earth (desktop) must be installed. Both the 32-bit and the 64-bit extension are installed, so it does not matter which Drivolan you have."
!insertmacro MUI_PAGE_WELCOME
Page custom ScopePage ScopePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "In Drivolan, add the extension Kestavo.DVExtension.$\r$\n$\r$\nThe skin must be named KESTAVO.SKIN, show Google Earth in picture box 5 of its form (pic(5)) and give the form a Tag. skins.md in the install folder lists every command a button can send, and the labels and lamps.$\r$\n$\r$\n$LogNote"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\INSTALL.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show INSTALL.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
; "Check this PC now": kestavo-check of the Windows' own architecture, in a console
; that stays open.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Check this PC now"
!define MUI_FINISHPAGE_RUN_FUNCTION RunCheck
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- choosing who it is for ---------------------------------------------------

!macro DefaultFolder
  ${If} $DirGiven != 1
    ${If} $AllUsers == 1
      ${If} ${RunningX64}
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
      ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
      ${EndIf}
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  StrCpy $Failed 0
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  StrCpy $IsAdmin 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}
  StrCpy $AllUsers $IsAdmin
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    ${If} $IsAdmin != 1
      MessageBox MB_ICONSTOP "An install for all users needs an administrator: start the setup program with $\"Run as administrator$\", or choose the current user." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro DefaultFolder
FunctionEnd

Function ScopePage
  !insertmacro MUI_HEADER_TEXT "Who is Kestavo for?" "Install it for every user of this computer or for you alone."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "For all users (needs an administrator)"
  Pop $ScopeAll
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For me only"
  Pop $ScopeUser
  ${NSD_CreateLabel} 0 54u 100% 40u "Either way the folder must be one that the user who runs Drivolan can write to: Kestavo writes its KML files beside the DLL. For all users, the setup program gives the users write access to it."
  Pop $0
  ${If} $IsAdmin != 1
    EnableWindow $ScopeAll 0
  ${EndIf}
  ${If} $AllUsers == 1
    ${NSD_Check} $ScopeAll
  ${Else}
    ${NSD_Check} $ScopeUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ScopePageLeave
  ${NSD_GetState} $ScopeAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  !insertmacro DefaultFolder
FunctionEnd

Function RunCheck
  StrCpy $0 x86
  ${If} ${RunningX64}
    StrCpy $0 x64
  ${EndIf}
  Exec '"$SYSDIR\cmd.exe" /k ""$INSTDIR\$0\kestavo-check.exe" --earth"'
FunctionEnd

; --- steps ----------------------------------------------------------------------

; Runs a command line, shows its output in the details and pushes its exit code.
!macro Run _line
  DetailPrint `${_line}`
  nsExec::ExecToLog '${_line}'
!macroend

; Registers (_verb "") or unregisters (_verb "/u") the DLL of `_arch` in the scope of
; the install with that architecture's regsvr32; a failure is reported and counted.
!macro Regsvr32 _verb _arch
  Push $0
  Push $1
  StrCpy $1 ""
  ${If} $AllUsers != 1
    StrCpy $1 "/n /i:user "
  ${EndIf}
  ${If} "${_arch}" == "x64"
    ${DisableX64FSRedirection}
  ${EndIf}
  !insertmacro Run '"$SYSDIR\regsvr32.exe" /s ${_verb} $1"$INSTDIR\${_arch}\Kestavo.dll"'
  Pop $0
  ${If} "${_arch}" == "x64"
    ${EnableX64FSRedirection}
  ${EndIf}
  ${If} $0 != 0
    DetailPrint "regsvr32 ${_verb} of ${_arch}\Kestavo.dll failed (exit code $0)"
    StrCpy $Failed 1
  ${EndIf}
  Pop $1
  Pop $0
!macroend

; The users may write the KML files and change the data files, but not replace the
; DLL that other users' front ends load: Modify on the folder, read and execute only
; on the DLL (without the folder's inheritance).
!macro GrantFolder _arch
  !insertmacro Run '"$SYSDIR\icacls.exe" "$INSTDIR\${_arch}" /grant ${SID_USERS}:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Could not give the users write access to $INSTDIR\${_arch} (exit code $0)"
    StrCpy $Failed 1
  ${EndIf}
  !insertmacro Run '"$SYSDIR\icacls.exe" "$INSTDIR\${_arch}\Kestavo.dll" /inheritance:r /grant:r ${SID_ADMINS}:F ${SID_SYSTEM}:F ${SID_USERS}:RX'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Could not keep $INSTDIR\${_arch}\Kestavo.dll read-only for the users (exit code $0)"
    StrCpy $Failed 1
  ${EndIf}
!macroend

; Sets $R7 to 1 when the data file $R9 of the folder $R8 differs in size or time from
; its record, or has no record (then it is not ours), else to 0.
!macro IsChangedFunction _un
  Function ${_un}IsChanged
    ClearErrors
    ReadINIStr $R7 "$INSTDIR\${RECORD}" "$R8" "$R9"
    ${If} ${Errors}
      StrCpy $R7 1
    ${Else}
      FileOpen $R4 "$INSTDIR\$R8\$R9" r
      FileSeek $R4 0 END $R5
      FileClose $R4
      GetFileTime "$INSTDIR\$R8\$R9" $R4 $R6
      ${If} "$R5 $R4 $R6" == $R7
        StrCpy $R7 0
      ${Else}
        StrCpy $R7 1
      ${EndIf}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro IsChangedFunction ""
!insertmacro IsChangedFunction "un."

; The data file `_name` of `_arch`: installed unless a file of that name is there that
; the user changed or that is not ours (it is kept, and the new one goes beside it as
; <name>.new); its size and time are recorded for the uninstaller.
!macro InstallDataFile _arch _name
  StrCpy $R8 "${_arch}"
  StrCpy $R9 "${_name}"
  StrCpy $R7 0
  ${If} ${FileExists} "$INSTDIR\${_arch}\${_name}"
    Call IsChanged
  ${EndIf}
  SetOutPath "$INSTDIR\${_arch}"
  ${If} $R7 == 1
    !if "${_arch}" == "x64"
      File "/oname=${_name}.new" "${STAGE_X64}/${_name}"
    !else
      File "/oname=${_name}.new" "${STAGE_X86}/${_name}"
    !endif
    DetailPrint "Kept ${_arch}\${_name}, which was changed; the new one is ${_name}.new"
  ${Else}
    !if "${_arch}" == "x64"
      File "${STAGE_X64}/${_name}"
    !else
      File "${STAGE_X86}/${_name}"
    !endif
    FileOpen $R4 "$INSTDIR\${_arch}\${_name}" r
    FileSeek $R4 0 END $R5
    FileClose $R4
    GetFileTime "$INSTDIR\${_arch}\${_name}" $R4 $R6
    WriteINIStr "$INSTDIR\${RECORD}" "${_arch}" "${_name}" "$R5 $R4 $R6"
  ${EndIf}
!macroend

Section "Kestavo" SecMain
  SectionIn RO
  ${If} $AllUsers == 1
    SetShellVarContext all
    DetailPrint "Installing for all users into $INSTDIR"
  ${Else}
    SetShellVarContext current
    DetailPrint "Installing for the current user into $INSTDIR"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE_X86}/INSTALL.txt"
  File "${STAGE_X86}/skins.md"

  SetOutPath "$INSTDIR\x86"
  File "${STAGE_X86}/Kestavo.dll"
  File "${STAGE_X86}/kestavo-check.exe"
  !insertmacro KestavoDataFiles InstallDataFile x86
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\x64"
    File "${STAGE_X64}/Kestavo.dll"
    File "${STAGE_X64}/kestavo-check.exe"
    !insertmacro KestavoDataFiles InstallDataFile x64
  ${EndIf}

  ; The uninstaller and its entry come before the registrations, so that a failed
  ; install can be removed.
  WriteINIStr "$INSTDIR\${RECORD}" "Setup" "AllUsers" "$AllUsers"
  WriteINIStr "$INSTDIR\${RECORD}" "Setup" "Version" "${VERSION}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${If} $AllUsers == 1
    StrCpy $0 HKLM
  ${Else}
    StrCpy $0 HKCU
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $AllUsers == 1
    !insertmacro GrantFolder x86
    ${If} ${RunningX64}
      !insertmacro GrantFolder x64
    ${EndIf}
    ; The log: every command is written to it before it runs.
    ${IfNot} ${FileExists} "${LOG}"
      FileOpen $1 "${LOG}" w
      FileClose $1
    ${EndIf}
    !insertmacro Run '"$SYSDIR\icacls.exe" "${LOG}" /grant ${SID_USERS}:M'
    Pop $0
    ${If} $0 == 0
      StrCpy $LogNote "Kestavo's log is ${LOG}; every user may write it."
    ${Else}
      StrCpy $LogNote "Kestavo's log is ${LOG}. It could not be made writable for every user: without that, every skin command fails. See INSTALL.txt."
      StrCpy $Failed 1
    ${EndIf}
  ${Else}
    StrCpy $LogNote "Kestavo's log is ${LOG}. Every user who runs Drivolan must be able to write it, or every skin command fails: an administrator may have to create it and give the users write access (see INSTALL.txt)."
  ${EndIf}
  DetailPrint "$LogNote"

  !insertmacro Regsvr32 "" x86
  ${If} ${RunningX64}
    !insertmacro Regsvr32 "" x64
  ${EndIf}

  ${If} $Failed == 1
    SetErrorLevel 1
    MessageBox MB_ICONEXCLAMATION "A step of the install failed; the details list it. Kestavo may not work until it is mended." /SD IDOK
  ${EndIf}
SectionEnd

; --- uninstall ------------------------------------------------------------------------

Function un.onInit
  StrCpy $Failed 0
  ClearErrors
  ReadINIStr $AllUsers "$INSTDIR\${RECORD}" "Setup" "AllUsers"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "$INSTDIR holds no Kestavo install record (${RECORD}); nothing is removed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_ICONSTOP "Kestavo was installed for all users: removing it needs an administrator." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Removes the data file unless it was changed since it was installed.
!macro UninstallDataFile _arch _name
  ${If} ${FileExists} "$INSTDIR\${_arch}\${_name}"
    StrCpy $R8 "${_arch}"
    StrCpy $R9 "${_name}"
    Call un.IsChanged
    ${If} $R7 == 1
      StrCpy $Kept "$Kept$\r$\n  ${_arch}\${_name}"
      DetailPrint "Kept ${_arch}\${_name}: it was changed after the install"
    ${Else}
      Delete "$INSTDIR\${_arch}\${_name}"
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\${_arch}\${_name}.new"
!macroend

!macro UninstallFolder _arch
  Delete "$INSTDIR\${_arch}\Kestavo.dll"
  Delete "$INSTDIR\${_arch}\kestavo-check.exe"
  !insertmacro KestavoDataFiles UninstallDataFile ${_arch}
  ; What Kestavo wrote there, and what a write cut short may have left.
  Delete "$INSTDIR\${_arch}\NET.kml"
  Delete "$INSTDIR\${_arch}\GPS.kml"
  Delete "$INSTDIR\${_arch}\Mode.kml"
  Delete "$INSTDIR\${_arch}\*.kestavo-new"
  RMDir "$INSTDIR\${_arch}"
  ${If} ${FileExists} "$INSTDIR\${_arch}\*.*"
    StrCpy $Kept "$Kept$\r$\n  ${_arch}\ and what it still holds"
  ${EndIf}
!macroend

Section "Uninstall"
  StrCpy $Kept ""
  ${If} ${FileExists} "$INSTDIR\x86\Kestavo.dll"
    !insertmacro Regsvr32 "/u" x86
  ${EndIf}
  ${If} ${RunningX64}
  ${AndIf} ${FileExists} "$INSTDIR\x64\Kestavo.dll"
    !insertmacro Regsvr32 "/u" x64
  ${EndIf}

  !insertmacro UninstallFolder x86
  !insertmacro UninstallFolder x64
  Delete "$INSTDIR\INSTALL.txt"
  Delete "$INSTDIR\skins.md"
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ${If} $Failed == 1
    SetErrorLevel 1
    MessageBox MB_ICONEXCLAMATION "Kestavo's files are removed, but it could not be unregistered (see the details): its registry entries remain." /SD IDOK
  ${EndIf}
  ${If} $Kept != ""
    DetailPrint "Kept in $INSTDIR:$Kept"
    MessageBox MB_ICONINFORMATION "Kestavo is removed. These were changed or added after the install and are kept in $INSTDIR:$Kept$\r$\n$\r$\nThe log ${LOG} is kept too." /SD IDOK
  ${Else}
    DetailPrint "The log ${LOG} is kept."
  ${EndIf}
SectionEnd
