#pragma once
// Tests put a processor of their own in place of the identification instruction.
#include <cstdint>

// Fills EAX, EBX, ECX, EDX of a leaf; false when the instruction cannot run.
using QDXCpuidLeafFn = bool (*)(uint32_t aLeaf, uint32_t aRegs[4]);
// Null puts the processor's own instruction back.
void QDXSetCpuidForTesting(QDXCpuidLeafFn aLeaf);
