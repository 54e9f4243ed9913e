# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (32-bit or 64-bit: Program Files
# below is the 64-bit folder in either).
# Edit: $log, or set it to @() for no log.
#
# The way back: the uninstall command of the Intune Win32 app whose install
# is intune-install.ps1 and whose detection rule is intune-app-detect.ps1:
#   powershell.exe -NoProfile -ExecutionPolicy Bypass -File intune-uninstall.ps1
# (with -AllowPreRelease for a pre-release build). It gives each matching
# adapter that holds the built-in address DHCP again (--undo; one holding
# another address is left alone), asks whether anything is left to undo
# (--check --undo), and only when nothing is, removes what the install put
# there: set-static-ip.exe and its folder, so that the app is no longer
# detected, on a machine with the adapter and on one without. Exit 0: undone
# and removed; 1: the undo was refused, not confirmed or left something, or
# the exe could not be removed (it stays, for the next try); 101, 160 as the
# tool's. It exits 1, with a line that says why, and runs nothing when the
# exe is missing, older than 2.1.0 (2.0.0 would refuse --undo with 160) or a
# pre-release. Remove the Remediations pair and any tasks first, or they set
# the address again.

param([switch]$AllowPreRelease)

# Program Files from the registry's 64-bit view: no caller's environment
# changes it, and a 32-bit PowerShell gets the 64-bit folder too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$dest = Join-Path $programFiles 'set-static-ip'
$exe = Join-Path $dest 'set-static-ip.exe'
$log = @('--log', "$env:SystemRoot\Logs\set-static-ip.log")

# The version from the file's version resource, read without running it.
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    Write-Output "set-static-ip: $exe is not there"
    exit 1
}
$info = $null
try { $info = (Get-Item -LiteralPath $exe).VersionInfo } catch { }
$version = $null
try { $version = [version]$info.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.1.0') {
    Write-Output "set-static-ip: $exe is version '$version'; this needs 2.1.0 or later"
    exit 1
}
if ($info.IsPreRelease -and -not $AllowPreRelease) {
    Write-Output "set-static-ip: $exe $version is a pre-release; -AllowPreRelease accepts one"
    exit 1
}

& $exe --undo @log
if ($LASTEXITCODE -ne 0) { exit $LASTEXITCODE }
& $exe --check --undo
if ($LASTEXITCODE -ne 0) { exit $LASTEXITCODE }

# What intune-install.ps1 put there: the exe, a copy it may have left, and
# the folder once empty (a file of someone else's keeps it).
try {
    Remove-Item -LiteralPath $exe -Force -ErrorAction Stop
    Remove-Item -LiteralPath (Join-Path $dest 'set-static-ip.new.exe') -Force -ErrorAction SilentlyContinue
    if (-not (Get-ChildItem -LiteralPath $dest -Force)) { Remove-Item -LiteralPath $dest -Force -ErrorAction Stop }
}
catch {
    Write-Output "set-static-ip: undone, but cannot remove ${exe}: $($_.Exception.Message)"
    exit 1
}
Write-Output "set-static-ip: undone; $exe removed"
exit 0
