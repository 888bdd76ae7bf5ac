# Installs the package with pip into a fresh virtual environment, as the
# README says, then runs the README's check from outside the source tree.
#   -DPYTHON=...        the interpreter that makes the environment
#   -DVENV=...          where the environment goes
#   -DVENV_OPTIONS=...  options of `python -m venv`, a list
#   -DPACKAGE=...       what pip installs: the source directory, or a glob
#                       of the wheel that the br2nl_wheel target made
#   -DWITHOUT_WHEEL=ON  the environment must lack the wheel package, which
#                       the build must not need
file(REMOVE_RECURSE ${VENV})
execute_process(COMMAND ${PYTHON} -m venv ${VENV_OPTIONS} ${VENV} COMMAND_ERROR_IS_FATAL ANY)
if(WITHOUT_WHEEL)
  execute_process(COMMAND ${VENV}/bin/python -c "import wheel" RESULT_VARIABLE lacks_wheel
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT lacks_wheel)
    message(FATAL_ERROR "${VENV} has the wheel package: it cannot show that the build needs none")
  endif()
endif()
if(IS_DIRECTORY ${PACKAGE})
  set(install ${PACKAGE})
else()
  file(GLOB install ${PACKAGE})
  list(LENGTH install wheels)
  if(NOT wheels EQUAL 1)
    message(FATAL_ERROR "${wheels} wheels match ${PACKAGE}: build the br2nl_wheel target once first")
  endif()
endif()
execute_process(COMMAND ${VENV}/bin/pip install --quiet --no-build-isolation ${install}
  COMMAND_ERROR_IS_FATAL ANY)
# Outside the source tree, so that the installed package is the one imported.
execute_process(COMMAND ${VENV}/bin/python -c "import br2nl; print(br2nl.convert(b'a<br>b'))"
  WORKING_DIRECTORY ${VENV} OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "b'a\\nb'\n")
  message(FATAL_ERROR "the installed module printed ${printed}")
endif()
