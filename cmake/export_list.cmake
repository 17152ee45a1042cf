# The one reader of src/boundary/exports.list, whose lines are "name ordinal".
# Included by the build and by the scripts run with cmake -P, so every
# consumer (version script, .def, import library, export checks) agrees.
#
# kelvra_read_export_list(LIST_FILE NAMES_VAR ORDINALS_VAR): the names and
# their ordinals, in the list's order, as two lists of equal length.
function(kelvra_read_export_list list_file names_var ordinals_var)
  file(STRINGS ${list_file} entries REGEX "[^ \t]")
  set(names "")
  set(ordinals "")
  foreach(entry IN LISTS entries)
    separate_arguments(fields UNIX_COMMAND "${entry}")
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL 2)
      message(FATAL_ERROR "${list_file}: '${entry}' is not 'name ordinal'")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 ordinal)
    list(APPEND names ${name})
    list(APPEND ordinals ${ordinal})
  endforeach()
  set(${names_var} ${names} PARENT_SCOPE)
  set(${ordinals_var} ${ordinals} PARENT_SCOPE)
endfunction()
