; Kestavo's setup program. Made by the build (cmake --build <tree> --target setup):
;   makensis -DVERSION=x.y.z -DCLSID={...} -DSTAGE_X86=<folder> -DSTAGE_X64=<folder>
;            -DDATA_FILES_NSH=<file> -DOUTFILE=<setup.exe> kestavo.nsi
; STAGE_X86 and STAGE_X64 hold the Release install of each architecture (Kestavo.dll,
; the data files, INSTALL.txt, skins.md).
;
; It installs
;   <folder>\x86\  Kestavo.dll for 32-bit front ends and its data files, registered
;                  with the 32-bit regsvr32 (the 32-bit registry view);
;   <folder>\x64\  the same for 64-bit front ends, on 64-bit Windows, registered with
;                  the 64-bit regsvr32 (the 64-bit view);
;   <folder>\      INSTALL.txt, skins.md, the uninstaller, its record and the setup's
;                  log Kestavo-setup.log (what each run did, found and kept).
;   and, with the component "Steady camera (recommended)", a Kestavo.ini in each
;   architecture's folder where none is.
; for all users (HKLM, default folder under Program Files; administrators) or for the
; current user only (HKCU, default %LOCALAPPDATA%\Programs\Kestavo). Kestavo writes
; its KML files beside the DLL, so for all users the x86 and x64 folders are made
; writable by the Users group (the DLLs themselves stay read-only to them), and
; C:\kestavo.txt, the log, is made writable too.
;
; An install found through its Uninstall entry is updated in its folder; one in
; another folder, or for the other scope, is removed by its own uninstaller first, so
; that there is never more than one. A Kestavo registered from elsewhere (a zip) is
; named on a page and in the log before it is taken over.
;
; Command line: /S silent, /D=<folder> (last, unquoted), /AllUsers or /CurrentUser
; (default: all users when run by an administrator, or the scope of the install that
; is there), /NoSteadyCamera (no Kestavo.ini). Exit codes (INSTALL.txt lists them too):
;   0 installed
;   1 installed, but a step failed (Kestavo-setup.log names it)
;   2 cancelled, a bad command line, or /AllUsers without an administrator
;   3 installed, but C:\kestavo.txt cannot be made writable (every command would fail)
;   4 nothing installed: the folder's name needs characters that the ANSI code page
;     lacks (Kestavo could reach it only by its 8.3 short name)
;   5 nothing installed: the install that is there could not be removed
; The uninstaller takes /S too; run as QuietUninstallString does (with _?=<folder>) it
; returns its own exit code: 0 removed, 1 removed but not unregistered, 2 cancelled,
; a bad command line, no install record or no administrator. It unregisters only a
; registration that names its own DLL. It keeps data files that were changed since
; they were installed, and any file it did not install, and names each.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel highest
ManifestSupportedOS all

!ifndef VERSION | CLSID | STAGE_X86 | STAGE_X64 | DATA_FILES_NSH | OUTFILE
  !error "kestavo.nsi needs -DVERSION, -DCLSID, -DSTAGE_X86, -DSTAGE_X64, -DDATA_FILES_NSH and -DOUTFILE"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh
!include "${DATA_FILES_NSH}"

!define PRODUCT "Kestavo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestavo"
!define RECORD "Kestavo-setup.ini"
!define SETUP_LOG "Kestavo-setup.log"
!define SERVER_KEY "Software\Classes\CLSID\${CLSID}\InprocServer32"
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
Var Defaulted       ; the folder that DefaultFolder last proposed
Var Failed          ; 1 once a step failed
Var ExitCode        ; the code the setup ends with when no step failed
Var LogNote         ; the finish page's words on the log
Var KeptNote        ; the finish page's words on the data files kept by an update
Var KeptCount
Var KeptList
Var Kept            ; the uninstaller's list of files left in place
Var ScopeAll
Var ScopeUser
Var OldAll          ; the folder of the install for all users that is there, or ""
Var OldUser         ; the same for the current user's install
Var Others          ; the registrations of copies that are not an install's
Var Other32         ; the one in the 32-bit view, or ""
Var Other64         ; the one in the 64-bit view, or ""
Var SetupLog        ; Kestavo-setup.log while the install section writes it
Var Pending         ; what was noted before the log was open
Var DirText         ; the folder page's words on the install that is there

