; The Windows installer: Zanfo under Program Files, a Start-menu folder, an
; uninstaller in Apps & Features, .xxx files opening in the window, and two
; choices: "Protect with Zanfo" on a right click (checked by default) and
; zanfo-cli on the PATH (checked by default). In English, Spanish or
; Portuguese: the Windows display language unless the user picks another.
; makensis -INPUTCHARSET UTF8 -DVERSION=... -DCLI=... -DICON=... [-DWINDOW=...] -DOUTFILE=... zanfo.nsi
; Installs and removes silently with /S; /NOPATH leaves zanfo-cli off the PATH
; (taking away the entry an earlier install added).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"
!include "Sections.nsh"

${StrStr}
${StrRep}
${UnStrRep}

!define UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanfo"
!define ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define WINDOW_CLASS "TFP"
; The longest PATH that a folder can join or leave inside NSIS's strings,
; with the separators the work adds.
!define /math PATH_ROOM ${NSIS_MAX_STRLEN} - 3

Name "Zanfo ${VERSION}"
; No build tool's name at the foot of the pages.
BrandingText " "
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Zanfo"
InstallDirRegKey HKLM "${UNINSTALL}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Zanfo"
VIAddVersionKey /LANG=1033 "FileDescription" "Zanfo setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "tarvi.example"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Zanfo developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_SMALLDESC
; The language chosen is the uninstaller's too.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_LANGDLL_ALLLANGUAGES

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "PortugueseBR"

!macro Text NAME EN ES PT
  LangString ${NAME} ${LANG_ENGLISH} "${EN}"
  LangString ${NAME} ${LANG_SPANISH} "${ES}"
  LangString ${NAME} ${LANG_PORTUGUESEBR} "${PT}"
!macroend
!insertmacro Text CliShortcut "Zanfo (command line)" "Zanfo (línea de comandos)" "Zanfo (linha de comando)"
!insertmacro Text UninstallShortcut "Uninstall Zanfo" "Desinstalar Zanfo" "Desinstalar o Zanfo"
!insertmacro Text FileType "Zanfo protected file" "Archivo protegido por Zanfo" "Arquivo protegido pelo Zanfo"
!insertmacro Text VerbsSection "Add Protect with Zanfo to the right-click menu" \
  "Añadir Proteger con Zanfo al menú contextual" "Adicionar Proteger com o Zanfo ao menu de contexto"
!insertmacro Text VerbsHelp "Protect with Zanfo on files and folders, Open with Zanfo on protected files." \
  "Proteger con Zanfo en archivos y carpetas, Abrir con Zanfo en los archivos protegidos." \
  "Proteger com o Zanfo em arquivos e pastas, Abrir com o Zanfo nos arquivos protegidos."
!insertmacro Text PathSection "Add zanfo-cli to the PATH" "Añadir zanfo-cli al PATH" "Adicionar o zanfo-cli ao PATH"
!insertmacro Text PathHelp "zanfo-cli runs from any command prompt, in any folder." \
  "zanfo-cli se ejecuta desde cualquier símbolo del sistema, en cualquier carpeta." \
  "O zanfo-cli roda em qualquer prompt de comando, em qualquer pasta."
!insertmacro Text MainHelp "The Zanfo window and zanfo-cli." "La ventana de Zanfo y zanfo-cli." "A janela do Zanfo e o zanfo-cli."
!insertmacro Text PathTooLong "The PATH is too long for the installer to change it safely: zanfo-cli was not added to it." \
  "El PATH es demasiado largo para que el instalador lo cambie con seguridad: zanfo-cli no se añadió." \
  "O PATH é longo demais para o instalador alterá-lo com segurança: o zanfo-cli não foi adicionado."
!insertmacro Text CloseZanfo "Zanfo is open. Close it and go on?" "Zanfo está abierto. ¿Cerrarlo y continuar?" \
  "O Zanfo está aberto. Fechá-lo e continuar?"
!insertmacro Text StillOpen "Zanfo is still open: finish what it is doing and close it, then press Retry." \
  "Zanfo sigue abierto: termine lo que está haciendo y ciérrelo; luego pulse Reintentar." \
  "O Zanfo continua aberto: termine o que ele está fazendo e feche-o; depois clique em Repetir."
!insertmacro Text InUse "A Zanfo program is still running ($R9). Close it, then press Retry." \
  "Un programa de Zanfo sigue en ejecución ($R9). Ciérrelo y pulse Reintentar." \
  "Um programa do Zanfo continua em execução ($R9). Feche-o e clique em Repetir."

