# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The PowerShell that deploy/startup.cmd runs, taken from the script as cmd
# hands it to powershell.exe -Command, and run by PowerShell with the
# harness's stand-ins (Authenticode, the version resource) over the files
# the tool's stand-ins are: the update's check of the share's copy, the
# record of its outcome, and the run's version guard. (Under Wine's cmd the
# script's steps around them are tested by test_startup.py, whose
# PowerShell is a stand-in.)

BeforeDiscovery {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    $build = Get-HarnessBuild
    $settings = Get-Content -Raw -LiteralPath $build.settings | ConvertFrom-Json
    $builtIn = "$($settings.target_mac) $($settings.static_ip) $($settings.subnet_mask)"
    $lab = '02:00:5E:10:00:01 10.0.0.5 255.255.0.0'
    $otherValues = if ($builtIn -eq $lab) { '3A:E8:67:9D:62:08 192.168.55.100 255.255.255.0' } else { $lab }
    $lines = Get-Content -LiteralPath (Join-Path $PSScriptRoot '..' '..' 'deploy' 'startup.cmd')
    $current = '0123456789ABCDEF0123456789ABCDEF01234567'
    $successor = '89ABCDEF0123456789ABCDEF0123456789ABCDEF'
    $unlisted = 'FEDCBA9876543210FEDCBA9876543210FEDCBA98'
    $shippedList = ($lines | Where-Object { $_ -match '^set "thumbprints=' }) -replace '^set "thumbprints=(.*)"$', '$1'

    # installed, offered (stand-ins), what Authenticode says, the accepted
    # list, the script's other lines: the check's status (0 take it, 1 not
    # signed by a listed certificate, 2 no version of 2.1.0 or later, 3 a
    # pre-release, 4 a downgrade, 5 other built-in values, 6 the same file).
    $checkRows = @(
        @{ Name = 'valid and listed'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'Valid'; Signer = $current; Want = 0 }
        @{ Name = 'the successor''s thumbprint'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'Valid'; Signer = $successor; Want = 0 }
        @{ Name = 'valid and not listed'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'Valid'; Signer = $unlisted; Want = 1 }
        @{ Name = 'not signed'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'NotSigned'; Signer = $null; Want = 1 }
        @{ Name = 'not signed, though the signer is listed'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'NotSigned'; Signer = $current; Want = 1 }
        @{ Name = 'a hash mismatch'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'HashMismatch'; Signer = $current; Want = 1 }
        @{ Name = 'the list left as shipped'; Installed = '2.1.0'; Offered = '10.0.0'; Status = 'Valid'; Signer = $current; More = @{ thumbprints = $shippedList }; Want = 1 }
        @{ Name = 'version 1.0.0'; Installed = '2.1.0'; Offered = '1.0.0'; Status = 'Valid'; Signer = $current; More = @{ downgrade = 'yes' }; Want = 2 }
        @{ Name = 'version 2.0.0'; Installed = '2.1.0'; Offered = '2.0.0'; Status = 'Valid'; Signer = $current; More = @{ downgrade = 'yes' }; Want = 2 }
        @{ Name = 'version 10.0.0 (below 2.1.0 as text)'; Installed = '2.0.0'; Offered = '10.0.0'; Status = 'Valid'; Signer = $current; Want = 0 }
        @{ Name = 'an unreadable version'; Installed = '2.1.0'; Offered = 'none'; Status = 'Valid'; Signer = $current; Want = 2 }
        @{ Name = 'a pre-release'; Installed = '2.1.0'; Offered = '2.2.0-pre'; Status = 'Valid'; Signer = $current; Want = 3 }
        @{ Name = 'a pre-release, allowed'; Installed = '2.1.0'; Offered = '2.2.0-pre'; Status = 'Valid'; Signer = $current; More = @{ prerelease = 'yes' }; Want = 0 }
        @{ Name = 'a downgrade'; Installed = '10.0.0'; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; Want = 4 }
        @{ Name = 'a downgrade, allowed'; Installed = '10.0.0'; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; More = @{ downgrade = 'yes' }; Want = 0 }
        @{ Name = 'a pre-release of the installed release'; Installed = '2.2.0'; Offered = '2.2.0-pre'; Status = 'Valid'; Signer = $current; More = @{ prerelease = 'yes' }; Want = 4 }
        @{ Name = 'other built-in values'; Installed = '2.1.0'; Offered = '2.2.0-lab'; Status = 'Valid'; Signer = $current; Want = 5 }
        @{ Name = 'other built-in values, in expect too'; Installed = '2.1.0'; Offered = '2.2.0-lab'; Status = 'Valid'; Signer = $current; More = @{ expect = $otherValues }; Want = 5 }
        @{ Name = 'a first install, as expected'; Installed = $null; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; Want = 0 }
        @{ Name = 'a first install, expect in lower case and spaced'; Installed = $null; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; More = @{ expect = '  ' + $builtIn.ToLowerInvariant().Replace(' ', '   ') }; Want = 0 }
        @{ Name = 'a first install, other values than expected'; Installed = $null; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; More = @{ expect = $otherValues }; Want = 5 }
        @{ Name = 'a first install, expect empty'; Installed = $null; Offered = '2.1.0'; Status = 'Valid'; Signer = $current; More = @{ expect = '' }; Want = 5 }
        @{ Name = 'the installed exe again'; Installed = '2.1.0'; Offered = 'the installed one'; Status = 'NotSigned'; Signer = $null; Want = 6 }
    )
    for ($i = 0; $i -lt $checkRows.Count; $i++) {
        $checkRows[$i].Index = $i
        $checkRows[$i].Thumbprints = "$($current.ToLowerInvariant()) $successor"
        $checkRows[$i].Expect = $builtIn
    }
    $guardRows = @(
        @{ Name = '1.0.0'; Want = 1; Allowed = $false }, @{ Name = '2.0.0'; Want = 1; Allowed = $false },
        @{ Name = 'none'; Want = 1; Allowed = $false }, @{ Name = '2.1.0'; Want = 0; Allowed = $false },
        @{ Name = '10.0.0'; Want = 0; Allowed = $false }, @{ Name = '2.2.0-pre'; Want = 1; Allowed = $false },
        @{ Name = '2.2.0-pre'; Want = 0; Allowed = $true }
    )
    for ($i = 0; $i -lt $guardRows.Count; $i++) { $guardRows[$i].Index = $i }
}

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    $build = Get-HarnessBuild
    # The -Command texts of the script's PowerShell lines, by what each names.
    $lines = Get-Content -LiteralPath (Join-Path $PSScriptRoot '..' '..' 'deploy' 'startup.cmd')
    $commands = @($lines | Where-Object { $_ -match '^"%powershell%" -NoProfile -NonInteractive -Command "(.*)"$' } |
            ForEach-Object { $_ -replace '^"%powershell%" -NoProfile -NonInteractive -Command "(.*)"$', '$1' })
    $check = @($commands | Where-Object { $_ -match 'Get-AuthenticodeSignature' })
    $record = @($commands | Where-Object { $_ -match 'AppendAllText' })
    $guard = @($commands | Where-Object { $_ -notmatch 'Get-AuthenticodeSignature|AppendAllText' })

    # A folder as the script has it: the installed exe and the share's copy
    # beside it, each one of the tool's stand-ins (or none).
    function New-Folder([string]$Installed, [string]$Offered) {
        $folder = Join-Path $TestDrive ([Guid]::NewGuid().ToString('N').Substring(0, 8))
        New-Item -ItemType Directory -Path $folder | Out-Null
        $paths = @{ exe = Join-Path $folder 'set-static-ip.exe'; new = Join-Path $folder 'set-static-ip.new.exe' }
        if ($Installed) { Copy-Item -LiteralPath $build.standins[$Installed] -Destination $paths.exe }
        if ($Offered -eq 'the installed one') { Copy-Item -LiteralPath $paths.exe -Destination $paths.new }
        elseif ($Offered) { Copy-Item -LiteralPath $build.standins[$Offered] -Destination $paths.new }
        $paths
    }
}

