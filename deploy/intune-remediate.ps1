# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (32-bit or 64-bit: the path below
# holds in either).
# Edit: $exe, if the tool is not installed in C:\Program Files\set-static-ip;
# $log, or set it to @() for no log.
#
# The remediation script of an Intune remediation (intune-detect.ps1 is its
# detection), also the remediation script of an SCCM compliance setting.
# It rewrites only an adapter that differs (--if-needed) and exits with the
# tool's status: 0 done, 1 not confirmed or refused by netsh, 101 stopped,
# 160 a wrong argument. It exits 1, with a line that says why, and runs
# nothing when the exe is missing or older than 2.0.0.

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
    Write-Output "set-static-ip: $exe is version '$version'; this remediation needs 2.0.0 or later"
    exit 1
}

& $exe --if-needed @log
exit $LASTEXITCODE
