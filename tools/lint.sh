#!/usr/bin/env bash
# clang-format check and clang-tidy over the project's C++ sources. clang-tidy 19 is the first here
# that parses libstdc++ 12's std::expected; it reads compile_commands.json of the debug preset.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/e2e/fixtures/')
status=0
clang-format --dry-run --Werror "${files[@]}" || status=1
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" >/dev/null # generated sources must exist
mapfile -t sources < <(printf '%s\n' "${files[@]}" | grep '^src/.*\.cpp$' | grep -v '_windows\.cpp$')
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy-19 -p build/debug --quiet || status=1
exit $status
