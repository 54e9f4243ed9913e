# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Invoke-Recipe -Isolation Runspace's one pwsh process (RecipeHarness.psm1):
# runs the plan's recipe copies one after another, each in a fresh runspace
# with its own environment variables, and writes each one's status, standard
# output and standard error to result.json in its folder. What -File would
# write to standard output (the success stream formatted, Write-Host, the
# warnings, a native program's output, [Console]::Out) goes to Stdout in the
# order written; the error records (a native program's standard error among
# them) and [Console]::Error to Stderr. The status is that of the recipe's
# `exit`, 1 after a terminating error, else 0. With RECIPE_HARNESS_SHARED
# True (-Isolation Shared), one runspace runs them all, each copy as a
# script called from it: for commands that leave nothing behind, at a
# fraction of a runspace's start each.

param([Parameter(Mandatory)][string]$PlanFile)
$ErrorActionPreference = 'Stop'

# The command-line words of -File as the script's parameter binding reads
# them: a parameter name as itself, anything else as a literal value.
function ConvertTo-CommandWord([string]$Word) {
    if ($Word -match '^-[A-Za-z][A-Za-z0-9]*:?$') { return $Word }
    "'" + ($Word -replace "'", "''") + "'"
}

$body = {
    param($Copy)
    $global:LASTEXITCODE = $null
    try {
        & ([scriptblock]::Create("& '$($Copy -replace "'", "''")' $caller *>&1")) | ForEach-Object {
            if ($_ -is [System.Management.Automation.ErrorRecord]) { [Console]::Error.WriteLine("$_") }
            elseif ($_ -is [System.Management.Automation.WarningRecord]) { [Console]::Out.WriteLine("WARNING: $($_.Message)") }
            elseif ($_ -is [System.Management.Automation.InformationRecord]) { [Console]::Out.WriteLine("$($_.MessageData)") }
            elseif ($_ -is [System.Management.Automation.VerboseRecord] -or $_ -is [System.Management.Automation.DebugRecord]) { }
            # A string as itself: the formatting that Out-String loads in a
            # fresh runspace costs more than the rest of a run.
            elseif ($_ -is [string]) { [Console]::Out.WriteLine($_) }
            else { $_ | Out-String -Stream | ForEach-Object { [Console]::Out.WriteLine($_) } }
        }
        if ($null -eq $global:LASTEXITCODE) { 0 } else { $global:LASTEXITCODE }
    }
    catch {
        [Console]::Error.WriteLine("$_")
        1
    }
}.ToString()

$plan = @(Get-Content -LiteralPath $PlanFile -Raw | ConvertFrom-Json -AsHashtable)
$stdout = [Console]::Out
$stderr = [Console]::Error
$shared = if ($env:RECIPE_HARNESS_SHARED -eq 'True') { [powershell]::Create() }
foreach ($run in $plan) {
    $saved = @{}
    foreach ($key in $run.Environment.Keys) {
        $saved[$key] = [Environment]::GetEnvironmentVariable($key)
        [Environment]::SetEnvironmentVariable($key, [string]$run.Environment[$key])
    }
    $out = [Text.StringBuilder]::new()
    $err = [Text.StringBuilder]::new()
    $shell = if ($shared) { $shared } else { [powershell]::Create() }
    $shell.Commands.Clear()
    try {
        $words = (@($run.Arguments) | Where-Object { $null -ne $_ } | ForEach-Object { ConvertTo-CommandWord $_ }) -join ' '
        $null = $shell.AddScript($body.Replace('$caller', $words)).AddArgument($run.Copy)
        [Console]::SetOut([IO.StringWriter]::new($out))
        [Console]::SetError([IO.StringWriter]::new($err))
        try { $status = @($shell.Invoke())[-1] } finally { [Console]::SetOut($stdout); [Console]::SetError($stderr) }
    }
    finally {
        if (-not $shared) { $shell.Dispose() }
        foreach ($key in $saved.Keys) { [Environment]::SetEnvironmentVariable($key, $saved[$key]) }
    }
    @{ Status = [int]$status; Stdout = $out.ToString(); Stderr = $err.ToString() } | ConvertTo-Json |
        Set-Content -LiteralPath (Join-Path $run.Folder 'result.json')
}
exit 0
