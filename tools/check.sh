#!/usr/bin/env bash
# The static checks: clang-tidy with the tree's .clang-tidy, and cppcheck, over every source file
# of the dev build and the fuzz targets of the fuzz build, each file once, and clang-format with
# the tree's .clang-format over the same files.
# Configures those presets when they are missing. Exit status 1 on any finding.
set -eu
cd "$(dirname "$0")/.."
[ -f build/dev/compile_commands.json ] || cmake --preset dev > /dev/null
[ -f build/fuzz/compile_commands.json ] || cmake --preset fuzz > /dev/null
jobs=${JOBS:-$(nproc)}
status=0
# The dev build's test files take GoogleTest's header precompiled by g++, a file that clang cannot
# read: the checks see the same commands without it, since every test file includes the header
# itself.
mkdir -p build/checks
sed 's| -Winvalid-pch -include [^ ]*/cmake_pch\.hxx||' build/dev/compile_commands.json \
  > build/checks/compile_commands.json
run-clang-tidy -quiet -p build/checks -j "$jobs" "$PWD/(src|tests|bench)/" > build/clang-tidy.log 2>&1 &&
  run-clang-tidy -quiet -p build/fuzz -j "$jobs" "$PWD/fuzz/" >> build/clang-tidy.log 2>&1 || {
  grep -E 'warning:|error:' build/clang-tidy.log
  status=1
}
# cppcheck_build DIR [OPTION...]: cppcheck over the files of build/DIR's compile commands.
# cppcheck 2.10 cannot parse a lambda with template parameters (`[&]<typename Cells>() {...}`,
# the engine's choice of width), and takes the members of class templates that only their
# instantiations use for unused: those two are its parser's limits, not findings.
cppcheck_build() {
  cppcheck --project="build/$1/compile_commands.json" "${@:2}" --library=googletest \
    --library=posix --enable=warning,style,performance,portability --std=c++20 --inline-suppr \
    --suppress=missingIncludeSystem --suppress=internalAstError --suppress=unusedStructMember \
    -i build --error-exitcode=1 -q -j "$jobs" || status=1
}
cppcheck_build checks
# The fuzz build compiles src/ as well: only its fuzz/ files are new (paths as cppcheck shows
# them, from the root).
cppcheck_build fuzz --file-filter='fuzz/*'
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h' | xargs -0 clang-format --dry-run --Werror || status=1
[ $status -eq 0 ] && echo "clang-tidy, cppcheck and clang-format: no findings"
exit $status
