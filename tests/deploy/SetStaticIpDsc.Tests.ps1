# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# deploy/SetStaticIp.dsc.ps1's Get, Test and Set as the node runs them. There
# is no DSC engine here: DscConfiguration.psm1 takes the blocks with the
# parser and substitutes their `$using:` values as compiling does; each block
# is then made a script block and run in this process, as the Script
# resource runs it, with native arguments passed as Windows PowerShell 5.1
# passes them. The version resource is read from the real file
# (RecipeHarness.psm1's Read-VersionResource). For the tables of statuses the
# exe is a small script that records its arguments and exits with the
# status asked for, carrying the version resource of a stand-in build; for
# the Test -> Set -> Test cycle it starts the real tool under Wine in a
# namespace of the test's own (Set-RecipeExe). The Program Files statement
# is replaced by a folder of the test's own.

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    Import-Module (Join-Path $PSScriptRoot 'DscConfiguration.psm1') -Force
    $build = Get-HarnessBuild
    $recipe = Join-Path $PSScriptRoot '..' '..' 'deploy' 'SetStaticIp.dsc.ps1'

    # The version resource, found by name from inside the blocks.
    function Get-Item {
        param([string[]]$LiteralPath)
        $item = Microsoft.PowerShell.Management\Get-Item -LiteralPath $LiteralPath
        [pscustomobject]@{ FullName = $item.FullName; VersionInfo = Read-VersionResource -Path $item.FullName }
    }

    $programFiles = Join-Path $TestDrive 'Program Files'
    $exe = Join-Path $programFiles 'set-static-ip' 'set-static-ip.exe'
    $arguments = Join-Path $TestDrive 'arguments'

    # The configuration with the Program Files statement (found by the
    # parser, once) replaced by the test's folder.
    $text = Get-Content -LiteralPath $recipe -Raw
    $root = [System.Management.Automation.Language.Parser]::ParseInput(
        (ConvertTo-ParseableConfiguration $text), [ref]$null, [ref]$null)
    $statements = @($root.FindAll({
                $args[0] -is [System.Management.Automation.Language.AssignmentStatementAst] -and
                $args[0].Extent.Text -eq $ProgramFilesStatement }, $true))
    $statements.Count | Should -Be 1
    $extent = $statements[0].Extent
    $configuration = $text.Substring(0, $extent.StartOffset) + "`$programFiles = '$programFiles'" +
        $text.Substring($extent.EndOffset)

    # The exe: a script that writes its arguments one a line and exits with
    # `Status`, with the version resource of the stand-in build `Version`
    # (the harness's launcher mark); $null: no exe at all.
    function script:Install([string]$Version = '2.1.0', [int]$Status = 0) {
        Remove-Item -LiteralPath $programFiles -Recurse -Force -ErrorAction Ignore
        Remove-Item -LiteralPath $arguments -ErrorAction Ignore
        if (-not $Version) { return }
        New-Item -ItemType Directory -Path (Split-Path -Parent $exe) | Out-Null
        Set-Content -LiteralPath $exe -Value @(
            '#!/bin/sh'
            "# version resource of: $($build.standins[$Version])"
            "printf '%s\n' `"`$@`" > '$arguments'"
            "echo `"the tool's line`""
            "exit $Status"
        )
        & chmod +x $exe
    }

    # Runs one block of the configuration compiled with `Parameters`: what it
    # returned, whether it threw and why, its warnings, the exe's arguments
    # (none when it did not run).
    function script:Invoke-Block([string]$Block, [hashtable]$Parameters = @{}, [string]$SystemRoot = 'C:\windows') {
        Remove-Item -LiteralPath $arguments -ErrorAction Ignore
        $compiled = Get-DscScriptBlock -Text $configuration -Parameters $Parameters
        $PSNativeCommandArgumentPassing = 'Legacy'
        $saved = $env:SystemRoot
        $env:SystemRoot = $SystemRoot
        $thrown = $null
        try {
            $all = @(try { & ([scriptblock]::Create($compiled[$Block])) 3>&1 } catch { $thrown = $_.ToString() })
        } finally { $env:SystemRoot = $saved }
        [pscustomobject]@{
            Output = @($all | Where-Object { $_ -isnot [System.Management.Automation.WarningRecord] })
            Threw = $thrown
            Warnings = @($all | Where-Object { $_ -is [System.Management.Automation.WarningRecord] } | ForEach-Object Message)
            Arguments = if (Test-Path -LiteralPath $arguments) { , @(Get-Content -LiteralPath $arguments) } else { $null }
        }
    }
}

