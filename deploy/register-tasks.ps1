# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, elevated.
# Edit: $exe, if the tool is not installed in C:\Program Files\set-static-ip;
# $log, or set it to '' for no log (the repeated task appends a record every
# time it runs: 96 a day); $wait, the most the start-up task waits for an
# adapter.
#
#   powershell -NoProfile -ExecutionPolicy Bypass -File register-tasks.ps1
#   powershell -NoProfile -ExecutionPolicy Bypass -File register-tasks.ps1 -Remove
#
# Registers two scheduled tasks that run the tool as SYSTEM, also on battery
# (Task Scheduler's default, AC power only, skips a laptop that boots on
# battery): "set-static-ip" at start-up, waiting up to $wait seconds for an
# adapter whose driver loads late (it runs apart from the start-up, which it
# does not hold), and "set-static-ip-repeat" every 15 minutes with
# --if-needed, for a USB or dock adapter plugged in later: on a machine that
# is already right it starts no netsh and changes nothing. Registering again
# replaces them. -Remove unregisters both (the way back: run the tool with
# --undo first, while it is still there). It registers nothing, and exits 1
# with a message, when the exe is missing or older than 2.0.0, which would
# ignore the tasks' arguments.

param([switch]$Remove)

$exe = Join-Path $env:ProgramW6432 'set-static-ip\set-static-ip.exe'
$log = "$env:SystemRoot\Logs\set-static-ip.log"
$wait = 60

$names = 'set-static-ip', 'set-static-ip-repeat'
if ($Remove) {
    Get-ScheduledTask -TaskName $names -ErrorAction SilentlyContinue |
        Unregister-ScheduledTask -Confirm:$false
    exit 0
}

# The version from the file's version resource, read without running it.
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    [Console]::Error.WriteLine("set-static-ip: $exe is not there")
    exit 1
}
$version = $null
try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.0.0') {
    [Console]::Error.WriteLine("set-static-ip: $exe is version '$version'; registering the tasks needs 2.0.0 or later")
    exit 1
}

$logArgument = if ($log) { " --log `"$log`"" } else { '' }
$settings = New-ScheduledTaskSettingsSet -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries
$common = @{ Settings = $settings; User = 'NT AUTHORITY\SYSTEM'; RunLevel = 'Highest'; Force = $true }
Register-ScheduledTask -TaskName $names[0] @common `
    -Action (New-ScheduledTaskAction -Execute $exe -Argument "--wait $wait$logArgument") `
    -Trigger (New-ScheduledTaskTrigger -AtStartup) | Out-Null
# Without -RepetitionDuration the repetition has no end.
Register-ScheduledTask -TaskName $names[1] @common `
    -Action (New-ScheduledTaskAction -Execute $exe -Argument "--if-needed$logArgument") `
    -Trigger (New-ScheduledTaskTrigger -Once -At (Get-Date) -RepetitionInterval (New-TimeSpan -Minutes 15)) |
    Out-Null
exit 0
