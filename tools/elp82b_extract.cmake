# SPDX-License-Identifier: MIT
# Takes libnova's lunar.o out of its static library and makes the copy the
# ELP 2000-82B generator links for its data (tools/elp82b_tables.cpp): the
# series' arrays, local symbols in libnova, made global; every function made
# local, so that nothing of libnova is overridden. Also lists each array's
# size in bytes, from which the generator checks the term counts.
#   cmake -DAR=... -DNM=... -DOBJCOPY=... -DLIBRARY=libnova.a -DDIRECTORY=...
#         -P tools/elp82b_extract.cmake
# Writes DIRECTORY/lunar_tables.o and DIRECTORY/lunar_symbols.txt; stops with
# one line where a step fails.
file(MAKE_DIRECTORY ${DIRECTORY})
execute_process(COMMAND ${AR} x ${LIBRARY} lunar.o WORKING_DIRECTORY ${DIRECTORY}
                RESULT_VARIABLE failed ERROR_VARIABLE why)
if(failed OR NOT EXISTS ${DIRECTORY}/lunar.o)
  message(FATAL_ERROR "libnova's ${LIBRARY} has no lunar.o to take the ELP 2000-82B series from: ${why}")
endif()
execute_process(COMMAND ${NM} -S --defined-only lunar.o WORKING_DIRECTORY ${DIRECTORY}
                RESULT_VARIABLE failed OUTPUT_VARIABLE symbols ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "nm could not read libnova's lunar.o: ${why}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(arguments "")
set(sizes "")
foreach(line IN LISTS lines)
  # address size type name
  if(line MATCHES "^[0-9a-fA-F]+ ([0-9a-fA-F]+) [rRdD] ([a-z_]+elp[0-9]+)$")
    math(EXPR bytes "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
    list(APPEND arguments "--globalize-symbol=${CMAKE_MATCH_2}")
    string(APPEND sizes "${CMAKE_MATCH_2} ${bytes}\n")
  elseif(line MATCHES "^[0-9a-fA-F]+ [0-9a-fA-F]+ T ([A-Za-z_0-9]+)$")
    list(APPEND arguments "--localize-symbol=${CMAKE_MATCH_1}")
  endif()
endforeach()
if(sizes STREQUAL "")
  message(FATAL_ERROR "libnova's lunar.o holds none of the ELP 2000-82B arrays (main_elp1 ...)")
endif()
execute_process(COMMAND ${OBJCOPY} ${arguments} lunar.o lunar_tables.o
                WORKING_DIRECTORY ${DIRECTORY} RESULT_VARIABLE failed ERROR_VARIABLE why)
if(failed)
  message(FATAL_ERROR "objcopy could not make the copy of libnova's lunar.o: ${why}")
endif()
file(WRITE ${DIRECTORY}/lunar_symbols.txt "${sizes}")
