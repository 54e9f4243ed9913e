# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The harness of the PowerShell recipes' tests (tests/deploy/*.Tests.ps1):
# it runs a recipe of deploy/ under PowerShell 7 as Windows starts it, with
# stand-ins for what Linux lacks, and nothing else stood in.
#
#   Invoke-Recipe -Run <hashtable[]> [-Isolation Process|Runspace|Shared]
#       Runs each recipe and returns one result per run, in order:
#       Status (the exit status), Output and Errors (standard output and
#       standard error, apart, as arrays of lines), Asked (what the
#       stand-ins were asked, below) and Run (the hashtable given).
#       A run's keys:
#         Recipe        the recipe's path (in deploy/)
#         Command       instead of Recipe: a command's text, as a script
#                       hands it to powershell.exe -Command (startup.cmd's),
#                       run with the same stand-ins (no Program Files
#                       statement in it); its `exit N` is the status
#         ProgramFiles  the folder the recipe gets as Program Files (the
#                       one statement below is stood in for with it)
#         ArgumentList  its arguments, as on -File's command line
#         Signature     what Get-AuthenticodeSignature answers: a hashtable
#                       @{ Status = 'Valid'; Thumbprint = '...' }, or a
#                       hashtable of such answers by file name (default:
#                       NotSigned, no signer)
#         Directory     the folder the recipe's copy runs from ($PSScriptRoot;
#                       an Intune package's folder); default, one of its own
#         Acl           what Get-Acl answers, by the file's or folder's name:
#                       @{ Owner = '<SID>'; Rules = @('<SID>:<rights>[:<Allow|
#                       Deny>[:<propagation>]]', ...) } (default: as Windows
#                       permits a folder made in Program Files and its files)
#         Tasks         the JSON file that keeps the tasks the ScheduledTasks
#                       stand-ins register, shared by the runs that name it
#         Fail          names of stand-ins that fail with an error, as a
#                       cmdlet Windows refuses (e.g. 'Register-ScheduledTask')
#         Edit          the recipe's edit lines as an administrator sets
#                       them: @{ thumbprints = "@('...')" } gives the
#                       script's one top-level assignment of $thumbprints
#                       that right-hand side
#         Environment   more environment variables (SystemRoot is C:\windows
#                       unless given, so that the recipes' log paths are
#                       Windows paths inside the machine's Wine prefix)
#       -Isolation Process (the default) starts each run as a pwsh process
#       of its own, -NoProfile -NonInteractive -File, as Intune's agent,
#       Task Scheduler and Group Policy start a script. A pwsh start costs
#       about 2 s of CPU, so -Isolation Runspace runs them all in one pwsh
#       process, each in a fresh runspace of its own, its streams captured
#       apart; there an `exit N` is the status, a terminating error 1, and a
#       script that ends without exit 0 (every recipe ends each path with
#       exit, and the Process runs check that as -File reads it).
#       -Isolation Shared runs them all in one runspace of that process,
#       each copy a script called from it (about 1 s of CPU less a run), for
#       Command runs that leave no state behind but their environment.
#       In each, the recipe runs with $PSNativeCommandArgumentPassing =
#       'Legacy', as Windows PowerShell 5.1 passes native arguments.
#
#   The stand-ins, set up in the recipe's own process before its first line:
#     Get-AuthenticodeSignature  answers as the run's Signature says; asked
#                       is recorded as @{ StandIn = 'Get-AuthenticodeSignature';
#                       Path; Sha256 (the file's content when asked) }
#     VersionInfo       (Get-Item).VersionInfo of a file: FileVersion,
#                       FileDescription and IsPreRelease read from the file's
#                       real version resource by Read-VersionResource; for a
#                       launcher of Set-RecipeExe, from the exe it starts
#                       (what the harness has read already is passed on by
#                       the file's SHA-256, the rest read in the recipe's
#                       process).
#                       Recorded as @{ StandIn = 'VersionInfo'; Path }
#     Get-Acl, New-ScheduledTaskAction, -Trigger, -SettingsSet, -Principal,
#     Register-, Get-, Unregister-ScheduledTask  (TaskStandIns.ps1) answer as
#                       the run's Acl and Tasks say; asked is recorded as
#                       @{ StandIn = '<name>'; Parameters = @{ ... } }
#     the Windows folder  [Environment]::GetFolderPath('Windows'), where a
#                       recipe asks it (at most once), becomes 'C:\windows',
#                       whatever the run's environment says
#     Program Files     the one statement every .ps1 recipe finds it with
#                       ($ProgramFilesStatement), found with PowerShell's
#                       parser exactly once, becomes $programFiles = '<the
#                       run's ProgramFiles>'
#
#   Read-VersionResource -Path <file>
#       FileVersion, FileDescription, IsPreRelease (VS_FF_PRERELEASE in the
#       fixed FileFlags) of a PE file's version resource; all $null/$false
#       when it has none or is no PE file.
#
#   New-WineMachine -Kind Adapter|NoAdapter|NoNetwork  /  Remove-WineMachine
#       A network namespace of the test's own with a Wine prefix
#       (tests/deploy/wine_machine.py over tests/fixture): Adapter, the
#       built-in hardware address on a connected adapter that has another
#       address, and one other adapter; NoAdapter, the other one alone;
#       NoNetwork, no adapter (for the tool's stand-ins). Get-MachineState
#       -Machine M -What addresses|stored asks it what Linux holds and what
#       the adapters store; Get-NetshRuns the netsh recorder's start records.
#
#   Set-RecipeExe -Machine M -Path <exe path> -Exe <Windows exe> [-Environment]
#       Puts at Path a small executable script that starts Exe under Wine in
#       M's namespace with the script's arguments (and Environment's
#       variables, e.g. the tool stand-in's DEPLOY_TEST_STATUS), so that the
#       recipe's `& $exe` runs the real tool there. Its version resource, for
#       the VersionInfo stand-in, is Exe's.
#
#   Get-HarnessBuild
#       The build's binaries, from the JSON file that SSIP_DEPLOY_BUILD names
#       (tests/deploy/CMakeLists.txt writes it): tool, recorder, probe,
#       settings, template, and standins (FileVersion or "none" -> exe).

