; The installer of the Windows program: per user, no administrator rights, so that the program's online
; update can replace RUduzav.exe in its folder. An existing ov.ini is never overwritten; the uninstaller
; removes exactly the files it installed and leaves ov.ini and downloaded files alone.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=<v> -DSOURCE=<folder> -DOVINI=<ov.ini> -DOUTFILE=<exe>
;          -DFILELIST=<nsh with the uninstaller's Delete/RMDir lines> RUduzav.nsi

; A 64-bit installer for a 64-bit program (it also runs under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define PRODUCT "OV Yazılım-Rapor Programı"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\RUduzav"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\RUduzav"
InstallDirRegKey HKCU "Software\RUduzav" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\RUduzav.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

VIProductVersion "1.0.0.0"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${PRODUCT} Kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "OV Yazılım"

Section "Program"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"

    ; The institution's settings: written only when none are there.
    SetOverwrite off
    File "/oname=ov.ini" "${OVINI}"
    SetOverwrite on

    WriteUninstaller "$INSTDIR\Kaldir.exe"
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\RUduzav.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Kaldır.lnk" "$INSTDIR\Kaldir.exe"

    WriteRegStr HKCU "Software\RUduzav" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\RUduzav.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Kaldir.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Kaldir.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    !include "${FILELIST}"
    ; What an interrupted update may have left beside the program.
    Delete "$INSTDIR\RUduzav.BAK"
    Delete "$INSTDIR\RUduzav.TMP"
    Delete "$INSTDIR\Kaldir.exe"
    ; Only when nothing else is left (ov.ini and downloaded files stay).
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Kaldır.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\RUduzav"
SectionEnd
