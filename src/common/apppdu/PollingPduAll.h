#pragma once
// Every polling unit and the poll model they carry, for users of the factory.
#include "Poll25AnswerPDU.h"
#include "Poll25EndPDU.h"
#include "Poll25PaperPDU.h"
#include "Poll25ResultPDU.h"
#include "Poll25UpdatePaperTime.h"
#include "PollDataMgr.h"
#include "PollingPdu.h"
#include "PollingPduPaperStatus.h"
#include "PollingPduWithData.h"
