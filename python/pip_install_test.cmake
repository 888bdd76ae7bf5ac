# pip install into a fresh virtual environment, then the README's check.
file(REMOVE_RECURSE ${VENV})
execute_process(COMMAND ${PYTHON} -m venv --system-site-packages ${VENV} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${VENV}/bin/pip install --quiet --no-build-isolation ${SOURCE}
  COMMAND_ERROR_IS_FATAL ANY)
# Outside the source tree, so that the installed package is the one imported.
execute_process(COMMAND ${VENV}/bin/python -c "import br2nl; print(br2nl.convert(b'a<br>b'))"
  WORKING_DIRECTORY ${VENV} OUTPUT_VARIABLE printed COMMAND_ERROR_IS_FATAL ANY)
if(NOT printed STREQUAL "b'a\\nb'\n")
  message(FATAL_ERROR "the installed module printed ${printed}")
endif()
