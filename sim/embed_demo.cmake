# Turns the demo machine's files into C++ strings (run by the build with cmake -P).
# The demo machine names its script by the file name; the script's text goes in as well.
function(embed var file)
  file(READ ${file} text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
embed(machine ${MACHINE})
embed(user ${USER})
embed(script ${SCRIPT})
get_filename_component(script_name ${SCRIPT} NAME)
file(WRITE ${OUT} "// Generated from sim/demo by sim/embed_demo.cmake; do not edit.\n"
  "#include <string>\n"
  "namespace vuinstsim {\n"
  "extern const char kDemoMachine[] = R\"vsimdemo(${machine})vsimdemo\";\n"
  "extern const char kDemoUser[] = R\"vsimdemo(${user})vsimdemo\";\n"
  "extern const char kDemoScriptName[] = \"${script_name}\";\n"
  "extern const char kDemoScript[] = R\"vsimdemo(${script})vsimdemo\";\n"
  "}\n")
