# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (Intune's agent starts it as a
# 32-bit process unless told otherwise; Program Files below is the 64-bit
# folder in either).
# Edit: $thumbprints, the signer certificates' thumbprints you accept (the
# current one and its successor's).
#
# The install command of an Intune Win32 app whose package holds this script
# and set-static-ip.exe side by side:
#   powershell.exe -NoProfile -ExecutionPolicy Bypass -File intune-install.ps1
# Its detection rule is intune-app-detect.ps1, its uninstall command
# intune-uninstall.ps1. It copies the package's exe to set-static-ip.new.exe
# in C:\Program Files\set-static-ip (a folder only administrators can write,
# so nobody can swap the file between the check and the move), checks there
# that its signature is valid and by a certificate in $thumbprints and that
# it is 2.1.0 or later and no pre-release (-AllowPreRelease accepts one),
# and only then moves it over set-static-ip.exe. It changes no adapter: the
# Remediations pair (intune-detect.ps1, intune-remediate.ps1) does. Exit 0:
# installed; 1, with a line that says why, when any step fails (the copy is
# deleted and an installed exe kept).

param([switch]$AllowPreRelease)

$thumbprints = @('<current signer thumbprint>', '<its successor''s thumbprint>')

# Program Files from the registry's 64-bit view: no caller's environment
# changes it, and a 32-bit PowerShell gets the 64-bit folder too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$dest = Join-Path $programFiles 'set-static-ip'
$exe = Join-Path $dest 'set-static-ip.exe'
$new = Join-Path $dest 'set-static-ip.new.exe'
$package = Join-Path $PSScriptRoot 'set-static-ip.exe'

function Stop-Install([string]$Why) {
    if (Test-Path -LiteralPath $new) { Remove-Item -LiteralPath $new -Force -ErrorAction SilentlyContinue }
    Write-Output "set-static-ip: $Why"
    exit 1
}

if (-not (Test-Path -LiteralPath $package -PathType Leaf)) {
    Write-Output "set-static-ip: $package is not there"
    exit 1
}
try {
    New-Item -ItemType Directory -Force -Path $dest -ErrorAction Stop | Out-Null
    Copy-Item -LiteralPath $package -Destination $new -Force -ErrorAction Stop
}
catch { Stop-Install "cannot copy $package to ${new}: $($_.Exception.Message)" }

$signature = Get-AuthenticodeSignature -LiteralPath $new
$signer = if ($signature.SignerCertificate) { $signature.SignerCertificate.Thumbprint } else { '' }
if ($signature.Status -ne 'Valid' -or $thumbprints -notcontains $signer) {
    Stop-Install "the package's exe is not signed by a certificate in `$thumbprints (signature $($signature.Status), signer '$signer'); nothing installed"
}

# The version from the file's version resource, read without running it.
$info = $null
try { $info = (Get-Item -LiteralPath $new).VersionInfo } catch { }
$version = $null
try { $version = [version]$info.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.1.0') {
    Stop-Install "the package's exe is version '$version'; this install needs 2.1.0 or later"
}
if ($info.IsPreRelease -and -not $AllowPreRelease) {
    Stop-Install "the package's exe $version is a pre-release; -AllowPreRelease installs one"
}

try { Move-Item -LiteralPath $new -Destination $exe -Force -ErrorAction Stop }
catch { Stop-Install "cannot replace $exe (is it running?): $($_.Exception.Message)" }
Write-Output "set-static-ip: $version installed as $exe"
exit 0
