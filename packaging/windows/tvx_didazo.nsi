; The Windows installer: the 64-bit and the 32-bit DLL (each registered as
; the COM server of its own width), tvx.exe, the headers, import libraries,
; type libraries and documents, an entry among the installed programs with
; its uninstaller, and on request tvx.exe's folder on the system PATH.
;
; scripts/package-windows builds it, defining VERSION, SOURCE_DIR, BUILD32,
; BUILD64 and OUTFILE. Silent use:
;   tvx_didazo-<version>-setup.exe /S [/PATH] [/D=C:\folder]
;   "C:\Program Files\tvx_didazo\uninstall.exe" /S
Unicode true
Target amd64-unicode

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

!define PRODUCT tvx_didazo
!define PUBLISHER "Tarvex Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; regsvr32 of each width: the installer is a 64-bit program, so $SYSDIR is
; the 64-bit system folder.
!define REGSVR32_64 "$SYSDIR\regsvr32.exe"
!define REGSVR32_32 "$WINDIR\SysWOW64\regsvr32.exe"
; The longest PATH the installer's strings hold whole, with the terminator.
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 1

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tarvex 10"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Telugu text conversion setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright Tarvex Software"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The system PATH in $R0 without the elements equal to $R1 (compared without
; regard to case, as Windows compares paths) goes to $R2.
!macro PATH_WITHOUT un
Function ${un}PathWithout
    StrCpy $R2 ""
    StrCpy $R3 ""
    StrCpy $R4 0
    StrLen $R5 $R0
    ${Do}
        ${If} $R4 < $R5
            StrCpy $R6 $R0 1 $R4
        ${Else}
            StrCpy $R6 ";"
        ${EndIf}
        ${If} $R6 == ";"
            ${If} $R3 != $R1
            ${AndIf} $R3 != ""
                ${If} $R2 == ""
                    StrCpy $R2 $R3
                ${Else}
                    StrCpy $R2 "$R2;$R3"
                ${EndIf}
            ${EndIf}
            StrCpy $R3 ""
        ${Else}
            StrCpy $R3 "$R3$R6"
        ${EndIf}
        IntOp $R4 $R4 + 1
    ${LoopUntil} $R4 > $R5
FunctionEnd
!macroend
!insertmacro PATH_WITHOUT ""
!insertmacro PATH_WITHOUT "un."

; The system PATH into $R0; clears it and sets the error flag when the value
; is missing or longer than the installer's strings, which must then leave it
; alone rather than write back a cut copy.
!macro READ_SYSTEM_PATH
    ClearErrors
    ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $R8 $R0
    ${If} $R8 >= ${PATH_LIMIT}
        StrCpy $R0 ""
        SetErrors
    ${EndIf}
!macroend

Section "tvx_didazo (required)" SectionMain
    SectionIn RO
    SetOutPath "$INSTDIR\bin"
    File "${BUILD64}\tvx_didazo.dll"
    File "${BUILD64}\tvx.exe"
    SetOutPath "$INSTDIR\bin32"
    File "${BUILD32}\tvx_didazo.dll"
    SetOutPath "$INSTDIR\include"
    File "${SOURCE_DIR}\include\tvx_didazo.h"
    File "${SOURCE_DIR}\include\tvx_didazo.hpp"
    SetOutPath "$INSTDIR\lib"
    File "${BUILD64}\libtvx_didazo.dll.a"
    File "${BUILD64}\generated\Tvx_Didazo.tlb"
    SetOutPath "$INSTDIR\lib32"
    File "${BUILD32}\libtvx_didazo.dll.a"
    File "${BUILD32}\generated\Tvx_Didazo.tlb"
    SetOutPath "$INSTDIR\doc"
    File "${SOURCE_DIR}\README.md"
    File "${SOURCE_DIR}\docs\windows.md"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; A server that does not register fails the installation, with the
    ; program's exit code; the uninstaller then takes back what is there.
    ExecWait '"${REGSVR32_64}" /s "$INSTDIR\bin\tvx_didazo.dll"' $0
    ${If} $0 != 0
        MessageBox MB_ICONSTOP "The 64-bit COM server did not register (regsvr32 exit code $0)." /SD IDOK
        SetErrorLevel 3
        Quit
    ${EndIf}
    ExecWait '"${REGSVR32_32}" /s "$INSTDIR\bin32\tvx_didazo.dll"' $0
    ${If} $0 != 0
        MessageBox MB_ICONSTOP "The 32-bit COM server did not register (regsvr32 exit code $0)." /SD IDOK
        SetErrorLevel 3
        Quit
    ${EndIf}
