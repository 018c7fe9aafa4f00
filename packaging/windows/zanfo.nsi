; The Windows installer: Zanfo under Program Files, a Start-menu folder, an
; uninstaller in Apps & Features, .xxx files opening in the window, and (a
; choice, checked by default) "Protect with Zanfo" on a right click.
; makensis -DVERSION=... -DCLI=... [-DWINDOW=...] -DOUTFILE=... zanfo.nsi
; Installs and removes silently with /S.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "x64.nsh"

!define UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanfo"

Name "Zanfo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zanfo"
InstallDirRegKey HKLM "${UNINSTALL}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Zanfo"
VIAddVersionKey "FileDescription" "Zanfo setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "tarvi.example"
VIAddVersionKey "LegalCopyright" "Zanfo developers"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Zanfo"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=zanfo-cli.exe" "${CLI}"
  File "/oname=README.txt" "${README}"
!ifdef WINDOW
  File "/oname=zanfo.exe" "${WINDOW}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Zanfo"
!ifdef WINDOW
  CreateShortcut "$SMPROGRAMS\Zanfo\Zanfo.lnk" "$INSTDIR\zanfo.exe"
!endif
  CreateShortcut "$SMPROGRAMS\Zanfo\Zanfo (command line).lnk" "$SYSDIR\cmd.exe" '/k "cd /d "$INSTDIR" && zanfo-cli --help"'
  CreateShortcut "$SMPROGRAMS\Zanfo\Uninstall Zanfo.lnk" "$INSTDIR\uninstall.exe"

!ifdef WINDOW
  ; Protected files open in the window, ready for Decodify File.
  WriteRegStr HKLM "Software\Classes\.xxx" "" "Zanfo.ProtectedFile"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile" "" "Zanfo protected file"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile\DefaultIcon" "" "$INSTDIR\zanfo.exe,0"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile\shell\open\command" "" '"$INSTDIR\zanfo.exe" "%1"'
!endif

  WriteRegStr HKLM "${UNINSTALL}" "DisplayName" "Zanfo"
  WriteRegStr HKLM "${UNINSTALL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL}" "Publisher" "tarvi.example"
  WriteRegStr HKLM "${UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL}" "NoRepair" 1
SectionEnd

!ifdef WINDOW
!macro Verb KEY NAME ID OPTION
  ; The name in the user's language, from zanfo.exe's own string table; the
  ; English one where a shell reads no MUIVerb.
  WriteRegStr HKLM "Software\Classes\${KEY}" "" "${NAME}"
  WriteRegStr HKLM "Software\Classes\${KEY}" "MUIVerb" "@$INSTDIR\zanfo.exe,-${ID}"
  WriteRegStr HKLM "Software\Classes\${KEY}" "Icon" "$INSTDIR\zanfo.exe,0"
  ; Explorer starts one zanfo.exe a file, however many are chosen; the first gathers them all.
  WriteRegStr HKLM "Software\Classes\${KEY}" "MultiSelectModel" "Player"
  WriteRegStr HKLM "Software\Classes\${KEY}\command" "" '"$INSTDIR\zanfo.exe" ${OPTION} -- "%1"'
!macroend

; Classic shell verbs (Windows 11 lists them under "Show more options": its
; top-level menu takes only signed packaged extensions).
Section "Add Protect with Zanfo to the right-click menu" Verbs
  SetRegView 64
  !insertmacro Verb "*\shell\ZanfoProtect" "Protect with Zanfo…" 201 "--protect"
  !insertmacro Verb "Directory\shell\ZanfoProtect" "Protect with Zanfo…" 201 "--protect"
  !insertmacro Verb "SystemFileAssociations\.xxx\shell\ZanfoOpen" "Open with Zanfo…" 202 "--unprotect"
  !insertmacro Verb "SystemFileAssociations\.age\shell\ZanfoOpen" "Open with Zanfo…" 202 "--unprotect"
SectionEnd
!endif

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$INSTDIR\zanfo-cli.exe"
  Delete "$INSTDIR\zanfo.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zanfo\Zanfo.lnk"
  Delete "$SMPROGRAMS\Zanfo\Zanfo (command line).lnk"
  Delete "$SMPROGRAMS\Zanfo\Uninstall Zanfo.lnk"
  RMDir "$SMPROGRAMS\Zanfo"
  ; Only the association this installer made.
  ReadRegStr $0 HKLM "Software\Classes\.xxx" ""
  ${If} $0 == "Zanfo.ProtectedFile"
    DeleteRegKey HKLM "Software\Classes\.xxx"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\Zanfo.ProtectedFile"
  DeleteRegKey HKLM "Software\Classes\*\shell\ZanfoProtect"
  DeleteRegKey HKLM "Software\Classes\Directory\shell\ZanfoProtect"
  DeleteRegKey HKLM "Software\Classes\SystemFileAssociations\.xxx\shell\ZanfoOpen"
  DeleteRegKey HKLM "Software\Classes\SystemFileAssociations\.age\shell\ZanfoOpen"
  DeleteRegKey HKLM "${UNINSTALL}"
SectionEnd
