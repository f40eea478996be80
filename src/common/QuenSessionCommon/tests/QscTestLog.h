#pragma once
// The log probe of the test support, under the name these tests use.
#include "KwTestLogProbe.h"

typedef CKwTestLogProbe CQscLogProbe;
