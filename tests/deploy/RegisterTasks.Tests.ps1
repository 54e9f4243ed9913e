# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# deploy/register-tasks.ps1 run by PowerShell, in this process (a case costs
# no process of its own: `exit` in a script run with & ends that script and
# sets $LASTEXITCODE). What Linux lacks is stood in by functions of this
# scope, which the script finds before any command, each recording what it
# was asked: the ScheduledTasks cmdlets (with 5.1's parameter names and
# values, so a parameter 5.1's cmdlet lacks fails), Get-AuthenticodeSignature,
# Get-Acl and the exe's version resource. The Program Files statement is
# replaced by a folder of the test's own.

BeforeAll {
    $script:recipe = Join-Path $PSScriptRoot '..' '..' 'deploy' 'register-tasks.ps1'
    $script:thumbprint = '0123456789ABCDEF0123456789ABCDEF01234567'
    $script:successor = '89ABCDEF0123456789ABCDEF0123456789ABCDEF'
    $script:trustedInstaller = 'S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464'

    # ---- the stand-ins' state, set per case and read back. Inside the
    # recipe $script: is the recipe's scope: the stand-ins find this one
    # table by its name, up the scopes they are called from.
    $StandIn = @{ Asked = [System.Collections.Generic.List[object]]::new(); Tasks = [ordered]@{}; Case = @{} }

    function script:Note([string]$command, [hashtable]$parameters) {
        $StandIn.Asked.Add([pscustomobject]@{ Command = $command; Parameters = $parameters })
    }

    # ---- ScheduledTasks, as Windows PowerShell 5.1's module declares them
    function New-ScheduledTaskAction {
        param([Parameter(Mandatory)][string]$Execute, [string]$Argument, [string]$WorkingDirectory, [string]$Id)
        Note 'New-ScheduledTaskAction' $PSBoundParameters
        # The CIM instance calls it Arguments.
        [pscustomobject]@{ Execute = $Execute; Arguments = $Argument; WorkingDirectory = $WorkingDirectory }
    }
    function New-ScheduledTaskTrigger {
        [CmdletBinding(DefaultParameterSetName = 'Once')]
        param(
            [Parameter(Mandatory, ParameterSetName = 'AtStartup')][switch]$AtStartup,
            [Parameter(Mandatory, ParameterSetName = 'AtLogon')][switch]$AtLogOn,
            [Parameter(ParameterSetName = 'AtLogon')][string]$User,
            [Parameter(Mandatory, ParameterSetName = 'Once')][switch]$Once,
            [Parameter(Mandatory, ParameterSetName = 'Once')][datetime]$At,
            [Parameter(ParameterSetName = 'Once')][timespan]$RepetitionInterval,
            [Parameter(ParameterSetName = 'Once')][timespan]$RepetitionDuration,
            [timespan]$RandomDelay
        )
        Note 'New-ScheduledTaskTrigger' $PSBoundParameters
        $repetition = if ($PSBoundParameters.ContainsKey('RepetitionInterval')) {
            [pscustomobject]@{
                Interval = [System.Xml.XmlConvert]::ToString($RepetitionInterval)
                Duration = if ($PSBoundParameters.ContainsKey('RepetitionDuration')) { [System.Xml.XmlConvert]::ToString($RepetitionDuration) } else { $null }
            }
        }
        [pscustomobject]@{ Kind = $PSCmdlet.ParameterSetName; Repetition = $repetition }
    }
    function New-ScheduledTaskSettingsSet {
        param(
            [switch]$AllowStartIfOnBatteries, [switch]$DontStopIfGoingOnBatteries, [switch]$StartWhenAvailable,
            [switch]$Hidden, [switch]$DisallowDemandStart, [switch]$DontStopOnIdleEnd, [switch]$WakeToRun,
            [switch]$RunOnlyIfNetworkAvailable, [switch]$Disable,
            [timespan]$ExecutionTimeLimit, [timespan]$RestartInterval, [int]$RestartCount, [int]$Priority,
            [ValidateSet('Parallel', 'Queue', 'IgnoreNew')][string]$MultipleInstances
        )
        Note 'New-ScheduledTaskSettingsSet' $PSBoundParameters
        [pscustomobject]@{
            # Task Scheduler's defaults where the call gives none.
            DisallowStartIfOnBatteries = -not $AllowStartIfOnBatteries
            StopIfGoingOnBatteries = -not $DontStopIfGoingOnBatteries
            ExecutionTimeLimit = if ($PSBoundParameters.ContainsKey('ExecutionTimeLimit')) { [System.Xml.XmlConvert]::ToString($ExecutionTimeLimit) } else { 'PT72H' }
            MultipleInstances = if ($MultipleInstances) { $MultipleInstances } else { 'IgnoreNew' }
        }
    }
    function New-ScheduledTaskPrincipal {
        param(
            [string]$UserId, [string]$GroupId, [string]$Id,
            [ValidateSet('None', 'Password', 'S4U', 'Interactive', 'Group', 'ServiceAccount', 'InteractiveOrPassword')][string]$LogonType,
            [ValidateSet('Limited', 'Highest')][string]$RunLevel
        )
        Note 'New-ScheduledTaskPrincipal' $PSBoundParameters
        [pscustomobject]@{ UserId = $UserId; LogonType = $LogonType; RunLevel = $RunLevel }
    }
    function Register-ScheduledTask {
        [CmdletBinding(DefaultParameterSetName = 'User')]
        param(
            [Parameter(Mandatory, Position = 0)][string]$TaskName, [string]$TaskPath = '\',
            [object[]]$Action, [object[]]$Trigger, [object]$Settings, [string]$Description,
            [Parameter(ParameterSetName = 'User')][string]$User,
            [Parameter(ParameterSetName = 'User')][string]$Password,
            [Parameter(ParameterSetName = 'User')][ValidateSet('Limited', 'Highest')][string]$RunLevel,
            [Parameter(Mandatory, ParameterSetName = 'Principal')][object]$Principal,
            [switch]$Force
        )
        Note 'Register-ScheduledTask' $PSBoundParameters
        if ($StandIn.Case.RegisterFails) { Write-Error "Access is denied." }
        if ($StandIn.Tasks.Contains($TaskName) -and -not $Force) { throw "task $TaskName exists" }
        $task = [pscustomobject]@{
            TaskName = $TaskName; TaskPath = $TaskPath; Actions = $Action; Triggers = $Trigger
            Settings = $Settings; Principal = $Principal
        }
        $StandIn.Tasks[$TaskName] = $task
        $task
    }
    function Get-ScheduledTask {
        [CmdletBinding()]
        param([Parameter(Position = 0)][string[]]$TaskName, [string[]]$TaskPath)
        Note 'Get-ScheduledTask' $PSBoundParameters
        foreach ($name in $TaskName) {
            if ($StandIn.Tasks.Contains($name)) { $StandIn.Tasks[$name] }
            else { Write-Error "No MSFT_ScheduledTask objects found with property 'TaskName' equal to '$name'." }
        }
    }
    function Unregister-ScheduledTask {
        [CmdletBinding(SupportsShouldProcess, ConfirmImpact = 'High')]
        param([Parameter(ValueFromPipeline)][object[]]$InputObject, [string[]]$TaskName, [switch]$PassThru)
        process {
            Note 'Unregister-ScheduledTask' $PSBoundParameters
            # Asked without -Confirm:$false, it would wait for an answer.
            if ($ConfirmPreference -ne 'None' -and -not $PSBoundParameters.ContainsKey('Confirm')) {
                throw 'Unregister-ScheduledTask would ask for confirmation'
            }
            foreach ($task in $InputObject) { $StandIn.Tasks.Remove($task.TaskName) }
        }
    }

    # ---- the signature: the case's status and signer
    function Get-AuthenticodeSignature {
        param([Parameter(Position = 0)][string]$FilePath, [string]$LiteralPath)
        Note 'Get-AuthenticodeSignature' $PSBoundParameters
        [pscustomobject]@{
            Status = $StandIn.Case.Status
            SignerCertificate = if ($StandIn.Case.Signer) { [pscustomobject]@{ Thumbprint = $StandIn.Case.Signer } }
        }
    }

    # ---- who may do what with the folder and the exe
    # A rule as the tables write it, "<SID>:<rights>[:<Allow|Deny>[:<propagation>]]".
    function script:Rule([string]$text) {
        $sid, $rights, $type, $propagation = $text -split ':'
        [pscustomobject]@{
            IdentityReference = [pscustomobject]@{ Value = $sid }
            # Get-Acl gives generic rights as numbers no name of the enum covers.
            FileSystemRights = if ($rights -match '^0x') {
                [System.Enum]::ToObject([System.Security.AccessControl.FileSystemRights], [int]$rights)
            } else { [System.Security.AccessControl.FileSystemRights]$rights }
            AccessControlType = [System.Security.AccessControl.AccessControlType]$(if ($type) { $type } else { 'Allow' })
            PropagationFlags = [System.Security.AccessControl.PropagationFlags]$(if ($propagation) { $propagation } else { 'None' })
        }
    }
    # A folder made in Program Files and its exe, as Windows permits them.
    $script:programFilesAcl = @{
        Owner = 'S-1-5-32-544'
        Rules = @(
            "${trustedInstaller}:FullControl"
            'S-1-5-18:FullControl'
            'S-1-5-18:0x10000000:Allow:InheritOnly'
            'S-1-5-32-544:FullControl'
            'S-1-5-32-545:ReadAndExecute'
            'S-1-3-0:0x10000000:Allow:InheritOnly'
            'S-1-15-2-1:ReadAndExecute'
            # A deny grants nothing.
            'S-1-1-0:Write:Deny'
        )
    }
    function Get-Acl {
        param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath)
        Note 'Get-Acl' $PSBoundParameters
        $which = if ((Split-Path -Leaf $LiteralPath[0]) -eq 'set-static-ip.exe') { 'ExeAcl' } else { 'FolderAcl' }
        $acl = if ($StandIn.Case.ContainsKey($which)) { $StandIn.Case[$which] } else { $programFilesAcl }
        $result = [pscustomobject]@{ OwnerSid = $acl.Owner; Rules = @(foreach ($rule in $acl.Rules) { Rule $rule }) }
        $result | Add-Member -MemberType ScriptMethod -Name GetOwner -Value { param($type) [pscustomobject]@{ Value = $this.OwnerSid } }
        $result | Add-Member -MemberType ScriptMethod -Name GetAccessRules -Value { param($explicit, $inherited, $type) $this.Rules }
        $result
    }

    # ---- the version resource: the case's FileVersion and pre-release flag,
    # for a file that is there
    function Get-Item {
        param([string[]]$LiteralPath)
        Note 'Get-Item' $PSBoundParameters
        $item = Microsoft.PowerShell.Management\Get-Item -LiteralPath $LiteralPath
        [pscustomobject]@{
            FullName = $item.FullName
            VersionInfo = [pscustomobject]@{ FileVersion = $StandIn.Case.Version; IsPreRelease = [bool]$StandIn.Case.PreRelease }
        }
    }

    # ---- the run
    $script:programFiles = Join-Path $TestDrive 'Program Files'
    $script:exe = Join-Path $programFiles 'set-static-ip' 'set-static-ip.exe'
    # The recipe with its Program Files statement (found by the parser, once)
    # replaced by the test's folder, and its thumbprints edited in.
    $text = Get-Content -LiteralPath $recipe -Raw
    $root = [System.Management.Automation.Language.Parser]::ParseInput($text, [ref]$null, [ref]$null)
    $statements = @($root.FindAll({
                $args[0] -is [System.Management.Automation.Language.AssignmentStatementAst] -and
                $args[0].Left.Extent.Text -eq '$programFiles' -and
                $args[0].Right.Extent.Text -match 'OpenBaseKey\(''LocalMachine'', ''Registry64''\)' }, $true))
    $statements.Count | Should -Be 1
    $extent = $statements[0].Extent
    $script:standInRecipe = Join-Path $TestDrive 'register-tasks.ps1'
    Set-Content -LiteralPath $standInRecipe -Value ($text.Substring(0, $extent.StartOffset) +
        "`$programFiles = '$programFiles'" + $text.Substring($extent.EndOffset))

    # Runs the recipe with `Arguments` over `Case`: its status (or 'threw'),
    # its standard error, the tasks left registered.
    function script:Invoke-Recipe([hashtable]$Case, [hashtable]$Arguments = @{}) {
        $StandIn.Case.Clear()
        foreach ($pair in @{ Version = '2.1.0'; Status = 'Valid'; Signer = $thumbprint }.GetEnumerator()) { $StandIn.Case[$pair.Key] = $pair.Value }
        foreach ($key in $Case.Keys) { $StandIn.Case[$key] = $Case[$key] }
        $StandIn.Asked.Clear()
        $parameters = @{ Thumbprint = $thumbprint.ToLowerInvariant(), $successor }
        foreach ($key in $Arguments.Keys) { $parameters[$key] = $Arguments[$key] }
        $captured = [System.IO.StringWriter]::new()
        $standardError = [Console]::Error
        [Console]::SetError($captured)
        try {
            $global:LASTEXITCODE = $null
            $null = & $standInRecipe @parameters 2>&1
            $status = $LASTEXITCODE
        } catch {
            $status = 'threw'
            $captured.WriteLine($_.ToString())
        } finally {
            [Console]::SetError($standardError)
        }
        [pscustomobject]@{ Status = $status; Error = $captured.ToString().Trim() }
    }
    function script:Install {
        Remove-Item -LiteralPath $programFiles -Recurse -Force -ErrorAction Ignore
        New-Item -ItemType Directory -Path (Split-Path -Parent $exe) | Out-Null
        Set-Content -LiteralPath $exe -Value 'the tool'
    }
}

