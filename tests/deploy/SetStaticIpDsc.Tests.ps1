# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# deploy/SetStaticIp.dsc.ps1's Get, Test and Set as the node runs them. There
# is no DSC engine here: DscConfiguration.psm1 takes the blocks with the
# parser and substitutes their `$using:` values as compiling does; each block
# is then made a script block and run, as the Script resource runs it, with
# native arguments passed as Windows PowerShell 5.1 passes them. The exe is a
# stand-in script that records its arguments and exits with a set status; the
# version resource is stood in with the case's FileVersion and pre-release
# flag. The Program Files statement is replaced by a folder of the test's own.

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'DscConfiguration.psm1') -Force
    $script:recipe = Join-Path $PSScriptRoot '..' '..' 'deploy' 'SetStaticIp.dsc.ps1'

    # Found by name from inside the blocks (their $script: is not this file's).
    $StandIn = @{ Asked = [System.Collections.Generic.List[object]]::new(); Case = @{} }
    function Get-Item {
        param([string[]]$LiteralPath)
        $StandIn.Asked.Add("Get-Item $LiteralPath")
        $item = Microsoft.PowerShell.Management\Get-Item -LiteralPath $LiteralPath
        [pscustomobject]@{
            FullName = $item.FullName
            VersionInfo = [pscustomobject]@{ FileVersion = $StandIn.Case.Version; IsPreRelease = [bool]$StandIn.Case.PreRelease }
        }
    }

    $script:programFiles = Join-Path $TestDrive 'Program Files'
    $script:exe = Join-Path $programFiles 'set-static-ip' 'set-static-ip.exe'
    $script:arguments = Join-Path $TestDrive 'arguments'
    $script:statusFile = Join-Path $TestDrive 'status'
    # The stand-in tool: one line per argument, then the status asked for.
    $script:standInTool = @"
#!/bin/sh
printf '%s\n' "`$@" > '$arguments'
echo "the tool's line"
exit `$(cat '$statusFile')
"@

    # The configuration with the Program Files statement (found by the
    # parser, once) replaced by the test's folder.
    $text = Get-Content -LiteralPath $recipe -Raw
    $root = [System.Management.Automation.Language.Parser]::ParseInput(
        (ConvertTo-ParseableConfiguration $text), [ref]$null, [ref]$null)
    $statements = @($root.FindAll({
                $args[0] -is [System.Management.Automation.Language.AssignmentStatementAst] -and
                $args[0].Left.Extent.Text -eq '$programFiles' -and
                $args[0].Right.Extent.Text -match 'OpenBaseKey\(''LocalMachine'', ''Registry64''\)' }, $true))
    $statements.Count | Should -Be 1
    $extent = $statements[0].Extent
    $script:configuration = $text.Substring(0, $extent.StartOffset) + "`$programFiles = '$programFiles'" +
        $text.Substring($extent.EndOffset)

    function script:Install([int]$Status = 0) {
        Remove-Item -LiteralPath $programFiles -Recurse -Force -ErrorAction Ignore
        New-Item -ItemType Directory -Path (Split-Path -Parent $exe) | Out-Null
        Set-Content -LiteralPath $exe -Value $standInTool
        & chmod +x $exe
        Set-Content -LiteralPath $statusFile -Value $Status
        Remove-Item -LiteralPath $arguments -ErrorAction Ignore
    }

    # Runs one block of the configuration compiled with `Parameters`, over
    # `Case`: what it returned, whether it threw and why, its warnings, and
    # the stand-in tool's arguments (none when it did not run).
    function script:Invoke-Block([string]$Block, [hashtable]$Parameters = @{}, [hashtable]$Case = @{}) {
        $StandIn.Case.Clear()
        $StandIn.Case.Version = '2.1.0'
        foreach ($key in $Case.Keys) { $StandIn.Case[$key] = $Case[$key] }
        $StandIn.Asked.Clear()
        $compiled = Get-DscScriptBlock -Text $configuration -Parameters $Parameters
        $PSNativeCommandArgumentPassing = 'Legacy'
        $thrown = $null
        $all = @(try { & ([scriptblock]::Create($compiled[$Block])) 3>&1 } catch { $thrown = $_.ToString() })
        [pscustomobject]@{
            Output = @($all | Where-Object { $_ -isnot [System.Management.Automation.WarningRecord] })
            Threw = $thrown
            Warnings = @($all | Where-Object { $_ -is [System.Management.Automation.WarningRecord] } | ForEach-Object Message)
            Arguments = if (Test-Path -LiteralPath $arguments) { @(Get-Content -LiteralPath $arguments) } else { $null }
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
        Install $Status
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
        Install $Status
        $windows = Join-Path $TestDrive 'Win dows'
        $saved = $env:SystemRoot
        $env:SystemRoot = $windows
        try { $result = Invoke-Block SetScript @{ Ensure = $Ensure } } finally { $env:SystemRoot = $saved }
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
        Install 1
        $run = Invoke-Block GetScript @{ Ensure = $Ensure }
        $run.Arguments | Should -Be $Check
        $run.Output.Count | Should -Be 1
        $run.Output[0].Result | Should -BeLike "the tool's line*"
    }
}

Describe 'The version guard' {
    It '<Version> pre-release <PreRelease>, -AllowPreRelease <Allow>: <Says>' -ForEach @(
        @{ Version = '1.0.0'; PreRelease = $false; Allow = $false; Runs = $false; Says = 'refused: it ignores its arguments' }
        @{ Version = '2.0.0'; PreRelease = $false; Allow = $false; Runs = $false; Says = 'refused: other behaviour, no --undo' }
        @{ Version = $null; PreRelease = $false; Allow = $false; Runs = $false; Says = 'refused: unreadable' }
        @{ Version = 'x.y'; PreRelease = $false; Allow = $false; Runs = $false; Says = 'refused: not a version' }
        @{ Version = '2.2.0'; PreRelease = $true; Allow = $false; Runs = $false; Says = 'refused: a pre-release build' }
        @{ Version = '2.2.0'; PreRelease = $true; Allow = $true; Runs = $true; Says = 'run: a pre-release build allowed' }
        @{ Version = '2.1.0'; PreRelease = $false; Allow = $false; Runs = $true; Says = 'run: the least' }
        @{ Version = '10.0.0'; PreRelease = $false; Allow = $false; Runs = $true; Says = 'run: compared as a version, not as text' }
    ) {
        $case = @{ Version = $Version; PreRelease = $PreRelease }
        $parameters = @{ Ensure = 'Present' }
        if ($Allow) { $parameters.AllowPreRelease = $true }
        Install 0
        $test = Invoke-Block TestScript $parameters $case
        $testArguments = $test.Arguments
        Install 0
        $set = Invoke-Block SetScript $parameters $case
        if ($Runs) {
            $testArguments | Should -Be '--check'
            $test.Output | Should -Be $true
            $set.Threw | Should -BeNullOrEmpty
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
        Remove-Item -LiteralPath $programFiles -Recurse -Force -ErrorAction Ignore
        $run = Invoke-Block $Block
        $run.Threw | Should -BeExactly "set-static-ip: $exe is not there"
    }
}
