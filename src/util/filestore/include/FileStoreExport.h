#pragma once
// Export macro of the block store.
#define FILESTORE_EXPORT __attribute__((visibility("default")))
