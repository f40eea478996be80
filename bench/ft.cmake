# File transfer: one block read, packed and framed (and back) beside zlib alone, text and random bytes; a whole file
# through the engine on the session double with the pumps unpaced, beside a raw TCP copy of the same bytes on
# loopback.
# The participants come from the tests' kit (the session double), so these need the test support.
if(NOT KW_BUILD_TESTS)
  return()
endif()
find_package(GTest REQUIRED)
kw_bench(ft_blocks SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ft_blocks.cpp LIBS kwft_objects kwtestchild ZLIB::ZLIB GTest::gtest)
add_dependencies(ft_blocks vtpack kwcomptres)
target_include_directories(ft_blocks PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/FT/tests)
# Chat: 10,000 messages appended to a history beside appending them to a std::u16string.
kw_bench(chat_history SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chat_history.cpp LIBS kwchat_objects kwtestchild GTest::gtest)
add_dependencies(chat_history kwcomptres riched20)
target_include_directories(chat_history PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Chat/tests
                                                ${CMAKE_SOURCE_DIR}/src/platform/controls/tests)
