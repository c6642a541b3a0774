# The browser build: the same modules, linked against the libraries scripts/web-deps built for
# WebAssembly, under the target names the desktop build finds on the system.

set(VARNOK_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps" CACHE PATH "What scripts/web-deps built")
# The content generators run on the desktop; the page is given their output.
set(VARNOK_DESKTOP_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The desktop build whose generated content the page preloads")
set(web_prefix "${VARNOK_WEB_DEPS}/prefix")
if(NOT EXISTS "${web_prefix}/lib/libSDL2.a")
  message(FATAL_ERROR "The web libraries are missing: run scripts/web-deps first")
endif()

# What the browser's C++ library lacks of what the desktop's has.
target_include_directories(varnok_warnings SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-compat)
# Its compiler warns about the coroutine header it still ships as experimental.
target_compile_options(varnok_warnings INTERFACE -Wno-deprecated-experimental-coroutine)

function(varnok_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} INTERFACE ${web_prefix}/include ${L_INCLUDES})
  target_link_libraries(${name} INTERFACE ${L_LIBS})
  target_link_options(${name} INTERFACE ${L_OPTIONS})
endfunction()

varnok_web_library(nlohmann_json::nlohmann_json)
varnok_web_library(glm::glm)
varnok_web_library(Threads::Threads)  # no worker threads in the page: the net module uses fetch
varnok_web_library(SQLite::SQLite3 LIBS ${web_prefix}/lib/libsqlite3.a)
varnok_web_library(ZLIB::ZLIB LIBS ${web_prefix}/lib/libz.a)
varnok_web_library(CURL::libcurl OPTIONS -sFETCH=1)
varnok_web_library(SDL2::SDL2 INCLUDES ${web_prefix}/include/SDL2 LIBS ${web_prefix}/lib/libSDL2.a)
varnok_web_library(PkgConfig::EPOXY OPTIONS -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1)
varnok_web_library(PkgConfig::BULLET INCLUDES ${web_prefix}/include/bullet
  LIBS ${web_prefix}/lib/libBulletDynamics.a ${web_prefix}/lib/libBulletCollision.a ${web_prefix}/lib/libLinearMath.a)
varnok_web_library(PkgConfig::OPENAL OPTIONS -lopenal)

# Dear ImGui from its source package, built as the desktop's libimgui is.
set(IMGUI_INCLUDEDIR "${VARNOK_WEB_DEPS}/imgui")
add_library(web_imgui STATIC ${IMGUI_INCLUDEDIR}/imgui.cpp ${IMGUI_INCLUDEDIR}/imgui_draw.cpp
  ${IMGUI_INCLUDEDIR}/imgui_tables.cpp ${IMGUI_INCLUDEDIR}/imgui_widgets.cpp ${IMGUI_INCLUDEDIR}/imgui_demo.cpp
  ${CMAKE_SOURCE_DIR}/cmake/web-compat/stb_implementations.c)
target_include_directories(web_imgui PUBLIC ${IMGUI_INCLUDEDIR} ${web_prefix}/include ${web_prefix}/include/stb)
target_compile_definitions(web_imgui PRIVATE
  IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
  IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
add_library(PkgConfig::IMGUI ALIAS web_imgui)

# The generated content as the page downloads it: the music as Ogg Vorbis and the ground pictures at
# half their desktop size (cmake/web_package.cmake); the desktop's own files stay as they are.
find_program(VARNOK_OGGENC oggenc REQUIRED)
set(VARNOK_WEB_CONTENT "${CMAKE_BINARY_DIR}/package/generated")
set(VARNOK_WEB_CONTENT_STAMP "${CMAKE_BINARY_DIR}/package/.stamp")
add_custom_target(web_package
  COMMAND ${CMAKE_COMMAND} -DSRC=${VARNOK_DESKTOP_BUILD}/generated -DDST=${VARNOK_WEB_CONTENT}
    -DSTAMP=${VARNOK_WEB_CONTENT_STAMP} -DOGGENC=${VARNOK_OGGENC} -DOGG_QUALITY=3 "-DOGG_GLOBS=audio/music_*.wav"
    -DSHRINK=${VARNOK_DESKTOP_BUILD}/tools/varnok_shrink_image -DSHRINK_SIDE=512 "-DSHRINK_GLOBS=textures/*_ground.png"
    -P ${CMAKE_SOURCE_DIR}/cmake/web_package.cmake
  BYPRODUCTS ${VARNOK_WEB_CONTENT_STAMP}
  COMMENT "Packing the generated content for the page"
  VERBATIM)

# Links the page: assets preloaded into the virtual file system, the data folder kept in IndexedDB.
function(varnok_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  add_dependencies(${target} web_package)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VARNOK_WEB_CONTENT_STAMP})
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,callMain -sEXPORTED_FUNCTIONS=_main,_varnok_automation
    -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${VARNOK_WEB_CONTENT}@/generated")
  # The fonts the desktop takes from the system, at the paths fonts.json names.
  file(READ ${CMAKE_SOURCE_DIR}/assets/fonts.json fonts)
  string(REGEX MATCHALL "\"file\": *\"[^\"]+\"" font_files "${fonts}")
  list(REMOVE_DUPLICATES font_files)  # one file can serve two faces
  foreach(entry ${font_files})
    string(REGEX REPLACE "^\"file\": *\"([^\"]+)\"$" "\\1" font "${entry}")
    if(IS_ABSOLUTE "${font}")
      target_link_options(${target} PRIVATE "SHELL:--preload-file ${font}@${font}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts.json)
  # The page is our own: Debian's emscripten has no HTML minifier to make one.
  configure_file(${CMAKE_SOURCE_DIR}/app/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
endfunction()
