; The kikipanel installer: per user, no administrator rights. Built by scripts/windows-build:
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1 -DVERSION4=0.1.0.0 -DICON=<kikipanel.ico>
;            -DSTAGE=<folder the program runs from> -DOUTFILE=<setup.exe> -DFILELIST=<nsh> kikipanel.nsi
; The file is UTF-8 (the Start-menu entries of the guide and the uninstaller have Japanese names).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

; The program's own icon for the installer and the uninstaller.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!define APP "kikipanel"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define GUIDE "kikipanel-guide.html"
!define GUIDE_LINK "使い方"
!define UNINSTALL_LINK "${APP} のアンインストール"
; kikipanel among the programs that open a .tbl file ("open with"). The extension is a common
; one: its default program stays whatever it is.
!define CLASSES "Software\Classes"
!define PROGID "kikipanel.panel"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
; Per user: the user's own programs folder, the user's Start menu, HKCU.
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "Software\${APP}" "InstallDir"

!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP}.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

; The setup program's own version resource.
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} のインストーラー"
VIAddVersionKey /LANG=0 "LegalCopyright" "kikipanel developers"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "kikipanel"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\${APP}"
    CreateShortCut "$SMPROGRAMS\${APP}\${APP}.lnk" "$INSTDIR\${APP}.exe" "" "$INSTDIR\${APP}.exe" 0
    CreateShortCut "$SMPROGRAMS\${APP}\${GUIDE_LINK}.lnk" "$INSTDIR\${GUIDE}"
    CreateShortCut "$SMPROGRAMS\${APP}\${UNINSTALL_LINK}.lnk" "$INSTDIR\uninstall.exe" "" "$INSTDIR\${APP}.exe" 0
    WriteRegStr HKCU "Software\${APP}" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP} ${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${APP}"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${APP}.exe"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1

    WriteRegStr HKCU "${CLASSES}\Applications\${APP}.exe" "FriendlyAppName" "${APP}"
    WriteRegStr HKCU "${CLASSES}\Applications\${APP}.exe\SupportedTypes" ".tbl" ""
    WriteRegStr HKCU "${CLASSES}\Applications\${APP}.exe\shell\open\command" "" \
        '"$INSTDIR\${APP}.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "機器操作パネル"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${APP}.exe,0"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${APP}.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\.tbl\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKCU "${CLASSES}\.tbl\OpenWithList\${APP}.exe" "" ""
    ; SHCNE_ASSOCCHANGED: Explorer reads the associations again.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Removes what the installer put there and nothing else: panels and settings are the user's.
Section "Uninstall"
    !include "${FILELIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP}\${APP}.lnk"
    Delete "$SMPROGRAMS\${APP}\${GUIDE_LINK}.lnk"
    Delete "$SMPROGRAMS\${APP}\${UNINSTALL_LINK}.lnk"
    RMDir "$SMPROGRAMS\${APP}"
    DeleteRegKey HKCU "${UNINST_KEY}"
    DeleteRegKey HKCU "Software\${APP}"

    ; Only our own entries; the extension's default and other programs' entries stay.
    DeleteRegKey HKCU "${CLASSES}\Applications\${APP}.exe"
    DeleteRegKey HKCU "${CLASSES}\${PROGID}"
    DeleteRegValue HKCU "${CLASSES}\.tbl\OpenWithProgids" "${PROGID}"
    DeleteRegKey HKCU "${CLASSES}\.tbl\OpenWithList\${APP}.exe"
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\.tbl\OpenWithProgids"
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\.tbl\OpenWithList"
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\.tbl"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
