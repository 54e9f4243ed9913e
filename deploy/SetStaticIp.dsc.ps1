# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1 (PowerShell DSC, PSDesiredStateConfiguration).
# Edit: $Ensure when compiling ('Present': the address is set; 'Absent': the
# way back, DHCP again where the tool's address is held), and $exePath if the
# tool is not installed in C:\Program Files\set-static-ip.
#
#   . .\SetStaticIp.dsc.ps1
#   SetStaticIp -Ensure Present -OutputPath .\SetStaticIp
#   Start-DscConfiguration -Path .\SetStaticIp -Wait -Verbose
#
# One Script resource. Present: Test is --check's status (0: true, 1: false),
# Set a run with --if-needed. Absent: Test is --check --undo's status (0:
# nothing to undo), Set --undo (which 2.0.0 refuses with 160: it comes with
# 2.1.0). Get gives the check's lines. Any other status throws, with the
# tool's lines in the verbose stream. Before its first call each block reads
# the exe's version without running it: when it is missing, every block
# throws; below 2.0.0 (which would ignore the arguments and change the
# network) or unreadable, Test returns $false with a warning, and Set throws.

Configuration SetStaticIp {
    param(
        [ValidateSet('Present', 'Absent')]
        [string]$Ensure = 'Present',
        [string]$exePath = 'C:\Program Files\set-static-ip\set-static-ip.exe'
    )
    Import-DscResource -ModuleName PSDesiredStateConfiguration

    # Each block runs on its own, from the compiled configuration: the
    # version check travels into each as text, with the settings ($using:).
    $guard = {
        param([string]$exe)
        if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
            throw "set-static-ip: $exe is not there"
        }
        $version = $null
        try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
        if (-not $version -or $version -lt [version]'2.0.0') {
            return "set-static-ip: $exe is version '$version'; this configuration needs 2.0.0 or later"
        }
        return $null
    }.ToString()

    Node localhost {
        Script SetStaticIp {
            GetScript = {
                $exe = $using:exePath
                $old = & ([scriptblock]::Create($using:guard)) $exe
                if ($old) { return @{ Result = $old } }
                $check = if ($using:Ensure -eq 'Absent') { @('--check', '--undo') } else { @('--check') }
                @{ Result = (& $exe @check | Out-String) }
            }
            TestScript = {
                $exe = $using:exePath
                $old = & ([scriptblock]::Create($using:guard)) $exe
                if ($old) {
                    Write-Warning $old
                    return $false
                }
                $check = if ($using:Ensure -eq 'Absent') { @('--check', '--undo') } else { @('--check') }
                & $exe @check | Write-Verbose
                if ($LASTEXITCODE -gt 1) { throw "set-static-ip $check ended with status $LASTEXITCODE" }
                $LASTEXITCODE -eq 0
            }
            SetScript = {
                $exe = $using:exePath
                $old = & ([scriptblock]::Create($using:guard)) $exe
                if ($old) { throw $old }
                $run = if ($using:Ensure -eq 'Absent') { @('--undo') } else { @('--if-needed') }
                & $exe @run --log "$env:SystemRoot\Logs\set-static-ip.log" | Write-Verbose
                if ($LASTEXITCODE -ne 0) { throw "set-static-ip $run ended with status $LASTEXITCODE" }
            }
        }
    }
}