!define MUI_ABORTWARNING
!define MUI_CUSTOMFUNCTION_ABORT UserCancelled
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the Drivolan extension that shows Google Earth in a skin.$\r$\n$\r$\nGoogle Earth (desktop) must be installed. Both the 32-bit and the 64-bit extension are installed, so it does not matter which Drivolan you have."
!insertmacro MUI_PAGE_WELCOME
Page custom ScopePage ScopePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE FolderPagePre
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderPageLeave
!define MUI_DIRECTORYPAGE_TEXT_TOP "$DirText"
!insertmacro MUI_PAGE_DIRECTORY
Page custom OthersPage
!insertmacro MUI_PAGE_INSTFILES
; The text has the height of the page above our one check box: the notes on the log
; and on kept files come after the fixed words, and each is kept short enough to fit.
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "In Drivolan, add the extension Kestavo.DVExtension. The skin must be KESTAVO.SKIN, with Google Earth in pic(5) and a Tag on its form; skins.md in the install folder lists the commands, labels and lamps.$\r$\n$\r$\n$LogNote$KeptNote"
!define MUI_FINISHPAGE_LINK "Show INSTALL.txt"
!define MUI_FINISHPAGE_LINK_LOCATION "$INSTDIR\INSTALL.txt"
; "Check this PC now" is a check box of our own between the text and the link (the
; page's own run box would take the text down to a third of its height).
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FinishPageLeave
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- the command line -----------------------------------------------------------

; Ends the program with exit code `_code` after saying `_text` (silently: nothing).
!macro Refuse _code _text
  MessageBox MB_ICONSTOP "${_text}" /SD IDOK
  SetErrorLevel ${_code}
  Quit
!macroend

; Sets $R1 to the first word of the command line that the program does not take, or
; to "" when it takes every word. Both take /S and /NCRC, which NSIS itself reads (in
; capitals only; it cuts /D= and _?= off before the program sees them); the setup
; program takes /AllUsers, /CurrentUser and /NoSteadyCamera too (when $R2 is 1).
!macro FirstUnknownWordFunction _un
  Function ${_un}FirstUnknownWord
    Push $R0
    Push $R3
    Push $R4
    ${GetParameters} $R0
    StrCpy $R1 ""
    ${Do}
      ; skip blanks
      ${Do}
        StrCpy $R3 $R0 1
        ${IfThen} $R3 != " " ${|} ${ExitDo} ${|}
        StrCpy $R0 $R0 "" 1
      ${Loop}
      ${If} $R0 == ""
        ${ExitDo}
      ${EndIf}
      ; the word
      StrCpy $R4 0
      ${Do}
        StrCpy $R3 $R0 1 $R4
        ${IfThen} $R3 == " " ${|} ${ExitDo} ${|}
        ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
        IntOp $R4 $R4 + 1
      ${Loop}
      StrCpy $R3 $R0 $R4
      StrCpy $R0 $R0 "" $R4
      ${If} $R3 S== "/S"
      ${OrIf} $R3 S== "/NCRC"
        ${Continue}
      ${EndIf}
      ${If} $R2 == 1
        ${If} $R3 == "/AllUsers"
        ${OrIf} $R3 == "/CurrentUser"
        ${OrIf} $R3 == "/NoSteadyCamera"
          ${Continue}
        ${EndIf}
      ${EndIf}
      StrCpy $R1 $R3
      ${ExitDo}
    ${Loop}
    Pop $R4
    Pop $R3
    Pop $R0
  FunctionEnd
!macroend
!insertmacro FirstUnknownWordFunction ""
!insertmacro FirstUnknownWordFunction "un."

; --- choosing who it is for and where -------------------------------------------

; Sets $INSTDIR to the folder of the install for the chosen users that is there, or
; to their usual folder, unless /D= or the user chose another.
!macro DefaultFolder
  ${If} $DirGiven != 1
  ${AndIf} $INSTDIR == $Defaulted
    ${If} $AllUsers == 1
      ${If} $OldAll != ""
        StrCpy $INSTDIR $OldAll
      ${ElseIf} ${RunningX64}
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
      ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
      ${EndIf}
    ${ElseIf} $OldUser != ""
      StrCpy $INSTDIR $OldUser
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
    StrCpy $Defaulted $INSTDIR
  ${EndIf}
!macroend

; Sets `_out` to the folder of the install that the Uninstall entry under `_root`
; names, "" when there is none, or none with its uninstaller and record still there.
!macro FindInstall _root _out
  ReadRegStr ${_out} ${_root} "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${_out} != ""
    ${IfNot} ${FileExists} "${_out}\Uninstall.exe"
    ${OrIfNot} ${FileExists} "${_out}\${RECORD}"
      StrCpy ${_out} ""
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  StrCpy $Failed 0
  StrCpy $ExitCode 0
  StrCpy $DirGiven 0
  StrCpy $Defaulted ""
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  StrCpy $IsAdmin 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}
  !insertmacro FindInstall HKLM $OldAll
  !insertmacro FindInstall HKCU $OldUser

  StrCpy $R2 1
  Call FirstUnknownWord
  ${If} $R1 != ""
    !insertmacro Refuse 2 "$R1 is not an option of this setup program. It takes /S (silent), /AllUsers or /CurrentUser, /NoSteadyCamera, and /D=<folder> (last, unquoted)."
  ${EndIf}
  Call SteadyCameraOption
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    ${If} $AllUsers == 0
      !insertmacro Refuse 2 "/AllUsers and /CurrentUser exclude each other: give one of them."
    ${EndIf}
    ${If} $IsAdmin != 1
      !insertmacro Refuse 2 "An install for all users needs an administrator: start the setup program with $\"Run as administrator$\", or choose the current user."
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == ""
    ; Neither was given: the scope of the install that is there, else all users for
    ; an administrator.
    ${If} $OldAll != ""
    ${AndIf} $IsAdmin == 1
      StrCpy $AllUsers 1
    ${ElseIf} $OldUser != ""
      StrCpy $AllUsers 0
    ${Else}
      StrCpy $AllUsers $IsAdmin
    ${EndIf}
  ${EndIf}
  !insertmacro DefaultFolder
  ${If} ${Silent}
    Call CheckTarget
    ${If} $R1 != 0
      !insertmacro Refuse $R1 "$R0"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function UserCancelled
  SetErrorLevel 2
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