; Every Zanfo window is asked to close, as its close button asks, and the
; process waited for. A window with a box of its own open, or busy with a run,
; is left to the user: the installer waits for Retry. Cancel ends the
; installer with nothing changed; so does a silent run that meets one.
!macro CloseWindows UN
Function ${UN}CloseWindows
  FindWindow $R0 "${WINDOW_CLASS}"
  ${If} $R0 = 0
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONQUESTION "$(CloseZanfo)" /SD IDOK IDOK next
  Abort
  next:
  FindWindow $R0 "${WINDOW_CLASS}"
  ${If} $R0 = 0
    Return
  ${EndIf}
  System::Call "user32::IsWindowEnabled(p R0) i .R1"
  ${If} $R1 <> 0
    System::Call "user32::GetWindowThreadProcessId(p R0, *i .R2)"
    System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i R2) p .R3"
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${If} $R3 != 0
      System::Call "kernel32::WaitForSingleObject(p R3, i 10000) i .R4"
      System::Call "kernel32::CloseHandle(p R3)"
      ${If} $R4 = 0
        Goto next
      ${EndIf}
    ${Else}
      Sleep 1000
      IsWindow $R0 0 next
    ${EndIf}
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillOpen)" /SD IDCANCEL IDRETRY next
  Abort
FunctionEnd

; A program still running (zanfo-cli in a console, a window of an earlier
; version) cannot be replaced or removed: found before anything changes.
; Each name in $INSTDIR is tried for writing; one in use fails.
Function ${UN}ProgramsFree
  ${ForEach} $R8 0 1 + 1
    ${If} $R8 = 0
      StrCpy $R9 "zanfo.exe"
    ${Else}
      StrCpy $R9 "zanfo-cli.exe"
    ${EndIf}
    again:
    ${If} ${FileExists} "$INSTDIR\$R9"
      ClearErrors
      FileOpen $R7 "$INSTDIR\$R9" a
      ${If} ${Errors}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(InUse)" /SD IDCANCEL IDRETRY again
        Abort
      ${EndIf}
      FileClose $R7
    ${EndIf}
  ${Next}
FunctionEnd
!macroend
!insertmacro CloseWindows ""
!insertmacro CloseWindows "un."

Function .onInit
  ${IfNot} ${Silent}
    !insertmacro MUI_LANGDLL_DISPLAY
  ${EndIf}
  Call ChoicesFromCommandLine
FunctionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

; Takes out of the machine's PATH the entry this installer added, where it
; added one, and only from a PATH read whole; then forgets it added one.
; UN: "un." in the uninstaller, "" in the installer.
!macro RemovePathEntry UN
  ReadRegDWORD $0 HKLM "${UNINSTALL}" "AddedToPath"
  ${If} $0 = 1
    ClearErrors
    ReadRegStr $1 HKLM "${ENVIRONMENT}" "Path"
    StrLen $3 $1
    ${IfNot} ${Errors}
    ${AndIf} $3 < ${PATH_ROOM}
!if "${UN}" == "un."
      ${UnStrRep} $2 ";$1;" ";$INSTDIR;" ";"
!else
      ${StrRep} $2 ";$1;" ";$INSTDIR;" ";"
!endif
      StrCpy $2 $2 "" 1  ; the ; added at each end
      StrCpy $2 $2 -1
      ${If} $2 != $1
        WriteRegExpandStr HKLM "${ENVIRONMENT}" "Path" $2
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
      ${EndIf}
    ${EndIf}
    DeleteRegValue HKLM "${UNINSTALL}" "AddedToPath"
  ${EndIf}
!macroend

; The Start-menu names in any of the three languages: the installer's
; language may not have been this one's.
!macro RemoveShortcut EN ES PT
  Delete "$SMPROGRAMS\Zanfo\${EN}.lnk"
  Delete "$SMPROGRAMS\Zanfo\${ES}.lnk"
  Delete "$SMPROGRAMS\Zanfo\${PT}.lnk"
!macroend

Section "Zanfo" Main
  SectionIn RO
  SetRegView 64
  SetShellVarContext all
  Call CloseWindows
  Call ProgramsFree
  SetOutPath "$INSTDIR"
  File "/oname=zanfo-cli.exe" "${CLI}"
  File "/oname=README.txt" "${README}"
!ifdef WINDOW
  File "/oname=zanfo.exe" "${WINDOW}"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; A reinstall in another language leaves no shortcuts of the earlier one.
  !insertmacro RemoveShortcut "Zanfo (command line)" "Zanfo (línea de comandos)" "Zanfo (linha de comando)"
  !insertmacro RemoveShortcut "Uninstall Zanfo" "Desinstalar Zanfo" "Desinstalar o Zanfo"
  CreateDirectory "$SMPROGRAMS\Zanfo"
!ifdef WINDOW
  CreateShortcut "$SMPROGRAMS\Zanfo\Zanfo.lnk" "$INSTDIR\zanfo.exe"
!endif
  ; The command line starts in the user's Documents, zanfo-cli found wherever
  ; the PATH choice went.
  CreateShortcut "$SMPROGRAMS\Zanfo\$(CliShortcut).lnk" "$SYSDIR\cmd.exe" \
    '/k "set "PATH=$INSTDIR;%PATH%" & cd /d "%USERPROFILE%" & cd Documents 2>nul & zanfo-cli --help"' \
    "$INSTDIR\zanfo-cli.exe" 0
  CreateShortcut "$SMPROGRAMS\Zanfo\$(UninstallShortcut).lnk" "$INSTDIR\uninstall.exe"

