# Conference data encryption, the block encryptor and MD5 beside `openssl speed` of the same ciphers and digest.
kw_bench(security_crypto SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/security_crypto.cpp LIBS kwsecurity)
