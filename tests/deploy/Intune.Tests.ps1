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
    . (Join-Path $PSScriptRoot 'IntuneCases.ps1')
}

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    . (Join-Path $PSScriptRoot 'IntuneCases.ps1')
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
    # Every run but the few of a process of their own goes in one batch, one
    # pwsh: the two sequences (their steps in order, each on its machine),
    # then the tables, whose stand-ins run on the machine without the adapter.
    $machines = @{ Adapter = New-WineMachine -Kind Adapter; NoAdapter = New-WineMachine -Kind NoAdapter }
    # A build of a commit that is no release is a pre-release: the recipes
    # then take it only when told to.
    $allow = @(if ((Read-VersionResource -Path $build.tool).IsPreRelease) { '-AllowPreRelease' })
    $batch = [Collections.Generic.List[hashtable]]::new()
    $parts = [ordered]@{}
    foreach ($kind in $machines.Keys) {
        $programFiles = Join-Path $TestDrive "$kind/Program Files"
        $package = Join-Path $TestDrive "$kind/package"
        Set-RecipeExe -Machine $machines[$kind] -Path (Join-Path $package 'set-static-ip.exe') -Exe $build.tool
        $parts["loop-$kind"] = @($steps | ForEach-Object {
                @{ Recipe = Join-Path $deploy $_.Recipe; ProgramFiles = $programFiles; ArgumentList = $allow
                    Directory = if ($_.Recipe -eq 'intune-install.ps1') { $package } else { $null }
                    Signature = $signed; Edit = if ($_.Recipe -eq 'intune-install.ps1') { @{ thumbprints = $thumbprintsLine } } else { $null } }
            })
    }
    $parts.Status = @(foreach ($row in $statusRows) {
            $root = Join-Path $TestDrive "status-$($row.Index)"
            $environment = @{ DEPLOY_TEST_STATUS = "$($row.Tool)"; DEPLOY_TEST_OUTPUT = 'tool output'
                DEPLOY_TEST_LOG = ConvertTo-WinePath (Join-Path $root 'tool.log') }
            if ($row.ContainsKey('Out')) { $environment.DEPLOY_TEST_OUTPUT = $row.Out }
            if ($row.Tool -ne 0) { $environment.DEPLOY_TEST_ERROR = 'tool error' }
            Set-RecipeExe -Machine $machines.NoAdapter -Path (Join-Path $root 'Program Files/set-static-ip/set-static-ip.exe') -Exe $build.standins['10.0.0'] -Environment $environment
            # A log path with a space: 5.1's way of passing arguments must keep it one.
            @{ Recipe = Join-Path $deploy $row.Recipe; ProgramFiles = Join-Path $root 'Program Files'; Environment = @{ SystemRoot = 'C:\Windows Dir' } }
        })
    $parts.Guard = @(foreach ($row in $guardRows) {
            $root = Join-Path $TestDrive "guard-$($row.Index)"
            $programFiles = Join-Path $root 'Program Files'
            # The install takes the exe from its package; the others find it installed.
            $exe = if ($row.Recipe -eq 'intune-install.ps1') { Join-Path $root 'package/set-static-ip.exe' }
                   else { Join-Path $programFiles 'set-static-ip/set-static-ip.exe' }
            New-Item -ItemType Directory -Force (Join-Path $root 'package') | Out-Null
            if ($row.Standin) {
                Set-RecipeExe -Machine $machines.NoAdapter -Path $exe -Exe $build.standins[$row.Standin] -Environment @{
                    DEPLOY_TEST_LOG = ConvertTo-WinePath (Join-Path $root 'tool.log') }
            }
            @{ Recipe = Join-Path $deploy $row.Recipe; ProgramFiles = $programFiles; Directory = Join-Path $root 'package'
                ArgumentList = @(if ($row['Allow']) { '-AllowPreRelease' }); Signature = $signed
                Edit = if ($row.Recipe -eq 'intune-install.ps1') { @{ thumbprints = $thumbprintsLine } } else { $null } }
        })
    $parts.Signature = @(foreach ($row in $signatureRows) {
            $root = Join-Path $TestDrive "signature-$($row.Index)"
            New-Item -ItemType Directory -Force "$root/package", "$root/Program Files/set-static-ip" | Out-Null
            Copy-Item $build.standins['10.0.0'] "$root/package/set-static-ip.exe"
            # An older install, which a refusal keeps.
            Copy-Item $build.standins['2.1.0'] "$root/Program Files/set-static-ip/set-static-ip.exe"
            @{ Recipe = Join-Path $deploy 'intune-install.ps1'; ProgramFiles = "$root/Program Files"; Directory = "$root/package"
                Signature = $row.Signature; Edit = @{ thumbprints = $thumbprintsLine } }
        })
    foreach ($part in $parts.Values) { $batch.AddRange([hashtable[]]$part) }
    $ran = @(Invoke-Recipe -Isolation Runspace -Run $batch.ToArray())
    $at = 0
    $byPart = @{}
    foreach ($name in $parts.Keys) {
        $byPart[$name] = @($ran[$at..($at + $parts[$name].Count - 1)])
        $at += $parts[$name].Count
    }
    $loopResults = @{}; $loopAddresses = @{}; $loopNetsh = @{}
    foreach ($kind in $machines.Keys) {
        $loopResults[$kind] = @{}
        for ($i = 0; $i -lt $steps.Count; $i++) { $loopResults[$kind][$steps[$i].Step] = $byPart["loop-$kind"][$i] }
        $loopAddresses[$kind] = Get-MachineState -Machine $machines[$kind]
        $loopNetsh[$kind] = Get-NetshRuns -Machine $machines[$kind]
    }
    $tableResults = @{ Status = $byPart.Status; Guard = $byPart.Guard; Signature = $byPart.Signature }
}
AfterAll { foreach ($machine in $machines.Values) { Remove-WineMachine $machine } }

Describe 'The Intune app and the Remediations pair with the real tool, on a machine <Kind>' -ForEach @(
    @{ Kind = 'Adapter'; Steps = $steps }
    @{ Kind = 'NoAdapter'; Steps = $steps }
) {
    BeforeAll {
        $machine = $machines[$Kind]
        $results = $loopResults[$Kind]
        $addresses = $loopAddresses[$Kind]
        $netsh = $loopNetsh[$Kind]
        $programFiles = Join-Path $TestDrive "$Kind/Program Files"
    }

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
    BeforeAll { $results = $tableResults.Status }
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
    BeforeAll { $results = $tableResults.Guard }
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
    BeforeAll { $results = $tableResults.Signature }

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
        $machine = $machines.NoAdapter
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
