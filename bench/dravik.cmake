kd_add_bench(dravik_extract_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dravik_extract.cpp
             LIBS dravik_core dravik_builders)

# Caches of any size for whole dravik-cli runs (peak memory, profiles).
kd_add_bench(dravik_make_cache SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/make_cache.cpp
             LIBS dravik_builders)
