#pragma once
// Priority of a server unit and of a queued package: 32 bits in memory, 16 bits on the wire. Every value of
// the 16-bit wire field is representable; the units built for sending use 1, an empty package carries 2.
enum DATA_Priority : int
{
    DATA_PRIORITY_TOP = 0,
    DATA_PRIORITY_HIGH = 1,
    DATA_PRIORITY_NORMAL = 2,
    DATA_PRIORITY_LOW = 3,
    DATA_PRIORITY_LOWEST = 4
};
