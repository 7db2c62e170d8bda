# One short, repeatable fuzz run: a fresh copy of the seed corpus, a fixed seed and a fixed time.
# Any finding (crash, sanitizer report, broken promise, hang) makes libFuzzer exit non-zero, and
# the input that showed it is left in WORK/ as crash-*, timeout-* or leak-*.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)

execute_process(
  COMMAND ${FUZZER} ${WORK}/corpus
          -max_total_time=${SECONDS} -seed=1 -max_len=${MAX_LEN} -timeout=10
          -dict=${DICT} -artifact_prefix=${WORK}/ -print_final_stats=1
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} reported a finding (exit status ${status}); the input is in ${WORK}/")
endif()
