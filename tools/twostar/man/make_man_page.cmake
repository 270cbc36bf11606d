# Writes the man page of the twostar tool with help2man: its --help and
# --version, and the --help of each subcommand that --help lists, as a section
# of its own. Expects TOOL, HELP2MAN, OUTPUT.
set(CMAKE_EXECUTE_PROCESS_COMMAND_ERROR_IS_FATAL ANY)

# Help text as roff lines kept as they are: backslashes escaped, a leading dot or quote defused.
function(as_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE main_help)
string(REGEX REPLACE ".*\nSubcommands:\n" "" listed "${main_help}")
string(REGEX MATCHALL "(^|\n)  [a-z]+ " names "${listed}")

set(include_text "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${TOOL} ${name} --help OUTPUT_VARIABLE help)
  as_roff("${help}" help)
  string(APPEND include_text ".SS \"twostar ${name}\"\n.nf\n${help}.fi\n")
endforeach()
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(include_file ${folder}/twostar-man-include.txt)
file(WRITE ${include_file} "${include_text}")

execute_process(COMMAND ${HELP2MAN} --no-info --section 1
  --name "locate an emitter from the time and frequency difference of its signal relayed by two satellites"
  --include ${include_file} --output ${OUTPUT} ${TOOL})