Describe 'The configuration compiled' {
    It 'carries each block with its settings as assignments ahead of it, no $using: left' {
        $compiled = Get-DscScriptBlock -Text $configuration -Parameters @{ Ensure = 'Absent' }
        foreach ($block in 'GetScript', 'TestScript', 'SetScript') {
            $compiled[$block] | Should -Not -Match '\$using:'
            $compiled[$block] | Should -Match "(?m)^\`$Ensure ='Absent'$"
        }
    }
}

Describe 'TestScript, Ensure <Ensure>' -ForEach @(
    @{ Ensure = 'Present'; Check = @('--check') }
    @{ Ensure = 'Absent'; Check = @('--check', '--undo') }
) {
    It 'status <Status>: <Says>' -ForEach @(
        @{ Status = 0; Result = $true; Says = 'true, as it should be' }
        @{ Status = 1; Result = $false; Says = 'false, Set runs' }
        @{ Status = 101; Result = $null; Says = 'throws: the check stopped' }
        @{ Status = 160; Result = $null; Says = 'throws: an argument refused' }
    ) {
        Install -Status $Status
        $run = Invoke-Block TestScript @{ Ensure = $Ensure }
        $run.Arguments | Should -Be $Check
        if ($null -eq $Result) {
            $run.Threw | Should -BeLike "*ended with status $Status"
        } else {
            $run.Threw | Should -BeNullOrEmpty
            # One value, a bool: what the Script resource takes.
            $run.Output.Count | Should -Be 1
            $run.Output[0] | Should -BeOfType [bool]
            $run.Output[0] | Should -Be $Result
        }
    }
}

Describe 'SetScript, Ensure <Ensure>' -ForEach @(
    @{ Ensure = 'Present'; Run = '--if-needed' }
    @{ Ensure = 'Absent'; Run = '--undo' }
) {
    It 'status <Status>: <Says>' -ForEach @(
        @{ Status = 0; Throws = $false; Says = 'done' }
        @{ Status = 1; Throws = $true; Says = 'throws: refused or not confirmed' }
        @{ Status = 101; Throws = $true; Says = 'throws: stopped' }
        @{ Status = 160; Throws = $true; Says = 'throws: an argument refused' }
    ) {
        Install -Status $Status
        $windows = 'C:\Win dows'
        $result = Invoke-Block SetScript @{ Ensure = $Ensure } -SystemRoot $windows
        # The log's path with a space reaches the tool as one argument.
        $result.Arguments | Should -Be $Run, '--log', "$windows\Logs\set-static-ip.log"
        if ($Throws) { $result.Threw | Should -BeLike "set-static-ip $Run ended with status $Status" }
        else { $result.Threw | Should -BeNullOrEmpty }
    }
}

Describe 'GetScript' {
    It 'gives the check''s lines, Ensure <Ensure>' -ForEach @(
        @{ Ensure = 'Present'; Check = @('--check') }
        @{ Ensure = 'Absent'; Check = @('--check', '--undo') }
    ) {
        Install -Status 1
        $run = Invoke-Block GetScript @{ Ensure = $Ensure }
        $run.Arguments | Should -Be $Check
        $run.Output.Count | Should -Be 1
        $run.Output[0].Result | Should -BeLike "the tool's line*"
    }
}

