#pragma once
// Every file-transfer unit, for users of the factory.
#include "FTPdu.h"
#include "FTPduFileBase.h"
#include "FTPduFileBlock.h"
#include "FTPduFileStatus.h"
#include "FTPduSearchFileRequest.h"
#include "FTPduSearchFileResponse.h"
#include "FTPduShareFileRequest.h"
#include "FTPduShareFileResponse.h"
