#pragma once
// What the file calls hand to the serial ports inside kwplatform (not exported): CreateFileA, ReadFile and WriteFile
// send COM names and port handles here.
#include "KwPlatformFiles.h"

// True for "COMn" and "\\.\COMn" (any case, n all digits): CreateFileA then gives KwSerialCreateFile's result.
bool KwSerialIsPortName(LPCSTR aFileName);
HANDLE KwSerialCreateFile(LPCSTR aFileName, DWORD aDesiredAccess, DWORD aCreationDisposition, DWORD aFlags);
// True when aFile is a port; then *aResult is the transfer's result.
bool KwSerialTransfer(HANDLE aFile, char* aBuffer, DWORD aCount, LPDWORD aDone, LPOVERLAPPED aOverlapped, bool aWrite,
                      BOOL* aResult);
