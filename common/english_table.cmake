# Turns the finished translations of one context of a Qt Linguist .ts file into a C++ table of
# kd::EnglishText, so a tool without Qt prints the same English as the windows.
#
# As a script: cmake -DTS=file.ts -DCONTEXT=name -DOUT=table.cpp -DNAMESPACE=ns -DNAME=kEnglish
#              -P english_table.cmake
# defines `const kd::EnglishTable ns::NAME`. Unfinished and obsolete translations are left out:
# the tool then prints the source text, and a test names what is missing.
#
# From CMake: kd_english_table(TARGET target TS file CONTEXT name NAMESPACE ns NAME var) adds the
# generated source to `target`.

function(kd_english_table)
  cmake_parse_arguments(E "" "TARGET;TS;CONTEXT;NAMESPACE;NAME" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${E_NAMESPACE}_${E_NAME}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DTS=${E_TS} -DCONTEXT=${E_CONTEXT} -DOUT=${out}
            -DNAMESPACE=${E_NAMESPACE} -DNAME=${E_NAME} -P ${KD_ENGLISH_TABLE_SCRIPT}
    DEPENDS ${E_TS} ${KD_ENGLISH_TABLE_SCRIPT}
    COMMENT "English table of ${E_CONTEXT} from ${E_TS}")
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()
set(KD_ENGLISH_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_FILE} CACHE INTERNAL "")

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
cmake_minimum_required(VERSION 3.25)

# Bytes that XML cannot hold (<byte value="xd"/>) travel between these two marks.
string(ASCII 1 byte_open)
string(ASCII 2 byte_close)

# XML text as the program spells it: entities resolved, bytes marked.
function(kd_xml_text xml var)
  string(REGEX REPLACE "<byte value=\"x([0-9a-fA-F]+)\"/>" "${byte_open}\\1${byte_close}" text
                       "${xml}")
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# A C++ string literal of `text`.
function(kd_cpp_literal text var)
  string(REPLACE "\\" "\\\\" lit "${text}")
  string(REPLACE "\"" "\\\"" lit "${lit}")
  string(REPLACE "\n" "\\n" lit "${lit}")
  string(REPLACE "\t" "\\t" lit "${lit}")
  # A marked byte as a hexadecimal escape, ended so that no following letter joins it.
  string(REGEX REPLACE "${byte_open}([0-9a-fA-F]+)${byte_close}" "\\\\x\\1\"\"" lit "${lit}")
  set(${var} "\"${lit}\"" PARENT_SCOPE)
endfunction()

file(READ "${TS}" ts)
set(rows "")
set(count 0)
# Walked with string(FIND) rather than list operations: the texts may hold semicolons.
set(at 0)
set(in_context FALSE)
while(TRUE)
  string(SUBSTRING "${ts}" ${at} -1 rest)
  string(FIND "${rest}" "<context>" next_context)
  string(FIND "${rest}" "<message" next_message)
  if(next_message EQUAL -1)
    break()
  endif()
  if(NOT next_context EQUAL -1 AND next_context LESS next_message)
    # A new context: is it the one asked for?
    string(SUBSTRING "${rest}" ${next_context} -1 rest)
    string(REGEX MATCH "<name>([^<]*)</name>" name "${rest}")
    set(in_context FALSE)
    if(CMAKE_MATCH_1 STREQUAL CONTEXT)
      set(in_context TRUE)
    endif()
    math(EXPR at "${at} + ${next_context} + 9")
    continue()
  endif()
  string(SUBSTRING "${rest}" ${next_message} -1 rest)
  string(FIND "${rest}" "</message>" end)
  string(SUBSTRING "${rest}" 0 ${end} message)
  math(EXPR at "${at} + ${next_message} + ${end} + 10")
  if(NOT in_context)
    continue()
  endif()
  if(NOT message MATCHES "<source>(([^<]|<byte value=\"x[0-9a-fA-F]+\"/>)*)</source>")
    continue()
  endif()
  set(source_xml "${CMAKE_MATCH_1}")
  # Only a finished translation: no type="unfinished", "vanished" or "obsolete".
  if(NOT message MATCHES "<translation>(([^<]|<byte value=\"x[0-9a-fA-F]+\"/>)*)</translation>")
    continue()
  endif()
  set(english_xml "${CMAKE_MATCH_1}")
  kd_xml_text("${source_xml}" source)
  kd_xml_text("${english_xml}" english)
  kd_cpp_literal("${source}" source_lit)
  kd_cpp_literal("${english}" english_lit)
  string(APPEND rows "    {${source_lit},\n     ${english_lit}},\n")
  math(EXPR count "${count} + 1")
endwhile()

if(count EQUAL 0)
  set(rows "    {\"\", \"\"},\n")
endif()
cmake_path(GET TS FILENAME ts_name)
file(WRITE "${OUT}.tmp"
  "// Generated from ${ts_name} (context ${CONTEXT}) by common/english_table.cmake: edit the .ts.\n"
  "#include \"kd/english.h\"\n\n"
  "namespace ${NAMESPACE} {\nnamespace {\nconst kd::EnglishText kTexts[] = {\n${rows}};\n}  // namespace\n\n"
  "extern const kd::EnglishTable ${NAME};\n"
  "const kd::EnglishTable ${NAME}{kTexts, ${count}};\n\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
