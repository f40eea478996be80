# The file transfer's outside input: block frames as pulled from the shared-data store (unpacked through the real
# vtpack beside the target), and vtpack's Decompress over any bytes.
kw_fuzz(ft_block_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ft_block_frame_fuzz.cpp LIBS kwft_objects)
add_dependencies(fuzz_ft_block_frame vtpack kwcomptres)
kw_fuzz(vtpack_decompress SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vtpack_decompress_fuzz.cpp LIBS vtpack)
