# Runs acl-gen on broken data and passes only when it fails with a message naming the culprit.
#   -DGENERATOR=<exe> -DCAPABILITY=<json> -DVOCABULARY_DIR=<dir> [-DEXTRA=<json>] -DOUT=<cpp>
#   -DEXPECT=<text the message must contain>
file(GLOB vocabulary ${VOCABULARY_DIR}/*.json)
if(EXTRA)
  list(APPEND vocabulary ${EXTRA})
endif()
execute_process(COMMAND ${GENERATOR} --capability ${CAPABILITY} --out ${OUT} ${vocabulary}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "acl-gen said: ${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "acl-gen accepted broken data")
endif()
string(FIND "${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "acl-gen's message does not name '${EXPECT}'")
endif()
