# morvane_include_folder(TARGET): the target's own headers, and only those, as its PUBLIC
# include folder. Each header is linked (copied where the file system has no links) into
# build/include/TARGET under its path in the source tree, so that "check/evaluation.h" is
# includable exactly where morvane_check is linked, and a layer cannot include a library it
# does not link. Call it after the target's last header has been added.
function(morvane_include_folder target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(include_dir ${CMAKE_BINARY_DIR}/include/${target})
    # Made afresh, so that a header moved away is not includable through a stale link.
    file(REMOVE_RECURSE ${include_dir})
    foreach(source ${sources})
        if(NOT source MATCHES "\\.h$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE header)
        cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR}
                   OUTPUT_VARIABLE relative)
        cmake_path(GET relative PARENT_PATH folder)
        file(MAKE_DIRECTORY ${include_dir}/${folder})
        file(CREATE_LINK ${header} ${include_dir}/${relative} SYMBOLIC COPY_ON_ERROR)
    endforeach()
    target_include_directories(${target} PUBLIC ${include_dir})
endfunction()
