; The control's Windows installer: the 32-bit control and, on 64-bit Windows, the 64-bit
; one, each with its side-by-side manifest, registered with the regsvr32 of its bitness.
;   setup.exe [/S] [/ALLUSERS] [/D=FOLDER]
; By default it installs for the current user, needing no administrator: into
; %LOCALAPPDATA%\Programs\ZUVStringCompress, registered with "regsvr32 /n /i:user" (keys below
; HKCU\Software\Classes), its uninstall entry below HKCU. /ALLUSERS installs for the machine
; (an administrator): into Program Files, registered with plain regsvr32, the uninstall entry
; below HKLM. The uninstaller unregisters the controls and removes every file and key the
; installer made, and the engine files the controls cached in the user's temporary folder.
;
; Built by com/CMakeLists.txt in the 64-bit tree, which defines VERSION, OUTFILE, OCX32,
; MANIFEST32, OCX64 and MANIFEST64 (makensis -D).
Unicode true
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "ZUVStringCompress"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define USER_FOLDER "$LOCALAPPDATA\Programs\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "${USER_FOLDER}"
SetCompressor zlib
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 for a machine-wide installation (/ALLUSERS), 0 for the current user's.
Var AllUsers

; ChooseScope: reads /ALLUSERS from the command line into $AllUsers and sets the shell
; folders ($LOCALAPPDATA, $PROGRAMFILES) of that scope.
!macro ChooseScope
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers = 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; Register TOOL_DIR OCX UNDO: runs the regsvr32 in TOOL_DIR on OCX (UNDO: "/u " or ""),
; per user or for the machine; its exit code in $0.
!macro RunRegsvr32 TOOL_DIR OCX UNDO
  ${If} $AllUsers = 1
    ExecWait '"${TOOL_DIR}\regsvr32.exe" /s ${UNDO}"${OCX}"' $0
  ${Else}
    ExecWait '"${TOOL_DIR}\regsvr32.exe" /s ${UNDO}/n /i:user "${OCX}"' $0
  ${EndIf}
!macroend

; The 64-bit regsvr32: System32 as the 64-bit system sees it, while this 32-bit program's
; view of it is redirected to SysWOW64.
!macro RunRegsvr32Native OCX UNDO
  ${DisableX64FSRedirection}
  !insertmacro RunRegsvr32 "$WINDIR\System32" "${OCX}" "${UNDO}"
  ${EnableX64FSRedirection}
!macroend

Function .onInit
  ; /D= wins; otherwise a machine-wide installation goes to Program Files. The default
  ; folder is the current user's, compared before the scope changes what it expands to.
  SetShellVarContext current
  StrCpy $R3 0
  ${If} $INSTDIR == "${USER_FOLDER}"
    StrCpy $R3 1
  ${EndIf}
  !insertmacro ChooseScope
  ${If} $AllUsers = 1
  ${AndIf} $R3 = 1
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function Fail
  Pop $R9
  DetailPrint "$R9"
  MessageBox MB_ICONSTOP|MB_OK "$R9" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

Section "Install"
  ; Whether this installation makes the user's Programs folder (the uninstaller then
  ; removes it once empty).
  StrCpy $R8 0
  ${If} $AllUsers = 0
  ${AndIfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    StrCpy $R8 1
  ${EndIf}
  SetOutPath "$INSTDIR\x86"
  File "/oname=ZUVStringCompress.ocx" "${OCX32}"
  File "/oname=ZUVStringCompress.sxs.manifest" "${MANIFEST32}"
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\x64"
    File "/oname=ZUVStringCompress.ocx" "${OCX64}"
    File "/oname=ZUVStringCompress.sxs.manifest" "${MANIFEST64}"
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The uninstall entry first, so that a failed registration can still be undone.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "ZUV Software"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ${If} $AllUsers = 1
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S /ALLUSERS'
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeProgramsFolder" $R8

  ; This installer is a 32-bit program: its $SYSDIR is the 32-bit system folder.
  !insertmacro RunRegsvr32 "$SYSDIR" "$INSTDIR\x86\ZUVStringCompress.ocx" ""
  ${If} $0 != 0
    Push "Registering the 32-bit control failed (regsvr32 answered $0)."
    Call Fail
  ${EndIf}
  ${If} ${RunningX64}
    !insertmacro RunRegsvr32Native "$INSTDIR\x64\ZUVStringCompress.ocx" ""
    ${If} $0 != 0
      Push "Registering the 64-bit control failed (regsvr32 answered $0)."
      Call Fail
    ${EndIf}
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro ChooseScope
FunctionEnd

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\x64\ZUVStringCompress.ocx"
  ${AndIf} ${RunningX64}
    !insertmacro RunRegsvr32Native "$INSTDIR\x64\ZUVStringCompress.ocx" "/u "
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\x86\ZUVStringCompress.ocx"
    !insertmacro RunRegsvr32 "$SYSDIR" "$INSTDIR\x86\ZUVStringCompress.ocx" "/u "
  ${EndIf}
  Delete "$INSTDIR\x64\ZUVStringCompress.ocx"
  Delete "$INSTDIR\x64\ZUVStringCompress.sxs.manifest"
  RMDir "$INSTDIR\x64"
  Delete "$INSTDIR\x86\ZUVStringCompress.ocx"
  Delete "$INSTDIR\x86\ZUVStringCompress.sxs.manifest"
  RMDir "$INSTDIR\x86"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The user's Programs folder, when the installation made it and nothing else is in it.
  ReadRegDWORD $R8 SHCTX "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $R8 = 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  ; The engine files the controls copied on first use (this user's).
  Delete "$TEMP\ZUVSoftware\zuvstring110.zuv"
  Delete "$TEMP\ZUVSoftware\zuvstring110-x64.zuv"
  RMDir "$TEMP\ZUVSoftware"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
