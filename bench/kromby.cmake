kd_add_bench(bench_kromby_sprite SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kromby_sprite.cpp
             LIBS kromby_sprite kromby_builders)

# The thumbnailer as a whole process on the demo sprite, beside the start-up of `true`.
find_program(KD_TRUE true REQUIRED)
kd_add_bench(bench_thumbnailer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thumbnailer.cpp)
target_compile_definitions(bench_thumbnailer PRIVATE KD_TRUE="${KD_TRUE}"
                           KROMBY_THUMBNAILER="$<TARGET_FILE:kromby-thumbnailer>"
                           KD_DEMO_SPRITE="${KD_OUT_DIR}/demo/demo.was")
add_dependencies(bench_thumbnailer kromby-thumbnailer demo-data)
