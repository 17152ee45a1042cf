# Writes an import library whose symbols carry the stdcall decoration a
# caller's compiler emits (_sinewave@36) and point at the undecorated names
# the DLL exports (sinewave). The linker's own import library lacks the
# decoration, as --kill-at strips it before the library is written.
#   -DNM=... -DDLLTOOL=... -DOBJECTS=a.obj;b.obj -DEXPORTS=exports.list
#   -DDLL_NAME=kelvra.dll -DDEF=out.def -DOUTPUT=libkelvra.dll.a
execute_process(COMMAND ${NM} --defined-only ${OBJECTS} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/export_list.cmake)
kelvra_read_export_list(${EXPORTS} names ordinals)
set(def "LIBRARY ${DLL_NAME}\nEXPORTS\n")
foreach(name ordinal IN ZIP_LISTS names ordinals)
  if(NOT symbols MATCHES " T _${name}@([0-9]+)\n")
    message(FATAL_ERROR "no stdcall definition of ${name}")
  endif()
  string(APPEND def "    \"${name}@${CMAKE_MATCH_1}\" @${ordinal}\n")
endforeach()
file(WRITE ${DEF} "${def}")
# Run in the output's folder and given the bare file name: dlltool names the
# library's members and its head symbol after the path it is given, and the
# build folder's path does not belong in a file that ships.
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
get_filename_component(output_name ${OUTPUT} NAME)
execute_process(COMMAND ${DLLTOOL} --kill-at --input-def ${DEF} --dllname ${DLL_NAME} --output-lib ${output_name}
  WORKING_DIRECTORY ${output_dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} failed")
endif()
