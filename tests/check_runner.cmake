# Runs run_case on a case with a wrong expectation: it must report a failure
# (status 1), and the report must contain the text in EXPECTED.
execute_process(COMMAND ${RUNNER} ${KX} ${FIXTURES} ${CASE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "run_case exited with ${rc}, not 1:\n${out}${err}")
endif()
string(FIND "${out}" "${expected}" at)
if(at LESS 0)
  message(FATAL_ERROR "the report lacks\n${expected}\n--- it reads\n${out}")
endif()
