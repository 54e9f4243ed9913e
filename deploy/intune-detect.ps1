# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (Intune's agent starts it as a
# 32-bit process unless "Run script in 64-bit PowerShell" is Yes; Program
# Files below is the 64-bit folder in either).
# Edit: nothing, unless the exe is not in C:\Program Files\set-static-ip
# ($exe); -AllowPreRelease (Intune passes no arguments: set its default to
# $true) to accept a pre-release build.
#
# The detection script of an Intune remediation (intune-remediate.ps1 is its
# remediation), also the discovery script of an SCCM compliance setting
# (compliant when it exits 0). It is not the Win32 app's detection rule
# (intune-app-detect.ps1 is): without the adapter it exits 0 with output,
# which an app's rule would read as installed. Exit 0: a run would change
# nothing (the machine is as it should be, or has no adapter to change); 1:
# it would, and the remediation then runs; also 1 when the exe is missing,
# older than 2.1.0, a pre-release, or --check fails. The output is --check's
# lines, and last one line that the portal shows (it shows the last line):
# the check's status and what the tool found.

param([switch]$AllowPreRelease)

# Program Files from the registry's 64-bit view: no caller's environment
# changes it, and a 32-bit PowerShell gets the 64-bit folder too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$exe = Join-Path $programFiles 'set-static-ip\set-static-ip.exe'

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
    Write-Output "set-static-ip: $exe is version '$version'; this detection needs 2.1.0 or later"
    exit 1
}
if ($info.IsPreRelease -and -not $AllowPreRelease) {
    Write-Output "set-static-ip: $exe $version is a pre-release; -AllowPreRelease accepts one"
    exit 1
}

# The tool's standard output and standard error apart (a native program's
# error lines come as error records), the errors last.
$lines = @(& $exe --check 2>&1)
$status = $LASTEXITCODE
$found = @($lines | Where-Object { $_ -isnot [System.Management.Automation.ErrorRecord] } | ForEach-Object { "$_" })
$errors = @($lines | Where-Object { $_ -is [System.Management.Automation.ErrorRecord] } | ForEach-Object { "$_" })
$found + $errors | Write-Output
# 0 and 1: the summary is --check's last line; otherwise the reason is on
# its standard error.
$said = if ($status -le 1 -and $found) { $found[-1] } elseif ($errors) { $errors[-1] } else { 'no output' }
$last = "set-static-ip --check: status ${status}: $said"
if ($last.Length -gt 2048) { $last = $last.Substring(0, 2045) + '...' }
Write-Output $last
if ($status -eq 0) { exit 0 }
exit 1   # 1: a run would change something; 101, 160: see the output
