# The Windows package, sandrel-windows-x64.zip in the build folder: one folder holding sandrel.exe,
# every file it reads from its working directory (the ten images of the texture table, the five
# of level files' liquids and sky, the HUD font, the gunshot and the default spline file) and the empty images folder the lightmaps are baked into. The same
# folder, unzipped, is left beside the zip for the tests that run the program.
#
# The images, the font and the sound are made by tools that run on the build machine
# (tools/makeassets, tools/makesound): a native build of this project, a separate project in
# native-assets/, makes them, and only them.
include(ExternalProject)

set(SANDREL_PACKAGE_NAME sandrel-windows-x64)
# The tests take the program from the package folder.
set(SANDREL_PACKAGE_DIR ${PROJECT_BINARY_DIR}/${SANDREL_PACKAGE_NAME} CACHE INTERNAL
    "The Windows package's folder")
set(SANDREL_PACKAGE_ZIP ${PROJECT_BINARY_DIR}/${SANDREL_PACKAGE_NAME}.zip)
set(native_dir ${PROJECT_BINARY_DIR}/native-assets)

set(package_files floor.tga roof.tga wall.tga tile.tga burndecal.tga muzzleflash.tga
    impactflash.tga bulletdecal.tga particle1.tga particle2.tga water.tga slime.tga lava.tga
    teleport.tga sky.tga roman.glf gunshot.wav default.spn)
list(TRANSFORM package_files PREPEND ${native_dir}/run-assets/ OUTPUT_VARIABLE native_files)

ExternalProject_Add(sandrel_native_assets
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${native_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSANDREL_TESTS=OFF -DSANDREL_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
        --target sandrel_assets gunshot_wav sandrel_run_files
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${native_files}
    INSTALL_COMMAND "")

add_custom_command(OUTPUT ${SANDREL_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SANDREL_PACKAGE_DIR} ${SANDREL_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SANDREL_PACKAGE_DIR}/images
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:sandrel> ${native_files} ${SANDREL_PACKAGE_DIR}
    COMMAND ${CMAKE_STRIP} ${SANDREL_PACKAGE_DIR}/sandrel.exe
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}
        ${CMAKE_COMMAND} -E tar cf ${SANDREL_PACKAGE_ZIP} --format=zip ${SANDREL_PACKAGE_NAME}
    DEPENDS sandrel ${native_files} sandrel_native_assets
    COMMENT "Packing ${SANDREL_PACKAGE_NAME}.zip"
    VERBATIM)
add_custom_target(sandrel_package ALL DEPENDS ${SANDREL_PACKAGE_ZIP})
