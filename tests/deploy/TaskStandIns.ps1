# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# More of RecipeHarness.psm1's stand-ins, dot-sourced with the others into a
# recipe's process: Get-Acl and the ScheduledTasks cmdlets, which Linux
# lacks. Each records what it was asked (RecipeHarness-Record: StandIn and
# its bound Parameters). The task cmdlets take 5.1's parameter names, sets
# and values only, so that a call 5.1 would refuse fails here too; what they
# return has the properties of the CIM instances they stand in for (a
# TimeSpan as the ISO 8601 duration Task Scheduler stores). The registered
# tasks are kept in the JSON file RECIPE_HARNESS_TASKS names, so that runs
# one after another see each other's; a stand-in named in
# RECIPE_HARNESS_FAIL (commas between) fails with an error, as a cmdlet
# refused by Windows does.

function global:RecipeHarness-Asked([string]$Name, [System.Collections.IDictionary]$Bound) {
    $parameters = @{}
    foreach ($key in $Bound.Keys) {
        $value = $Bound[$key]
        $parameters[$key] = if ($value -is [timespan]) { [System.Xml.XmlConvert]::ToString($value) }
        elseif ($value -is [datetime]) { $value.ToString('o') }
        elseif ($value -is [switch]) { $value.IsPresent }
        else { $value }
    }
    RecipeHarness-Record @{ StandIn = $Name; Parameters = $parameters }
    if (($env:RECIPE_HARNESS_FAIL -split ',') -contains $Name) {
        Write-Error "stand-in ${Name}: Access is denied."
    }
}

