; A demo installer package for Windows, built with makensis once per product:
;   makensis -DNAME="Tarnwick Inkwell" -DEXE=Inkwell.exe -DPID=10527 -DSTART=0
;            -DAPP=<built kiv-demo-app.exe> -DOUTFILE=<package> demo_package.nsi
; It always runs silently and elevated. It installs APP as EXE (plus
; settings.ini with the switches it was given) into /DIR=, else
; /installpath:, else "$PROGRAMFILES\Tarnwick\NAME"; posts its progress
; (WM_USER+111, wParam = percent) to the window /KIVWIN= names in
; hexadecimal; logs to /LOG=; writes the installed-product record
; HKLM\Software\Tarnwick\NAME (PID from /PID=, else PID; InstallInfo,
; Version, InstallName, InstallPath); starts EXE at the end when START is 1 and
; /NOTRUN is not given; and ends with the exit code its configuration block
; chooses for this run (package_config.h describes the block, which
; configure-package.sh appends; values are read as ASCII here). Configured
; with netfx=VERSION it stands in for the .NET Framework installer instead.
Unicode true
RequestExecutionLevel admin
SilentInstall silent
; The configuration block is appended after the build.
CRCCheck off
Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Tarnwick\${NAME}"

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define INSTALL_PROGRESS 0x46F ; WM_USER + 111
!define FAIL_AT_PERCENT 50

Var Tail
Var Log
Var Window
Var ExitList
Var Counter
Var StepMs
Var Start
Var Attempt
Var ExitCode
Var Version
Var NetFx

!macro LogLine text
  ${If} $Log != ""
    FileWrite $Log "${text}$\r$\n"
  ${EndIf}
!macroend

!macro Progress percent
  ${If} $Window != 0
    System::Call "user32::PostMessageW(p $Window, i ${INSTALL_PROGRESS}, p ${percent}, p 0) i .r9"
  ${EndIf}
  !insertmacro LogLine "progress ${percent}"
  Sleep $StepMs
!macroend

; Reads the "key=value" lines of the configuration block at the end of this
; file; a file without the block keeps the defaults.
Function ReadConfig
  StrCpy $ExitList "0"
  StrCpy $Counter "$TEMP\kiv-demo-${EXE}.attempts"
  StrCpy $StepMs 100
  StrCpy $Start ${START}
  StrCpy $Version "1.0.0.0"
  StrCpy $NetFx ""
  ClearErrors
  FileOpen $0 "$EXEPATH" r
  IfErrors done
  FileSeek $0 -512 END
  FileRead $0 $1
  StrCmp $1 "KIVDEMOCFG$\n" lines close
  lines:
    ClearErrors
    FileRead $0 $1
    IfErrors close
    StrCpy $2 $1 -1 ; without the line feed
    StrCpy $3 $2 5
    StrCmp $3 "exit=" 0 +3
      StrCpy $ExitList $2 "" 5
      Goto lines
    StrCpy $3 $2 8
    StrCmp $3 "counter=" 0 +3
      StrCpy $Counter $2 "" 8
      Goto lines
    StrCpy $3 $2 8
    StrCmp $3 "step_ms=" 0 +3
      StrCpy $StepMs $2 "" 8
      Goto lines
    StrCpy $3 $2 6
    StrCmp $3 "start=" 0 +3
      StrCpy $Start $2 "" 6
      Goto lines
    StrCpy $3 $2 8
    StrCmp $3 "version=" 0 +3
      StrCpy $Version $2 "" 8
      Goto lines
    StrCpy $3 $2 6
    StrCmp $3 "netfx=" 0 lines
      StrCpy $NetFx $2 "" 6
      Goto lines
  close:
  FileClose $0
  done:
FunctionEnd

; Counts this run in the counter file ($Attempt: 1 for the first run) and
; takes its exit code from the list: item number $Attempt, else the last.
Function ChooseExitCode
  StrCpy $Attempt 0
  ClearErrors
  FileOpen $0 "$Counter" r
  ${IfNot} ${Errors}
    FileRead $0 $Attempt
    FileClose $0
  ${EndIf}
  IntOp $Attempt $Attempt + 1
  FileOpen $0 "$Counter" w
  FileWrite $0 "$Attempt"
  FileClose $0

  StrCpy $ExitCode ""
  StrCpy $R0 0 ; position in the list
  StrCpy $R1 1 ; number of the item being read
  loop:
    StrCpy $R2 $ExitList 1 $R0
    StrCmp $R2 "" done
    StrCmp $R2 "," 0 char
      IntCmp $R1 $Attempt done
      IntOp $R1 $R1 + 1
      StrCpy $ExitCode ""
      Goto next
    char:
      StrCpy $ExitCode "$ExitCode$R2"
    next:
    IntOp $R0 $R0 + 1
    Goto loop
  done:
  IntOp $ExitCode $ExitCode + 0
FunctionEnd

; Removes blanks and quotation marks around a value ("/installpath: "C:\x\"").
Function TrimValue
  Exch $0
  loop_front:
    StrCpy $1 $0 1
    StrCmp $1 " " +2
    StrCmp $1 '"' 0 loop_back
    StrCpy $0 $0 "" 1
    Goto loop_front
  loop_back:
    StrCpy $1 $0 1 -1
    StrCmp $1 " " +2
    StrCmp $1 '"' 0 done
    StrCpy $0 $0 -1
    Goto loop_back
  done:
  Exch $0