Describe 'register-tasks.ps1 registers' {
    BeforeAll {
        Install
        $StandIn.Tasks.Clear()
        $script:run = Invoke-Recipe @{}
        $script:registerCalls = @($StandIn.Asked | Where-Object Command -EQ 'Register-ScheduledTask')
    }

    It 'both tasks and exits 0' {
        $run.Status | Should -Be 0
        $run.Error | Should -BeNullOrEmpty
        $StandIn.Tasks.Keys | Should -Be 'set-static-ip', 'set-static-ip-repeat'
        $registerCalls.Count | Should -Be 2
        $registerCalls.Parameters.Force | Should -Be $true, $true
        # Said, not left to the default: a start while a run is going is skipped.
        ($StandIn.Asked | Where-Object Command -EQ 'New-ScheduledTaskSettingsSet').Parameters.MultipleInstances |
            Should -Be 'IgnoreNew', 'IgnoreNew'
    }

    It '<Name>: the exe, as SYSTEM, elevated, also on battery' -ForEach @(
        @{ Name = 'set-static-ip' }, @{ Name = 'set-static-ip-repeat' }
    ) {
        $task = $StandIn.Tasks[$Name]
        $task.Actions.Count | Should -Be 1
        $task.Actions[0].Execute | Should -Be $exe
        $task.Principal.UserId | Should -Be 'NT AUTHORITY\SYSTEM'
        $task.Principal.LogonType | Should -Be 'ServiceAccount'
        $task.Principal.RunLevel | Should -Be 'Highest'
        $task.Settings.DisallowStartIfOnBatteries | Should -Be $false
        $task.Settings.StopIfGoingOnBatteries | Should -Be $false
        # A start while a run is going is skipped, never queued or doubled.
        $task.Settings.MultipleInstances | Should -Be 'IgnoreNew'
    }

    It 'the start-up task: at start-up, --wait 60 and the log, stopped after its wait and 2 minutes' {
        $task = $StandIn.Tasks['set-static-ip']
        $task.Triggers.Kind | Should -Be 'AtStartup'
        $task.Actions[0].Arguments | Should -BeExactly '--wait 60 --log "\Logs\set-static-ip.log"'.Replace(
            '\Logs', [Environment]::GetFolderPath('Windows') + '\Logs')
        $task.Settings.ExecutionTimeLimit | Should -Be 'PT3M'
    }

    It 'the repeated task: every 15 minutes without end, --if-needed and the log, stopped after 5 minutes' {
        $task = $StandIn.Tasks['set-static-ip-repeat']
        $task.Triggers.Kind | Should -Be 'Once'
        $task.Triggers.Repetition.Interval | Should -Be 'PT15M'
        $task.Triggers.Repetition.Duration | Should -BeNullOrEmpty
        $task.Actions[0].Arguments | Should -BeExactly ('--if-needed --log "' + [Environment]::GetFolderPath('Windows') + '\Logs\set-static-ip.log"')
        $task.Settings.ExecutionTimeLimit | Should -Be 'PT5M'
    }

    It 'after checking the signature and the permissions of the exe and its folder' {
        ($StandIn.Asked | Where-Object Command -EQ 'Get-AuthenticodeSignature').Parameters.LiteralPath | Should -Be $exe
        ($StandIn.Asked | Where-Object Command -EQ 'Get-Acl').Parameters.LiteralPath | Should -Be (Split-Path -Parent $exe), $exe
        $firstRegister = $StandIn.Asked.IndexOf($registerCalls[0])
        $StandIn.Asked.IndexOf(($StandIn.Asked | Where-Object Command -EQ 'Get-Acl' | Select-Object -Last 1)) | Should -BeLessThan $firstRegister
    }

    It 'again: the same two tasks, replaced' {
        $again = Invoke-Recipe @{}
        $again.Status | Should -Be 0
        $StandIn.Tasks.Keys | Should -Be 'set-static-ip', 'set-static-ip-repeat'
    }
}

