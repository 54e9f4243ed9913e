@echo off
rem SPDX-FileCopyrightText: 2026 The set-static-ip developers
rem SPDX-License-Identifier: MIT
rem
rem set-static-ip's Group Policy start-up script, for cmd (Computer
rem Configuration > Policies > Windows Settings > Scripts > Startup; it runs
rem as SYSTEM, as a 64-bit process, before anyone logs on).
rem Edit: "share", the share's folder that holds the released exe (writable
rem by administrators only), and "thumbprints", the signer certificates'
rem thumbprints you accept, separated by spaces (the current one and its
rem successor's).
rem
rem It takes the share's exe as set-static-ip.new.exe beside the installed
rem one, checks its signature there (a folder only administrators can write,
rem so nobody can swap the file between the check and the move) and only then
rem moves it into place. A copy, check or move that fails deletes the copy,
rem says why on standard error and keeps the installed exe. Either way it
rem then runs the installed exe once, without waiting for an adapter:
rem start-up scripts run one after another and this one must not hold the
rem start-up. Waiting for an adapter whose driver loads late is the start-up
rem task's job (register-tasks.ps1). An exe older than 2.0.0, or one whose
rem version cannot be read, ignores its arguments: it is run without any.
setlocal
set "share=\\example.org\deploy\set-static-ip"
set "thumbprints=<current signer thumbprint> <its successor's thumbprint>"

set "dest=%ProgramFiles%\set-static-ip"
set "exe=%dest%\set-static-ip.exe"
set "new=%dest%\set-static-ip.new.exe"
set "log=%SystemRoot%\Logs\set-static-ip.log"
rem Windows PowerShell by its full path: never one found on the PATH.
set "powershell=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe"

rem Each step is followed by "if errorlevel 1" rather than joined by "||",
rem and the move is judged by where the file is afterwards: not every cmd
rem sets a status when move fails.
call :update
call :run
exit /b %errorlevel%

:update
if exist "%dest%\" goto copy
mkdir "%dest%"
if errorlevel 1 (
  echo set-static-ip: cannot make "%dest%"; nothing to update or run 1>&2
  exit /b 1
)
:copy
copy /y "%share%\set-static-ip.exe" "%new%" >nul
if errorlevel 1 (
  echo set-static-ip: cannot copy "%share%\set-static-ip.exe"; keeping the installed exe 1>&2
  goto discard
)
"%powershell%" -NoProfile -NonInteractive -Command "$s = Get-AuthenticodeSignature -LiteralPath $env:new; if ($s.Status -ne 'Valid' -or (-split $env:thumbprints) -notcontains $s.SignerCertificate.Thumbprint) { [Console]::Error.WriteLine('signature ' + $s.Status + ', signer ' + $s.SignerCertificate.Thumbprint); exit 1 }; exit 0"
if errorlevel 1 (
  echo set-static-ip: the share's exe is not signed by a certificate in "thumbprints"; keeping the installed exe 1>&2
  goto discard
)
move /y "%new%" "%exe%" >nul
if exist "%new%" (
  echo set-static-ip: cannot replace "%exe%" ^(is it running?^); keeping the installed exe 1>&2
  goto discard
)
exit /b 0
:discard
if exist "%new%" del /f /q "%new%"
exit /b 1

:run
if not exist "%exe%" (
  echo set-static-ip: "%exe%" is not there: nothing to run 1>&2
  exit /b 1
)
rem The version from the file's version resource, read without running it.
"%powershell%" -NoProfile -NonInteractive -Command "try { $v = [version](Get-Item -LiteralPath $env:exe).VersionInfo.FileVersion } catch { exit 1 }; if ($v -and $v -ge [version]'2.0.0') { exit 0 }; exit 1"
if errorlevel 1 (
  echo set-static-ip: "%exe%" is older than 2.0.0 or its version cannot be read: running it without arguments 1>&2
  "%exe%"
  exit /b
)
"%exe%" --log "%log%"
exit /b