Describe 'The version guard' {
    It '<Version>, -AllowPreRelease <Allow>: <Says>' -ForEach @(
        @{ Version = '1.0.0'; Allow = $false; Runs = $false; Says = 'refused: it ignores its arguments' }
        @{ Version = '2.0.0'; Allow = $false; Runs = $false; Says = 'refused: other behaviour, no --undo' }
        @{ Version = 'none'; Allow = $false; Runs = $false; Says = 'refused: no version to read' }
        @{ Version = '2.2.0-pre'; Allow = $false; Runs = $false; Says = 'refused: a pre-release build' }
        @{ Version = '2.2.0-pre'; Allow = $true; Runs = $true; Says = 'run: a pre-release build allowed' }
        @{ Version = '2.1.0'; Allow = $false; Runs = $true; Says = 'run: the least' }
        @{ Version = '10.0.0'; Allow = $false; Runs = $true; Says = 'run: compared as a version, not as text' }
    ) {
        $parameters = @{ Ensure = 'Present' }
        if ($Allow) { $parameters.AllowPreRelease = $true }
        Install $Version 0
        $test = Invoke-Block TestScript $parameters
        $testArguments = $test.Arguments
        $set = Invoke-Block SetScript $parameters
        if ($Runs) {
            $testArguments | Should -Be '--check'
            $test.Output | Should -Be $true
            $set.Threw | Should -BeNullOrEmpty
            $set.Arguments[0] | Should -Be '--if-needed'
        } else {
            # Test says false, with a warning why; Set throws; the exe never runs.
            $testArguments | Should -BeNullOrEmpty
            $set.Arguments | Should -BeNullOrEmpty
            $test.Output | Should -Be $false
            $test.Warnings | Should -HaveCount 1
            $test.Warnings[0] | Should -BeLike "set-static-ip: $exe is *"
            $set.Threw | Should -Be $test.Warnings[0]
        }
    }

    It 'every block throws, naming the exe, when it is missing: <Block>' -ForEach @(
        @{ Block = 'GetScript' }, @{ Block = 'TestScript' }, @{ Block = 'SetScript' }
    ) {
        Install $null
        $run = Invoke-Block $Block
        $run.Threw | Should -BeExactly "set-static-ip: $exe is not there"
    }
}

Describe 'DSC''s Test -> Set -> Test with the tool under Wine, on a machine with the adapter' {
    BeforeAll {
        $machine = New-WineMachine -Kind Adapter
        Install $null
        Set-RecipeExe -Machine $machine -Path $exe -Exe $build.tool
        $settings = $machine.settings
        $prefix = ([System.Net.IPAddress]::Parse($settings.subnet_mask).GetAddressBytes() |
                ForEach-Object { [Convert]::ToString($_, 2) }) -join '' -replace '0', '' | ForEach-Object Length
        $static = "$($settings.static_ip)/$prefix"
        # The build under test is a pre-release unless its commit is tagged.
        $steps = [ordered]@{ before = Get-MachineState -Machine $machine -What addresses }
        foreach ($ensure in 'Present', 'Absent') {
            $parameters = @{ Ensure = $ensure; AllowPreRelease = $true }
            $steps["$ensure Test"] = Invoke-Block TestScript $parameters
            $steps["$ensure Set"] = Invoke-Block SetScript $parameters
            $steps["$ensure Test again"] = Invoke-Block TestScript $parameters
            $steps["$ensure addresses"] = Get-MachineState -Machine $machine -What addresses
        }
        $netsh = Get-NetshRuns -Machine $machine

        # The arguments as a Windows program's C run-time reads them: the
        # tool's stand-in records them, a log path with a space among them.
        $record = Join-Path $TestDrive 'standin.log'
        Set-RecipeExe -Machine $machine -Path $exe -Exe $build.standins['2.1.0'] -Environment @{
            DEPLOY_TEST_LOG = 'Z:' + $record.Replace('/', '\') }
        $spaced = Invoke-Block SetScript @{ Ensure = 'Absent' } -SystemRoot 'C:\Win dows'
    }
    AfterAll { if ($machine) { Remove-WineMachine -Machine $machine } }

    It '<Ensure>: Test says false, Set changes it, then Test says true' -ForEach @(
        @{ Ensure = 'Present' }, @{ Ensure = 'Absent' }
    ) {
        foreach ($step in "$Ensure Test", "$Ensure Set", "$Ensure Test again") {
            $steps[$step].Threw | Should -BeNullOrEmpty -Because $step
        }
        $steps["$Ensure Test"].Output | Should -Be $false
        $steps["$Ensure Test again"].Output | Should -Be $true
    }

    It 'Present gives the adapter the address, Absent takes it away, one netsh each' {
        $steps.before['match'] | Should -Be '10.20.30.40/24'
        $steps['Present addresses']['match'] | Should -Be $static
        $steps['Absent addresses'].Keys | Should -Not -Contain 'match'
        $netsh.Count | Should -Be 2
    }

    It 'hands the tool its arguments as 5.1 does, a log path with a space as one' {
        $spaced.Threw | Should -BeNullOrEmpty
        Get-Content -LiteralPath $record | Should -Be 'run 2.1.0 <--undo> <--log> <C:\Win dows\Logs\set-static-ip.log>'
    }
}
