# Removes the build tree's copies of package files that the source no longer has, so that a
# module deleted or renamed in the source cannot still be imported from the build tree.
# Run with -DSOURCE=<package source> -DCOPY=<package folder in the build tree>.
file(GLOB_RECURSE copies RELATIVE ${COPY} ${COPY}/*.py ${COPY}/*.pyi)
foreach(copy IN LISTS copies)
  if(NOT EXISTS ${SOURCE}/${copy} AND NOT copy STREQUAL "_version.py")
    file(REMOVE ${COPY}/${copy})
  endif()
endforeach()
