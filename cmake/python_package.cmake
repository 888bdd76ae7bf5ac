# python3-br2nl, the Python package as Debian's python3 imports it, from
# the install component python: the package under
# /usr/lib/python3/dist-packages, beside the library's br2nl and of the same
# version. The module compiles the conversion calls in, so it needs no
# libbr2nl; it is built for one minor version of Python, whose ABI it has.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-br2nl)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
math(EXPR br2nl_python_next_minor "${BR2NL_PYTHON_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${BR2NL_PYTHON_VERSION_MAJOR}.${BR2NL_PYTHON_VERSION_MINOR}~), python3 (<< ${BR2NL_PYTHON_VERSION_MAJOR}.${br2nl_python_next_minor})")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
  "Python 3 package that turns <br> and <BR> into newlines
The br2nl module converts bytes, any buffer, str, streams of pieces, files
and whole columns (lists, NumPy arrays, pandas Series), replacing each <br>
and each <BR> by a newline and copying every other character unchanged.
.
It holds the br2nl library's conversion calls, which keep no global state
and convert with the GIL released, so threads and Dask workers convert at
once.")
# In place of the library's ldconfig trigger: byte-compiled on install and
# cleaned on removal, as Debian's python packages are, so that nothing is
# left behind in dist-packages.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/python/debian/postinst ${PROJECT_SOURCE_DIR}/python/debian/prerm)
# CPack warns that the module has no soname, as no Python module has: it
# is loaded by path, never linked against, so no shlibs entry is due.
