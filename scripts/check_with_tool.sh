#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a validator from a Debian package: TOOL ARGUMENTS... Its status is the
# test's. Without the tool the test skips (status 77) on a developer's
# machine and fails in CI, where scripts/setup.sh installs it.
#   check_with_tool.sh TOOL [ARGUMENT...]
set -u
tool=$1
if ! command -v "$tool" >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "$tool is missing: scripts/setup.sh installs it" >&2
    exit 1
  fi
  echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
  exit 77
fi
exec "$@"
