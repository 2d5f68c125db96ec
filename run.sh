#!/usr/bin/env bash
# Sets up, builds and starts Morvik: the program alone, without the tests and GoogleTest.
# Arguments are passed to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" "$here/build" -DBUILD_TESTING=OFF
exec "$here/build/Morvik" "$@"
