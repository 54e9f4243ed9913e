# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (32-bit or 64-bit: Program Files
# below is the 64-bit folder in either).
# Edit: $log, or set it to @() for no log; -AllowPreRelease (Intune passes
# no arguments: set its default to $true) to accept a pre-release build.
#
# The remediation script of an Intune remediation (intune-detect.ps1 is its
# detection), also the remediation script of an SCCM compliance setting.
# It rewrites only an adapter that differs (--if-needed) and exits with the
# tool's status: 0 done, 1 not confirmed or refused by netsh, 101 stopped,
# 160 a wrong argument. It exits 1, with a line that says why, and runs
# nothing when the exe is missing, older than 2.1.0 or a pre-release. Its
# last line, which the portal shows, is the run's status and what it said.

param([switch]$AllowPreRelease)

# Program Files from the registry's 64-bit view: no caller's environment
# changes it, and a 32-bit PowerShell gets the 64-bit folder too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$exe = Join-Path $programFiles 'set-static-ip\set-static-ip.exe'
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
    Write-Output "set-static-ip: $exe is version '$version'; this remediation needs 2.1.0 or later"
    exit 1
}
if ($info.IsPreRelease -and -not $AllowPreRelease) {
    Write-Output "set-static-ip: $exe $version is a pre-release; -AllowPreRelease accepts one"
    exit 1
}

# The tool's standard output and standard error apart (a native program's
# error lines come as error records), the errors last.
$lines = @(& $exe --if-needed @log 2>&1)
$status = $LASTEXITCODE
$found = @($lines | Where-Object { $_ -isnot [System.Management.Automation.ErrorRecord] } | ForEach-Object { "$_" })
$errors = @($lines | Where-Object { $_ -is [System.Management.Automation.ErrorRecord] } | ForEach-Object { "$_" })
$found + $errors | Write-Output
# A run prints a line for each adapter it changes, and the reasons of a
# failure on standard error.
$said = if ($errors) { $errors[-1] } elseif ($found) { "changed $($found.Count) adapter(s): $($found[-1])" } else { 'no adapter needed a change' }
$last = "set-static-ip --if-needed: status ${status}: $said"
if ($last.Length -gt 2048) { $last = $last.Substring(0, 2045) + '...' }
Write-Output $last
exit $status
