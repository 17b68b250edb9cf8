# Installs one build into a fresh staging folder, the folder that a release is
# packed from: cmake -DBUILD_DIR=... -DSTAGE_DIR=... -P stage-release.cmake
file(REMOVE_RECURSE "${STAGE_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE_DIR}"
                COMMAND_ERROR_IS_FATAL ANY)
