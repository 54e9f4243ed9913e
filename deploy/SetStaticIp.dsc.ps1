# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1 (PowerShell DSC, PSDesiredStateConfiguration).
# Edit: $Ensure when compiling ('Present': the address is set; 'Absent': the
# way back, DHCP again where the tool's address is held); -AllowPreRelease to
# let a pre-release build run; $exePath only if the tool is not installed in
# the node's C:\Program Files\set-static-ip.
#
#   . .\SetStaticIp.dsc.ps1
#   SetStaticIp -Ensure Present -OutputPath .\SetStaticIp
#   Start-DscConfiguration -Path .\SetStaticIp -Wait -Verbose
#
# One Script resource, run on the node as SYSTEM. Present: Test is --check's
# status (0: true, 1: false), Set a run with --if-needed. Absent: Test is
# --check --undo's status (0: nothing to undo), Set --undo. Get gives the
# check's lines. Any other status throws, with the tool's lines in the
# verbose stream. Each block finds the exe in the node's Program Files
# (unless $exePath is given) and reads its version without running it
# before its first call: when it is missing, every block throws; older than
# 2.1.0 (1.0.0 would ignore the arguments and change the network; 2.0.0 has
# no --undo), unreadable, or a pre-release build without -AllowPreRelease,
# Test returns $false with a warning, and Set throws.

Configuration SetStaticIp {
    param(
        [ValidateSet('Present', 'Absent')]
        [string]$Ensure = 'Present',
        [string]$exePath = '',
        [switch]$AllowPreRelease
    )
    Import-DscResource -ModuleName PSDesiredStateConfiguration

    # Each block runs on its own, from the compiled configuration: finding the
    # exe and its version check travel into each as text, with the settings
    # ($using:). The exe: a path, or a refusal, or a throw when it is missing.
    $guard = {
        param([string]$exe, [bool]$allowPreRelease)
        if (-not $exe) {
            # Program Files from the node's registry, the 64-bit folder.
            $programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
            $exe = Join-Path $programFiles 'set-static-ip\set-static-ip.exe'
        }
        if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
            throw "set-static-ip: $exe is not there"
        }
        $version = $null
        try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
        if (-not $version -or $version -lt [version]'2.1.0') {
            return @{ Exe = $exe; Refusal = "set-static-ip: $exe is version '$version'; this configuration needs 2.1.0 or later" }
        }
        if ((Get-Item -LiteralPath $exe).VersionInfo.IsPreRelease -and -not $allowPreRelease) {
            return @{ Exe = $exe; Refusal = "set-static-ip: $exe is a pre-release build of $version; compile with -AllowPreRelease to run it" }
        }
        return @{ Exe = $exe; Refusal = $null }
    }.ToString()

    Node localhost {
        Script SetStaticIp {
            GetScript = {
                $found = & ([scriptblock]::Create($using:guard)) $using:exePath $using:AllowPreRelease
                if ($found.Refusal) { return @{ Result = $found.Refusal } }
                $check = @(if ($using:Ensure -eq 'Absent') { '--check', '--undo' } else { '--check' })
                @{ Result = (& $found.Exe @check | Out-String) }
            }
            TestScript = {
                $found = & ([scriptblock]::Create($using:guard)) $using:exePath $using:AllowPreRelease
                if ($found.Refusal) {
                    Write-Warning $found.Refusal
                    return $false
                }
                $check = @(if ($using:Ensure -eq 'Absent') { '--check', '--undo' } else { '--check' })
                & $found.Exe @check | Write-Verbose
                if ($LASTEXITCODE -gt 1) { throw "set-static-ip $check ended with status $LASTEXITCODE" }
                $LASTEXITCODE -eq 0
            }
            SetScript = {
                $found = & ([scriptblock]::Create($using:guard)) $using:exePath $using:AllowPreRelease
                if ($found.Refusal) { throw $found.Refusal }
                $run = @(if ($using:Ensure -eq 'Absent') { '--undo' } else { '--if-needed' })
                & $found.Exe @run --log "$env:SystemRoot\Logs\set-static-ip.log" | Write-Verbose
                if ($LASTEXITCODE -ne 0) { throw "set-static-ip $run ended with status $LASTEXITCODE" }
            }
        }
    }
}
