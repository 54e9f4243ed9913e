# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# Every PowerShell recipe in deploy/ as Windows PowerShell 5.1 reads it.
# Intune, Group Policy, Task Scheduler and DSC run the recipes in 5.1, which
# is not here; the tests run them in 7, which takes more than 5.1 does. So
# each recipe is parsed with PowerShell's own parser and refused when it uses
# syntax, a command, a parameter or a variable that 5.1 lacks. The check's own
# table shows each rule catching a small sample.

BeforeDiscovery {
    $deploy = Join-Path $PSScriptRoot '..' '..' 'deploy'
    # Globbed, so that a recipe added later is read too.
    $recipes = @(Get-ChildItem -LiteralPath $deploy -Filter '*.ps1' |
            ForEach-Object { @{ Name = $_.Name; Path = $_.FullName } })
}

BeforeAll {
    Import-Module (Join-Path $PSScriptRoot 'DscConfiguration.psm1') -Force
    # Commands 5.1 does not have (added in 6 or 7).
    $script:missingCommands = @(
        'Test-Json', 'Get-Error', 'Join-String', 'Get-Uptime', 'Remove-Service', 'Remove-Alias',
        'ConvertFrom-Markdown', 'Show-Markdown', 'Get-MarkdownOption', 'Set-MarkdownOption',
        'Get-PSSubsystem', 'Enable-ExperimentalFeature', 'Get-ExperimentalFeature'
    )
    # Parameters 5.1's commands do not have, by the command's full name.
    $script:missingParameters = @{
        'ForEach-Object'   = 'Parallel', 'ThrottleLimit', 'TimeoutSeconds', 'AsJob', 'UseNewRunspace'
        'Get-Content'      = 'AsByteStream'
        'Set-Content'      = 'AsByteStream'
        'Add-Content'      = 'AsByteStream'
        'ConvertFrom-Json' = 'AsHashtable', 'Depth', 'NoEnumerate', 'DateKind'
        'ConvertTo-Json'   = 'AsArray', 'EnumsAsStrings', 'EscapeHandling'
        'Join-Path'        = 'AdditionalChildPath'
        'Split-Path'       = 'LeafBase', 'Extension'
        'Select-Object'    = 'SkipIndex', 'SkipLast'
        'Sort-Object'      = 'Top', 'Bottom', 'Stable'
        'Select-String'    = 'Raw', 'NoEmphasis'
        'Get-Date'         = 'AsUTC', 'UnixTimeSeconds'
        'Get-Random'       = 'Shuffle', 'Count'
        'Test-Connection'  = 'TargetName', 'TcpPort', 'Traceroute', 'MtuSize'
        'Start-Process'    = 'Environment'
        'Start-Job'        = 'WorkingDirectory'
        'Out-String'       = 'NoNewline'
        'Get-ChildItem'    = 'FollowSymlink'
        'Invoke-WebRequest' = 'SkipCertificateCheck', 'Authentication', 'SslProtocol', 'Resume', 'SkipHttpErrorCheck'
        'Invoke-RestMethod' = 'SkipCertificateCheck', 'Authentication', 'SslProtocol', 'Resume', 'SkipHttpErrorCheck', 'StatusCodeVariable'
        'Import-Module'    = 'UseWindowsPowerShell', 'SkipEditionCheck'
    }
    # -Encoding's names that 5.1 does not take.
    $script:missingEncodings = 'utf8NoBOM', 'utf8BOM', 'ansi'
    # Variables that 5.1 does not set, or ignores.
    $script:missingVariables = 'IsWindows', 'IsLinux', 'IsMacOS', 'IsCoreCLR', 'PSStyle',
        'PSNativeCommandArgumentPassing', 'PSNativeCommandUseErrorActionPreference', 'EnabledExperimentalFeatures'
    # Aliases that 5.1 has and PowerShell 7 on Linux does not.
    $script:windowsAliases = @{ cat = 'Get-Content'; type = 'Get-Content'; ls = 'Get-ChildItem'; sort = 'Sort-Object' }

    # What of one command 5.1 lacks: the command, a parameter, an encoding.
    function script:Find-CommandNotIn51($command) {
        $name = $command.GetCommandName()
        if (-not $name) { return }
        $alias = Get-Alias -Name $name -ErrorAction Ignore
        if ($alias) { $name = $alias.Definition }
        elseif ($script:windowsAliases.ContainsKey($name)) { $name = $script:windowsAliases[$name] }
        if ($script:missingCommands -contains $name) { return "command $name" }
        # Bound as PowerShell binds them: abbreviations and positions too.
        $bound = [System.Management.Automation.Language.StaticParameterBinder]::BindCommand($command, $true).BoundParameters
        foreach ($parameter in @($script:missingParameters[$name])) {
            if ($parameter -and $bound.ContainsKey($parameter)) { "$name -$parameter" }
        }
        if ($bound.ContainsKey('Encoding')) {
            $value = $bound['Encoding'].ConstantValue
            if ($value -and $script:missingEncodings -contains "$value") { "$name -Encoding $value" }
        }
    }

    # What in `$Text` Windows PowerShell 5.1 does not take, one line each
    # ("<line>: <what>"); nothing when it takes all of it.
    function script:Find-NotIn51 {
        param([Parameter(Mandatory)][string]$Text)
        $tokens = $null
        $errors = $null
        $root = [System.Management.Automation.Language.Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
        $found = [System.Collections.Generic.List[string]]::new()
        foreach ($e in $errors) { $found.Add("$($e.Extent.StartLineNumber): does not parse: $($e.Message)") }
        foreach ($token in $tokens) {
            if ($token.Kind -in 'StringExpandable', 'HereStringExpandable' -and $token.Text -match '`u\{') {
                $found.Add("$($token.Extent.StartLineNumber): ``u{...} escape")
            }
        }
        # One pass over every node (a predicate per kind costs a call per node each).
        foreach ($node in $root.FindAll({ $true }, $true)) {
            $what = $null
            if ($node -is [System.Management.Automation.Language.BinaryExpressionAst]) {
                if ($node.Operator -eq 'QuestionQuestion') { $what = '?? (null-coalescing)' }
            } elseif ($node -is [System.Management.Automation.Language.AssignmentStatementAst]) {
                if ($node.Operator -eq 'QuestionQuestionEquals') { $what = '??= (null-coalescing assignment)' }
            } elseif ($node -is [System.Management.Automation.Language.MemberExpressionAst] -or
                $node -is [System.Management.Automation.Language.IndexExpressionAst]) {
                if ($node.NullConditional) { $what = '?. or ?[] (null-conditional)' }
            } elseif ($node -is [System.Management.Automation.Language.TernaryExpressionAst]) {
                $what = '? : (ternary)'
            } elseif ($node -is [System.Management.Automation.Language.PipelineChainAst]) {
                $what = '&& or || between pipelines'
            } elseif ($node -is [System.Management.Automation.Language.PipelineAst]) {
                if ($node.Background) { $what = '& at the end (background job)' }
            } elseif ($node -is [System.Management.Automation.Language.ScriptBlockAst]) {
                if ($node.CleanBlock) { $what = 'clean block' }
            } elseif ($node -is [System.Management.Automation.Language.VariableExpressionAst]) {
                if ($script:missingVariables -contains $node.VariablePath.UserPath) {
                    $what = "`$$($node.VariablePath.UserPath)"
                }
            } elseif ($node -is [System.Management.Automation.Language.CommandAst]) {
                $what = Find-CommandNotIn51 $node
            }
            foreach ($one in $what) { $found.Add("$($node.Extent.StartLineNumber): $one") }
        }
        $found
    }
}

Describe '<Name> as Windows PowerShell 5.1 reads it' -ForEach $recipes {
    It 'parses and uses no syntax, command, parameter or variable that 5.1 lacks' {
        # A DSC configuration as a function: without DSC, 7's parser refuses
        # the keyword.
        $text = ConvertTo-ParseableConfiguration (Get-Content -LiteralPath $Path -Raw)
        Find-NotIn51 -Text $text | Should -BeNullOrEmpty
    }
}

Describe 'The 5.1 check' {
    It 'refuses <What>' -ForEach @(
        @{ What = 'a parse error'; Sample = 'if ($a { 1 }' }
        @{ What = '??'; Sample = '$a = $b ?? 1' }
        @{ What = '??='; Sample = '$a ??= 1' }
        @{ What = '?.'; Sample = '${a}?.Length' }
        @{ What = '?[]'; Sample = '${a}?[0]' }
        @{ What = 'the ternary'; Sample = '$a = $b ? 1 : 2' }
        @{ What = '&& between pipelines'; Sample = 'Get-Item x && Get-Item y' }
        @{ What = '|| between pipelines'; Sample = '& $exe --check || exit 1' }
        @{ What = 'a background &'; Sample = 'Start-Sleep 1 &' }
        @{ What = 'a clean block'; Sample = 'function f { process { 1 } clean { 2 } }' }
        @{ What = '`u{} in a string'; Sample = '"`u{2013}"' }
        @{ What = 'ForEach-Object -Parallel'; Sample = '1, 2 | ForEach-Object -Parallel { $_ }' }
        @{ What = '% -Parallel, abbreviated'; Sample = '1, 2 | % -Par { $_ }' }
        @{ What = 'Get-Content -AsByteStream'; Sample = 'Get-Content x -AsByteStream' }
        @{ What = 'cat -AsByteStream'; Sample = 'cat x -AsByteStream' }
        @{ What = 'ConvertFrom-Json -AsHashtable'; Sample = '$j | ConvertFrom-Json -AsHashtable' }
        @{ What = 'ConvertFrom-Json -Depth'; Sample = '$j | ConvertFrom-Json -Depth 3' }
        @{ What = 'ConvertTo-Json -AsArray'; Sample = '$j | ConvertTo-Json -AsArray' }
        @{ What = 'Join-Path -AdditionalChildPath'; Sample = 'Join-Path a b -AdditionalChildPath c' }
        @{ What = 'Join-Path with three parts'; Sample = 'Join-Path $PSScriptRoot deploy x.ps1' }
        @{ What = 'Split-Path -LeafBase'; Sample = 'Split-Path $p -LeafBase' }
        @{ What = 'Select-String -Raw'; Sample = 'Select-String x -Path y -Raw' }
        @{ What = 'Get-Date -AsUTC'; Sample = 'Get-Date -AsUTC' }
        @{ What = 'Test-Connection -TargetName'; Sample = 'Test-Connection -TargetName h' }
        @{ What = 'Start-Process -Environment'; Sample = 'Start-Process x -Environment @{ A = 1 }' }
        @{ What = 'Invoke-WebRequest -SkipCertificateCheck'; Sample = 'Invoke-WebRequest u -SkipCertificateCheck' }
        @{ What = 'Out-File -Encoding utf8NoBOM'; Sample = '1 | Out-File x -Encoding utf8NoBOM' }
        @{ What = 'Set-Content -Encoding utf8BOM'; Sample = 'Set-Content x 1 -Encoding utf8BOM' }
        @{ What = 'Test-Json'; Sample = 'Test-Json -Json $j' }
        @{ What = 'Get-Error'; Sample = 'Get-Error' }
        @{ What = 'Join-String'; Sample = '1, 2 | Join-String -Separator ,' }
        @{ What = 'Remove-Service'; Sample = 'Remove-Service -Name x' }
        @{ What = '$IsWindows'; Sample = 'if ($IsWindows) { 1 }' }
        @{ What = '$IsLinux'; Sample = 'if (-not $IsLinux) { 1 }' }
        @{ What = '$PSStyle'; Sample = '$PSStyle.OutputRendering = 0' }
        @{ What = '$PSNativeCommandArgumentPassing'; Sample = '$PSNativeCommandArgumentPassing = ''Standard''' }
    ) {
        Find-NotIn51 -Text $Sample | Should -Not -BeNullOrEmpty
    }

    It 'takes what 5.1 has: <What>' -ForEach @(
        @{ What = '-or, -and, if/else'; Sample = 'if ($a -or $b) { 1 } elseif (-not $c -and $d) { 2 } else { 3 }' }
        @{ What = 'a member and an index'; Sample = '$a.Length; $a[0]; $a.GetType().Name' }
        @{ What = 'an if as a value'; Sample = '$x = if ($a) { 1 } else { 2 }' }
        @{ What = 'a pipeline and a redirection'; Sample = '& $exe --check 2>&1 | Write-Verbose' }
        @{ What = 'ForEach-Object with a block'; Sample = '1, 2 | ForEach-Object { $_ }; 1 | % { $_ }' }
        @{ What = 'Get-Content -Raw, -Encoding Byte'; Sample = 'Get-Content x -Raw; Get-Content x -Encoding Byte' }
        @{ What = 'ConvertFrom-Json, ConvertTo-Json -Depth'; Sample = '$j | ConvertFrom-Json; $o | ConvertTo-Json -Depth 3' }
        @{ What = 'Join-Path with two parts'; Sample = 'Join-Path $programFiles ''set-static-ip\set-static-ip.exe''' }
        @{ What = 'Out-File -Encoding utf8'; Sample = '1 | Out-File x -Encoding utf8' }
        @{ What = 'a begin/process/end function'; Sample = 'function f { begin { } process { $_ } end { } }' }
        @{ What = '`n and `" in a string'; Sample = '"a`n`"b`""' }
        @{ What = 'the registry statement'; Sample = "[Microsoft.Win32.RegistryKey]::OpenBaseKey('LocalMachine', 'Registry64')" }
    ) {
        Find-NotIn51 -Text $Sample | Should -BeNullOrEmpty
    }
}
