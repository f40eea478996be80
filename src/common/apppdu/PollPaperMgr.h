#pragma once
// Lists of papers and answers for the polling component. They own only their storage: whoever adds a
// paper or an answer frees it.
#include <vector>

#include "PollAnswer.h"
#include "PollPaper.h"

class CPollPaperMgr : public std::vector<CPollPaper*>
{};

class CPollAnswerMgr : public std::vector<CPollAnswer*>
{};