Function FolderPagePre
  StrCpy $DirText "Kestavo will be installed in this folder. Its x86 and x64 folders get the extension for 32-bit and for 64-bit Drivolan."
  StrCpy $0 $OldUser
  StrCpy $1 $OldAll
  ${If} $AllUsers == 1
    StrCpy $0 $OldAll
    StrCpy $1 $OldUser
  ${EndIf}
  ${If} $0 != ""
    StrCpy $DirText "Kestavo is installed in $0. Keep that folder to update it; in another one, the setup program removes that install first (it keeps the files you changed there)."
  ${ElseIf} $1 != ""
    StrCpy $DirText "Kestavo is installed in $1, for the other choice of users: the setup program removes that install first (it keeps the files you changed there)."
  ${EndIf}
FunctionEnd

Function FolderPageLeave
  Call CheckTarget
  ${If} $R1 != 0
    MessageBox MB_ICONSTOP "$R0"
    Abort
  ${EndIf}
FunctionEnd

; Whether the install can go ahead into $INSTDIR for the chosen users: $R1 is 0, or
; the exit code for a refusal and $R0 its words.
Function CheckTarget
  StrCpy $R1 0
  ; Kestavo reaches its folder through the ANSI code page (its file calls are the
  ; single-byte ones). A name the code page cannot hold works only through the 8.3
  ; short name, which Windows makes only where short names are on.
  System::Call 'kernel32::GetACP() i .r0'
  ${If} $0 != 65001
    ; WC_NO_BEST_FIT_CHARS: a look-alike character would name another folder.
    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w "$INSTDIR", i -1, p 0, i 0, p 0, *i .r1) i .r2'
    ${If} $1 != 0
    ${OrIf} $2 == 0
      StrCpy $R0 "The folder $INSTDIR has characters that Windows' language for non-Unicode programs (code page $0) cannot hold. Kestavo could reach it only through its 8.3 short name, which Windows does not make everywhere, and then every KML file it writes would fail. Choose a folder whose name has none of them, for example C:\Kestavo, or change that language (Region, Administrative) to one that holds them."
      StrCpy $R1 4
      Return
    ${EndIf}
  ${EndIf}
  ; An install that is there and is not updated in place is removed first; one for
  ; all users only by an administrator.
  ${If} $OldAll != ""
  ${AndIf} $IsAdmin != 1
    StrCpy $R0 "Kestavo is installed for all users in $OldAll. Start the setup program with $\"Run as administrator$\" to update or replace it: two installs would stand in each other's way."
    StrCpy $R1 5
  ${EndIf}
FunctionEnd

; Notes `_text` in the details and in Kestavo-setup.log (before the log is open, in
; $Pending, which goes into it when it opens).
!macro Note _text
  DetailPrint `${_text}`
  ${If} $SetupLog != ""
    FileWriteUTF16LE $SetupLog `${_text}$\r$\n`
  ${Else}
    StrCpy $Pending `$Pending${_text}$\r$\n`
  ${EndIf}
!macroend

