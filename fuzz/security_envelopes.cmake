# The decoders of the security library: the encryptor's envelope, block-mode decryption, the password envelope.
kw_fuzz(security_envelopes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/security_envelopes_fuzz.cpp LIBS kwsecurity)