# ---- Get-Acl: RECIPE_HARNESS_ACL, by the file's or folder's name, an owner's
# SID and rules "<SID>:<rights>[:<Allow|Deny>[:<propagation>]]"; without an
# answer, a folder made in Program Files (and the exe in it) as Windows
# permits it.
function global:Get-Acl {
    param([Parameter(Position = 0)][string[]]$Path, [string[]]$LiteralPath)
    RecipeHarness-Asked 'Get-Acl' $PSBoundParameters
    $file = @($Path) + @($LiteralPath) | Where-Object { $_ } | Select-Object -First 1
    $answers = if ($env:RECIPE_HARNESS_ACL) { $env:RECIPE_HARNESS_ACL | ConvertFrom-Json -AsHashtable } else { @{} }
    $acl = $answers[(Split-Path -Leaf $file)]
    if (-not $acl) {
        $acl = @{
            Owner = 'S-1-5-32-544'
            Rules = @(
                'S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464:FullControl'
                'S-1-5-18:FullControl'
                'S-1-5-18:0x10000000:Allow:InheritOnly'
                'S-1-5-32-544:FullControl'
                'S-1-5-32-545:ReadAndExecute'
                'S-1-3-0:0x10000000:Allow:InheritOnly'
                'S-1-15-2-1:ReadAndExecute'
            )
        }
    }
    $rules = foreach ($text in $acl.Rules) {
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
    $result = [pscustomobject]@{ Path = $file; OwnerSid = $acl.Owner; Rules = @($rules) }
    $result | Add-Member -MemberType ScriptMethod -Name GetOwner -Value { param($type) [pscustomobject]@{ Value = $this.OwnerSid } }
    $result | Add-Member -MemberType ScriptMethod -Name GetAccessRules -Value { param($explicit, $inherited, $type) $this.Rules }
    $result
}

# ---- ScheduledTasks
function global:New-ScheduledTaskAction {
    param([Parameter(Mandatory)][string]$Execute, [string]$Argument, [string]$WorkingDirectory, [string]$Id)
    RecipeHarness-Asked 'New-ScheduledTaskAction' $PSBoundParameters
    [pscustomobject]@{ Execute = $Execute; Arguments = $Argument; WorkingDirectory = $WorkingDirectory }
}

function global:New-ScheduledTaskTrigger {
    [CmdletBinding(DefaultParameterSetName = 'Once')]
    param(
        [Parameter(Mandatory, ParameterSetName = 'AtStartup')][switch]$AtStartup,
        [Parameter(Mandatory, ParameterSetName = 'AtLogon')][switch]$AtLogOn,
        [Parameter(ParameterSetName = 'AtLogon')][string]$User,
        [Parameter(Mandatory, ParameterSetName = 'Once')][switch]$Once,
        [Parameter(Mandatory, ParameterSetName = 'Once')][Parameter(Mandatory, ParameterSetName = 'Daily')][datetime]$At,
        [Parameter(ParameterSetName = 'Once')][timespan]$RepetitionInterval,
        [Parameter(ParameterSetName = 'Once')][timespan]$RepetitionDuration,
        [Parameter(Mandatory, ParameterSetName = 'Daily')][switch]$Daily,
        [Parameter(ParameterSetName = 'Daily')][int]$DaysInterval,
        [timespan]$RandomDelay
    )
    RecipeHarness-Asked 'New-ScheduledTaskTrigger' $PSBoundParameters
    $repetition = $null
    if ($PSBoundParameters.ContainsKey('RepetitionInterval')) {
        $repetition = [pscustomobject]@{
            Interval = [System.Xml.XmlConvert]::ToString($RepetitionInterval)
            # No duration: the repetition has no end.
            Duration = if ($PSBoundParameters.ContainsKey('RepetitionDuration')) { [System.Xml.XmlConvert]::ToString($RepetitionDuration) } else { $null }
        }
    }
    $class = @{ AtStartup = 'MSFT_TaskBootTrigger'; AtLogon = 'MSFT_TaskLogonTrigger'; Once = 'MSFT_TaskTimeTrigger'; Daily = 'MSFT_TaskDailyTrigger' }[$PSCmdlet.ParameterSetName]
    [pscustomobject]@{ CimClass = $class; StartBoundary = if ($At) { $At.ToString('s') } else { $null }; Repetition = $repetition }
}

function global:New-ScheduledTaskSettingsSet {
    param(
        [switch]$AllowStartIfOnBatteries, [switch]$DontStopIfGoingOnBatteries, [switch]$StartWhenAvailable,
        [switch]$Hidden, [switch]$DisallowDemandStart, [switch]$DontStopOnIdleEnd, [switch]$WakeToRun,
        [switch]$RunOnlyIfNetworkAvailable, [switch]$Disable, [switch]$DisallowHardTerminate,
        [timespan]$ExecutionTimeLimit, [timespan]$RestartInterval, [int]$RestartCount, [int]$Priority,
        [timespan]$DeleteExpiredTaskAfter,
        [ValidateSet('Parallel', 'Queue', 'IgnoreNew')][string]$MultipleInstances,
        [ValidateSet('At', 'V1', 'Vista', 'Win7', 'Win8')][string]$Compatibility
    )
    RecipeHarness-Asked 'New-ScheduledTaskSettingsSet' $PSBoundParameters
    # Task Scheduler's defaults where the call gives none.
    [pscustomobject]@{
        DisallowStartIfOnBatteries = -not $AllowStartIfOnBatteries
        StopIfGoingOnBatteries = -not $DontStopIfGoingOnBatteries
        ExecutionTimeLimit = if ($PSBoundParameters.ContainsKey('ExecutionTimeLimit')) { [System.Xml.XmlConvert]::ToString($ExecutionTimeLimit) } else { 'PT72H' }
        MultipleInstances = if ($MultipleInstances) { $MultipleInstances } else { 'IgnoreNew' }
        AllowHardTerminate = -not $DisallowHardTerminate
    }
}

function global:New-ScheduledTaskPrincipal {
    param(
        [string]$UserId, [string]$GroupId, [string]$Id, [string[]]$RequiredPrivilege,
        [ValidateSet('None', 'Password', 'S4U', 'Interactive', 'Group', 'ServiceAccount', 'InteractiveOrPassword')][string]$LogonType,
        [ValidateSet('Limited', 'Highest')][string]$RunLevel
    )
    RecipeHarness-Asked 'New-ScheduledTaskPrincipal' $PSBoundParameters
    [pscustomobject]@{ UserId = $UserId; GroupId = $GroupId; LogonType = $LogonType; RunLevel = $RunLevel }
}

function global:RecipeHarness-Tasks {
    if ($env:RECIPE_HARNESS_TASKS -and (Test-Path -LiteralPath $env:RECIPE_HARNESS_TASKS)) {
        $text = Get-Content -LiteralPath $env:RECIPE_HARNESS_TASKS -Raw
        if ($text) { return $text | ConvertFrom-Json -AsHashtable }
    }
    [ordered]@{}
}

function global:RecipeHarness-SaveTasks($Tasks) {
    ConvertTo-Json -InputObject $Tasks -Depth 6 | Set-Content -LiteralPath $env:RECIPE_HARNESS_TASKS
}

function global:Register-ScheduledTask {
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
    RecipeHarness-Asked 'Register-ScheduledTask' @{ TaskName = $TaskName; Force = $Force.IsPresent }
    $tasks = RecipeHarness-Tasks
    if ($tasks.Contains($TaskName) -and -not $Force) { Write-Error "Cannot create a file when that file already exists. ($TaskName)" }
    if (-not $Principal) { $Principal = [pscustomobject]@{ UserId = $User; LogonType = $null; RunLevel = $RunLevel } }
    $task = [ordered]@{
        TaskName = $TaskName; TaskPath = $TaskPath; Actions = @($Action); Triggers = @($Trigger)
        Settings = $Settings; Principal = $Principal
    }
    $tasks[$TaskName] = $task
    RecipeHarness-SaveTasks $tasks
    [pscustomobject]$task
}

function global:Get-ScheduledTask {
    [CmdletBinding()]
    param([Parameter(Position = 0)][string[]]$TaskName, [string[]]$TaskPath)
    RecipeHarness-Asked 'Get-ScheduledTask' $PSBoundParameters
    $tasks = RecipeHarness-Tasks
    foreach ($name in $TaskName) {
        if ($tasks.Contains($name)) { [pscustomobject]$tasks[$name] }
        else { Write-Error "No MSFT_ScheduledTask objects found with property 'TaskName' equal to '$name'." }
    }
}

function global:Unregister-ScheduledTask {
    [CmdletBinding(SupportsShouldProcess, ConfirmImpact = 'High')]
    param([Parameter(ValueFromPipeline)][object[]]$InputObject, [string[]]$TaskName, [string]$TaskPath, [switch]$PassThru)
    process {
        RecipeHarness-Asked 'Unregister-ScheduledTask' @{
            TaskName = @(@($InputObject | ForEach-Object TaskName) + @($TaskName) | Where-Object { $_ })
            Confirm = if ($PSBoundParameters.ContainsKey('Confirm')) { [bool]$PSBoundParameters['Confirm'] } else { $null }
        }
        # Asked without -Confirm:$false, the cmdlet would wait for an answer
        # that a script run by -File never gets.
        if (-not $PSBoundParameters.ContainsKey('Confirm') -or $PSBoundParameters['Confirm']) {
            throw 'Unregister-ScheduledTask would ask to confirm'
        }
        $tasks = RecipeHarness-Tasks
        foreach ($name in @($InputObject | ForEach-Object TaskName) + @($TaskName) | Where-Object { $_ }) { $tasks.Remove($name) }
        RecipeHarness-SaveTasks $tasks
    }
}