Set-StrictMode -Version 3.0
$ErrorActionPreference = 'Stop'

# [Environment]::GetFolderPath('Windows') asks the system, not the
# environment; on Linux it answers ''.
$WindowsFolderCall = "[Environment]::GetFolderPath('Windows')"
$ProgramFilesStatement = "`$programFiles = [Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64').OpenSubKey('SOFTWARE\Microsoft\Windows\CurrentVersion').GetValue('ProgramFilesDir')"
# The pwsh that runs the tests (run_pester.sh names it): this process's own
# path is that of the .NET host, not of PowerShell.
$Pwsh = if ($env:SSIP_PWSH) { $env:SSIP_PWSH } else { throw 'SSIP_PWSH names no pwsh (run the tests through ctest)' }
$RunTimeoutMs = 180000
$LauncherMark = '# version resource of: '

function Get-HarnessBuild {
    if (-not $env:SSIP_DEPLOY_BUILD) { throw 'SSIP_DEPLOY_BUILD names no build (run the tests through ctest)' }
    Get-Content -LiteralPath $env:SSIP_DEPLOY_BUILD -Raw | ConvertFrom-Json -AsHashtable
}

function Read-VersionResource {
    param([Parameter(Mandatory)][string]$Path)
    # The line of a launcher (Set-RecipeExe) that names the exe whose
    # version resource it has.
    $LauncherMark = '# version resource of: '
    $none = [pscustomobject]@{ FileVersion = $null; FileDescription = $null; IsPreRelease = $false }
    $bytes = [IO.File]::ReadAllBytes($Path)
    if ($bytes.Length -gt 2 -and $bytes[0] -eq 0x23 -and $bytes[1] -eq 0x21) {
        # A launcher (Set-RecipeExe): the version resource of the exe it starts.
        $mark = (Get-Content -LiteralPath $Path) | Where-Object { $_.StartsWith($LauncherMark) } | Select-Object -First 1
        if ($mark) { return Read-VersionResource -Path $mark.Substring($LauncherMark.Length) }
        return $none
    }
    $u16 = { param($at) [BitConverter]::ToUInt16($bytes, $at) }
    $u32 = { param($at) [BitConverter]::ToUInt32($bytes, $at) }
    if ($bytes.Length -lt 0x40 -or (& $u16 0) -ne 0x5A4D) { return $none }
    $pe = & $u32 0x3C
    if ($pe + 24 -gt $bytes.Length -or (& $u32 $pe) -ne 0x4550) { return $none }
    $sections = & $u16 ($pe + 6)
    $optional = $pe + 24
    $optionalSize = & $u16 ($pe + 20)
    $directories = if ((& $u16 $optional) -eq 0x20B) { $optional + 112 } else { $optional + 96 }
    $resourceRva = & $u32 ($directories + 2 * 8)
    if ($resourceRva -eq 0) { return $none }
    $table = $optional + $optionalSize
    $toOffset = {
        param($rva)
        for ($i = 0; $i -lt $sections; $i++) {
            $s = $table + 40 * $i
            $virtual = & $u32 ($s + 12); $size = [Math]::Max((& $u32 ($s + 8)), (& $u32 ($s + 16)))
            if ($rva -ge $virtual -and $rva -lt $virtual + $size) { return $rva - $virtual + (& $u32 ($s + 20)) }
        }
        return -1
    }
    $root = & $toOffset $resourceRva
    if ($root -lt 0) { return $none }
    # The resource tree: type RT_VERSION (16), then its first name and first
    # language, as the loader's lookup of a neutral language finds it.
    $entry = {
        param($directory, $id)
        $count = (& $u16 ($directory + 12)) + (& $u16 ($directory + 14))
        for ($i = 0; $i -lt $count; $i++) {
            $e = $directory + 16 + 8 * $i
            if ($null -eq $id -or (& $u32 $e) -eq $id) { return & $u32 ($e + 4) }
        }
        return $null
    }
    $next = & $entry $root 16
    if ($null -eq $next) { return $none }
    $names = $root + ($next -band 0x7FFFFFFF)
    $next = & $entry $names $null
    if ($null -eq $next) { return $none }
    $languages = $root + ($next -band 0x7FFFFFFF)
    $next = & $entry $languages $null
    if ($null -eq $next) { return $none }
    $data = $root + $next
    $at = & $toOffset (& $u32 $data)
    if ($at -lt 0) { return $none }
    # VS_VERSIONINFO: a tree of (wLength, wValueLength, wType, szKey, value,
    # children), each 32-bit aligned.
    $align = { param($x) ($x + 3) -band -bnot 3 }
    $key = {
        param($from)
        $end = $from
        while ((& $u16 $end) -ne 0) { $end += 2 }
        [pscustomobject]@{ Text = [Text.Encoding]::Unicode.GetString($bytes, $from, $end - $from); End = $end + 2 }
    }
    $node = {
        param($from)
        $k = & $key ($from + 6)
        $valueAt = & $align $k.End
        $type = & $u16 ($from + 4)
        $valueLength = & $u16 ($from + 2)
        $valueBytes = if ($type -eq 1) { 2 * $valueLength } else { $valueLength }
        [pscustomobject]@{
            Key = $k.Text; Start = $from; End = $from + (& $u16 $from)
            ValueAt = $valueAt; ValueLength = $valueLength; Children = & $align ($valueAt + $valueBytes)
        }
    }
    $children = {
        param($parent)
        $c = $parent.Children
        while ($c -lt $parent.End) {
            $n = & $node $c
            if ($n.End -le $c) { break }
            $n
            $c = & $align $n.End
        }
    }
    $top = & $node $at
    if ($top.Key -ne 'VS_VERSION_INFO') { return $none }
    $flags = 0
    # VS_FIXEDFILEINFO (its signature 0xFEEF04BD, read unsigned):
    # dwFileFlags (at 28) within dwFileFlagsMask (at 24).
    if ($top.ValueLength -ge 52 -and (& $u32 $top.ValueAt) -eq 0xFEEF04BDu) {
        $flags = (& $u32 ($top.ValueAt + 28)) -band (& $u32 ($top.ValueAt + 24))
    }
    $strings = @{}
    $translation = $null
    foreach ($block in & $children $top) {
        if ($block.Key -eq 'VarFileInfo') {
            foreach ($var in & $children $block) {
                if ($var.Key -eq 'Translation' -and $var.ValueLength -ge 4) {
                    $translation = '{0:x4}{1:x4}' -f (& $u16 $var.ValueAt), (& $u16 ($var.ValueAt + 2))
                }
            }
        }
        elseif ($block.Key -eq 'StringFileInfo') {
            foreach ($stringTable in & $children $block) {
                $values = @{}
                foreach ($string in & $children $stringTable) {
                    $length = [Math]::Max(0, 2 * $string.ValueLength - 2)
                    $values[$string.Key] = [Text.Encoding]::Unicode.GetString($bytes, $string.ValueAt, $length).TrimEnd([char]0)
                }
                $strings[$stringTable.Key.ToLowerInvariant()] = $values
            }
        }
    }
    # The first translation's strings, as FileVersionInfo reads them; else
    # the first table.
    $chosen = if ($translation -and $strings.ContainsKey($translation)) { $strings[$translation] }
              elseif ($strings.Count) { @($strings.Values)[0] } else { @{} }
    [pscustomobject]@{
        FileVersion = $chosen['FileVersion']
        FileDescription = $chosen['FileDescription']
        IsPreRelease = [bool]($flags -band 0x2)
    }
}

