# Checks the DLL that ships (cmake -DOBJDUMP=... -DADDR2LINE=... -DDLL=...
# -DDEBUG_FILE=... -P): no debug section and no symbol left in it, a GNU debug
# link naming its debug file, exactly the four COM entry points exported, its
# type library and string table among its resources, and a debug file that
# serves a crash address: each export's address (the ImageBase plus its RVA in
# the export address table) is turned by addr2line into that export's function
# and a source file and line, both from the debug file itself and from the DLL
# through its debug link. Fails with the first thing that is wrong.
foreach(var OBJDUMP ADDR2LINE DLL DEBUG_FILE)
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
# No COFF symbol: NumberOfSymbols in the file header (after the "PE\0\0"
# signature that e_lfanew at offset 0x3c points to: Machine, NumberOfSections,
# TimeDateStamp, PointerToSymbolTable, NumberOfSymbols) is 0, read from the
# file itself, since objdump -p of binutils 2.40 prints neither field.
# PointerToSymbolTable is not 0 after a strip: the string table it points to
# stays, as it holds the long section names (.eh_frame, .gnu_debuglink).
function(read_le file offset size out)
    file(READ "${file}" hex OFFSET ${offset} LIMIT ${size} HEX)
    string(LENGTH "${hex}" length)
    math(EXPR wanted "${size} * 2")
    if(NOT length EQUAL wanted)
        message(FATAL_ERROR "${file}: too short for its headers")
    endif()
    set(value "")
    math(EXPR last "${size} - 1")
    foreach(i RANGE 0 ${last})
        math(EXPR at "${i} * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        string(PREPEND value "${byte}")
    endforeach()
    math(EXPR value "0x${value}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()
read_le("${DLL}" 60 4 pe_at)
file(READ "${DLL}" signature OFFSET ${pe_at} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
    message(FATAL_ERROR "${DLL}: no PE signature at offset ${pe_at}")
endif()
math(EXPR symbol_count_at "${pe_at} + 16")
read_le("${DLL}" ${symbol_count_at} 4 symbol_count)
if(NOT symbol_count EQUAL 0)
    message(FATAL_ERROR "${DLL}: ${symbol_count} COFF symbol table entries left in the file that ships")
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
# The block of objdump -p's output that begins with heading, up to the
# next empty line.
function(headers_block heading what out)
    string(FIND "${headers}" "${heading}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${DLL}: no ${what}")
    endif()
    string(SUBSTRING "${headers}" ${at} -1 block)
    string(FIND "${block}" "\n\n" end)
    string(SUBSTRING "${block}" 0 ${end} block)
    set(${out} "${block}" PARENT_SCOPE)
endfunction()

# The export name table: "[Ordinal/Name Pointer] Table" followed by one
# "[   n] Name" line per export.
headers_block("[Ordinal/Name Pointer] Table" "export name table" table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" named_exports "${table}")
set(exports "")
foreach(entry IN LISTS named_exports)
    # "[   1] DllGetClassObject": the number is the export's index in the
    # export address table.
    string(REGEX REPLACE "^\\[ *([0-9]+)\\] (.*)$" "\\1" index "${entry}")
    string(REGEX REPLACE "^\\[ *([0-9]+)\\] (.*)$" "\\2" name "${entry}")
    list(APPEND exports ${name})
    set(index_of_${name} ${index})
endforeach()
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
# A crash address of each export, as a user's machine reports it: the
# ImageBase plus the export's RVA from the export address table, "[   1]
# +base[   2] 1560 Export RVA" (index, ordinal, RVA in hex).
if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)\n")
    message(FATAL_ERROR "${DLL}: no ImageBase in the optional header")
endif()
set(image_base "0x${CMAKE_MATCH_1}")
headers_block("Export Address Table -- Ordinal Base" "export address table" eat)
set(addresses "")
foreach(name IN LISTS exports)
    if(NOT eat MATCHES "\\[ *${index_of_${name}}\\] \\+base\\[ *[0-9]+\\] +([0-9a-fA-F]+) Export RVA")
        message(FATAL_ERROR "${DLL}: no address of ${name} (index ${index_of_${name}}) in the export address table")
    endif()
    math(EXPR address "${image_base} + 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND addresses ${address})
endforeach()

# addr2line -f prints two lines per address: the function ("??" when unknown)
# and "file:line" ("??:0" or "??:?" when unknown), maybe followed by
# " (discriminator n)". Each export's address must give its own function (the
# symbol's name may carry the stdcall "@n") in a known file at a line.
function(check_lines source)
    execute_process(COMMAND ${ADDR2LINE} -f -e "${source}" ${addresses}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${DLL}: addr2line -e ${source} failed (${status}): ${err}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${out}")
    list(LENGTH lines count)
    list(LENGTH addresses wanted)
    math(EXPR wanted "${wanted} * 2")
    if(NOT count EQUAL wanted)
        message(FATAL_ERROR "${DLL}: addr2line -e ${source} gave ${count} lines for ${addresses}, not ${wanted}:\n${out}${err}")
    endif()
    set(places "")
    set(i 0)
    foreach(name address IN ZIP_LISTS exports addresses)
        list(GET lines ${i} function)
        math(EXPR i "${i} + 1")
        list(GET lines ${i} place)
        math(EXPR i "${i} + 1")
        set(found FALSE)
        if(function MATCHES "^_?${name}(@[0-9]+)?$")
            if(place MATCHES "^(.+):([0-9]+)( \\(discriminator [0-9]+\\))?$")
                if(NOT CMAKE_MATCH_1 STREQUAL "??" AND CMAKE_MATCH_2 GREATER 0)
                    set(found TRUE)
                endif()
            endif()
        endif()
        if(NOT found)
            message(FATAL_ERROR "${DLL}: addr2line -e ${source} turns ${name}'s address ${address} into "
                                "'${function}' at '${place}', not ${name} at a source file and line")
        endif()
        list(APPEND places "${name} ${address} ${place}")
    endforeach()
    set(places "${places}" PARENT_SCOPE)
endfunction()
check_lines("${DEBUG_FILE}")
# The same through the DLL: addr2line follows its debug link to the debug
# file beside it, which it takes only when the link's checksum matches.
check_lines("${DLL}")
list(GET places 1 example)
message(STATUS "${DLL}: stripped (debug file ${debug_name}, no symbols); exports ${exports}; ${example}")
