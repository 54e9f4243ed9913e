# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# deploy/register-tasks.ps1 run by PowerShell through RecipeHarness.psm1:
# every case of the tables in one pwsh process (a runspace each), and two of
# them again as pwsh -File processes of their own, as an administrator starts
# the script. The exe is a build of the tool's stand-in with the version
# resource the case needs; Get-AuthenticodeSignature, Get-Acl and the
# ScheduledTasks cmdlets are the harness's stand-ins, which record what they
# were asked and keep the registered tasks in a file of the case's.

BeforeDiscovery {
    $thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567'
    $successor = '89ABCDEF0123456789ABCDEF0123456789ABCDEF'
    $valid = @{ Status = 'Valid'; Thumbprint = $thumbprint }
    $admins = 'S-1-5-32-544'
    # Each case: the exe's stand-in build (or none), the signature, the
    # permissions, the arguments after the thumbprints.
    $accepted = @(
        @{ Why = 'version 2.1.0, the least'; Exe = '2.1.0' }
        @{ Why = 'version 10.0.0 (compared as a version, not as text)'; Exe = '10.0.0' }
        @{ Why = "the successor's thumbprint"; Exe = '2.1.0'; Signature = @{ Status = 'Valid'; Thumbprint = $successor } }
        @{ Why = 'a pre-release build with -AllowPreRelease'; Exe = '2.2.0-pre'; Arguments = @('-AllowPreRelease') }
    )
    $refused = @(
        @{ Why = 'version 1.0.0, which ignores its arguments'; Exe = '1.0.0'; Says = "is version '1.0.0'; the tasks need 2.1.0 or later" }
        @{ Why = 'version 2.0.0, of other behaviour'; Exe = '2.0.0'; Says = "is version '2.0.0'; the tasks need 2.1.0 or later" }
        @{ Why = 'a version that cannot be read'; Exe = 'none'; Says = "is version ''; the tasks need 2.1.0 or later" }
        @{ Why = 'a pre-release build'; Exe = '2.2.0-pre'; Says = 'is a pre-release build of 2.2.0; give -AllowPreRelease to register it' }
        @{ Why = 'no exe'; Exe = $null; Says = 'set-static-ip.exe is not there' }
        @{ Why = 'no signature'; Exe = '2.1.0'; Signature = @{ Status = 'NotSigned' }; Says = "has signature NotSigned, signer ''" }
        @{ Why = 'a signature that no longer matches the file'; Exe = '2.1.0'; Signature = @{ Status = 'HashMismatch'; Thumbprint = $thumbprint }; Says = 'has signature HashMismatch' }
        @{ Why = 'a valid signature by a thumbprint not listed'; Exe = '2.1.0'; Signature = @{ Status = 'Valid'; Thumbprint = 'FEDCBA9876543210FEDCBA9876543210FEDCBA98' }; Says = "signer 'FEDCBA9876543210FEDCBA9876543210FEDCBA98', not one in -Thumbprint" }
        @{ Why = 'a folder Authenticated Users may modify (one made at C:\)'; Exe = '2.1.0'; Acl = @{ 'set-static-ip' = @{ Owner = $admins; Rules = @('S-1-5-18:FullControl', "${admins}:FullControl", 'S-1-5-11:Modify') } }; Says = 'set-static-ip can be written by S-1-5-11, not only by SYSTEM and Administrators' }
        @{ Why = 'a folder Users may add files to'; Exe = '2.1.0'; Acl = @{ 'set-static-ip' = @{ Owner = $admins; Rules = @('S-1-5-18:FullControl', 'S-1-5-32-545:CreateFiles') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a folder Users may delete files from'; Exe = '2.1.0'; Acl = @{ 'set-static-ip' = @{ Owner = $admins; Rules = @('S-1-5-18:FullControl', 'S-1-5-32-545:DeleteSubdirectoriesAndFiles') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a folder a user owns, and so can re-permit'; Exe = '2.1.0'; Acl = @{ 'set-static-ip' = @{ Owner = 'S-1-5-21-1-2-3-1001'; Rules = @('S-1-5-18:FullControl') } }; Says = 'can be written by S-1-5-21-1-2-3-1001' }
        @{ Why = 'an exe Everyone may write'; Exe = '2.1.0'; Acl = @{ 'set-static-ip.exe' = @{ Owner = $admins; Rules = @('S-1-5-18:FullControl', 'S-1-1-0:Write') } }; Says = 'set-static-ip.exe can be written by S-1-1-0' }
        @{ Why = 'an exe whose permissions Users may change'; Exe = '2.1.0'; Acl = @{ 'set-static-ip.exe' = @{ Owner = $admins; Rules = @('S-1-5-32-545:ChangePermissions') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'an exe Users hold GENERIC_WRITE on'; Exe = '2.1.0'; Acl = @{ 'set-static-ip.exe' = @{ Owner = $admins; Rules = @('S-1-5-32-545:0x40000000') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a registration Windows refuses'; Exe = '2.1.0'; Fail = 'Register-ScheduledTask'; Says = 'Access is denied' }
    )
    foreach ($case in $accepted + $refused) {
        if (-not $case.ContainsKey('Signature')) { $case.Signature = $valid }
    }
}

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'RecipeHarness.psm1') -Force
    $build = Get-HarnessBuild
    $recipe = Join-Path $PSScriptRoot '..' '..' 'deploy' 'register-tasks.ps1'
    $thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567'
    $successor = '89ABCDEF0123456789ABCDEF0123456789ABCDEF'
    # As an administrator passes two on -File's command line: one word.
    $thumbprints = @('-Thumbprint', "$($thumbprint.ToLowerInvariant()),$successor")
    $log = '--log "C:\windows\Logs\set-static-ip.log"'
    $script:number = 0

    # A run of the recipe over `Case`: its own Program Files holding the
    # case's stand-in build as the exe (none for $null), its own task store.
    function script:New-Run([hashtable]$Case, [string[]]$Arguments = @()) {
        $script:number++
        $programFiles = Join-Path $TestDrive "machine-$number" 'Program Files'
        New-Item -ItemType Directory -Force (Join-Path $programFiles 'set-static-ip') | Out-Null
        if ($Case.Exe) { Copy-Item $build.standins[$Case.Exe] (Join-Path $programFiles 'set-static-ip' 'set-static-ip.exe') }
        @{
            Recipe = $recipe; ProgramFiles = $programFiles; ArgumentList = $thumbprints + $Arguments
            Signature = $Case.Signature; Acl = $Case['Acl']; Fail = $Case['Fail']
            Tasks = Join-Path $TestDrive "machine-$number" 'tasks.json'
        }
    }
    function script:Get-Tasks($Run) {
        if (Test-Path -LiteralPath $Run.Run.Tasks) { Get-Content -LiteralPath $Run.Run.Tasks -Raw | ConvertFrom-Json -AsHashtable }
        else { @{} }
    }
    function script:Get-Asked($Run, [string]$StandIn) { @($Run.Asked | Where-Object { $_.StandIn -eq $StandIn }) }
}

Describe 'register-tasks.ps1' -ForEach @(@{ Accepted = $accepted; Refused = $refused }) {
    BeforeAll {
        $valid = @{ Status = 'Valid'; Thumbprint = $thumbprint }
        # Every run of this file, in one batch: cheap, and in order.
        $runs = [ordered]@{}
        $runs['registers'] = New-Run @{ Exe = '2.1.0'; Signature = $valid }
        # Again on a machine that has the tasks, and -Remove on another.
        foreach ($then in 'again', 'removes') {
            $runs["before $then"] = New-Run @{ Exe = '2.1.0'; Signature = $valid }
            $runs[$then] = New-Run @{ Exe = '2.1.0'; Signature = $valid } $(if ($then -eq 'removes') { @('-Remove') } else { @() })
            $runs[$then].Tasks = $runs["before $then"].Tasks
            $runs[$then].ProgramFiles = $runs["before $then"].ProgramFiles
        }
        $runs['removes nothing'] = New-Run @{ Exe = $null; Signature = $valid } @('-Remove')
        # An administrator's environment that a program without elevation
        # changed (HKCU\Environment): its folder holds an exe that is valid
        # in every other way.
        $runs['environment'] = New-Run @{ Exe = '2.1.0'; Signature = $valid }
        $elsewhere = Join-Path $TestDrive 'elsewhere'
        New-Item -ItemType Directory -Force (Join-Path $elsewhere 'set-static-ip') | Out-Null
        Copy-Item $build.standins['2.1.0'] (Join-Path $elsewhere 'set-static-ip' 'set-static-ip.exe')
        $runs['environment'].Environment = @{ ProgramW6432 = $elsewhere; ProgramFiles = $elsewhere; SystemRoot = $elsewhere }
        foreach ($case in $Accepted + $Refused) { $runs[$case.Why] = New-Run $case $(if ($case['Arguments']) { $case.Arguments } else { @() }) }
        $results = [ordered]@{}
        $order = @($runs.Keys)
        $batch = Invoke-Recipe -Run @($order | ForEach-Object { $runs[$_] }) -Isolation Runspace
        for ($i = 0; $i -lt $order.Count; $i++) { $results[$order[$i]] = $batch[$i] }

        # As its own process, the way -File reads its status.
        $processes = Invoke-Recipe -Run @(
            (New-Run @{ Exe = '2.1.0'; Signature = $valid }),
            (New-Run @{ Exe = '2.1.0'; Signature = $valid; Fail = 'Register-ScheduledTask' })
        ) -Isolation Process
    }

    Context 'registers' {
        BeforeAll {
            $first = $results['registers']
            $asked = $first.Asked
        }

        It 'both tasks, forcing a registered one to be replaced, and exits 0' {
            $first.Status | Should -Be 0 -Because ($first.Errors -join "`n")
            $first.Errors | Should -BeNullOrEmpty
            (Get-Asked $first 'Register-ScheduledTask').Parameters.TaskName | Should -Be 'set-static-ip', 'set-static-ip-repeat'
            (Get-Asked $first 'Register-ScheduledTask').Parameters.Force | Should -Be $true, $true
        }

        It 'after checking the signature, then the folder''s and the exe''s permissions' {
            $exe = Join-Path $first.Run.ProgramFiles 'set-static-ip' 'set-static-ip.exe'
            (Get-Asked $first 'Get-AuthenticodeSignature').Path | Should -Be $exe
            (Get-Asked $first 'Get-Acl').Parameters.LiteralPath | Should -Be (Split-Path -Parent $exe), $exe
            $kinds = @($asked.StandIn)
            $kinds.IndexOf('Get-Acl') | Should -BeGreaterThan $kinds.IndexOf('Get-AuthenticodeSignature')
            [array]::LastIndexOf($kinds, 'Get-Acl') | Should -BeLessThan $kinds.IndexOf('New-ScheduledTaskPrincipal')
        }

        It 'as SYSTEM, elevated, also on battery, a start skipped while a run goes on' {
            (Get-Asked $first 'New-ScheduledTaskPrincipal').Parameters | ForEach-Object {
                $_.UserId | Should -Be 'NT AUTHORITY\SYSTEM'
                $_.LogonType | Should -Be 'ServiceAccount'
                $_.RunLevel | Should -Be 'Highest'
            }
            $settings = Get-Asked $first 'New-ScheduledTaskSettingsSet'
            $settings.Count | Should -Be 2
            foreach ($one in $settings.Parameters) {
                $one.AllowStartIfOnBatteries | Should -BeTrue
                $one.DontStopIfGoingOnBatteries | Should -BeTrue
                # Said, not left to the default.
                $one.MultipleInstances | Should -Be 'IgnoreNew'
            }
        }

        It '<Name>: <What>' -ForEach @(
            @{ Name = 'set-static-ip'; What = 'at start-up, --wait 60 and the log, stopped after its wait and 2 minutes'
                Trigger = 'MSFT_TaskBootTrigger'; Interval = $null; Arguments = '--wait 60 --log "C:\windows\Logs\set-static-ip.log"'; Limit = 'PT3M' }
            @{ Name = 'set-static-ip-repeat'; What = 'every 15 minutes without end, --if-needed and the log, stopped after 5 minutes'
                Trigger = 'MSFT_TaskTimeTrigger'; Interval = 'PT15M'; Arguments = '--if-needed --log "C:\windows\Logs\set-static-ip.log"'; Limit = 'PT5M' }
        ) {
            $task = (Get-Tasks $first)[$Name]
            $task | Should -Not -BeNullOrEmpty
            $task.TaskPath | Should -Be '\'
            $task.Actions.Count | Should -Be 1
            $task.Actions[0].Execute | Should -Be (Join-Path $first.Run.ProgramFiles 'set-static-ip' 'set-static-ip.exe')
            $task.Actions[0].Arguments | Should -BeExactly $Arguments
            $task.Triggers.Count | Should -Be 1
            $task.Triggers[0].CimClass | Should -Be $Trigger
            if ($Interval) {
                $task.Triggers[0].Repetition.Interval | Should -Be $Interval
                $task.Triggers[0].Repetition.Duration | Should -BeNullOrEmpty
            }
            $task.Principal.UserId | Should -Be 'NT AUTHORITY\SYSTEM'
            $task.Principal.LogonType | Should -Be 'ServiceAccount'
            $task.Principal.RunLevel | Should -Be 'Highest'
            $task.Settings.DisallowStartIfOnBatteries | Should -BeFalse
            $task.Settings.StopIfGoingOnBatteries | Should -BeFalse
            $task.Settings.ExecutionTimeLimit | Should -Be $Limit
            $task.Settings.MultipleInstances | Should -Be 'IgnoreNew'
        }

        It 'again: the same two tasks, replaced' {
            $results['again'].Status | Should -Be 0 -Because ($results['again'].Errors -join "`n")
            (Get-Asked $results['again'] 'Register-ScheduledTask').Parameters.TaskName | Should -Be 'set-static-ip', 'set-static-ip-repeat'
            @((Get-Tasks $results['again']).Keys) | Should -Be 'set-static-ip', 'set-static-ip-repeat'
        }

        It 'as its own process (pwsh -File): status 0, both tasks' {
            $processes[0].Status | Should -Be 0 -Because ($processes[0].Errors -join "`n")
            @((Get-Tasks $processes[0]).Keys) | Should -Be 'set-static-ip', 'set-static-ip-repeat'
        }
    }

    Context 'the caller''s environment' {
        It 'chooses neither the exe nor the log: Program Files and the Windows folder come from the system' {
            $result = $results['environment']
            $result.Status | Should -Be 0 -Because ($result.Errors -join "`n")
            $tasks = Get-Tasks $result
            foreach ($name in 'set-static-ip', 'set-static-ip-repeat') {
                $tasks[$name].Actions[0].Execute | Should -Be (Join-Path $result.Run.ProgramFiles 'set-static-ip' 'set-static-ip.exe')
                $tasks[$name].Actions[0].Arguments | Should -BeLike '* --log "C:\windows\Logs\set-static-ip.log"'
            }
            (Get-Asked $result 'Get-AuthenticodeSignature').Path | Should -Not -BeLike "$elsewhere*"
        }
    }

    Context '-Remove' {
        It 'unregisters both tasks without asking, and exits 0' {
            $removal = $results['removes']
            $removal.Status | Should -Be 0 -Because ($removal.Errors -join "`n")
            (Get-Asked $removal 'Get-ScheduledTask').Parameters.TaskName | Should -Be 'set-static-ip', 'set-static-ip-repeat'
            (Get-Asked $removal 'Unregister-ScheduledTask').Parameters.TaskName | Should -Be 'set-static-ip', 'set-static-ip-repeat'
            (Get-Asked $removal 'Register-ScheduledTask').Count | Should -Be 0
            # The machine's two tasks are gone.
            $results['before removes'].Status | Should -Be 0
            @((Get-Tasks $removal).Keys).Count | Should -Be 0
        }

        It 'exits 0 when there is nothing to remove, and needs no exe for it' {
            $results['removes nothing'].Status | Should -Be 0 -Because ($results['removes nothing'].Errors -join "`n")
            (Get-Asked $results['removes nothing'] 'Unregister-ScheduledTask').Count | Should -Be 0
        }
    }

    Context 'accepts' {
        It '<Why>' -ForEach $Accepted {
            $result = $results[$Why]
            $result.Status | Should -Be 0 -Because ($result.Errors -join "`n")
            @((Get-Tasks $result).Keys) | Should -Be 'set-static-ip', 'set-static-ip-repeat'
        }
    }

    Context 'registers nothing, says why in one line and exits 1' {
        It '<Why>' -ForEach $Refused {
            $result = $results[$Why]
            $result.Status | Should -Be 1
            $result.Errors | Should -BeLike "*$Says*"
            @((Get-Tasks $result).Keys).Count | Should -Be 0
            if (-not $Fail) {
                $result.Errors.Count | Should -Be 1
                $result.Errors[0] | Should -BeLike 'set-static-ip: *; registering nothing'
                @($result.Asked | Where-Object { $_.StandIn -like '*ScheduledTask*' }).Count | Should -Be 0
            }
        }

        It 'as its own process (pwsh -File), when Windows refuses the registration' {
            $processes[1].Status | Should -Be 1
            $processes[1].Errors -join "`n" | Should -BeLike '*Access is denied*'
        }
    }
}
