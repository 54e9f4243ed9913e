# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The tables of Intune.Tests.ps1, dot-sourced both where Pester makes the
# tests from them and where the one batch of runs is prepared.

# The install, then everything as Intune runs it, then the uninstall.
# Expect: per machine, the status, whether Intune's app rule detects it
# (app detection only) and what the last line says (the one line the
# Remediations portal shows).
$steps = @(
    @{ Step = 'the app detection before the install'; Recipe = 'intune-app-detect.ps1'
        Expect = @{ Adapter = @{ Status = 1; Detected = $false }; NoAdapter = @{ Status = 1; Detected = $false } } }
    @{ Step = 'the install'; Recipe = 'intune-install.ps1'
        Expect = @{ Adapter = @{ Status = 0; Last = 'set-static-ip: * installed as *' }; NoAdapter = @{ Status = 0; Last = 'set-static-ip: * installed as *' } } }
    @{ Step = 'the app detection after the install'; Recipe = 'intune-app-detect.ps1'
        Expect = @{ Adapter = @{ Status = 0; Detected = $true }; NoAdapter = @{ Status = 0; Detected = $true } } }
    @{ Step = 'the Remediations detection'; Recipe = 'intune-detect.ps1'
        Expect = @{
            Adapter = @{ Status = 1; Last = 'set-static-ip --check: status 1: a run would change 1 of 1 matching adapter*' }
            NoAdapter = @{ Status = 0; Last = 'set-static-ip --check: status 0: nothing to do: no adapter matches*' } } }
    @{ Step = 'the remediation'; Recipe = 'intune-remediate.ps1'
        Expect = @{
            Adapter = @{ Status = 0; Last = 'set-static-ip --if-needed: status 0: changed 1 adapter(s): netsh interface ipv4 set address name="match" static *' }
            NoAdapter = @{ Status = 0; Last = 'set-static-ip --if-needed: status 0: no adapter needed a change' } } }
    @{ Step = 'the Remediations detection after the remediation'; Recipe = 'intune-detect.ps1'
        Expect = @{
            Adapter = @{ Status = 0; Last = 'set-static-ip --check: status 0: nothing to do: 1 matching adapter as a run leaves it*' }
            NoAdapter = @{ Status = 0; Last = 'set-static-ip --check: status 0: nothing to do: no adapter matches*' } } }
    @{ Step = 'the uninstall'; Recipe = 'intune-uninstall.ps1'
        Expect = @{ Adapter = @{ Status = 0; Last = 'set-static-ip: undone; * removed' }; NoAdapter = @{ Status = 0; Last = 'set-static-ip: undone; * removed' } } }
    @{ Step = 'the app detection after the uninstall'; Recipe = 'intune-app-detect.ps1'
        Expect = @{ Adapter = @{ Status = 1; Detected = $false }; NoAdapter = @{ Status = 1; Detected = $false } } }
    @{ Step = 'the Remediations detection after the uninstall'; Recipe = 'intune-detect.ps1'
        Expect = @{ Adapter = @{ Status = 1; Last = 'set-static-ip: * is not there' }; NoAdapter = @{ Status = 1; Last = 'set-static-ip: * is not there' } } }
)
# The stand-in writes "tool output" (or Out) on standard output and, for
# any status but 0, "tool error" on standard error, as the real tool
# writes its reasons there.
$long = 'x' * 3000
$statusRows = @(
    @{ Recipe = 'intune-detect.ps1'; Tool = 0; Status = 0; Runs = @('<--check>'); Last = 'set-static-ip --check: status 0: tool output' }
    @{ Recipe = 'intune-detect.ps1'; Tool = 1; Status = 1; Runs = @('<--check>'); Last = 'set-static-ip --check: status 1: tool output' }
    @{ Recipe = 'intune-detect.ps1'; Tool = 101; Status = 1; Runs = @('<--check>'); Last = 'set-static-ip --check: status 101: tool error' }
    @{ Recipe = 'intune-detect.ps1'; Tool = 160; Status = 1; Runs = @('<--check>'); Last = 'set-static-ip --check: status 160: tool error' }
    @{ Recipe = 'intune-detect.ps1'; Tool = 0; Status = 0; Runs = @('<--check>'); Out = $long; Last = ("set-static-ip --check: status 0: $long").Substring(0, 2045) + '...' }
    @{ Recipe = 'intune-remediate.ps1'; Tool = 0; Status = 0; Runs = @('<--if-needed> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Last = 'set-static-ip --if-needed: status 0: changed 1 adapter(s): tool output' }
    @{ Recipe = 'intune-remediate.ps1'; Tool = 1; Status = 1; Runs = @('<--if-needed> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Last = 'set-static-ip --if-needed: status 1: tool error' }
    @{ Recipe = 'intune-remediate.ps1'; Tool = 101; Status = 101; Runs = @('<--if-needed> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Last = 'set-static-ip --if-needed: status 101: tool error' }
    @{ Recipe = 'intune-remediate.ps1'; Tool = 160; Status = 160; Runs = @('<--if-needed> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Last = 'set-static-ip --if-needed: status 160: tool error' }
    @{ Recipe = 'intune-uninstall.ps1'; Tool = 0; Status = 0; Runs = @('<--undo> <--log> <C:\Windows Dir\Logs\set-static-ip.log>', '<--check> <--undo>'); Removed = $true }
    @{ Recipe = 'intune-uninstall.ps1'; Tool = 1; Status = 1; Runs = @('<--undo> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Removed = $false }
    @{ Recipe = 'intune-uninstall.ps1'; Tool = 101; Status = 101; Runs = @('<--undo> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Removed = $false }
    @{ Recipe = 'intune-uninstall.ps1'; Tool = 160; Status = 160; Runs = @('<--undo> <--log> <C:\Windows Dir\Logs\set-static-ip.log>'); Removed = $false }
)
for ($i = 0; $i -lt $statusRows.Count; $i++) { $statusRows[$i].Index = $i }

# Missing, each version resource the guard must tell apart, and the
# pre-release with and without the opt-in.
$cases = @(
    @{ Case = 'missing'; Standin = $null; Accepted = $false; Says = '*is not there' }
    @{ Case = '1.0.0'; Standin = '1.0.0'; Accepted = $false; Says = "*version '1.0.0'; * needs 2.1.0 or later" }
    @{ Case = '2.0.0'; Standin = '2.0.0'; Accepted = $false; Says = "*version '2.0.0'; * needs 2.1.0 or later" }
    @{ Case = '2.1.0'; Standin = '2.1.0'; Accepted = $true }
    @{ Case = '10.0.0'; Standin = '10.0.0'; Accepted = $true }
    @{ Case = 'unreadable'; Standin = 'none'; Accepted = $false; Says = "*version ''; * needs 2.1.0 or later" }
    @{ Case = 'a pre-release'; Standin = '2.2.0-pre'; Accepted = $false; Says = '*2.2.0 is a pre-release; -AllowPreRelease *' }
    @{ Case = 'a pre-release with -AllowPreRelease'; Standin = '2.2.0-pre'; Allow = $true; Accepted = $true }
)
$guardRows = foreach ($recipe in 'intune-install.ps1', 'intune-app-detect.ps1', 'intune-detect.ps1', 'intune-remediate.ps1', 'intune-uninstall.ps1') {
    foreach ($case in $cases) { @{ Recipe = $recipe } + $case }
}
$guardRows = @($guardRows)
for ($i = 0; $i -lt $guardRows.Count; $i++) { $guardRows[$i].Index = $i }

$signatureRows = @(
    @{ Case = 'valid, the current thumbprint'; Signature = @{ Status = 'Valid'; Thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567' }; Installed = $true }
    @{ Case = 'valid, the successor''s thumbprint (in lower case)'; Signature = @{ Status = 'Valid'; Thumbprint = '89abcdef0123456789abcdef0123456789abcdef' }; Installed = $true }
    @{ Case = 'valid, a thumbprint not listed'; Signature = @{ Status = 'Valid'; Thumbprint = 'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF' }; Installed = $false }
    @{ Case = 'not signed'; Signature = @{ Status = 'NotSigned' }; Installed = $false }
    @{ Case = 'changed since signed, by a listed signer'; Signature = @{ Status = 'HashMismatch'; Thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567' }; Installed = $false }
    @{ Case = 'a chain Windows rejects, by a listed signer'; Signature = @{ Status = 'NotTrusted'; Thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567' }; Installed = $false }
)
for ($i = 0; $i -lt $signatureRows.Count; $i++) { $signatureRows[$i].Index = $i }

$processRows = @(
    @{ Case = 'the app detection, installed'; Recipe = 'intune-app-detect.ps1'; Standin = '10.0.0'; Status = 0; Detected = $true }
    @{ Case = 'the app detection, nothing installed'; Recipe = 'intune-app-detect.ps1'; Standin = $null; Status = 1; Detected = $false }
)
for ($i = 0; $i -lt $processRows.Count; $i++) { $processRows[$i].Index = $i }