; Sets $R3 to the DLL that the class names in the `_view`-bit view of the chosen
; users' registry ("" when the class is not registered there), in its long form.
!macro RegisteredServer _view
  SetRegView ${_view}
  ReadRegStr $R3 SHCTX "${SERVER_KEY}" ""
  SetRegView lastused
  ${If} $R3 != ""
    System::Call 'kernel32::GetLongPathNameW(w R3, w .r9, i ${NSIS_MAX_STRLEN}) i .r8'
    ${If} $8 > 0
      StrCpy $R3 $9
    ${EndIf}
  ${EndIf}
!macroend

; $R4 is 1 when the DLL $R3 is one of the install's in `_folder`, else 0.
!macro IsInstallsDll _folder
  StrCpy $R4 0
  ${If} $R3 == "${_folder}\x86\Kestavo.dll"
  ${OrIf} $R3 == "${_folder}\x64\Kestavo.dll"
    StrCpy $R4 1
  ${EndIf}
!macroend

; Sets $Others to what the install will take over: each view's registration that
; names a DLL of neither this install nor the install that it replaces.
!macro OthersInView _view _arch
  !insertmacro RegisteredServer ${_view}
  ${If} $R3 != ""
    !insertmacro IsInstallsDll $INSTDIR
    ${If} $R4 == 0
    ${AndIf} $AllUsers == 1
    ${AndIf} $OldAll != ""
      !insertmacro IsInstallsDll $OldAll
    ${EndIf}
    ${If} $R4 == 0
    ${AndIf} $AllUsers == 0
    ${AndIf} $OldUser != ""
      !insertmacro IsInstallsDll $OldUser
    ${EndIf}
    ${If} $R4 == 0
      StrCpy $Other${_view} "The ${_view}-bit Kestavo.DVExtension is registered from $R3; the install points it at $INSTDIR\${_arch}\Kestavo.dll."
      StrCpy $Others "$Others$Other${_view}$\r$\n"
    ${EndIf}
  ${EndIf}
!macroend
Function FindOthers
  Push $R3
  Push $R4
  Push $8
  Push $9
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  StrCpy $Others ""
  StrCpy $Other32 ""
  StrCpy $Other64 ""
  !insertmacro OthersInView 32 x86
  ${If} ${RunningX64}
    !insertmacro OthersInView 64 x64
  ${EndIf}
  Pop $9
  Pop $8
  Pop $R4
  Pop $R3
FunctionEnd

Function OthersPage
  Call FindOthers
  ${If} $Others == ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Another Kestavo is registered" "The install will take its place."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 100% "$Others$\r$\nThat copy stays where it is; registering it again (INSTALL.txt) makes it the one Drivolan loads. The uninstaller of this install leaves alone a registration that is not its own."
  Pop $0
  nsDialogs::Show
FunctionEnd

Var CheckBox        ; the finish page's "Check this PC now"

Function FinishPageShow
  ${NSD_CreateCheckbox} 120u 160u 195u 10u "Check this PC now"
  Pop $CheckBox
  SetCtlColors $CheckBox "${MUI_TEXTCOLOR}" "${MUI_BGCOLOR}"
FunctionEnd

; kestavo-check of the Windows' own architecture, in a console that stays open.
Function FinishPageLeave
  ${NSD_GetState} $CheckBox $1
  ${If} $1 == ${BST_CHECKED}
    StrCpy $0 x86
    ${If} ${RunningX64}
      StrCpy $0 x64
    ${EndIf}
    Exec '"$SYSDIR\cmd.exe" /k ""$INSTDIR\$0\kestavo-check.exe" --earth"'
  ${EndIf}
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
    !insertmacro Note "regsvr32 ${_verb} of ${_arch}\Kestavo.dll failed (exit code $0)"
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
    !insertmacro Note "Could not give the users write access to $INSTDIR\${_arch} (exit code $0)"
    StrCpy $Failed 1
  ${EndIf}
  !insertmacro Run '"$SYSDIR\icacls.exe" "$INSTDIR\${_arch}\Kestavo.dll" /inheritance:r /grant:r ${SID_ADMINS}:F ${SID_SYSTEM}:F ${SID_USERS}:RX'
  Pop $0
  ${If} $0 != 0
    !insertmacro Note "Could not keep $INSTDIR\${_arch}\Kestavo.dll read-only for the users (exit code $0)"
    StrCpy $Failed 1
  ${EndIf}
!macroend

; A file's stamp as the record keeps it, "$R5 $R4 $R6": its size, and its time (high
; and low halves).
!macro FileStamp _path
  FileOpen $R4 "${_path}" r
  FileSeek $R4 0 END $R5
  FileClose $R4
  GetFileTime "${_path}" $R4 $R6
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
      !insertmacro FileStamp "$INSTDIR\$R8\$R9"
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

