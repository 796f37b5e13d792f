# Checks the DLL that ships (cmake -DOBJDUMP=... -DDLL=... -DDEBUG_FILE=... -P):
# no debug section left in it, a GNU debug link naming its debug file, exactly
# the four COM entry points exported, and its type library and string table
# among its resources. Fails with the first thing that is wrong.
foreach(var OBJDUMP DLL DEBUG_FILE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_deliverable: ${var} not given")
    endif()
endforeach()
if(NOT EXISTS "${DEBUG_FILE}")
    message(FATAL_ERROR "${DLL}: its debug file ${DEBUG_FILE} is missing")
endif()

execute_process(COMMAND ${OBJDUMP} -h "${DLL}" OUTPUT_VARIABLE sections RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${DLL}: objdump -h failed (${status})")
endif()
string(REGEX MATCHALL "[ \t]\\.debug_[A-Za-z_]+" debug_sections "${sections}")
if(debug_sections)
    message(FATAL_ERROR "${DLL}: debug sections left in the file that ships:${debug_sections}")
endif()
if(NOT sections MATCHES "[ \t]\\.gnu_debuglink[ \t]")
    message(FATAL_ERROR "${DLL}: no .gnu_debuglink section")
endif()
execute_process(COMMAND ${OBJDUMP} -s -j .gnu_debuglink "${DLL}" OUTPUT_VARIABLE link)
get_filename_component(debug_name "${DEBUG_FILE}" NAME)
# The link's contents as objdump prints them, four bytes per column, which
# can split the name: compare the hex of the name with the dump's hex.
string(REGEX MATCHALL "\n [0-9a-f]+ (([0-9a-f]+ ?)+)" link_lines "${link}")
set(link_hex "")
foreach(line IN LISTS link_lines)
    string(REGEX REPLACE "\n [0-9a-f]+ (([0-9a-f]+ ?)+).*" "\\1" hex "${line}")
    string(REPLACE " " "" hex "${hex}")
    string(APPEND link_hex "${hex}")
endforeach()
string(HEX "${debug_name}" name_hex)
string(FIND "${link_hex}" "${name_hex}00" at)
if(NOT at EQUAL 0)
    message(FATAL_ERROR "${DLL}: its debug link does not name ${debug_name}")
endif()

execute_process(COMMAND ${OBJDUMP} -p "${DLL}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${DLL}: objdump -p failed (${status})")
endif()
# The export name table: "[Ordinal/Name Pointer] Table" followed by one
# "[   n] Name" line per export, ended by an empty line.
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" table_at)
if(table_at EQUAL -1)
    message(FATAL_ERROR "${DLL}: no export name table")
endif()
string(SUBSTRING "${headers}" ${table_at} -1 table)
string(FIND "${table}" "\n\n" table_end)
string(SUBSTRING "${table}" 0 ${table_end} table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" exports "${table}")
list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\] " "")
list(SORT exports)
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "${DLL}: exports are '${exports}', not '${expected}'")
endif()

# Resource types as objdump lists them at the top level of the resource
# directory (offset, three spaces): the type library by its name "TYPELIB",
# the string table by its numbered type 6 (RT_STRING).
if(NOT headers MATCHES "\n[0-9a-f]+   Entry: name: [^\n]*: TYPELIB,")
    message(FATAL_ERROR "${DLL}: no TYPELIB resource")
endif()
if(NOT headers MATCHES "\n[0-9a-f]+   Entry: ID: 0x0*6,")
    message(FATAL_ERROR "${DLL}: no string table resource")
endif()
message(STATUS "${DLL}: stripped (debug file ${debug_name}); exports ${exports}")
