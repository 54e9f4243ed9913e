# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, as SYSTEM (Intune's agent starts it as a
# 32-bit process unless "Run script in 64-bit PowerShell" is Yes; the path
# below holds in either).
# Edit: $exe, if the tool is not installed in C:\Program Files\set-static-ip.
#
# The detection script of an Intune remediation, also the discovery script of
# an SCCM compliance setting (compliant when it exits 0), and the detection
# rule of an Intune Win32 app whose install is a run and whose uninstall is
# intune-uninstall.ps1. Exit 0: a run would change nothing (the machine is as
# it should be); 1: it would, and intune-remediate.ps1 then runs; also 1, with
# a line that says why, when the exe is missing, older than 2.0.0 (1.0.0
# ignores its arguments and would change the network here) or --check fails.
# --check's lines are the output the portal shows.

$exe = Join-Path $env:ProgramW6432 'set-static-ip\set-static-ip.exe'

# The version from the file's version resource, read without running it.
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    Write-Output "set-static-ip: $exe is not there"
    exit 1
}
$version = $null
try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.0.0') {
    Write-Output "set-static-ip: $exe is version '$version'; this detection needs 2.0.0 or later"
    exit 1
}

& $exe --check
if ($LASTEXITCODE -eq 0) { exit 0 }
exit 1   # 1: a run would change something; 101, 160: see the output
