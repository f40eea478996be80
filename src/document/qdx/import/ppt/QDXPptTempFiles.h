#pragma once
// The read steps' temporary files ("VTEMF.emf", "VTJPEG.jpg", "VTWMF.wmf", "wshp", "bkwmf"): each use gets a file
// of its own, named after the fixed name with the process and a counter ("VTEMF-1a2b-7.emf"), in the engine's
// per-user temp folder (mode 0700). A file is made only where no file or link is, so none is ever followed.
// Import thread.
#include <string>

// The new empty file's Windows-form path; empty when it cannot be made. The caller deletes the file after use.
std::string QDXPptTempFile(const char* aName);
