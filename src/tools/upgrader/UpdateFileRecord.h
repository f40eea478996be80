#pragma once
// One file of an update, as the description lists it and as the download client queues it.

struct UpdateFileRecord
{
    char version[128];
    char fileName[128];
    char subPath[128];
    char url[1024];
    int urlAsIs;
    char archiveName[128];
    int fileSize;
    int downloadSize;
    int location;
    int zipped;
    int compareMode;
    int index;
    // SHA-256 (hex) of what is downloaded (the archive when zipped), from the signed description.
    char sha256[65];
};
