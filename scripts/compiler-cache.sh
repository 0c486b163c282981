# Sourced by the build scripts: clang, and ccache when it is there (CMakeLists.txt puts it
# in front of the compiler). Its cache lives outside the work tree, so that a second run on
# the same machine, in this clone or a fresh one, reuses what the first compiled.
export CC=clang CXX=clang++
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
# Paths under the work tree are hashed relative to it, and the build folder's own path is
# left out of the hash, so that every clone hits the same entries.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