; Records the size and time of the installed file `_name` of `_arch`, so that the
; uninstaller can tell whether the user changed it.
!macro RecordFile _arch _name
  !insertmacro FileStamp "$INSTDIR\${_arch}\${_name}"
  WriteINIStr "$INSTDIR\${RECORD}" "${_arch}" "${_name}" "$R5 $R4 $R6"
!macroend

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
    !insertmacro Note "Kept ${_arch}\${_name}, which was changed; the new one is beside it as ${_name}.new"
    IntOp $KeptCount $KeptCount + 1
    ${If} $KeptList != ""
      StrCpy $KeptList "$KeptList, "
    ${EndIf}
    StrCpy $KeptList "$KeptList${_arch}\${_name}"
  ${Else}
    !if "${_arch}" == "x64"
      File "${STAGE_X64}/${_name}"
    !else
      File "${STAGE_X86}/${_name}"
    !endif
    !insertmacro RecordFile "${_arch}" "${_name}"
  ${EndIf}
!macroend

; Removes the install in $R0 (for all users when $R1 is 1) with its own uninstaller,
; unless it is the one being updated: the install folder and the users are the same.
; An install that cannot be removed ends the setup with exit code 5 before anything
; of this install is there.
Function RemoveInstall
  ${If} $R0 == $INSTDIR
  ${AndIf} $R1 == $AllUsers
    !insertmacro Note "Updating the install in $INSTDIR"
    Return
  ${EndIf}
  !insertmacro Note "Removing the Kestavo install in $R0 first, with its uninstaller"
  StrCpy $R2 ""
  ClearErrors
  ExecWait '"$R0\Uninstall.exe" /S _?=$R0' $R2
  ${If} ${Errors}
  ${OrIf} $R2 == 2
  ${OrIf} ${FileExists} "$R0\${RECORD}"
    !insertmacro Note "Its uninstaller did not remove it (exit code $R2): nothing is installed"
    MessageBox MB_ICONSTOP "The Kestavo install in $R0 could not be removed (its uninstaller's exit code is $R2), and two installs would stand in each other's way: nothing is installed. Remove it in Windows' list of installed programs first." /SD IDOK
    SetErrorLevel 5
    Abort
  ${EndIf}
  ${If} $R2 != 0
    !insertmacro Note "Its uninstaller could not unregister all of it (exit code $R2)"
  ${EndIf}
  ; An uninstaller run in its own folder may leave itself there.
  Delete "$R0\Uninstall.exe"
  RMDir "$R0"
  ${If} ${FileExists} "$R0\*.*"
    !insertmacro Note "$R0 keeps the files that were changed or added there"
  ${EndIf}
FunctionEnd

Function RemoveOtherInstalls
  ${If} $OldAll != ""
    StrCpy $R0 $OldAll
    StrCpy $R1 1
    Call RemoveInstall
  ${EndIf}
  ${If} $OldUser != ""
    StrCpy $R0 $OldUser
    StrCpy $R1 0
    Call RemoveInstall
  ${EndIf}
FunctionEnd

; $Created: the outermost folder of $INSTDIR that is not there yet ("" when $INSTDIR
; is), which the uninstaller removes again when it is empty.
Var Created
Function FindCreated
  StrCpy $Created ""
  StrCpy $0 $INSTDIR
  ${DoUntil} $0 == ""
    ${If} ${FileExists} "$0\*.*"
      ${ExitDo}
    ${EndIf}
    StrCpy $Created $0
    ${GetParent} $0 $0
  ${Loop}
FunctionEnd