FunctionEnd

; The .NET Framework stand-in (netfx=VERSION): the framework's record where
; its own installer writes it (NDP\v4\Full for 4.x, NDP\v<major.minor>
; before) and nothing else.
Function RegisterNetFx
  ${If} $ExitCode != 0
    !insertmacro LogLine "failing as configured, exit code $ExitCode"
    Return
  ${EndIf}
  StrCpy $R0 $NetFx 1
  ${If} $R0 == "4"
    StrCpy $R1 "4\Full"
  ${Else}
    StrCpy $R1 $NetFx 3 ; "3.5" of "3.5.30729"
  ${EndIf}
  WriteRegDWORD HKLM "Software\Microsoft\NET Framework Setup\NDP\v$R1" Install 1
  WriteRegStr HKLM "Software\Microsoft\NET Framework Setup\NDP\v$R1" Version $NetFx
  !insertmacro Progress 100
  !insertmacro LogLine ".NET Framework $NetFx registered, exit code 0"
FunctionEnd

Section
  ${GetParameters} $Tail
  Call ReadConfig

  StrCpy $Log ""
  ClearErrors
  ${GetOptions} $Tail "/LOG=" $R0
  ${IfNot} ${Errors}
    FileOpen $Log "$R0" w
  ${EndIf}
  StrCpy $Window 0
  ClearErrors
  ${GetOptions} $Tail "/KIVWIN=" $R0
  ${IfNot} ${Errors}
  ${AndIf} $R0 != ""
    IntOp $Window "0x$R0" + 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $Tail "/DIR=" $R0
  ${If} ${Errors}
  ${OrIf} $R0 == ""
    ClearErrors
    ${GetOptions} $Tail "/installpath:" $R0
    Push $R0
    Call TrimValue
    Pop $R0
    ${If} ${Errors}
    ${OrIf} $R0 == ""
      StrCpy $R0 $INSTDIR
    ${EndIf}
  ${EndIf}
  StrCpy $1 $R0 1 -1
  StrCmp $1 "\" 0 +2
    StrCpy $R0 $R0 -1
  StrCpy $INSTDIR $R0

  !insertmacro LogLine "demo package ${NAME}, command line: $Tail"
  Call ChooseExitCode
  !insertmacro LogLine "run $Attempt, folder $INSTDIR"

  !insertmacro Progress 0
  ${If} $NetFx != ""
    Call RegisterNetFx
    Goto end
  ${EndIf}
  ClearErrors
  SetOutPath $INSTDIR
  ${If} ${Errors}
    StrCpy $ExitCode 2
    !insertmacro LogLine "can not create the folder, exit code $ExitCode"
    Goto end
  ${EndIf}
  !insertmacro Progress 20
  File "/oname=${EXE}" "${APP}"
  !insertmacro Progress ${FAIL_AT_PERCENT}
  ${If} $ExitCode != 0
    !insertmacro LogLine "failing as configured, exit code $ExitCode"
    Goto end
  ${EndIf}

  ${GetOptions} $Tail "/LANG=" $R0
  WriteINIStr "$INSTDIR\settings.ini" install lang $R0
  ${GetOptions} $Tail "/PID=" $R0
  WriteINIStr "$INSTDIR\settings.ini" install pid $R0
  ${GetOptions} $Tail "/SCENE_CODE=" $R0
  WriteINIStr "$INSTDIR\settings.ini" install scene_code $R0
  ${GetOptions} $Tail "/TOKEN_PRODUCTINSTALL_ARG=" $R0
  WriteINIStr "$INSTDIR\settings.ini" install token $R0
  StrCpy $R1 0
  ClearErrors
  ${GetOptions} $Tail "/NOTRUN" $R0
  ${IfNot} ${Errors}
    StrCpy $R1 1
  ${EndIf}
  WriteINIStr "$INSTDIR\settings.ini" install notrun $R1
  StrCpy $R2 ""
  ClearErrors
  ${GetOptions} $Tail "/HOSTINFOPATH=" $R0
  ${IfNot} ${Errors}
    FileOpen $0 "$R0" r
    FileRead $0 $R2
    FileClose $0
  ${EndIf}
  WriteINIStr "$INSTDIR\settings.ini" install host_info $R2
  !insertmacro Progress 80
  ClearErrors
  ${GetOptions} $Tail "/PID=" $R0
  ${If} ${Errors}
  ${OrIf} $R0 == ""
    StrCpy $R0 ${PID}
  ${EndIf}
  WriteRegDWORD HKLM "Software\Tarnwick\${NAME}" PID $R0
  WriteRegStr HKLM "Software\Tarnwick\${NAME}" InstallInfo "demo package"
  WriteRegStr HKLM "Software\Tarnwick\${NAME}" Version $Version
  WriteRegStr HKLM "Software\Tarnwick\${NAME}" InstallName "$INSTDIR\${EXE}"
  WriteRegStr HKLM "Software\Tarnwick\${NAME}" InstallPath "$INSTDIR\"
  !insertmacro Progress 100

  ${If} $Start == 1
  ${AndIf} $R1 == 0
    Exec '"$INSTDIR\${EXE}"'
    !insertmacro LogLine "start $INSTDIR\${EXE}"
  ${EndIf}
  !insertmacro LogLine "installed, exit code 0"

  end:
  ${If} $Log != ""
    FileClose $Log
  ${EndIf}
  SetErrorLevel $ExitCode
SectionEnd
