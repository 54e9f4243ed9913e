# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (32-bit or 64-bit: Program Files
# below is the 64-bit folder in either).
# Edit: $least, the version of the exe in your package (an older one
# installed is not detected, so Intune installs the package over it).
#
# The detection rule (a custom detection script) of the Intune Win32 app
# whose install is intune-install.ps1 and whose uninstall is
# intune-uninstall.ps1. Intune takes the app as installed when the script
# exits 0 and writes to standard output. It does both exactly when the
# install's work is there: C:\Program Files\set-static-ip\set-static-ip.exe,
# its version read from its version resource (without running it) $least or
# later and no pre-release (with -AllowPreRelease, or its default set to
# $true, one counts too). Otherwise it writes nothing to standard output, says
# why on standard error and exits 1. It says nothing of the adapter, which
# the Remediations pair looks after: without the adapter, and after
# intune-uninstall.ps1 has removed the exe, the app is not detected.

param([switch]$AllowPreRelease)

$least = '2.1.0'

# Program Files from the registry's 64-bit view: no caller's environment
# changes it, and a 32-bit PowerShell gets the 64-bit folder too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$exe = Join-Path $programFiles 'set-static-ip\set-static-ip.exe'

if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    [Console]::Error.WriteLine("set-static-ip: $exe is not there")
    exit 1
}
$info = $null
try { $info = (Get-Item -LiteralPath $exe).VersionInfo } catch { }
$version = $null
try { $version = [version]$info.FileVersion } catch { }
if (-not $version -or $version -lt [version]$least) {
    [Console]::Error.WriteLine("set-static-ip: $exe is version '$version'; the app needs $least or later")
    exit 1
}
if ($info.IsPreRelease -and -not $AllowPreRelease) {
    [Console]::Error.WriteLine("set-static-ip: $exe $version is a pre-release; -AllowPreRelease accepts one")
    exit 1
}
Write-Output "set-static-ip $version is installed as $exe"
exit 0
