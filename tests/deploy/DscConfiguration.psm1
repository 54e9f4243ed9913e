# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# A DSC configuration's Script resources as the node receives them, without
# DSC's engine (PowerShell 7 on Linux has none): the configuration is read
# with PowerShell's parser, its settings are worked out as compiling it would
# (its parameters, then the statements before its first Node), and each of
# GetScript, TestScript and SetScript is turned into the text the compiled
# configuration carries: every `$using:name` becomes `$name`, and the script
# starts with one assignment per name, a string in single quotes, any other
# value through PSSerializer, a null value none at all. The node then makes
# a script block of that text and runs it.

Set-StrictMode -Version 3

# The configuration's text with `Configuration` spelt `function` (padded, so
# that offsets and line numbers stay): PowerShell's parser reads the keyword
# only where DSC's schema store is.
function ConvertTo-ParseableConfiguration {
    param([Parameter(Mandatory)][string]$Text)
    [regex]::Replace($Text, '(?m)^(\s*)Configuration(?=\s+\w+\s*\{)', {
            param($match) $match.Groups[1].Value + 'function     ' })
}

# The compiled text of each Script resource block, by property name
# (GetScript, TestScript, SetScript), for the configuration in `Text` compiled
# with `Parameters`.
function Get-DscScriptBlock {
    param(
        [Parameter(Mandatory)][string]$Text,
        [hashtable]$Parameters = @{}
    )
    $errors = $null
    $root = [System.Management.Automation.Language.Parser]::ParseInput(
        (ConvertTo-ParseableConfiguration $Text), [ref]$null, [ref]$errors)
    if ($errors) { throw "the configuration does not parse: $($errors[0].Message)" }
    $configurations = @($root.FindAll({ $args[0] -is [System.Management.Automation.Language.FunctionDefinitionAst] }, $false))
    if ($configurations.Count -ne 1) { throw "not one configuration but $($configurations.Count)" }
    $body = $configurations[0].Body

    # Without DSC's keywords `GetScript = { ... }` reads as a command: its
    # name, '=', and the block.
    $blocks = [ordered]@{}
    foreach ($command in $body.FindAll({ $args[0] -is [System.Management.Automation.Language.CommandAst] }, $true)) {
        $name = $command.GetCommandName()
        if ($name -in 'GetScript', 'TestScript', 'SetScript' -and $command.CommandElements.Count -eq 3 -and
            $command.CommandElements[1].Extent.Text -eq '=' -and
            $command.CommandElements[2] -is [System.Management.Automation.Language.ScriptBlockExpressionAst]) {
            if ($blocks.Contains($name)) { throw "$name twice" }
            # A script block's text, as "$block" gives it: without its braces.
            $whole = $command.CommandElements[2].Extent.Text
            $blocks[$name] = $whole.Substring(1, $whole.Length - 2)
        }
    }
    foreach ($name in 'GetScript', 'TestScript', 'SetScript') {
        if (-not $blocks.Contains($name)) { throw "no $name" }
    }

    # The settings: the parameters, then every statement up to the first Node
    # (Import-DscResource aside), run as compiling runs them.
    $statements = foreach ($statement in $body.EndBlock.Statements) {
        $first = $statement.Extent.Text.TrimStart()
        if ($first -match '^Node\b') { break }
        if ($first -match '^Import-DscResource\b') { continue }
        $statement.Extent.Text
    }
    $usingNames = @(foreach ($text in $blocks.Values) {
            foreach ($variable in Find-UsingVariable $text) { $variable.VariablePath.UserPath }
        }) | Sort-Object -Unique
    $collect = '@{ ' + (($usingNames | ForEach-Object { "'$_' = `$$_" }) -join '; ') + ' }'
    $settings = & ([scriptblock]::Create(
            "$($body.ParamBlock.Extent.Text)`n$($statements -join "`n")`n$collect")) @Parameters

    $compiled = [ordered]@{}
    foreach ($name in $blocks.Keys) {
        $compiled[$name] = ConvertTo-NodeScript -Text $blocks[$name] -Settings $settings
    }
    $compiled
}

# The `$using:` variables of a script block's text, in order.
function Find-UsingVariable([string]$Text) {
    $ast = [scriptblock]::Create($Text).Ast
    @($ast.FindAll({
                $args[0] -is [System.Management.Automation.Language.VariableExpressionAst] -and
                $args[0].Extent.Text -match '^\$using:' }, $true))
}

# One block's text as the compiled configuration carries it.
function ConvertTo-NodeScript([string]$Text, [hashtable]$Settings) {
    $variables = Find-UsingVariable $Text
    $script = $Text
    # From the end, so that the offsets before stay right.
    for ($i = $variables.Count - 1; $i -ge 0; --$i) {
        $extent = $variables[$i].Extent
        $script = $script.Remove($extent.StartOffset, $extent.EndOffset - $extent.StartOffset).
            Insert($extent.StartOffset, '$' + $variables[$i].VariablePath.UserPath)
    }
    $assignments = foreach ($name in @($variables | ForEach-Object { $_.VariablePath.UserPath } | Sort-Object -Unique)) {
        $value = $Settings[$name]
        if ($null -eq $value) { continue }
        if ($value -is [string]) {
            "`$$name ='" + ($value -replace "'", "''") + "'"
        } else {
            $xml = [System.Management.Automation.PSSerializer]::Serialize($value) -replace "'", "''"
            "`$$name = [System.Management.Automation.PSSerializer]::Deserialize('$xml')"
        }
    }
    (@($assignments) + $script) -join "`n"
}

Export-ModuleMember -Function ConvertTo-ParseableConfiguration, Get-DscScriptBlock