Describe 'register-tasks.ps1 -Remove' {
    It 'unregisters both tasks without asking, and exits 0' {
        Install
        $StandIn.Tasks.Clear()
        (Invoke-Recipe @{}).Status | Should -Be 0
        $StandIn.Tasks.Count | Should -Be 2
        $removal = Invoke-Recipe @{} @{ Remove = $true }
        $removal.Status | Should -Be 0
        $StandIn.Tasks.Count | Should -Be 0
        ($StandIn.Asked | Where-Object Command -EQ 'Get-ScheduledTask').Parameters.TaskName | Should -Be 'set-static-ip', 'set-static-ip-repeat'
        @($StandIn.Asked | Where-Object Command -EQ 'Register-ScheduledTask').Count | Should -Be 0
    }

    It 'exits 0 when there is nothing to remove' {
        $StandIn.Tasks.Clear()
        (Invoke-Recipe @{} @{ Remove = $true }).Status | Should -Be 0
    }
}

Describe 'register-tasks.ps1 accepts' {
    It '<Why>' -ForEach @(
        @{ Why = 'version 10.0.0 (compared as a version, not as text)'; Case = @{ Version = '10.0.0' } }
        @{ Why = 'version 2.1.0, the least'; Case = @{ Version = '2.1.0' } }
        @{ Why = "the successor's thumbprint"; Case = @{ Signer = '89ABCDEF0123456789ABCDEF0123456789ABCDEF' } }
        @{ Why = 'a pre-release build with -AllowPreRelease'; Case = @{ Version = '2.2.0'; PreRelease = $true }; Arguments = @{ AllowPreRelease = $true } }
    ) {
        Install
        $StandIn.Tasks.Clear()
        $run = Invoke-Recipe $Case $(if ($Arguments) { $Arguments } else { @{} })
        $run.Status | Should -Be 0 -Because $run.Error
        $StandIn.Tasks.Count | Should -Be 2
    }
}