; Kestavo writes every command to the log before it runs it: as the user who runs
; Drivolan, the setup program makes it where it is missing, clears its read-only
; attribute, gives the users write access for an install for all users, and then opens
; it for appending as Kestavo does (GENERIC_WRITE, shared, created when missing).
; Sets $LogNote, and exit code 3 when it still cannot be written.
Function CheckLog
  System::Call 'kernel32::GetFileAttributesW(w "${LOG}") i .r0'
  ${If} $0 != -1
    IntOp $1 $0 & 0x11 ; FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY
    ${If} $1 == 1
      IntOp $1 $0 & 0xFFFFFFFE
      System::Call 'kernel32::SetFileAttributesW(w "${LOG}", i r1) i .r2'
      ${If} $2 != 0
        !insertmacro Note "Cleared the read-only attribute of ${LOG}"
      ${Else}
        !insertmacro Note "Could not clear the read-only attribute of ${LOG}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
    ${IfNot} ${FileExists} "${LOG}"
      FileOpen $1 "${LOG}" w
      FileClose $1
    ${EndIf}
    !insertmacro Run '"$SYSDIR\icacls.exe" "${LOG}" /grant ${SID_USERS}:M'
    Pop $0
    ${If} $0 != 0
      !insertmacro Note "Could not give the users write access to ${LOG} (icacls exit code $0)"
      StrCpy $ExitCode 3
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::CreateFileW(w "${LOG}", i 0x40000000, i 3, p 0, i 4, i 0x80, p 0) p .r1 ? e'
  Pop $2
  ${If} $1 P<> -1
    System::Call 'kernel32::CloseHandle(p r1)'
  ${Else}
    !insertmacro Note "${LOG} cannot be opened for appending (Windows error $2)"
    StrCpy $ExitCode 3
  ${EndIf}
  ${If} $ExitCode == 3
    StrCpy $LogNote "Kestavo cannot write its log ${LOG}, and without it every skin command fails. INSTALL.txt says how an administrator mends it."
    MessageBox MB_ICONEXCLAMATION "Kestavo cannot write its log ${LOG}, and without it every skin command fails. In a command prompt opened with $\"Run as administrator$\", make it a file that the users may write:$\r$\n$\r$\n  attrib -r C:\kestavo.txt$\r$\n  type nul >> C:\kestavo.txt$\r$\n  icacls C:\kestavo.txt /grant *S-1-5-32-545:M$\r$\n$\r$\n(If C:\kestavo.txt is a folder, rename it first.)" /SD IDOK
  ${ElseIf} $AllUsers == 1
    StrCpy $LogNote "Every user may write Kestavo's log, ${LOG}."
  ${Else}
    StrCpy $LogNote "You may write Kestavo's log, ${LOG}. Any other user who runs Drivolan must be able to write it too, or every skin command fails (INSTALL.txt)."
  ${EndIf}
  !insertmacro Note "$LogNote"
FunctionEnd

Section "Kestavo" SecMain
  SectionIn RO
  StrCpy $SetupLog ""
  StrCpy $Pending ""
  StrCpy $KeptCount 0
  StrCpy $KeptList ""
  ${If} $AllUsers == 1
    SetShellVarContext all
    !insertmacro Note "Kestavo ${VERSION} setup: installing for all users into $INSTDIR"
  ${Else}
    SetShellVarContext current
    !insertmacro Note "Kestavo ${VERSION} setup: installing for the current user into $INSTDIR"
  ${EndIf}
  Call RemoveOtherInstalls
  Call FindOthers
  ${If} $Others != ""
    !insertmacro Note "Another Kestavo is registered; the install takes its place, and the copy stays where it is:"
    ${If} $Other32 != ""
      !insertmacro Note "$Other32"
    ${EndIf}
    ${If} $Other64 != ""
      !insertmacro Note "$Other64"
    ${EndIf}
  ${EndIf}
  Call FindCreated

  SetOutPath "$INSTDIR"
  FileOpen $SetupLog "$INSTDIR\${SETUP_LOG}" a
  FileSeek $SetupLog 0 END
  FileWriteUTF16LE /BOM $SetupLog "$Pending"
  StrCpy $Pending ""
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
  ${If} $Created != ""
    WriteINIStr "$INSTDIR\${RECORD}" "Setup" "Created" "$Created"
  ${EndIf}
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  ; With _?= the uninstaller runs where it is instead of from a copy in %TEMP% that
  ; returns at once, so that a script gets its exit code.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $AllUsers == 1
    !insertmacro GrantFolder x86
    ${If} ${RunningX64}
      !insertmacro GrantFolder x64
    ${EndIf}
  ${EndIf}
  Call CheckLog

  !insertmacro Regsvr32 "" x86
  ${If} ${RunningX64}
    !insertmacro Regsvr32 "" x64
  ${EndIf}

  ; The finish page names the kept files while they are few enough to fit.
  ${If} $KeptCount > 3
    StrCpy $KeptNote "$\r$\n$\r$\nThe update kept $KeptCount data files that were changed (${SETUP_LOG} names them); the new one is beside each as <name>.new."
  ${ElseIf} $KeptCount > 0
    StrCpy $KeptNote "$\r$\n$\r$\nThe update kept the changed $KeptList; the new one is beside each as <name>.new."
  ${EndIf}
  ${If} $Failed == 1
    SetErrorLevel 1
    !insertmacro Note "A step failed: exit code 1"
    MessageBox MB_ICONEXCLAMATION "A step of the install failed; the details and ${SETUP_LOG} list it. Kestavo may not work until it is mended." /SD IDOK
  ${ElseIf} $ExitCode != 0
    SetErrorLevel $ExitCode
    !insertmacro Note "Installed: exit code $ExitCode"
  ${Else}
    !insertmacro Note "Installed: exit code 0"
  ${EndIf}
  FileWriteUTF16LE $SetupLog "$\r$\n"
  FileClose $SetupLog
  StrCpy $SetupLog ""
