#pragma once
// Kind of an update entry: 32 bits in memory, one byte on the wire. Kinds beyond these (session roster
// updates also carry 3 and 4) pass through unchanged; a default-made entry carries 100, which matches none.
enum CUpdateType : int
{
    UPDATE_TYPE_ADD = 0,
    UPDATE_TYPE_REMOVE = 1,
    UPDATE_TYPE_MODIFY = 2,
    UPDATE_TYPE_NONE = 100
};
