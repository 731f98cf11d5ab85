# jsoncpp, built static for the cross target by scripts/setup.sh from Debian's source package.
set(ORLITH_JSONCPP_ROOT ${CMAKE_SOURCE_DIR}/.deps/jsoncpp-mingw)
if(EXISTS ${ORLITH_JSONCPP_ROOT}/lib/libjsoncpp.a)
  add_library(jsoncpp STATIC IMPORTED GLOBAL)
  set_target_properties(jsoncpp PROPERTIES
    IMPORTED_LOCATION ${ORLITH_JSONCPP_ROOT}/lib/libjsoncpp.a
    INTERFACE_INCLUDE_DIRECTORIES ${ORLITH_JSONCPP_ROOT}/include)
else()
  message(FATAL_ERROR "jsoncpp for the cross target is missing: run scripts/setup.sh")
endif()