Describe 'register-tasks.ps1 registers nothing and exits 1' {
    It '<Why>' -ForEach @(
        @{ Why = 'version 1.0.0, which ignores its arguments'; Case = @{ Version = '1.0.0' }; Says = "version '1.0.0'; the tasks need 2.1.0 or later" }
        @{ Why = 'version 2.0.0, of other behaviour'; Case = @{ Version = '2.0.0' }; Says = "version '2.0.0'; the tasks need 2.1.0 or later" }
        @{ Why = 'a version that cannot be read'; Case = @{ Version = $null }; Says = "version ''; the tasks need 2.1.0 or later" }
        @{ Why = 'a version that is not one'; Case = @{ Version = 'two' }; Says = "version ''; the tasks need 2.1.0 or later" }
        @{ Why = 'a pre-release build'; Case = @{ Version = '2.2.0'; PreRelease = $true }; Says = 'pre-release build of 2.2.0; give -AllowPreRelease' }
        @{ Why = 'no signature'; Case = @{ Status = 'NotSigned'; Signer = $null }; Says = 'signature NotSigned' }
        @{ Why = 'a signature that no longer matches the file'; Case = @{ Status = 'HashMismatch' }; Says = 'signature HashMismatch' }
        @{ Why = 'a valid signature by a thumbprint not listed'; Case = @{ Signer = 'FEDCBA9876543210FEDCBA9876543210FEDCBA98' }; Says = "signer 'FEDCBA9876543210FEDCBA9876543210FEDCBA98', not one in -Thumbprint" }
        @{ Why = 'a folder Authenticated Users may modify (made at C:\)'; Case = @{ FolderAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-18:FullControl', 'S-1-5-32-544:FullControl', 'S-1-5-11:Modify') } }; Says = 'can be written by S-1-5-11, not only by SYSTEM and Administrators' }
        @{ Why = 'a folder Users may add files to'; Case = @{ FolderAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-18:FullControl', 'S-1-5-32-545:CreateFiles') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a folder Users may delete from'; Case = @{ FolderAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-18:FullControl', 'S-1-5-32-545:DeleteSubdirectoriesAndFiles') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a folder whose owner is a user, who can change its permissions'; Case = @{ FolderAcl = @{ Owner = 'S-1-5-21-1-2-3-1001'; Rules = @('S-1-5-18:FullControl') } }; Says = 'can be written by S-1-5-21-1-2-3-1001' }
        @{ Why = 'an exe Everyone may write'; Case = @{ ExeAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-18:FullControl', 'S-1-1-0:Write') } }; Says = 'set-static-ip.exe can be written by S-1-1-0' }
        @{ Why = 'an exe whose permissions a user may change'; Case = @{ ExeAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-32-545:ChangePermissions') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'an exe Users hold GENERIC_WRITE on'; Case = @{ ExeAcl = @{ Owner = 'S-1-5-32-544'; Rules = @('S-1-5-32-545:0x40000000') } }; Says = 'can be written by S-1-5-32-545' }
        @{ Why = 'a registration that fails'; Case = @{ RegisterFails = $true }; Says = 'Access is denied' }
    ) {
        Install
        $StandIn.Tasks.Clear()
        $run = Invoke-Recipe $Case
        $run.Status | Should -BeIn 1, 'threw'
        if ($run.Status -eq 'threw') { $Why | Should -Be 'a registration that fails' }
        $run.Error | Should -BeLike "*$Says*"
        if (-not $Case.RegisterFails) {
            @($StandIn.Asked | Where-Object Command -Like 'New-ScheduledTask*').Count | Should -Be 0
            $run.Error | Should -BeLike '*registering nothing'
        }
        @($StandIn.Asked | Where-Object Command -EQ 'Register-ScheduledTask').Count | Should -BeLessOrEqual 1
        $StandIn.Tasks.Count | Should -Be 0
    }

    It 'with a message when the exe is missing' {
        Remove-Item -LiteralPath $programFiles -Recurse -Force -ErrorAction Ignore
        $StandIn.Tasks.Clear()
        $run = Invoke-Recipe @{}
        $run.Status | Should -Be 1
        $run.Error | Should -BeExactly "set-static-ip: $exe is not there; registering nothing"
        @($StandIn.Asked | Where-Object Command -Like '*ScheduledTask*').Count | Should -Be 0
    }
}
