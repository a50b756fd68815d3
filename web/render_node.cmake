# The offscreen renderer built for WebAssembly and run by Node (nivaflare-render.js and
# its .wasm): the same renderer, show and kit sources as the desktop's nivaflare-render,
# with the offscreen back end as the build's own and the machine's files through Node
# (NODERAWFS), so --data, --trace, --wav and --png name real paths. It starts no
# programs, so --video refuses. Included by web/CMakeLists.txt, whose compile options
# (no fast math, SSE2 on wasm SIMD) it shares with the browser's show.
#   build-web/nivaflare-render --trace t.jsonl ...   (node, with the options it needs)

file(GLOB RENDER_SOURCES CONFIGURE_DEPENDS ${TOP}/tools/render/*.cpp)
# The groups, the offscreen back end and the picture writers, as the desktop renderer
# links them; fontconfig's faces are replaced by the one sans font, opened by its path (kept
# in the browser back end's state record, so that comes too), and the launcher field's
# right-to-left order (FriBidi) by the text as stored.
file(GLOB RENDER_KIT_SOURCES CONFIGURE_DEPENDS ${TOP}/kit/*.cpp ${TOP}/kit/offscreen/*.cpp)
list(FILTER RENDER_KIT_SOURCES EXCLUDE REGEX "_avx2\\.cpp$|/font_faces\\.cpp$|/text_order\\.cpp$")

add_executable(nivaflare-render ${RENDER_SOURCES} ${RENDER_KIT_SOURCES} ${SHOW_SOURCES}
  ${TOP}/kit/web/font_faces_web.cpp ${TOP}/kit/web/web_state.cpp ${TOP}/web/render_node.cpp ${TOP}/web/no_processes.cpp ${TOP}/web/text_order_web.cpp
  ${EMBED_OUT} ${FACE_OUT} ${NARROW_FACE_OUT})
target_include_directories(nivaflare-render PRIVATE ${TOP} ${NIVA_WEB_PREFIX}/include ${NIVA_WEB_PREFIX}/include/freetype2)
target_compile_definitions(nivaflare-render PRIVATE NIVA_VERSION="${PROJECT_VERSION}"
  NIVA_SOURCE_DATA="${TOP}/data" NIVA_BUILD_RENDER="nivaflare-render"
  NIVA_BUILD_PLAYER="${CMAKE_BINARY_DIR}/card-player.html"
  WEB_SANS_FONT="${NIVA_SANS_FONT}")
set(RENDER_NODE_LINK_FLAGS
  "-O2 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1"
  " -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608 -sDISABLE_EXCEPTION_CATCHING=0"
  " --js-library ${TOP}/web/render_node_files.js --pre-js ${TOP}/web/render_node_env.js")
string(REPLACE ";" "" RENDER_NODE_LINK_FLAGS "${RENDER_NODE_LINK_FLAGS}")
set_target_properties(nivaflare-render PROPERTIES LINK_FLAGS "${RENDER_NODE_LINK_FLAGS}"
  LINK_DEPENDS "${TOP}/web/render_node_files.js;${TOP}/web/render_node_env.js")
target_link_libraries(nivaflare-render PRIVATE ${NIVA_WEB_PREFIX}/lib/libopenmpt.a ${NIVA_WEB_PREFIX}/lib/libvorbisidec.a
  ${NIVA_WEB_PREFIX}/lib/libogg.a ${NIVA_WEB_PREFIX}/lib/libpng16.a ${NIVA_WEB_PREFIX}/lib/libjpeg.a
  ${NIVA_WEB_PREFIX}/lib/libfreetype.a ${NIVA_WEB_PREFIX}/lib/libdeflate.a ${NIVA_WEB_PREFIX}/lib/libz.a)
set_source_files_properties(${TOP}/tools/render/render_atomic.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${TOP}/web/glibc_calls.h")
# build-web/nivaflare-render: the program as one runs it, Node's options chosen.
configure_file(${TOP}/web/nivaflare-render-node.sh ${CMAKE_BINARY_DIR}/nivaflare-render COPYONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
