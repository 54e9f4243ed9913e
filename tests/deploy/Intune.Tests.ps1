# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The Intune files of deploy/ as Intune reads them: the Win32 app
# (intune-install.ps1, its detection rule intune-app-detect.ps1,
# intune-uninstall.ps1) and the Remediations pair (intune-detect.ps1,
# intune-remediate.ps1). Intune takes a Win32 app as installed when its
# detection script exits 0 and writes something to standard output; a
# remediation's detection asks for the remediation with any status but 0.
# The whole sequence runs with the real tool under Wine, on a machine with
# the adapter and on one without; the tables of the tool's statuses and of
# the version guard run with the tool's stand-in (tool_standin.cpp).

BeforeDiscovery {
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
        @{ Case = 'the Remediations detection, nothing to do'; Recipe = 'intune-detect.ps1'; Standin = '10.0.0'; Status = 0; Detected = $true }
    )
    for ($i = 0; $i -lt $processRows.Count; $i++) { $processRows[$i].Index = $i }
}

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    $build = Get-HarnessBuild
    $deploy = Join-Path $PSScriptRoot '../../deploy'
    $thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567'
    $successor = '89ABCDEF0123456789ABCDEF0123456789ABCDEF'
    # The install's edit line as an administrator sets it.
    $thumbprintsLine = "@('$thumbprint', '$successor')"
    $signed = @{ Status = 'Valid'; Thumbprint = $thumbprint }

    # Intune's rule for a Win32 app's detection script.
    function Test-Detected($Result) { $Result.Status -eq 0 -and ($Result.Output -join '').Trim() -ne '' }
    function ConvertTo-WinePath([string]$Path) { 'Z:' + $Path.Replace('/', '\') }
    function Get-StandInRuns([string]$Log) { if (Test-Path -LiteralPath $Log) { @(Get-Content -LiteralPath $Log) } else { @() } }
    # One machine without adapters runs every stand-in (a machine costs a
    # Wine prefix and a wineserver).
    $standInMachine = New-WineMachine -Kind NoNetwork
}
AfterAll { Remove-WineMachine $standInMachine }

Describe 'The Intune app and the Remediations pair with the real tool, on a machine <Kind>' -ForEach @(
    @{ Kind = 'Adapter'; Steps = $steps }
    @{ Kind = 'NoAdapter'; Steps = $steps }
) {
    BeforeAll {
        $machine = New-WineMachine -Kind $Kind
        $programFiles = Join-Path $TestDrive "$Kind/Program Files"
        $package = Join-Path $TestDrive "$Kind/package"
        Set-RecipeExe -Machine $machine -Path (Join-Path $package 'set-static-ip.exe') -Exe $build.tool
        # A build of a commit that is no release is a pre-release: the
        # recipes then take it only when told to.
        $allow = @(if ((Read-VersionResource -Path $build.tool).IsPreRelease) { '-AllowPreRelease' })
        $results = @{}
        $ran = Invoke-Recipe -Isolation Runspace -Run @($Steps | ForEach-Object {
                @{ Recipe = Join-Path $deploy $_.Recipe; ProgramFiles = $programFiles; ArgumentList = $allow
                    Directory = if ($_.Recipe -eq 'intune-install.ps1') { $package } else { $null }
                    Signature = $signed; Edit = if ($_.Recipe -eq 'intune-install.ps1') { @{ thumbprints = $thumbprintsLine } } else { $null } }
            })
        for ($i = 0; $i -lt $Steps.Count; $i++) { $results[$Steps[$i].Step] = $ran[$i] }
        $addresses = Get-MachineState -Machine $machine
        $netsh = Get-NetshRuns -Machine $machine
    }
    AfterAll { Remove-WineMachine $machine }

    It '<Step>' -ForEach $Steps {
        $result = $results[$Step]
        $expected = $Expect[$Kind]
        $result.Status | Should -Be $expected.Status -Because ($result.Output + $result.Errors -join "`n")
        if ($expected.ContainsKey('Detected')) { Test-Detected $result | Should -Be $expected.Detected }
        if ($expected.ContainsKey('Last')) { $result.Output[-1] | Should -BeLike $expected.Last }
    }

    It 'ran netsh to set the address and to give it back, and only where the adapter is' {
        $commands = @($netsh | ForEach-Object { $_.wmain_argv[-1] })
        if ($Kind -eq 'Adapter') {
            $commands | Should -Be @($machine.settings.subnet_mask, 'dhcp')
            $addresses['match'] | Should -BeNullOrEmpty   # DHCP again; there is no server
        }
        else { $commands | Should -BeNullOrEmpty }
    }

    It 'leaves nothing of the install in Program Files' {
        Join-Path $programFiles 'set-static-ip' | Should -Not -Exist
    }
}

Describe 'Each recipe over the tool''s statuses' -ForEach @(@{ Rows = $statusRows }) {
    BeforeAll {
        $machine = $standInMachine
        $runs = foreach ($row in $Rows) {
            $root = Join-Path $TestDrive "status-$($row.Index)"
            $environment = @{ DEPLOY_TEST_STATUS = "$($row.Tool)"; DEPLOY_TEST_OUTPUT = 'tool output'
                DEPLOY_TEST_LOG = ConvertTo-WinePath (Join-Path $root 'tool.log') }
            if ($row.ContainsKey('Out')) { $environment.DEPLOY_TEST_OUTPUT = $row.Out }
            if ($row.Tool -ne 0) { $environment.DEPLOY_TEST_ERROR = 'tool error' }
            Set-RecipeExe -Machine $machine -Path (Join-Path $root 'Program Files/set-static-ip/set-static-ip.exe') -Exe $build.standins['10.0.0'] -Environment $environment
            # A log path with a space: 5.1's way of passing arguments must keep it one.
            @{ Recipe = Join-Path $deploy $row.Recipe; ProgramFiles = Join-Path $root 'Program Files'; Environment = @{ SystemRoot = 'C:\Windows Dir' } }
        }
        $results = Invoke-Recipe -Isolation Runspace -Run @($runs)
    }
    It '<Recipe> when the tool exits <Tool>' -ForEach $Rows {
        $result = $results[$Index]
        $root = Join-Path $TestDrive "status-$Index"
        $result.Status | Should -Be $Status -Because ($result.Output + $result.Errors -join "`n")
        Get-StandInRuns (Join-Path $root 'tool.log') | Should -Be @($Runs | ForEach-Object { "run 10.0.0 $_" })
        if ($Last) { $result.Output[-1] | Should -Be $Last -Because ($result.Output + $result.Errors -join "`n") }
        if ($null -ne $Removed) {
            Join-Path $root 'Program Files/set-static-ip' | Should -Not:$Removed -Exist
        }
    }
}

Describe 'The version guard of each recipe' -ForEach @(@{ Rows = $guardRows }) {
    BeforeAll {
        $machine = $standInMachine
        $runs = foreach ($row in $Rows) {
            $root = Join-Path $TestDrive "guard-$($row.Index)"
            $programFiles = Join-Path $root 'Program Files'
            # The install takes the exe from its package; the others find it installed.
            $exe = if ($row.Recipe -eq 'intune-install.ps1') { Join-Path $root 'package/set-static-ip.exe' }
                   else { Join-Path $programFiles 'set-static-ip/set-static-ip.exe' }
            New-Item -ItemType Directory -Force (Join-Path $root 'package') | Out-Null
            if ($row.Standin) {
                Set-RecipeExe -Machine $machine -Path $exe -Exe $build.standins[$row.Standin] -Environment @{
                    DEPLOY_TEST_LOG = ConvertTo-WinePath (Join-Path $root 'tool.log') }
            }
            @{ Recipe = Join-Path $deploy $row.Recipe; ProgramFiles = $programFiles; Directory = Join-Path $root 'package'
                ArgumentList = @(if ($row['Allow']) { '-AllowPreRelease' }); Signature = $signed
                Edit = if ($row.Recipe -eq 'intune-install.ps1') { @{ thumbprints = $thumbprintsLine } } else { $null } }
        }
        $results = Invoke-Recipe -Isolation Runspace -Run @($runs)
    }
    It '<Recipe> with <Case>' -ForEach $Rows {
        $result = $results[$Index]
        $root = Join-Path $TestDrive "guard-$Index"
        $installed = Join-Path $root 'Program Files/set-static-ip/set-static-ip.exe'
        $toolRuns = Get-StandInRuns (Join-Path $root 'tool.log')
        if ($Accepted) {
            $result.Status | Should -Be 0 -Because ($result.Output + $result.Errors -join "`n")
            switch ($Recipe) {
                'intune-install.ps1' { (Get-FileHash $installed).Hash | Should -Be (Get-FileHash (Join-Path $root 'package/set-static-ip.exe')).Hash }
                'intune-app-detect.ps1' { Test-Detected $result | Should -BeTrue }
                default { $toolRuns | Should -Not -BeNullOrEmpty }
            }
        }
        else {
            $result.Status | Should -Be 1
            $said = @($result.Output + $result.Errors | Where-Object { $_ })
            $said.Count | Should -Be 1 -Because ($said -join "`n")
            $said[0] | Should -BeLike $Says
            $toolRuns | Should -BeNullOrEmpty
            switch ($Recipe) {
                'intune-install.ps1' { Join-Path $root 'Program Files/set-static-ip/*' | Should -Not -Exist }
                'intune-app-detect.ps1' { Test-Detected $result | Should -BeFalse }
            }
        }
    }
}

Describe 'The install''s signature check' -ForEach @(@{ Rows = $signatureRows }) {
    BeforeAll {
        $runs = foreach ($row in $Rows) {
            $root = Join-Path $TestDrive "signature-$($row.Index)"
            New-Item -ItemType Directory -Force "$root/package", "$root/Program Files/set-static-ip" | Out-Null
            Copy-Item $build.standins['10.0.0'] "$root/package/set-static-ip.exe"
            # An older install, which a refusal keeps.
            Copy-Item $build.standins['2.1.0'] "$root/Program Files/set-static-ip/set-static-ip.exe"
            @{ Recipe = Join-Path $deploy 'intune-install.ps1'; ProgramFiles = "$root/Program Files"; Directory = "$root/package"
                Signature = $row.Signature; Edit = @{ thumbprints = $thumbprintsLine } }
        }
        $results = Invoke-Recipe -Isolation Runspace -Run @($runs)
    }

    It '<Case>' -ForEach $Rows {
        $result = $results[$Index]
        $root = Join-Path $TestDrive "signature-$Index"
        $new = (Get-FileHash "$root/package/set-static-ip.exe").Hash
        # Asked once, of the copy in the folder only administrators can write,
        # when it held the package's exe.
        $asked = @($result.Asked | Where-Object { $_.StandIn -eq 'Get-AuthenticodeSignature' })
        $asked.Count | Should -Be 1
        $asked[0].Path | Should -BeLike '*/Program Files/set-static-ip/set-static-ip.new.exe'
        $asked[0].Sha256 | Should -Be $new
        $now = (Get-FileHash "$root/Program Files/set-static-ip/set-static-ip.exe").Hash
        "$root/Program Files/set-static-ip/set-static-ip.new.exe" | Should -Not -Exist
        if ($Installed) {
            $result.Status | Should -Be 0
            $now | Should -Be $new
        }
        else {
            $result.Status | Should -Be 1
            $result.Output | Should -BeLike "*not signed by a certificate in `$thumbprints (signature $($Signature.Status)*"
            $now | Should -Be (Get-FileHash $build.standins['2.1.0']).Hash
        }
    }
}

Describe 'The detections as Intune starts them, each in a pwsh process of its own' -ForEach @(@{ Rows = $processRows }) {
    BeforeAll {
        $machine = $standInMachine
        $runs = foreach ($row in $Rows) {
            $programFiles = Join-Path $TestDrive "process-$($row.Index)/Program Files"
            New-Item -ItemType Directory -Force $programFiles | Out-Null
            if ($row.Standin) {
                Set-RecipeExe -Machine $machine -Path (Join-Path $programFiles 'set-static-ip/set-static-ip.exe') -Exe $build.standins[$row.Standin] -Environment @{
                    DEPLOY_TEST_OUTPUT = 'nothing to do: no adapter matches' }
            }
            @{ Recipe = Join-Path $deploy $row.Recipe; ProgramFiles = $programFiles }
        }
        $results = Invoke-Recipe -Isolation Process -Run @($runs)
    }
    It '<Case>' -ForEach $Rows {
        $result = $results[$Index]
        $result.Status | Should -Be $Status -Because ($result.Output + $result.Errors -join "`n")
        Test-Detected $result | Should -Be $Detected
        if (-not $Detected) { $result.Output | Should -BeNullOrEmpty }
    }
}