# The code each recipe's copy dot-sources before its first statement: the
# stand-ins, which record what they are asked in RECIPE_HARNESS_ASKED. The
# version resource's reader is defined once a runspace: its first call
# compiles it, about half a second of CPU.
$StandInsCode = @'
$PSNativeCommandArgumentPassing = 'Legacy'
function global:RecipeHarness-Record([hashtable]$What) {
    Add-Content -LiteralPath $env:RECIPE_HARNESS_ASKED -Value ($What | ConvertTo-Json -Compress -Depth 4)
}
function global:Get-AuthenticodeSignature {
    param([Parameter(Position = 0)][string[]]$FilePath, [string[]]$LiteralPath)
    foreach ($file in @($FilePath) + @($LiteralPath) | Where-Object { $_ }) {
        $hash = if (Test-Path -LiteralPath $file -PathType Leaf) { (Get-FileHash -LiteralPath $file -Algorithm SHA256).Hash } else { $null }
        RecipeHarness-Record @{ StandIn = 'Get-AuthenticodeSignature'; Path = $file; Sha256 = $hash }
        $answers = $env:RECIPE_HARNESS_SIGNATURE | ConvertFrom-Json -AsHashtable
        $answer = if ($answers -and -not $answers.ContainsKey('Status')) { $answers[(Split-Path -Leaf $file)] } else { $answers }
        if (-not $answer) { $answer = @{ Status = 'NotSigned' } }
        $signer = if ($answer['Thumbprint']) { [pscustomobject]@{ Thumbprint = $answer['Thumbprint'] } } else { $null }
        [pscustomobject]@{
            Status = [System.Management.Automation.SignatureStatus]$answer['Status']
            StatusMessage = "stand-in: $($answer['Status'])"
            SignerCertificate = $signer
            TimeStamperCertificate = $null
            Path = $file
        }
    }
}
Update-TypeData -TypeName System.IO.FileInfo -MemberName VersionInfo -MemberType ScriptProperty -Force -Value {
    RecipeHarness-Record @{ StandIn = 'VersionInfo'; Path = $this.FullName }
    # What the harness has read already, by the file's content (a recipe's
    # own process would otherwise compile the reader anew each time).
    $known = Get-Content -LiteralPath $env:RECIPE_HARNESS_VERSIONS -Raw | ConvertFrom-Json -AsHashtable
    $hash = (Get-FileHash -LiteralPath $this.FullName -Algorithm SHA256).Hash
    $info = if ($known.ContainsKey($hash)) { [pscustomobject]$known[$hash] } else { Read-VersionResource -Path $this.FullName }
    Add-Member -InputObject $info -NotePropertyName FileName -NotePropertyValue $this.FullName -PassThru
}
'@ + "`nif (-not (Test-Path Function:\Read-VersionResource)) {`nfunction global:Read-VersionResource {`n$((Get-Command Read-VersionResource).Definition)`n}`n}`n" +
    [IO.File]::ReadAllText((Join-Path $PSScriptRoot 'TaskStandIns.ps1'))

