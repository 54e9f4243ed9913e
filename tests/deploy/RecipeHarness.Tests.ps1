# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The harness's own stand-ins, against what they stand in for: the version
# resource as Windows reads it from the stand-in builds (whose resources the
# build wrote), and a recipe's copy with the Program Files statement taken
# out once and nowhere else.

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    $build = Get-HarnessBuild
}

Describe 'Read-VersionResource' {
    It 'reads <Name> as FileVersion <Expected>' -ForEach @(
        @{ Name = '1.0.0'; Expected = '1.0.0'; PreRelease = $false }
        @{ Name = '2.0.0'; Expected = '2.0.0'; PreRelease = $false }
        @{ Name = '10.0.0'; Expected = '10.0.0'; PreRelease = $false }
        @{ Name = '2.2.0-pre'; Expected = '2.2.0'; PreRelease = $true }
        @{ Name = 'none'; Expected = $null; PreRelease = $false }
    ) {
        $info = Read-VersionResource -Path $build.standins[$Name]
        $info.FileVersion | Should -Be $Expected
        $info.IsPreRelease | Should -Be $PreRelease
    }

    It 'reads a pre-release build''s flag' {
        $info = Read-VersionResource -Path $build.standins['2.2.0-pre']
        $info.FileVersion | Should -Be '2.2.0'
        $info.IsPreRelease | Should -BeTrue
    }

    It 'reads the tool''s own FileVersion, description and pre-release flag' {
        $info = Read-VersionResource -Path $build.tool
        $info.FileVersion | Should -Match '^\d+\.\d+\.\d+'
        $info.FileDescription | Should -Match ([regex]::Escape((Get-Content -Raw $build.settings | ConvertFrom-Json).target_mac))
    }

    It 'reads nothing from a file that is no PE file' {
        $file = Join-Path $TestDrive 'text.exe'
        Set-Content -LiteralPath $file -Value 'MZ but nothing more'
        (Read-VersionResource -Path $file).FileVersion | Should -BeNullOrEmpty
    }
}

Describe 'Invoke-Recipe' {
    BeforeAll {
        $recipe = Join-Path $TestDrive 'probe.ps1'
        Set-Content -LiteralPath $recipe -Value @(
            'param([switch]$Flag)'
            $ProgramFilesStatement
            '$exe = Join-Path $programFiles ''set-static-ip\set-static-ip.exe'''
            '"flag $Flag"'
            '"exe $exe"'
            '"version $((Get-Item -LiteralPath $exe).VersionInfo.FileVersion)"'
            '"signature $((Get-AuthenticodeSignature -LiteralPath $exe).Status)"'
            '[Console]::Error.WriteLine("to standard error")'
            'exit 3'
        )
        $programFiles = Join-Path $TestDrive 'Program Files'
        New-Item -ItemType Directory -Force (Join-Path $programFiles 'set-static-ip') | Out-Null
        Copy-Item $build.standins['2.0.0'] (Join-Path $programFiles 'set-static-ip/set-static-ip.exe')
        $runs = @{ Recipe = $recipe; ProgramFiles = $programFiles; ArgumentList = @('-Flag'); Signature = @{ Status = 'HashMismatch' } }
        $results = @{
            Process = Invoke-Recipe -Run $runs -Isolation Process
            Runspace = Invoke-Recipe -Run $runs -Isolation Runspace
        }
    }

    It 'runs it with its stand-ins, in its own <Isolation>' -ForEach @(
        @{ Isolation = 'Process' }
        @{ Isolation = 'Runspace' }
    ) {
        $result = $results[$Isolation]
        $result.Status | Should -Be 3
        $result.Output | Should -Be @(
            'flag True'
            "exe $programFiles/set-static-ip/set-static-ip.exe"
            'version 2.0.0'
            'signature HashMismatch')
        $result.Errors | Should -Be @('to standard error')
        $result.Asked.StandIn | Should -Be @('VersionInfo', 'Get-AuthenticodeSignature')
    }

    It 'refuses a recipe that finds Program Files otherwise' {
        $other = Join-Path $TestDrive 'other.ps1'
        Set-Content -LiteralPath $other -Value '$exe = Join-Path $env:ProgramW6432 ''set-static-ip\set-static-ip.exe'''
        { Invoke-Recipe -Run @{ Recipe = $other; ProgramFiles = $TestDrive } } | Should -Throw '*0 times, not once*'
    }
}
