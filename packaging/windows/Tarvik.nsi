; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: puts Tarvik.vst3 in the common VST3 folder and registers an uninstaller.
; Built by the windows preset (cmake/WindowsBuild.cmake), which defines VERSION, BUNDLE (the built
; Tarvik.vst3 folder), PRESETS (the folder of factory .vstpreset files), OUTFILE and LICENCE (the
; licence text). The presets go to the VST 3 shared factory preset folder,
; ProgramData\VST3 Presets\Quillfen\Tarvik.
; A 64-bit installer, like the module it carries (and Wine runs it without 32-bit support).
Target amd64-unicode
!include x64.nsh

Name "Tarvik ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$COMMONFILES64\VST3"
SetCompressor /SOLID lzma
; No file times inside: the same files then give the same installer, whenever they were built.
SetDateSave off

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen Tarvik"
!define UNINSTALLER_DIR "$PROGRAMFILES64\Quillfen\Tarvik"

; The GPL-3 text (LICENCE, copied from Debian's common licences) before anything is installed.
LicenseData "${LICENCE}"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ; A 64-bit module for 64-bit hosts: the 64-bit folders and registry view.
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Tarvik needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  StrCpy $INSTDIR "$COMMONFILES64\VST3"
FunctionEnd

Section "Tarvik VST3"
  SetOutPath "$INSTDIR\Tarvik.vst3\Contents\x86_64-win"
  File "${BUNDLE}\Contents\x86_64-win\Tarvik.vst3"
  SetOutPath "$INSTDIR\Tarvik.vst3\Contents\Resources"
  File "${BUNDLE}\Contents\Resources\moduleinfo.json"
  SetOutPath "$INSTDIR\Tarvik.vst3\Contents\Resources\Snapshots"
  File "${BUNDLE}\Contents\Resources\Snapshots\*.png"

  SetShellVarContext all
  SetOutPath "$APPDATA\VST3 Presets\Quillfen\Tarvik"
  File "${PRESETS}\*.vstpreset"

  CreateDirectory "${UNINSTALLER_DIR}"
  WriteUninstaller "${UNINSTALLER_DIR}\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvik (VST3)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillfen"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.quillfen.com"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\Tarvik.vst3"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${UNINSTALLER_DIR}\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${UNINSTALLER_DIR}\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; Where the installer put the bundle, even if the user chose another folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "" 0 +2
    StrCpy $0 "$COMMONFILES64\VST3\Tarvik.vst3"
  Delete "$0\Contents\x86_64-win\Tarvik.vst3"
  RMDir "$0\Contents\x86_64-win"
  Delete "$0\Contents\Resources\Snapshots\*.png"
  RMDir "$0\Contents\Resources\Snapshots"
  Delete "$0\Contents\Resources\moduleinfo.json"
  RMDir "$0\Contents\Resources"
  RMDir "$0\Contents"
  RMDir "$0"

  SetShellVarContext all
  Delete "$APPDATA\VST3 Presets\Quillfen\Tarvik\*.vstpreset"
  RMDir "$APPDATA\VST3 Presets\Quillfen\Tarvik"
  RMDir "$APPDATA\VST3 Presets\Quillfen"
  RMDir "$APPDATA\VST3 Presets"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "${UNINSTALLER_DIR}\Uninstall.exe"
  RMDir "${UNINSTALLER_DIR}"
  RMDir "$PROGRAMFILES64\Quillfen"
SectionEnd
