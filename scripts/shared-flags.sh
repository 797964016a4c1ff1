# The configuration scripts/run.sh and scripts/test.sh share in build/, so
# that neither compiles again what the other built: a test run after a run
# builds only the tests and the benchmarks, and a run after a test run
# builds nothing. Sourced, not run.
#
# No debugging information: without it the build writes a fraction of the
# bytes and takes a good part less time on a small machine, and a person
# running the program or the tests has no use for it. A unity build
# (sources compiled in batches) saves some 70 % of the compilers' processor
# time; a folder configured with -DCMAKE_UNITY_BUILD=OFF to check the units
# one by one goes back to batches here. The benchmarks are configured too,
# so that both scripts configure the folder alike.
shared_flags=(-DDUDERUD_BUILD_BENCH=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
  -DCMAKE_UNITY_BUILD=ON)
