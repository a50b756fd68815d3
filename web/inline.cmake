# Puts the built program into the page template, in place of its marker line.
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
# Nothing in the program may close the script element early.
string(REPLACE "</script" "<\\/script" script "${script}")
string(FIND "${page}" "/*NIVAFLARE-PROGRAM*/" at)
if(at LESS 0)
  message(FATAL_ERROR "${TEMPLATE}: no /*NIVAFLARE-PROGRAM*/ marker")
endif()
string(REPLACE "/*NIVAFLARE-PROGRAM*/" "${script}" page "${page}")
file(WRITE ${OUT} "${page}")
