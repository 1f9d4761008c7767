#!/bin/sh
# The compiler launcher of the files-alone checks (see zk_check_alone in
# ZkModule.cmake): runs the compile command it is given (the compiler cache's
# launcher first, when there is one) for its errors and warnings only, then
# leaves the empty object file the build expects, so that a check runs again
# only when its file or one it includes changes (the compiler still writes
# the dependency file).
out=
previous=
for arg in "$@"; do
    if [ "$previous" = "-o" ]; then
        out=$arg
    fi
    previous=$arg
done
"$@" -fsyntax-only || exit
: >"$out"
