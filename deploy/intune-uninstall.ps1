# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (32-bit or 64-bit: the path below
# holds in either).
# Edit: $exe, if the tool is not installed in C:\Program Files\set-static-ip;
# $log, or set it to @() for no log.
#
# The way back: the uninstall command of an Intune Win32 app, as
#   powershell.exe -NoProfile -ExecutionPolicy Bypass -File intune-uninstall.ps1
# It gives each matching adapter that holds the built-in address DHCP again
# (--undo; one holding another address is left alone), then asks whether
# anything is left to undo (--check --undo). Exit 0: nothing left; 1: the undo
# was refused, not confirmed, or left something; 101, 160 as the tool's. It
# exits 1, with a line that says why, and runs nothing when the exe is
# missing or older than 2.0.0. Run it before the exe and its tasks are
# removed. --undo comes with 2.1.0: 2.0.0 refuses it with 160 and changes
# nothing.

$exe = Join-Path $env:ProgramW6432 'set-static-ip\set-static-ip.exe'
$log = @('--log', "$env:SystemRoot\Logs\set-static-ip.log")

# The version from the file's version resource, read without running it.
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    Write-Output "set-static-ip: $exe is not there"
    exit 1
}
$version = $null
try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.0.0') {
    Write-Output "set-static-ip: $exe is version '$version'; this needs 2.0.0 or later"
    exit 1
}

& $exe --undo @log
if ($LASTEXITCODE -ne 0) { exit $LASTEXITCODE }
& $exe --check --undo
exit $LASTEXITCODE