!ifdef WINDOW
  ; Protected files, of either format, open in the window, ready for Decodify File.
  WriteRegStr HKLM "Software\Classes\.xxx" "" "Zanfo.ProtectedFile"
  WriteRegStr HKLM "Software\Classes\.age" "" "Zanfo.ProtectedFile"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile" "" "$(FileType)"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile\DefaultIcon" "" "$INSTDIR\zanfo.exe,0"
  WriteRegStr HKLM "Software\Classes\Zanfo.ProtectedFile\shell\open\command" "" '"$INSTDIR\zanfo.exe" "%1"'
  WriteRegStr HKLM "${UNINSTALL}" "DisplayIcon" "$INSTDIR\zanfo.exe,0"
!else
  WriteRegStr HKLM "${UNINSTALL}" "DisplayIcon" "$INSTDIR\zanfo-cli.exe,0"
!endif

  WriteRegStr HKLM "${UNINSTALL}" "DisplayName" "Zanfo"
  WriteRegStr HKLM "${UNINSTALL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL}" "Publisher" "tarvi.example"
  WriteRegStr HKLM "${UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL}" "EstimatedSize" $0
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
Section "$(VerbsSection)" Verbs
  SetRegView 64
  !insertmacro Verb "*\shell\ZanfoProtect" "Protect with Zanfo…" 201 "--protect"
  !insertmacro Verb "Directory\shell\ZanfoProtect" "Protect with Zanfo…" 201 "--protect"
  !insertmacro Verb "SystemFileAssociations\.xxx\shell\ZanfoOpen" "Open with Zanfo…" 202 "--unprotect"
  !insertmacro Verb "SystemFileAssociations\.age\shell\ZanfoOpen" "Open with Zanfo…" 202 "--unprotect"
SectionEnd
!endif

; The machine's PATH gains the folder once. NSIS holds at most 1,023
; characters in a string: a PATH that would not fit whole, with the folder
; and the separators the work adds, is never written back (it would come
; back cut), and the user is told.
Section "$(PathSection)" Path
  SetRegView 64
  ClearErrors
  ReadRegStr $0 HKLM "${ENVIRONMENT}" "Path"
  ; Lengths apart: a string built longer than the limit is cut to it.
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  ${If} ${Errors}
  ${OrIf} $1 >= ${PATH_ROOM}
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  ${StrStr} $2 ";$0;" ";$INSTDIR;"
  ${If} $2 != ""
    Return  ; there already
  ${EndIf}
  ${If} $0 == ""
    WriteRegExpandStr HKLM "${ENVIRONMENT}" "Path" "$INSTDIR"
  ${Else}
    WriteRegExpandStr HKLM "${ENVIRONMENT}" "Path" "$0;$INSTDIR"
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

; The PATH choice unchecked on a reinstall: the entry an earlier install
; added goes.
Section "-PathNotWanted"
  SetRegView 64
  ${IfNot} ${SectionIsSelected} ${Path}
    !insertmacro RemovePathEntry ""
  ${EndIf}
SectionEnd

Function ChoicesFromCommandLine
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/NOPATH" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${Path}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${Main} "$(MainHelp)"
!ifdef WINDOW
  !insertmacro MUI_DESCRIPTION_TEXT ${Verbs} "$(VerbsHelp)"
!endif
  !insertmacro MUI_DESCRIPTION_TEXT ${Path} "$(PathHelp)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Call un.CloseWindows
  Call un.ProgramsFree
  ; Only the PATH entry this installer added, and only from a PATH read whole.
  !insertmacro RemovePathEntry "un."
  Delete "$INSTDIR\zanfo-cli.exe"
  Delete "$INSTDIR\zanfo.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zanfo\Zanfo.lnk"
  !insertmacro RemoveShortcut "Zanfo (command line)" "Zanfo (línea de comandos)" "Zanfo (linha de comando)"
  !insertmacro RemoveShortcut "Uninstall Zanfo" "Desinstalar Zanfo" "Desinstalar o Zanfo"
  RMDir "$SMPROGRAMS\Zanfo"
  ; Only the association this installer made.
  ReadRegStr $0 HKLM "Software\Classes\.xxx" ""
  ${If} $0 == "Zanfo.ProtectedFile"
    DeleteRegKey HKLM "Software\Classes\.xxx"
  ${EndIf}
  ReadRegStr $0 HKLM "Software\Classes\.age" ""
  ${If} $0 == "Zanfo.ProtectedFile"
    DeleteRegKey HKLM "Software\Classes\.age"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\Zanfo.ProtectedFile"
  DeleteRegKey HKLM "Software\Classes\*\shell\ZanfoProtect"
  DeleteRegKey HKLM "Software\Classes\Directory\shell\ZanfoProtect"
  DeleteRegKey HKLM "Software\Classes\SystemFileAssociations\.xxx\shell\ZanfoOpen"
  DeleteRegKey HKLM "Software\Classes\SystemFileAssociations\.age\shell\ZanfoOpen"
  DeleteRegKey HKLM "${UNINSTALL}"
SectionEnd