Describe 'startup.cmd''s PowerShell' -ForEach @(@{ CheckRows = $checkRows; GuardRows = $guardRows }) {
    BeforeAll {
        # Every run in one pwsh process (its start is most of the cost) and
        # one runspace, in order: the check's rows, the record's, the guard's.
        $checkRuns = foreach ($row in $CheckRows) {
            $paths = New-Folder $row.Installed $row.Offered
            $environment = @{ exe = $paths.exe; new = $paths.new; expect = $row.Expect; downgrade = 'no'; prerelease = 'no'; thumbprints = $row.Thumbprints }
            if ($row.More) { foreach ($k in $row.More.Keys) { $environment[$k] = $row.More[$k] } }
            @{ Command = $check[0]; Environment = $environment; Signature = @{ Status = $row.Status; Thumbprint = $row.Signer }; Paths = $paths }
        }
        $recorded = New-Folder '2.1.0' '2.2.0-pre'
        $unreadable = New-Folder 'none' $null
        $none = Join-Path $TestDrive 'no-such.exe'
        $recordFile = Join-Path $TestDrive 'set-static-ip-update.log'
        $base = @{ COMPUTERNAME = 'PC-0815'; record = $recordFile }
        $recordRuns = @(
            @{ Command = $record[0]; Environment = $base + @{ outcome = 'updated {installed} to {offered}'; installed = $recorded.exe; offered = $recorded.new } }
            @{ Command = $record[0]; Environment = $base + @{ outcome = 'kept {installed}: the share''s exe cannot be copied'; installed = $unreadable.exe; offered = $none } }
            @{ Command = $record[0]; Environment = $base + @{ outcome = 'refused {offered}, kept {installed}: {braces} $(stay) text'; installed = $none; offered = $recorded.exe } }
        )
        $guardRuns = foreach ($row in $GuardRows) {
            $paths = New-Folder $row.Name $null
            @{ Command = $guard[0]; Environment = @{ exe = $paths.exe; prerelease = if ($row.Allowed) { 'yes' } else { 'no' } } }
        }
        $before = [DateTime]::UtcNow.AddSeconds(-1)
        $all = @(Invoke-Recipe -Isolation Shared -Run @(@($checkRuns) + $recordRuns + @($guardRuns)))
        $after = [DateTime]::UtcNow.AddSeconds(1)
        $checkResults = $all[0..($CheckRows.Count - 1)]
        $recordResults = $all[$CheckRows.Count..($CheckRows.Count + 2)]
        $guardResults = $all[($CheckRows.Count + 3)..($all.Count - 1)]
    }

    It 'has the three commands, which reach PowerShell as written (no % for cmd to expand)' {
        $check.Count | Should -Be 1
        $record.Count | Should -Be 1
        $guard.Count | Should -Be 1
        foreach ($command in $commands) {
            $command | Should -Not -Match '[%"]'
            $errors = $null
            $null = [System.Management.Automation.Language.Parser]::ParseInput($command, [ref]$null, [ref]$errors)
            $errors | Should -BeNullOrEmpty
        }
    }

    Context 'the update''s check of the share''s copy' {
        It '<Name>: <Want>' -ForEach $CheckRows {
            $result = $checkResults[$Index]
            $result.Status | Should -Be $Want -Because ($result.Errors -join "`n")
            # Only the copy's signature is asked for, and only when it is no
            # longer the installed file.
            $signatures = @($result.Asked | Where-Object { $_.StandIn -eq 'Get-AuthenticodeSignature' })
            if ($Want -eq 6) { $signatures | Should -BeNullOrEmpty }
            else { @($signatures.Path) | Should -Be @($result.Run.Paths.new) }
        }
    }

    Context 'the record of the update''s outcome' {
        It 'appends the UTC time, the computer and the outcome with the versions in it' {
            @($recordResults.Status) | Should -Be @(0, 0, 0)
            $written = @(Get-Content -LiteralPath $recordFile)
            $written.Count | Should -Be 3
            $outcomes = foreach ($line in $written) {
                $line -match '^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) PC-0815 (.+)$' | Should -BeTrue -Because $line
                $stamp = [DateTime]::ParseExact($Matches[1], "yyyy-MM-dd'T'HH:mm:ss'Z'", [Globalization.CultureInfo]::InvariantCulture,
                    [Globalization.DateTimeStyles]::AdjustToUniversal -bor [Globalization.DateTimeStyles]::AssumeUniversal)
                $stamp | Should -BeGreaterOrEqual $before.AddTicks(-($before.Ticks % [TimeSpan]::TicksPerSecond))
                $stamp | Should -BeLessOrEqual $after
                $Matches[2]
            }
            $outcomes | Should -Be @(
                'updated 2.1.0 to 2.2.0 (pre-release)'
                'kept unreadable: the share''s exe cannot be copied'
                'refused 2.1.0, kept none: {braces} $(stay) text'
            )
        }
    }

    Context 'the run''s version guard' {
        It 'gives <Want> for <Name> (pre-release allowed: <Allowed>)' -ForEach $GuardRows {
            $guardResults[$Index].Status | Should -Be $Want -Because ($guardResults[$Index].Errors -join "`n")
            # Read from the file's version resource; never run.
            @($guardResults[$Index].Asked | Where-Object { $_.StandIn -eq 'VersionInfo' }).Count | Should -BeGreaterThan 0
        }
    }
}