SectionEnd

Section /o "Add tvx.exe to the system PATH" SectionPath
    !insertmacro READ_SYSTEM_PATH
    StrLen $R8 "$R0;$INSTDIR\bin"
    ${If} $R8 >= ${PATH_LIMIT}
        SetErrors
    ${EndIf}
    ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "The system PATH is missing or too long to edit here; it was left unchanged." /SD IDOK
    ${Else}
        StrCpy $R1 "$INSTDIR\bin"
        Call PathWithout
        ; Already on the PATH: nothing to add, and so nothing to take back.
        ${If} $R2 == $R0
            ${If} $R0 == ""
                StrCpy $R0 $R1
            ${Else}
                StrCpy $R0 "$R0;$R1"
            ${EndIf}
            WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R0
            WriteRegStr HKLM "${UNINSTALL_KEY}" "AddedToPath" $R1
            SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        ${EndIf}
    ${EndIf}
SectionEnd

; Both servers and the installed programs' entry are the machine's: without
; administrator rights nothing is installed, and a silent run says so by its
; exit code (740, elevation required).
!macro REQUIRE_ADMINISTRATOR
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_ICONSTOP "Administrator rights are needed for ${PRODUCT}." /SD IDOK
        SetErrorLevel 740
        Quit
    ${EndIf}
!macroend

Function un.onInit
    !insertmacro REQUIRE_ADMINISTRATOR
FunctionEnd

Function .onInit
    !insertmacro REQUIRE_ADMINISTRATOR
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionPath}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    ExecWait '"${REGSVR32_64}" /u /s "$INSTDIR\bin\tvx_didazo.dll"'
    ExecWait '"${REGSVR32_32}" /u /s "$INSTDIR\bin32\tvx_didazo.dll"'

    ClearErrors
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "AddedToPath"
    ${IfNot} ${Errors}
        !insertmacro READ_SYSTEM_PATH
        ${IfNot} ${Errors}
            Call un.PathWithout
            ${If} $R2 != $R0
                WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R2
                SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
            ${EndIf}
        ${EndIf}
    ${EndIf}

    Delete "$INSTDIR\bin\tvx_didazo.dll"
    Delete "$INSTDIR\bin\tvx.exe"
    Delete "$INSTDIR\bin32\tvx_didazo.dll"
    Delete "$INSTDIR\include\tvx_didazo.h"
    Delete "$INSTDIR\include\tvx_didazo.hpp"
    Delete "$INSTDIR\lib\libtvx_didazo.dll.a"
    Delete "$INSTDIR\lib\Tvx_Didazo.tlb"
    Delete "$INSTDIR\lib32\libtvx_didazo.dll.a"
    Delete "$INSTDIR\lib32\Tvx_Didazo.tlb"
    Delete "$INSTDIR\doc\README.md"
    Delete "$INSTDIR\doc\windows.md"
    Delete "$INSTDIR\uninstall.exe"
    ; Folders go only when empty: whatever the user put there stays.
    RMDir "$INSTDIR\bin"
    RMDir "$INSTDIR\bin32"
    RMDir "$INSTDIR\include"
    RMDir "$INSTDIR\lib"
    RMDir "$INSTDIR\lib32"
    RMDir "$INSTDIR\doc"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
