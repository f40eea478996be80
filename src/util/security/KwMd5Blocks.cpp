#include "KwMd5Blocks.h"

// libcrypto's block routine is only reached through its low-level context, deprecated since 3.0 but kept.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

void KwMd5Blocks(uint32_t aState[4], const unsigned char* aData, size_t aBlocks)
{
    if (aBlocks == 0)
        return;
    MD5_CTX ctx;
    MD5_Init(&ctx);
    ctx.A = aState[0];
    ctx.B = aState[1];
    ctx.C = aState[2];
    ctx.D = aState[3];
    // Whole blocks with nothing pending are compressed straight from the input; nothing stays buffered.
    MD5_Update(&ctx, aData, aBlocks * 64);
    aState[0] = ctx.A;
    aState[1] = ctx.B;
    aState[2] = ctx.C;
    aState[3] = ctx.D;
}
