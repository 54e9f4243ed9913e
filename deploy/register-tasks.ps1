# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Shell: Windows PowerShell 5.1, elevated.
# Edit: $Thumbprint below, the signer certificates' thumbprints you accept
# (the current one and its successor's; or pass -Thumbprint); $log, or set it
# to '' for no log (the repeated task appends a record every time it runs:
# 96 a day); $wait, the most the start-up task waits for an adapter.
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
# --undo first, while it is still there).
#
# Each task is stopped when it runs past its limit: the start-up task $wait
# seconds plus 2 minutes, the repeated one 5 minutes; while a run is still
# going a new start is skipped, so a hung run holds the repeated task for 5
# minutes, not Task Scheduler's default of 3 days.
#
# It registers nothing, and exits 1 with a message, when the exe in
# C:\Program Files\set-static-ip is missing, older than 2.1.0, its version
# cannot be read, or it is a pre-release build (unless -AllowPreRelease);
# when its signature is not valid or not made with a thumbprint in
# $Thumbprint; and when anyone but SYSTEM, Administrators and TrustedInstaller
# can write, or owns, the exe or its folder: whoever can replace the exe runs
# code as SYSTEM through the tasks.

param(
    [switch]$Remove,
    [switch]$AllowPreRelease,
    [string[]]$Thumbprint = @('<current signer thumbprint>', "<its successor's thumbprint>")
)

# A cmdlet that fails ends the script with status 1 instead of going on.
$ErrorActionPreference = 'Stop'

# Program Files from the machine's registry, never from the caller's
# environment (which HKCU\Environment can change below the elevation), and
# the 64-bit folder in a 32-bit PowerShell too.
$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')
$exe = Join-Path $programFiles 'set-static-ip\set-static-ip.exe'
# The Windows folder from the system, for the same reason.
$windows = [Environment]::GetFolderPath('Windows')
$log = "$windows\Logs\set-static-ip.log"
$wait = 60

$names = 'set-static-ip', 'set-static-ip-repeat'
if ($Remove) {
    Get-ScheduledTask -TaskName $names -ErrorAction SilentlyContinue |
        Unregister-ScheduledTask -Confirm:$false
    exit 0
}

function Stop-Registration([string]$why) {
    [Console]::Error.WriteLine("set-static-ip: $why; registering nothing")
    exit 1
}

# The version from the file's version resource, read without running it.
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    Stop-Registration "$exe is not there"
}
$version = $null
try { $version = [version](Get-Item -LiteralPath $exe).VersionInfo.FileVersion } catch { }
if (-not $version -or $version -lt [version]'2.1.0') {
    Stop-Registration "$exe is version '$version'; the tasks need 2.1.0 or later"
}
if ((Get-Item -LiteralPath $exe).VersionInfo.IsPreRelease -and -not $AllowPreRelease) {
    Stop-Registration "$exe is a pre-release build of $version; give -AllowPreRelease to register it"
}

# Valid is any publisher Windows trusts: the thumbprint says it is yours.
# -File hands "-Thumbprint A,B" over as one word: split it.
$accepted = @($Thumbprint | ForEach-Object { $_ -split '[,\s]+' } | Where-Object { $_ })
$signature = Get-AuthenticodeSignature -LiteralPath $exe
if ($signature.Status -ne 'Valid' -or $accepted -notcontains $signature.SignerCertificate.Thumbprint) {
    Stop-Registration "$exe has signature $($signature.Status), signer '$($signature.SignerCertificate.Thumbprint)', not one in -Thumbprint"
}

# Who can write (or, as owner, re-permit) the exe or its folder. Rules that
# only pass down to new files (inherit-only) do not count: the exe's own are
# read. TrustedInstaller holds full control of Program Files' folders.
$trusted = @('S-1-5-18', 'S-1-5-32-544',
    'S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464')
# WriteData, AppendData, DeleteSubdirectoriesAndFiles, Delete,
# ChangePermissions, TakeOwnership, GENERIC_ALL, GENERIC_WRITE.
$writeRights = 0x2 -bor 0x4 -bor 0x40 -bor 0x10000 -bor 0x40000 -bor 0x80000 -bor 0x10000000 -bor 0x40000000
$sid = [System.Security.Principal.SecurityIdentifier]
foreach ($path in (Split-Path -Parent $exe), $exe) {
    $acl = Get-Acl -LiteralPath $path
    $writers = @($acl.GetOwner($sid).Value) + @($acl.GetAccessRules($true, $true, $sid) |
            Where-Object {
                "$($_.AccessControlType)" -eq 'Allow' -and
                -not ([int]$_.PropagationFlags -band 2) -and
                ([long]$_.FileSystemRights -band $writeRights)
            } | ForEach-Object { $_.IdentityReference.Value })
    $others = @($writers | Where-Object { $trusted -notcontains $_ } | Sort-Object -Unique)
    if ($others) {
        $named = foreach ($other in $others) {
            try { ([System.Security.Principal.SecurityIdentifier]$other).Translate([System.Security.Principal.NTAccount]).Value } catch { $other }
        }
        Stop-Registration "$path can be written by $($named -join ', '), not only by SYSTEM and Administrators"
    }
}

$logArgument = if ($log) { " --log `"$log`"" } else { '' }
$principal = New-ScheduledTaskPrincipal -UserId 'NT AUTHORITY\SYSTEM' -LogonType ServiceAccount -RunLevel Highest
# A run still going when the next start comes is left alone and the start
# skipped; past its limit Task Scheduler stops it. --wait, netsh, the
# confirmation (5 s) and the log's waits (10 s each) fit in the margin.
$startupSettings = New-ScheduledTaskSettingsSet -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries `
    -ExecutionTimeLimit (New-TimeSpan -Seconds ($wait + 120)) -MultipleInstances IgnoreNew
$repeatSettings = New-ScheduledTaskSettingsSet -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries `
    -ExecutionTimeLimit (New-TimeSpan -Minutes 5) -MultipleInstances IgnoreNew
Register-ScheduledTask -TaskName $names[0] -Principal $principal -Settings $startupSettings -Force `
    -Action (New-ScheduledTaskAction -Execute $exe -Argument "--wait $wait$logArgument") `
    -Trigger (New-ScheduledTaskTrigger -AtStartup) | Out-Null
# Without -RepetitionDuration the repetition has no end.
Register-ScheduledTask -TaskName $names[1] -Principal $principal -Settings $repeatSettings -Force `
    -Action (New-ScheduledTaskAction -Execute $exe -Argument "--if-needed$logArgument") `
    -Trigger (New-ScheduledTaskTrigger -Once -At (Get-Date) -RepetitionInterval (New-TimeSpan -Minutes 15)) |
    Out-Null
exit 0
