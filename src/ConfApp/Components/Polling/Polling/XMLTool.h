#pragma once
// Poll papers as XML files through the document object (CLSID_DOMDocument): the writer and the loader of the
// paper editor. The file: the "xml" declaration, a comment, then "Polling" (attribute "Subject" cut to 999
// characters) holding "Subject", "PollingTime", "Notanonymous" and "Questions" of "Question" elements ("No.",
// "Description", "Type", "Infomation", "Options" of "Option" ("No.", "Description") unless a text question, and
// "Answer"), with the whitespace nodes the editor's files have always had.
//
// Failures go to the debugger output as traces; the loader also answers them, so that a paper read only in part is
// not taken for a whole one. Thread: the main window's, which started COM.
#include "KwPlatformTypes.h"
#include "PollPaper.h"

class IXMLDOMDocument;
class IXMLDOMNode;

class CXMLTool
{
public:
    // The HRESULT of the last document call (0 when no document could be made); the file is written last, so a
    // failure before it leaves no file.
    HRESULT SavePaperToXml(const CPollPaper* aPaper, const WCHAR* aPath);
    // Replaces the paper's questions (topic, time and flag stay unless the file has them) by the file's: the first
    // 100 questions, the first 10 options of each. 0 when the whole file was read; 10001 when it could not be
    // loaded, has no "Polling" root or a read failed (what was read stays in the paper).
    int LoadPaperFromXml(CPollPaper* aPaper, const WCHAR* aPath);

    static constexpr size_t kMaxQuestions = 100;
    static constexpr size_t kMaxOptions = 10;
    static constexpr size_t kMaxSubjectAttribute = 999;

    // The tool's one word, 0 when made and never used.
    DWORD m_dwWord = 0;
};

// The document with async off, validation off, externals off and whitespace kept; NULL (with a trace) on failure.
IXMLDOMDocument* CreateXmlDocument();
// The trace "%s %S\n" of aMessage and the parser's reason.
void ReportXmlParseError(IXMLDOMDocument* aDocument, const char* aMessage);
