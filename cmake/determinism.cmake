# A match is a function of its inputs on every build: a replay recorded by one build, or a peer
# running another, must step to the same state bit for bit. The compiler may not fuse a multiply
# and an add into one rounding (GCC does by default outside strict ISO modes, Clang within a
# statement), and on x86-64 every floating-point operation is an SSE2 one in double precision, never
# the x87 unit's extended precision. The processor's modes (rounding, flush-to-zero) are pinned by the
# match's step itself.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