# Read-VersionResource's answers by the SHA-256 of the file's content: the
# build's binaries and every launcher Set-RecipeExe wrote.
$KnownVersions = @{}
$BuildVersionsRead = $false

function Get-KnownVersions {
    if (-not $script:BuildVersionsRead -and $env:SSIP_DEPLOY_BUILD) {
        $script:BuildVersionsRead = $true
        $build = Get-HarnessBuild
        foreach ($file in @($build.tool) + @($build.standins.Values)) { Add-KnownVersion $file }
    }
    $KnownVersions
}

function Add-KnownVersion([string]$Path) {
    $info = Read-VersionResource -Path $Path
    $KnownVersions[(Get-FileHash -LiteralPath $Path -Algorithm SHA256).Hash] = @{
        FileVersion = $info.FileVersion; FileDescription = $info.FileDescription; IsPreRelease = $info.IsPreRelease }
}

function Copy-Recipe {
    # The recipe's copy that runs: the stand-ins first, the Program Files
    # statement stood in for, the edits made. Returns its path.
    param([string]$Recipe, [string]$ProgramFiles, [string]$Directory, [string]$StandInsPath, [hashtable]$Edit, [string]$WindowsFolder)
    $tokens = $null; $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseFile((Resolve-Path $Recipe), [ref]$tokens, [ref]$errors)
    if ($errors) { throw "$Recipe does not parse: $($errors -join '; ')" }
    $found = @($ast.FindAll({
                param($a)
                $a -is [System.Management.Automation.Language.AssignmentStatementAst] -and $a.Extent.Text -eq $ProgramFilesStatement
            }, $true))
    if ($found.Count -ne 1) { throw "$Recipe finds Program Files by the shared statement $($found.Count) times, not once" }
    $changes = @(@{ Start = $found[0].Extent.StartOffset; End = $found[0].Extent.EndOffset
            Text = "`$programFiles = '$($ProgramFiles -replace "'", "''")'" })
    foreach ($name in @(if ($Edit) { $Edit.Keys })) {
        # An edit line: the script's own assignment of $name, outside any block.
        $lines = @($ast.EndBlock.Statements | Where-Object {
                $_ -is [System.Management.Automation.Language.AssignmentStatementAst] -and
                $_.Left -is [System.Management.Automation.Language.VariableExpressionAst] -and
                $_.Left.VariablePath.UserPath -eq $name })
        if ($lines.Count -ne 1) { throw "$Recipe sets `$$name $($lines.Count) times at its top level, not once" }
        $changes += @{ Start = $lines[0].Right.Extent.StartOffset; End = $lines[0].Right.Extent.EndOffset; Text = $Edit[$name] }
    }
    # The Windows folder asked of the system (empty on Linux), where a recipe
    # asks: the machine's, not the environment's.
    $windowsAt = $ast.Extent.Text.IndexOf($WindowsFolderCall)
    if ($windowsAt -ge 0) {
        if ($ast.Extent.Text.IndexOf($WindowsFolderCall, $windowsAt + 1) -ge 0) { throw "$Recipe asks for the Windows folder more than once" }
        $changes += @{ Start = $windowsAt; End = $windowsAt + $WindowsFolderCall.Length; Text = "'$($WindowsFolder -replace "'", "''")'" }
    }
    # Before the first statement, after any param block (so that it still binds).
    $at = if ($ast.ParamBlock) { $ast.ParamBlock.Extent.EndOffset } else { 0 }
    $changes += @{ Start = $at; End = $at; Text = "`n. '$($StandInsPath -replace "'", "''")'`n" }
    $text = $ast.Extent.Text
    foreach ($change in $changes | Sort-Object { $_.Start } -Descending) {
        $text = $text.Substring(0, $change.Start) + $change.Text + $text.Substring($change.End)
    }
    $copy = Join-Path $Directory (Split-Path -Leaf $Recipe)
    [IO.File]::WriteAllText($copy, $text)
    $copy
}

function Copy-Command {
    # A command's text as a script of its own, the stand-ins first. Returns
    # its path.
    param([string]$Command, [string]$Directory, [string]$StandInsPath)
    $copy = Join-Path $Directory 'command.ps1'
    [IO.File]::WriteAllText($copy, ". '$($StandInsPath -replace "'", "''")'`n$Command`n")
    $copy
}

function New-RunFolder {
    $folder = Join-Path ([IO.Path]::GetTempPath()) ("recipe-run-" + [Guid]::NewGuid().ToString('N').Substring(0, 12))
    New-Item -ItemType Directory -Path $folder | Out-Null
    $folder
}

function Split-Lines([string]$Text) {
    if (-not $Text) { return , @() }
    , @($Text.TrimEnd("`n").Split("`n") | ForEach-Object { $_.TrimEnd("`r") })
}

function Invoke-Recipe {
    param(
        [Parameter(Mandatory)][hashtable[]]$Run,
        [ValidateSet('Process', 'Runspace', 'Shared')][string]$Isolation = 'Process'
    )
    $plan = foreach ($one in $Run) {
        $folder = New-RunFolder
        $standInsFile = Join-Path $folder 'standins.ps1'
        [IO.File]::WriteAllText($standInsFile, $StandInsCode)
        Get-KnownVersions | ConvertTo-Json -Depth 3 | Set-Content -LiteralPath (Join-Path $folder 'versions.json')
        $directory = if ($one['Directory']) { $one['Directory'] } else { $folder }
        $environment = @{
            SystemRoot = 'C:\windows'
            RECIPE_HARNESS_ASKED = (Join-Path $folder 'asked.jsonl')
            RECIPE_HARNESS_VERSIONS = (Join-Path $folder 'versions.json')
            RECIPE_HARNESS_SIGNATURE = if ($one['Signature']) { $one['Signature'] | ConvertTo-Json -Compress } else { '' }
            RECIPE_HARNESS_ACL = if ($one['Acl']) { $one['Acl'] | ConvertTo-Json -Compress -Depth 4 } else { '' }
            RECIPE_HARNESS_TASKS = if ($one['Tasks']) { $one['Tasks'] } else { Join-Path $folder 'tasks.json' }
            RECIPE_HARNESS_FAIL = @($one['Fail']) -join ','
        }
        if ($one['Environment']) { foreach ($k in $one['Environment'].Keys) { $environment[$k] = $one['Environment'][$k] } }
        $copy = if ($one['Command']) {
            Copy-Command -Command $one.Command -Directory $directory -StandInsPath $standInsFile
        } else {
            Copy-Recipe -Recipe $one.Recipe -ProgramFiles $one.ProgramFiles -Directory $directory -StandInsPath $standInsFile -Edit $one['Edit'] -WindowsFolder 'C:\windows'
        }
        @{ Copy = $copy; Folder = $folder; Arguments = @($one['ArgumentList'] | Where-Object { $null -ne $_ }); Environment = $environment; Given = $one }
    }
    $plan = @($plan)
    if ($Isolation -eq 'Process') {
        foreach ($p in $plan) { Complete-Run $p (Start-RecipeProcess @('-File', $p.Copy) $p.Arguments $p.Environment) }
    }
    else {
        $planFile = Join-Path $plan[0].Folder 'plan.json'
        ConvertTo-Json -InputObject @($plan | ForEach-Object { @{ Copy = $_.Copy; Arguments = $_.Arguments; Environment = $_.Environment; Folder = $_.Folder } }) -Depth 5 |
            Set-Content -LiteralPath $planFile
        $batch = Start-RecipeProcess @('-File', (Join-Path $PSScriptRoot 'RecipeBatch.ps1'), $planFile) @() @{ RECIPE_HARNESS_SHARED = [string]($Isolation -eq 'Shared') }
        if ($batch.Status -ne 0) { throw "the batch of recipe runs failed ($($batch.Status)): $($batch.Stderr)" }
        foreach ($p in $plan) {
            $r = Get-Content -LiteralPath (Join-Path $p.Folder 'result.json') -Raw | ConvertFrom-Json
            Complete-Run $p @{ Status = $r.Status; Stdout = $r.Stdout; Stderr = $r.Stderr }
        }
    }
}

function Complete-Run($Plan, $Ended) {
    $askedFile = Join-Path $Plan.Folder 'asked.jsonl'
    $asked = if (Test-Path -LiteralPath $askedFile) { @(Get-Content -LiteralPath $askedFile | ForEach-Object { $_ | ConvertFrom-Json -AsHashtable }) } else { @() }
    [pscustomobject]@{
        Status = [int]$Ended.Status
        Output = Split-Lines $Ended.Stdout
        Errors = Split-Lines $Ended.Stderr
        Asked = $asked
        Run = $Plan.Given
    }
}

function Start-RecipeProcess([string[]]$Head, [string[]]$Arguments, [hashtable]$Environment) {
    $info = [Diagnostics.ProcessStartInfo]::new($Pwsh)
    foreach ($a in @('-NoLogo', '-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass') + $Head + $Arguments) { $info.ArgumentList.Add($a) }
    $info.RedirectStandardOutput = $true
    $info.RedirectStandardError = $true
    $info.RedirectStandardInput = $true
    $info.UseShellExecute = $false
    foreach ($k in $Environment.Keys) { $info.Environment[$k] = [string]$Environment[$k] }
    $process = [Diagnostics.Process]::Start($info)
    $process.StandardInput.Close()
    $out = $process.StandardOutput.ReadToEndAsync()
    $err = $process.StandardError.ReadToEndAsync()
    if (-not $process.WaitForExit($RunTimeoutMs)) {
        $process.Kill($true)
        throw "$($Head -join ' ') $($Arguments -join ' ') did not end within $($RunTimeoutMs / 1000) s"
    }
    $process.WaitForExit()
    @{ Status = $process.ExitCode; Stdout = $out.Result; Stderr = $err.Result }
}

# ---- Machines ----------------------------------------------------------------

function New-WineMachine {
    param([Parameter(Mandatory)][ValidateSet('Adapter', 'NoAdapter', 'NoNetwork')][string]$Kind)
    $build = Get-HarnessBuild
    $flag = @{ Adapter = '--adapter'; NoAdapter = '--no-adapter'; NoNetwork = '--no-network' }[$Kind]
    $info = [Diagnostics.ProcessStartInfo]::new('/usr/bin/python3')
    foreach ($a in @((Join-Path $PSScriptRoot 'wine_machine.py'), '--build', $env:SSIP_DEPLOY_BUILD, $flag)) { $info.ArgumentList.Add($a) }
    $info.RedirectStandardInput = $true
    $info.RedirectStandardOutput = $true
    $info.UseShellExecute = $false
    $process = [Diagnostics.Process]::Start($info)
    $line = $process.StandardOutput.ReadLine()
    if (-not $line) {
        $process.WaitForExit()
        throw "wine_machine.py $flag failed with status $($process.ExitCode) (its standard error is above)"
    }
    $machine = $line | ConvertFrom-Json -AsHashtable
    $machine.Process = $process
    $machine.Kind = $Kind
    $machine.Build = $build
    [pscustomobject]$machine
}

function Remove-WineMachine {
    param([Parameter(Mandatory)]$Machine)
    $Machine.Process.StandardInput.Close()
    if (-not $Machine.Process.WaitForExit(60000)) { $Machine.Process.Kill($true) }
}

function Get-MachineState {
    param([Parameter(Mandatory)]$Machine, [ValidateSet('addresses', 'stored')][string]$What = 'addresses')
    $Machine.Process.StandardInput.WriteLine($What)
    $Machine.Process.StandardInput.Flush()
    $Machine.Process.StandardOutput.ReadLine() | ConvertFrom-Json -AsHashtable
}

function Get-NetshRuns {
    param([Parameter(Mandatory)]$Machine)
    if (-not (Test-Path -LiteralPath $Machine.netsh_log)) { return , @() }
    , @(Get-Content -LiteralPath $Machine.netsh_log | Where-Object { $_.StartsWith('{') } |
            ForEach-Object { $_ | ConvertFrom-Json -AsHashtable } | Where-Object { $_.event -eq 'start' })
}

function ConvertTo-ShellWord([string]$Text) { "'" + ($Text -replace "'", "'\''") + "'" }

function Set-RecipeExe {
    param(
        [Parameter(Mandatory)]$Machine,
        [Parameter(Mandatory)][string]$Path,
        [Parameter(Mandatory)][string]$Exe,
        [hashtable]$Environment = @{}
    )
    $merged = @{} + $Machine.env
    foreach ($k in $Environment.Keys) { $merged[$k] = $Environment[$k] }
    $assignments = foreach ($k in $merged.Keys | Sort-Object) { ConvertTo-ShellWord "$k=$($merged[$k])" }
    $command = @($Machine.command + $Exe | ForEach-Object { ConvertTo-ShellWord $_ })
    New-Item -ItemType Directory -Force -Path (Split-Path -Parent $Path) | Out-Null
    $lines = @(
        '#!/bin/sh'
        "$LauncherMark$Exe"
        "exec env -i $($assignments -join ' ') $($command -join ' ') `"`$@`""
    )
    [IO.File]::WriteAllText($Path, ($lines -join "`n") + "`n")
    & chmod +x $Path
    Add-KnownVersion $Path
}

Export-ModuleMember -Function Invoke-Recipe, Read-VersionResource, New-WineMachine, Remove-WineMachine,
    Get-MachineState, Get-NetshRuns, Set-RecipeExe, Get-HarnessBuild -Variable ProgramFilesStatement
