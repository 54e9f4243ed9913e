#!/bin/sh
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
#
# The deploy_powershell test: Pester over every tests/deploy/*.Tests.ps1, in
# one pwsh process, with the build's binaries named by BUILD_JSON.
#
#   run_pester.sh PWSH PESTER_PSD1 BUILD_JSON TESTS_DIR
#
# PowerShell and Pester come from scripts/install-deps; without them this
# test fails and says what is missing (it never skips).
pwsh=$1 pester=$2 build=$3 tests=$4
if [ ! -x "$pwsh" ]; then
  echo "error: PowerShell is missing at $pwsh: run scripts/install-deps" >&2
  exit 1
fi
if [ ! -f "$pester" ]; then
  echo "error: Pester is missing at $pester: run scripts/install-deps" >&2
  exit 1
fi
export SSIP_PWSH="$pwsh" SSIP_DEPLOY_BUILD="$build" SSIP_PESTER="$pester" SSIP_DEPLOY_TESTS="$tests"
# .NET's profile-guided tiering off, for this pwsh and the ones the tests
# start: it instruments code that runs often in order to compile it better
# later, which pays off in a long-lived process, not in test processes of a
# few seconds (the test took 88 s of CPU with it, 75 without). It changes
# how .NET compiles PowerShell's code, not what that code does.
export DOTNET_TieredPGO=0
exec "$pwsh" -NoLogo -NoProfile -NonInteractive -Command '
  $ErrorActionPreference = "Stop"
  $PSStyle.OutputRendering = "PlainText"
  Import-Module $env:SSIP_PESTER
  $configuration = New-PesterConfiguration
  $configuration.Run.Path = @(Get-ChildItem -LiteralPath $env:SSIP_DEPLOY_TESTS -Filter *.Tests.ps1 | ForEach-Object FullName)
  if (-not $configuration.Run.Path.Value) { throw "no *.Tests.ps1 in $env:SSIP_DEPLOY_TESTS" }
  $configuration.Run.Exit = $true
  $configuration.Output.Verbosity = "Detailed"
  $configuration.Output.RenderMode = "Plaintext"
  Invoke-Pester -Configuration $configuration'