SectionEnd

; --- the steady camera ----------------------------------------------------------------
; Kestavo.ini with the recommended camera hold (the values of Kestavo.ini.example)
; beside each DLL, unless a Kestavo.ini is there already: one is never overwritten.
; It is recorded like a data file, so the uninstaller removes it unless it was
; changed. Ticked by default; /NoSteadyCamera leaves it out (a silent install too).

!macro SteadyCameraIni _arch _stage
  ${If} ${FileExists} "$INSTDIR\${_arch}\Kestavo.ini"
    DetailPrint "Kept ${_arch}\Kestavo.ini as it is"
  ${Else}
    SetOutPath "$INSTDIR\${_arch}"
    File "/oname=Kestavo.ini" "${_stage}/Kestavo.ini.example"
    !insertmacro RecordFile "${_arch}" Kestavo.ini
    DetailPrint "Wrote ${_arch}\Kestavo.ini: the steady camera"
  ${EndIf}
!macroend

Section "Steady camera (recommended)" SecSteadyCamera
  !insertmacro SteadyCameraIni x86 "${STAGE_X86}"
  ${If} ${RunningX64}
    !insertmacro SteadyCameraIni x64 "${STAGE_X64}"
  ${EndIf}
SectionEnd

LangString DESC_SecMain ${LANG_ENGLISH} "Kestavo.dll for 32-bit and 64-bit Drivolan, its data files, INSTALL.txt and skins.md."
LangString DESC_SecSteadyCamera ${LANG_ENGLISH} "A Kestavo.ini that keeps the map from zooming in and out in stop-and-go traffic and the camera from spinning while the car stands. One that is there already is kept. Delete Kestavo.ini to turn it off."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} $(DESC_SecMain)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecSteadyCamera} $(DESC_SecSteadyCamera)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function SteadyCameraOption
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NoSteadyCamera" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecSteadyCamera}
  ${EndIf}
FunctionEnd

; --- uninstall ------------------------------------------------------------------------

Var LeftOthers      ; the registrations of other copies that the uninstaller left

; Removes $INSTDIR and the folders above it that the setup program made ($Created),
; while they are empty.
Function un.RemoveFolders
  RMDir "$INSTDIR"
  ${If} $Created != ""
    StrLen $1 $Created
    ${GetParent} $INSTDIR $0
    ${Do}
      StrLen $2 $0
      ${IfThen} $2 < $1 ${|} ${ExitDo} ${|}
      RMDir $0
      ${GetParent} $0 $0
    ${Loop}
  ${EndIf}
FunctionEnd

Function un.onInit
  StrCpy $Failed 0
  ; The copy that an uninstaller run in place left behind: /Tidy=<folders it made>.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/Tidy=" $Created
  ${IfNot} ${Errors}
    ${For} $R1 1 150
      Delete "$INSTDIR\Uninstall.exe"
      ${IfNotThen} ${FileExists} "$INSTDIR\Uninstall.exe" ${|} ${ExitFor} ${|}
      Sleep 200
    ${Next}
    Call un.RemoveFolders
    Delete /REBOOTOK "$EXEPATH"
    Quit
  ${EndIf}
  StrCpy $R2 0
  Call un.FirstUnknownWord
  ${If} $R1 != ""
    !insertmacro Refuse 2 "$R1 is not an option of Kestavo's uninstaller. It takes /S (silent)."
  ${EndIf}
  ClearErrors
  ReadINIStr $AllUsers "$INSTDIR\${RECORD}" "Setup" "AllUsers"
  ${If} ${Errors}
    !insertmacro Refuse 2 "$INSTDIR holds no Kestavo install record (${RECORD}); nothing is removed."
  ${EndIf}
  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      !insertmacro Refuse 2 "Kestavo was installed for all users: removing it needs an administrator."
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Unregisters the DLL of `_arch` when the `_view`-bit view names a DLL of this
; install; a registration of another copy stays.
!macro UnregisterOwn _arch _view
  !insertmacro RegisteredServer ${_view}
  !insertmacro IsInstallsDll $INSTDIR
  ${If} $R3 == ""
    DetailPrint "No Kestavo is registered in the ${_view}-bit view"
  ${ElseIf} $R4 == 1
    ${If} ${FileExists} "$INSTDIR\${_arch}\Kestavo.dll"
      !insertmacro Regsvr32 "/u" ${_arch}
    ${EndIf}
  ${Else}
    DetailPrint "Left the ${_view}-bit registration of $R3: it is not this install's"
    StrCpy $LeftOthers "$LeftOthers$\r$\n  $R3"
  ${EndIf}
