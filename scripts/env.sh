# Sourced by the build scripts: a fixed ccache folder shared by every checkout on this machine.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/kw-ccache}
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
mkdir -p "$CCACHE_DIR" 2>/dev/null || true
jobs=${KW_JOBS:-$(nproc)}
# Tests run two per core, four on a machine of up to four cores: most of them spend much of their time waiting on
# timers, peers and child processes (on two cores the thread-sanitizer suite kept 0.65 of a core busy at four at a
# time and ran in 134 s; at eight, 71 s; the sanitizer suite 165-202 s against 137 s). More than that on a large
# machine only adds memory.
test_jobs=${KW_TEST_JOBS:-$(( jobs <= 4 ? jobs * 4 : jobs * 2 ))}
