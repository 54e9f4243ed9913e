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
rem successor's). On a machine without the tool, "expect": the built-in
rem values the first exe must have (adapter, address, mask, as --version
rem shows them). Only to allow them: "downgrade=yes" takes an exe older than
rem the installed one, "prerelease=yes" a pre-release build.
rem
rem It copies the share's exe beside the installed one as
rem set-static-ip.new.exe and checks it there, where only administrators can
rem write (see "Upgrading" in README.md for the checks and the record). It
rem moves the installed exe aside as set-static-ip.old.exe (Windows renames a
rem running exe's file, but cannot overwrite it), moves the copy in, and
rem deletes the old file, at the next start if a run still holds it; a step
rem that fails puts the installed exe back. Then it runs the installed exe
rem once, without waiting: start-up scripts run one after another, and the
rem start-up task (register-tasks.ps1) waits for a late adapter.
setlocal
set "share=\\deploy-server.invalid\deploy\set-static-ip"
set "thumbprints=<current signer thumbprint> <its successor's thumbprint>"
set "expect=3A:E8:67:9D:62:08 192.168.55.100 255.255.255.0"
set "downgrade=no"
set "prerelease=no"

set "dest=%ProgramFiles%\set-static-ip"
set "exe=%dest%\set-static-ip.exe"
set "new=%dest%\set-static-ip.new.exe"
set "old=%dest%\set-static-ip.old.exe"
set "log=%SystemRoot%\Logs\set-static-ip.log"
set "record=%SystemRoot%\Logs\set-static-ip-update.log"
rem Windows PowerShell by its full path: never one found on the PATH.
set "powershell=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe"
rem The files whose versions the record names; none from the environment.
set "installed=%exe%"
set "offered=%new%"

rem Each step is followed by "if errorlevel 1" rather than joined by "||",
rem and each move is judged by where the files are afterwards: not every cmd
rem sets a status when move fails.
call :update
set "updated=%errorlevel%"
call :run
if errorlevel 1 exit /b %errorlevel%
exit /b %updated%

:update
rem What an earlier update left because a run still held it.
if exist "%old%" del /f /q "%old%" >nul 2>&1
if exist "%dest%\" goto copy
mkdir "%dest%"
if errorlevel 1 (
  echo set-static-ip: cannot make "%dest%"; nothing to update or run 1>&2
  exit /b 1
)
:copy
if exist "%new%" del /f /q "%new%"
copy /y "%share%\set-static-ip.exe" "%new%" >nul
if errorlevel 1 (
  echo set-static-ip: cannot copy "%share%\set-static-ip.exe"; keeping the installed exe 1>&2
  set "outcome=kept {installed}: the share's exe cannot be copied (is the share reachable?)"
  goto discard
)
rem The copy judged against the installed exe: the same file (0 and
rem nothing to do); a signature by a listed certificate (else 1); a readable
rem version of 2.1.0 or later (else 2); no pre-release (3); not older than
rem the installed exe, a pre-release older than its release (4); the
rem installed exe's built-in values, else expect's (5); 7 when the check
rem itself failed.
"%powershell%" -NoProfile -NonInteractive -Command "try { $there = Test-Path -LiteralPath $env:exe -PathType Leaf; if ($there -and (Get-FileHash -LiteralPath $env:new).Hash -eq (Get-FileHash -LiteralPath $env:exe).Hash) { exit 6 }; $s = Get-AuthenticodeSignature -LiteralPath $env:new; if ($s.Status -ne 'Valid' -or (-split $env:thumbprints) -notcontains $s.SignerCertificate.Thumbprint) { [Console]::Error.WriteLine('signature ' + $s.Status + ', signer ' + $s.SignerCertificate.Thumbprint); exit 1 }; $n = (Get-Item -LiteralPath $env:new).VersionInfo; $nv = $n.FileVersion -as [version]; if (-not $nv -or $nv -lt [version]'2.1.0') { exit 2 }; if ($n.IsPreRelease -and $env:prerelease -ne 'yes') { exit 3 }; $values = { param($d) if ($d -match '^Gives the adapter (\S+) the static address (\S+) mask (\S+)$') { $Matches[1] + ' ' + $Matches[2] + ' ' + $Matches[3] } }; $want = (-split $env:expect) -join ' '; if ($there) { $i = (Get-Item -LiteralPath $env:exe).VersionInfo; $iv = $i.FileVersion -as [version]; if ($env:downgrade -ne 'yes' -and $iv -and ($nv -lt $iv -or ($nv -eq $iv -and $n.IsPreRelease -and -not $i.IsPreRelease))) { exit 4 }; $have = & $values $i.FileDescription; if ($have) { $want = $have } }; $got = & $values $n.FileDescription; if (-not $got -or $got -ne $want) { [Console]::Error.WriteLine('built in: ' + $got + '; wanted: ' + $want); exit 5 }; exit 0 } catch { [Console]::Error.WriteLine($_); exit 7 }"
set "judged=%errorlevel%"
set "outcome=refused {offered}, kept {installed}: the check could not run (status %judged%)"
if "%judged%"=="6" set "outcome=kept {installed}: the share's exe is the installed one"
if "%judged%"=="1" set "outcome=refused {offered}, kept {installed}: not signed by a certificate in thumbprints"
if "%judged%"=="2" set "outcome=refused {offered}, kept {installed}: its version cannot be read or is below 2.1.0"
if "%judged%"=="3" set "outcome=refused {offered}, kept {installed}: a pre-release (prerelease=yes takes it)"
if "%judged%"=="4" set "outcome=refused {offered}, kept {installed}: a downgrade (downgrade=yes takes it)"
if "%judged%"=="5" set "outcome=refused {offered}, kept {installed}: other built-in values than the installed exe's (or expect's)"
if "%judged%"=="6" (
  del /f /q "%new%"
  call :record
  exit /b 0
)
if "%judged%"=="0" goto judged
echo set-static-ip: the share's exe is refused, keeping the installed exe (see "%record%") 1>&2
goto discard
:judged
if not exist "%exe%" goto move_in
move /y "%exe%" "%old%" >nul
if exist "%exe%" (
  set "outcome=failed {offered}, kept {installed}: the installed exe cannot be moved aside"
  echo set-static-ip: cannot move "%exe%" aside; keeping it 1>&2
  goto discard
)
:move_in
move /y "%new%" "%exe%" >nul
if exist "%new%" (
  set "outcome=failed {offered}, kept {installed}: the share's exe cannot be moved in; the installed exe is back"
  echo set-static-ip: cannot move the share's exe into "%exe%"; putting the installed exe back 1>&2
  goto put_back
)
set "installed=%old%"
set "offered=%exe%"
set "outcome=updated {installed} to {offered}"
if not exist "%old%" set "outcome=installed {offered}"
call :record
rem A run that still holds the old file keeps it until the next start.
if exist "%old%" del /f /q "%old%" >nul 2>&1
exit /b 0
:put_back
if exist "%old%" move /y "%old%" "%exe%" >nul
if exist "%old%" if not exist "%exe%" copy /y "%old%" "%exe%" >nul
:discard
set "installed=%exe%"
set "offered=%new%"
call :record
if exist "%new%" del /f /q "%new%"
exit /b 1

rem Appends "<UTC time> <computer> <outcome>" to the update's record, with
rem {installed} and {offered} in the outcome replaced by the versions of the
rem files "installed" and "offered" name (none, unreadable, "(pre-release)").
rem The texts come in as values in the environment, never as code.
:record
"%powershell%" -NoProfile -NonInteractive -Command "$v = { param($p) if (-not (Test-Path -LiteralPath $p -PathType Leaf)) { return 'none' }; $i = (Get-Item -LiteralPath $p).VersionInfo; $t = [string]$i.FileVersion -replace '[^ -~]', '?'; if (-not $t) { $t = 'unreadable' }; if ($i.IsPreRelease) { $t += ' (pre-release)' }; $t }; $line = [DateTime]::UtcNow.ToString('s') + 'Z ' + $env:COMPUTERNAME + ' ' + $env:outcome.Replace('{installed}', (& $v $env:installed)).Replace('{offered}', (& $v $env:offered)); [IO.File]::AppendAllText($env:record, $line + [Environment]::NewLine)"
if errorlevel 1 echo set-static-ip: cannot add to "%record%": %outcome% 1>&2
exit /b 0

:run
if not exist "%exe%" (
  echo set-static-ip: "%exe%" is not there: nothing to run 1>&2
  exit /b 1
)
rem The version from the file's version resource, read without running it.
"%powershell%" -NoProfile -NonInteractive -Command "$i = (Get-Item -LiteralPath $env:exe).VersionInfo; $v = $i.FileVersion -as [version]; if ($v -and $v -ge [version]'2.1.0' -and (-not $i.IsPreRelease -or $env:prerelease -eq 'yes')) { exit 0 }; exit 1"
if errorlevel 1 goto plain
"%exe%" --log "%log%"
exit /b %errorlevel%
rem A run in any version; status 1 says that the arguments were held back.
:plain
echo set-static-ip: "%exe%" is older than 2.1.0, a pre-release or its version cannot be read: running it without arguments 1>&2
"%exe%"
if errorlevel 1 exit /b %errorlevel%
exit /b 1