!macroend

; Removes the data file unless it was changed since it was installed.
!macro UninstallDataFile _arch _name
  ${If} ${FileExists} "$INSTDIR\${_arch}\${_name}"
    StrCpy $R8 "${_arch}"
    StrCpy $R9 "${_name}"
    Call un.IsChanged
    ${If} $R7 == 1
      DetailPrint "Kept ${_arch}\${_name}: it was changed after the install"
    ${Else}
      Delete "$INSTDIR\${_arch}\${_name}"
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\${_arch}\${_name}.new"
!macroend

; $Kept gets a line for each file or folder that is left in the folder of `_arch`, up
; to ten of them (the details name every one).
!macro UninstallFolder _arch
  Delete "$INSTDIR\${_arch}\Kestavo.dll"
  Delete "$INSTDIR\${_arch}\kestavo-check.exe"
  !insertmacro KestavoDataFiles UninstallDataFile ${_arch}
  !insertmacro UninstallDataFile ${_arch} Kestavo.ini
  ; What Kestavo wrote there, and what a write cut short may have left.
  Delete "$INSTDIR\${_arch}\NET.kml"
  Delete "$INSTDIR\${_arch}\GPS.kml"
  Delete "$INSTDIR\${_arch}\Mode.kml"
  Delete "$INSTDIR\${_arch}\*.kestavo-new"
  RMDir "$INSTDIR\${_arch}"
  ClearErrors
  FindFirst $R4 $R5 "$INSTDIR\${_arch}\*"
  ${DoUntil} ${Errors}
    ${If} $R5 != "."
    ${AndIf} $R5 != ".."
    ${AndIf} $R5 != ""
      ${If} ${FileExists} "$INSTDIR\${_arch}\$R5\*.*"
        StrCpy $R5 "$R5\"
      ${EndIf}
      DetailPrint "Kept ${_arch}\$R5"
      IntOp $KeptCount $KeptCount + 1
      ${If} $KeptCount <= 10
        StrCpy $Kept "$Kept$\r$\n  ${_arch}\$R5"
      ${EndIf}
    ${EndIf}
    FindNext $R4 $R5
  ${Loop}
  FindClose $R4
!macroend

Section "Uninstall"
  StrCpy $Kept ""
  StrCpy $KeptCount 0
  StrCpy $LeftOthers ""
  !insertmacro UnregisterOwn x86 32
  ${If} ${RunningX64}
    !insertmacro UnregisterOwn x64 64
  ${EndIf}

  !insertmacro UninstallFolder x86
  !insertmacro UninstallFolder x64
  ${If} $KeptCount > 10
    IntOp $0 $KeptCount - 10
    StrCpy $Kept "$Kept$\r$\n  and $0 more (the details name them)"
  ${EndIf}
  ReadINIStr $Created "$INSTDIR\${RECORD}" "Setup" "Created"
  Delete "$INSTDIR\INSTALL.txt"
  Delete "$INSTDIR\skins.md"
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\${SETUP_LOG}"
  ${If} $EXEDIR == $INSTDIR
    ; Run in place (_?=), it cannot delete itself: a copy in %TEMP% waits until it
    ; has ended and removes it and the folders.
    GetTempFileName $0
    CopyFiles /SILENT "$EXEPATH" $0
    Exec '"$0" /S /Tidy="$Created" _?=$INSTDIR'
  ${Else}
    Delete "$INSTDIR\Uninstall.exe"
    Call un.RemoveFolders
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ${If} $Failed == 1
    SetErrorLevel 1
    MessageBox MB_ICONEXCLAMATION "Kestavo's files are removed, but it could not be unregistered (see the details): its registry entries remain." /SD IDOK
  ${EndIf}
  ${If} $LeftOthers != ""
    StrCpy $LeftOthers "$\r$\n$\r$\nThe registration of another Kestavo stays:$LeftOthers"
  ${EndIf}
  ${If} $Kept != ""
    MessageBox MB_ICONINFORMATION "Kestavo is removed. These were changed or added after the install and are kept in $INSTDIR:$Kept$\r$\n$\r$\nThe log ${LOG} is kept too.$LeftOthers" /SD IDOK
  ${ElseIf} $LeftOthers != ""
    MessageBox MB_ICONINFORMATION "Kestavo is removed. The log ${LOG} is kept.$LeftOthers" /SD IDOK
  ${EndIf}
  DetailPrint "The log ${LOG} is kept."
SectionEnd
