#pragma once
// The resource module kwcomptres that the library loaded beside itself: its instance and its strings (empty for a
// string it lacks). Thread: any, once the library is loaded.
#include <string>

#include "KwPlatformTypes.h"

HINSTANCE QAResourceInstance();
std::u16string QALoadString(UINT aId);

// Strings of the tree model and the commands.
constexpr UINT IDS_QA_NEW_QUESTION = 18061;
constexpr UINT IDS_QA_ANSWER = 18062;
constexpr UINT IDS_QA_EDIT = 18063;
constexpr UINT IDS_QA_LOCK = 18064;
constexpr UINT IDS_QA_DELETE = 18065;
constexpr UINT IDS_QA_SAVE = 18066;
constexpr UINT IDS_QA_DETAIL = 18067;
constexpr UINT IDS_QA_CAPTION = 18068;
constexpr UINT IDS_QA_ANSWER_LOCKED = 18071;
constexpr UINT IDS_QA_DELETE_NOTHING = 18072;
constexpr UINT IDS_QA_DELETE_OTHERS = 18073;
constexpr UINT IDS_QA_DELETE_ANSWERED_QUESTION = 18074;
constexpr UINT IDS_QA_DELETE_ANSWERED_ANSWER = 18075;
constexpr UINT IDS_QA_DELETE_QUESTION = 18076;
constexpr UINT IDS_QA_DELETE_ANSWER = 18077;
constexpr UINT IDS_QA_EDIT_OTHERS = 18078;
constexpr UINT IDS_QA_EDIT_ANSWERED = 18079;
constexpr UINT IDS_QA_EDIT_LOCKED = 18080;
constexpr UINT IDS_QA_OVERWRITE = 18081;
constexpr UINT IDS_QA_UNLOCK = 18094;
constexpr UINT IDS_QA_PUBLISH = 18101;
constexpr UINT IDS_QA_NO_RIGHT = 18104;
constexpr UINT IDS_QA_UNPUBLISHED = 18105;
constexpr UINT IDS_QA_PUBLISHED_ALREADY = 10224;
